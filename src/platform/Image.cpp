// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Image.h"

#include "Application.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <memory>

TImage::TImage(QWidget* parent)
    : QWidget(parent)
{
}

void TImage::SetPictureFile(const QString& path)
{
    FPictureFile = path;
    FPicture = QImage();
    FPictureSize = QSize();
    FDecoded = false;
    update();
}

// Decodes the part of the picture that covers `shown` from its top-left
// corner. Qt's JPEG reader decodes whole rows from the top and stops below
// the part, keeping its left end, so the pixels kept are exactly those of a
// full decode.
void TImage::Decode(const QSize& shown)
{
    // Read as what the file's name says it is: guessing would first load
    // every image-format plugin to ask each. A file that is not what its
    // name says is read by guessing.
    auto reader = std::make_unique<QImageReader>(FPictureFile, QFileInfo(FPictureFile).suffix().toLatin1());
    reader->setAutoDetectImageFormat(false);
    if (!reader->canRead())
        reader = std::make_unique<QImageReader>(FPictureFile);
    FPictureSize = reader->size();
    if (FPictureSize.isValid() && !QRect(QPoint(0, 0), shown).contains(QRect(QPoint(0, 0), FPictureSize)))
        reader->setClipRect(QRect(QPoint(0, 0), FPictureSize.boundedTo(shown)));
    FPicture = reader->read();
    FDecoded = true;
}

void TImage::paintEvent(QPaintEvent* event)
{
    Application.Dispatch([this, event] {
        // Qt paints nothing of a control that opaque siblings cover, so a
        // covered picture is never decoded. One picture pixel per device
        // pixel: natural size at any scale factor. What is decoded is what
        // the control shows or, if more, what its screen could show, so that
        // a window about to be maximized decodes once; a control grown past
        // that decodes again.
        const qreal ratio = devicePixelRatioF();
        QSize shown = (QSizeF(size()) * ratio).toSize();
        if (const QScreen* display = screen(); display != nullptr)
            shown = shown.expandedTo((QSizeF(display->size()) * ratio).toSize());
        if (!FDecoded) {
            Decode(shown);
        } else if (!FPicture.isNull() && FPicture.size() != FPictureSize) {
            const QSize wanted = shown.expandedTo(FPicture.size()).boundedTo(FPictureSize);
            if (wanted != FPicture.size())
                Decode(wanted);
        }
        if (FPicture.isNull())
            return;
        FPicture.setDevicePixelRatio(ratio);
        QPainter painter(this);
        painter.setClipRegion(event->region());
        painter.drawImage(QPoint(0, 0), FPicture);
    });
}
