// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Draws the calculator's stored picture and writes it as a JPEG.
//   picture_generator OUTPUT.jpg [--preview PREVIEW.png]

#include "Slippers.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <cstdio>
#include <exception>
#include <string>

namespace {

// Qt passes its quality to libjpeg with baseline tables forced; at 1 every
// entry of libjpeg's standard tables scales past 255 and is clamped to it.
// That coarse quantisation gives the picture its blocky look.
constexpr int jpegQuality = 1;

// 96 dots per inch in the JFIF header, whatever screen the generator runs on.
constexpr int dotsPerMeter = 3780;

} // namespace

int main(int argc, char** argv)
{
    // No application object: painting on a QImage and the JPEG writer need
    // no display, so the generator runs on a bare build machine.
    std::string output;
    std::string preview;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--preview" && i + 1 < argc)
            preview = argv[++i];
        else if (output.empty() && arg.rfind("--", 0) != 0)
            output = arg;
        else {
            std::fprintf(stderr, "usage: %s OUTPUT.jpg [--preview PREVIEW.png]\n", argv[0]);
            return 2;
        }
    }
    if (output.empty()) {
        std::fprintf(stderr, "usage: %s OUTPUT.jpg [--preview PREVIEW.png]\n", argv[0]);
        return 2;
    }

    try {
        QImage drawing = picture::PaintSlippers();
        drawing.setDotsPerMeterX(dotsPerMeter);
        drawing.setDotsPerMeterY(dotsPerMeter);
        if (!preview.empty() && !drawing.save(QString::fromStdString(preview))) {
            std::fprintf(stderr, "cannot write %s\n", preview.c_str());
            return 1;
        }
        // Defaults left alone on purpose: one baseline scan (not progressive),
        // the standard Huffman tables (not optimised), Y sampled 2x2 against
        // Cb and Cr, no comment, colour profile or thumbnail.
        QImageWriter writer(QString::fromStdString(output), "jpeg");
        writer.setQuality(jpegQuality);
        if (!writer.write(drawing)) {
            std::fprintf(stderr, "cannot write %s: %s\n", output.c_str(),
                writer.errorString().toLocal8Bit().constData());
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("%s: %lld bytes\n", output.c_str(),
        static_cast<long long>(QFileInfo(QString::fromStdString(output)).size()));
    return 0;
}
