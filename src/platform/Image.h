// A picture shown at its natural size from the control's top-left corner,
// clipped to the control. The picture is decoded when it is first painted,
// so a control that stays covered never pays for decoding it.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class TImage : public QWidget {
    Q_OBJECT

public:
    explicit TImage(QWidget* parent = nullptr);

    // The picture's file, usually a resource of the executable.
    void SetPictureFile(const QString& path);
    bool PictureDecoded() const { return FDecoded; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FPictureFile;
    QImage FPicture;
    bool FDecoded = false;
};
