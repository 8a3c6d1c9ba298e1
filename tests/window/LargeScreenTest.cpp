// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Picture mode on a monitor larger than the picture (the offscreen screen
// this test runs on is 3840 × 2160 device pixels): the picture at its own
// size from the top-left corner, the window's background beyond it.
#include "WindowFixture.h"

#include "platform/Image.h"
#include "platform/MenuItem.h"
#include "platform/StyleManager.h"

#include <QScreen>

using namespace Qt::Literals::StringLiterals;

class LargeScreenTest : public QObject {
    Q_OBJECT

private slots:
    void backgroundBeyondPicture();
};

namespace {

// What of an area of the image is not the colour, or nothing.
QString NotUniform(const QImage& image, const QRect& area, const QColor& colour)
{
    const QImage part = image.copy(area).convertToFormat(QImage::Format_RGB32);
    QImage uniform(part.size(), QImage::Format_RGB32);
    uniform.fill(colour);
    if (part == uniform)
        return {};
    for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
            if (part.pixelColor(x, y) != colour)
                return u"(%1, %2) is %3"_s.arg(area.left() + x).arg(area.top() + y).arg(part.pixelColor(x, y).name());
        }
    }
    return {};
}

} // namespace

void LargeScreenTest::backgroundBeyondPicture()
{
    QVERIFY(TStyleManager::TrySetStyle(u"Cyan Night"_s, false));
    const auto form = ShownForm();
    QVERIFY(form);
    const QImage picture(u":/picture.jpg"_s);
    const qreal ratio = form->devicePixelRatioF();
    const QSize screen = (QSizeF(form->screen()->size()) * ratio).toSize();
    QVERIFY2(screen.width() > picture.width() && screen.height() > picture.height() + 100,
        "the screen is not larger than the picture");

    form->N3->trigger();
    QTRY_COMPARE(form->frameGeometry(), form->screen()->geometry());
    QTRY_COMPARE((QSizeF(form->Image1->size()) * ratio).toSize().boundedTo(picture.size()), picture.size());
    const int top = qRound(form->Image1->mapTo(form.get(), QPoint()).y() * ratio);

    const QImage shot = form->grab().toImage();
    QCOMPARE(shot.size(), screen);
    const QRect shown(0, top, picture.width(), picture.height());
    for (const QPoint& corner : {QPoint(0, 0), QPoint(picture.width() - 1, 0), QPoint(0, picture.height() - 1),
             QPoint(picture.width() - 1, picture.height() - 1)})
        QCOMPARE(shot.pixelColor(shown.topLeft() + corner), picture.pixelColor(corner));
    // Right of the picture down to the bottom, and below it.
    const QColor background = StyleColour("window");
    const QRect right(QPoint(shown.right() + 1, top), QPoint(shot.width() - 1, shot.height() - 1));
    const QRect below(QPoint(0, shown.bottom() + 1), QPoint(shown.right(), shot.height() - 1));
    QCOMPARE(NotUniform(shot, right, background), QString());
    QCOMPARE(NotUniform(shot, below, background), QString());
}

QTEST_MAIN(LargeScreenTest)
#include "LargeScreenTest.moc"
