// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window scales with the screen's device pixel ratio: its sizes are set
// at 96 DPI, and at a scale factor of 2 every one of them, text included,
// doubles in device pixels (at 1.25 grows by a quarter, and so on). Run once
// per scale factor (QT_SCALE_FACTOR, 1 where it is not set).
#include "WindowFixture.h"

#include <QWindow>

class DpiTest : public QObject {
    Q_OBJECT

private slots:
    void clientAreaAndText();
};

namespace {

// Height in pixels of the dark glyph pixels in an image of the display.
int InkHeight(const QImage& image)
{
    int top = image.height();
    int bottom = -1;
    // Stay clear of the frame at the edges.
    for (int y = 4; y < image.height() - 4; ++y) {
        for (int x = 4; x < image.width() / 2; ++x) {
            if (qGray(image.pixel(x, y)) < 100) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return bottom - top + 1;
}

} // namespace

void DpiTest::clientAreaAndText()
{
    const qreal expected = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    QVERIFY2(expected >= 1, "QT_SCALE_FACTOR must be a number of 1 or more");

    const auto form = ShownForm();
    QVERIFY(form);
    QCOMPARE(form->windowHandle()->devicePixelRatio(), expected);

    const QImage client = form->centralWidget()->grab().toImage();
    QCOMPARE(client.size(), QSize(300, 300) * expected);

    // The digit "0" of the 21-pixel display font is about 15 pixels high at 96 DPI.
    const int ink = InkHeight(form->Edit1->grab().toImage());
    QVERIFY2(ink >= 13 * expected && ink <= 18 * expected, qPrintable(QString::number(ink)));
}

QTEST_MAIN(DpiTest)
#include "DpiTest.moc"
