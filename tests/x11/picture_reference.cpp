// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Writes a picture as Qt decodes it whole, as binary PPM: the reference the
// X11 picture-mode test compares the screen with.
//
//   picture_reference PICTURE OUTPUT.ppm
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: picture_reference PICTURE OUTPUT.ppm\n");
        return 2;
    }
    const QImage picture(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull()
        || !picture.convertToFormat(QImage::Format_RGB888).save(QString::fromLocal8Bit(argv[2]), "PPM")) {
        std::fprintf(stderr, "picture_reference: cannot decode %s or write %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
