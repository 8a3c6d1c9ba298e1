// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A picture shown at its natural size from the control's top-left corner,
// clipped to the control. The picture is decoded when it is first painted,
// so a control that stays covered never pays for decoding it, and only as
// far as the control can show it: a 2560 x 1440 picture on a 1920 x 1080
// screen is decoded to its visible 1920 x 1080 corner.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

class TImage : public QWidget {
    Q_OBJECT

public:
    explicit TImage(QWidget* parent = nullptr);

    // The picture's file, usually a resource of the executable.
    void SetPictureFile(const QString& path);
    bool PictureDecoded() const { return FDecoded; }
    // The part of the picture decoded so far, from its top-left corner, in
    // the picture's pixels; empty until the control is first painted.
    QSize DecodedSize() const { return FPicture.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Decode(const QSize& shown);

    QString FPictureFile;
    QImage FPicture;
    QSize FPictureSize; // the whole picture, once its header has been read
    bool FDecoded = false;
};
