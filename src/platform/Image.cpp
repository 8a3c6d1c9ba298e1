#include "Image.h"

#include "Application.h"

#include <QPaintEvent>
#include <QPainter>

TImage::TImage(QWidget* parent)
    : QWidget(parent)
{
}

void TImage::SetPictureFile(const QString& path)
{
    FPictureFile = path;
    FPicture = QImage();
    FDecoded = false;
    update();
}

void TImage::paintEvent(QPaintEvent* event)
{
    // Qt paints nothing of a control that opaque siblings cover, so a covered
    // picture is never decoded.
    Application.Dispatch([this, event] {
        if (!FDecoded) {
            FPicture = QImage(FPictureFile);
            FDecoded = true;
        }
        if (FPicture.isNull())
            return;
        // One picture pixel per device pixel: natural size at any scale factor.
        FPicture.setDevicePixelRatio(devicePixelRatioF());
        QPainter painter(this);
        painter.setClipRegion(event->region());
        painter.drawImage(QPoint(0, 0), FPicture);
    });
}
