// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window menu: the size lock toggle and picture mode, offscreen.
#include "WindowFixture.h"

#include "platform/Image.h"
#include "platform/MenuItem.h"

#include <QScreen>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

class MenuTest : public QObject {
    Q_OBJECT

private slots:
    void lockToggle();
    void pictureMode();
    void lockInPictureMode();
    void lockAfterRestoreFromOutside_data();
    void lockAfterRestoreFromOutside();
    void pictureDecodedOnlyWhenShown();
};

namespace {

// The frame as the window reports it: its style, title-bar buttons, the
// lock's check mark, whether its size is fixed, and the frame flags Qt gives
// the window manager.
struct TFrame {
    TFormBorderStyle Style;
    TBorderIcons Icons;
    bool Checked;
    bool FixedSize;
    bool MaximizeButton;
    bool MinimizeButton;
    bool SystemMenu;

    bool operator==(const TFrame&) const = default;
};

TFrame FrameOf(const TForm1& form)
{
    const Qt::WindowFlags flags = form.windowFlags();
    return {form.BorderStyle(), form.BorderIcons(), form.N2->Checked(), form.minimumSize() == form.maximumSize(),
        flags.testFlag(Qt::WindowMaximizeButtonHint), flags.testFlag(Qt::WindowMinimizeButtonHint),
        flags.testFlag(Qt::WindowSystemMenuHint)};
}

char* toString(const TFrame& frame)
{
    return QTest::toString(QStringLiteral("style %1, icons %2, checked %3, fixed size %4, buttons max %5 min %6 "
                                          "system menu %7")
                               .arg(frame.Style)
                               .arg(frame.Icons.toInt())
                               .arg(frame.Checked)
                               .arg(frame.FixedSize)
                               .arg(frame.MaximizeButton)
                               .arg(frame.MinimizeButton)
                               .arg(frame.SystemMenu));
}

const TFrame unlocked{bsSizeable, biSystemMenu | biMinimize | biMaximize, false, false, true, true, true};
// Locked: a fixed frame without the maximize button, at the size it had.
const TFrame locked{bsSingle, biSystemMenu | biMinimize, true, true, false, true, true};

} // namespace

void MenuTest::lockToggle()
{
    const auto form = ShownForm();
    QVERIFY(form);
    const QSize size = form->size();
    QCOMPARE(FrameOf(*form), unlocked);

    // The item does not toggle itself: the handler sets the mark.
    for (const TFrame& expected : {locked, unlocked, locked}) {
        form->N2->trigger();
        QCOMPARE(FrameOf(*form), expected);
        QCOMPARE(form->size(), size);
        QVERIFY(form->isVisible());
    }
}

void MenuTest::pictureMode()
{
    const TBoxRecorder boxes;
    const auto form = ShownForm();
    QVERIFY(form);
    Press(*form, u"12+3"_s);
    form->N2->trigger();
    form->N3->trigger();

    QVERIFY(form->Edit1->isHidden());
    QVERIFY(form->GridPanel1->isHidden());
    QVERIFY(form->Image1->isVisible());
    QCOMPARE(form->WindowState(), wsMaximized);
    QCOMPARE(form->BorderStyle(), bsNone);
    QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(form->N2->Checked());
    QVERIFY(form->isVisible());
    // The picture fills the whole area below the menu bar.
    QTRY_COMPARE(form->Image1->geometry(), form->centralWidget()->rect());
    QVERIFY(form->Image1->width() > 300);

    // The calculator's state is left as it was.
    QCOMPARE(form->Edit1->Text(), u"3"_s);
    QCOMPARE(form->CurrentOp(), u'+');
    QCOMPARE(form->FirstValue(), 12.0);
    QVERIFY(!form->ShouldClear());

    // Choosing it again repeats the same steps.
    form->N3->trigger();
    QCOMPARE(form->WindowState(), wsMaximized);
    QVERIFY(form->Edit1->isHidden());
    QVERIFY(boxes.Texts.isEmpty());
}

void MenuTest::lockInPictureMode()
{
    const auto form = ShownForm();
    QVERIFY(form);
    form->N3->trigger();

    // The toggle gives the window a frame again, but the calculator stays gone.
    form->N2->trigger();
    QCOMPARE(form->BorderStyle(), bsSingle);
    QVERIFY(form->N2->Checked());
    QVERIFY(!(form->windowFlags() & Qt::FramelessWindowHint));
    QCOMPARE(form->WindowState(), wsMaximized);
    QVERIFY(form->minimumSize() != form->maximumSize());
    QVERIFY(form->Edit1->isHidden());
    QVERIFY(form->GridPanel1->isHidden());

    form->N2->trigger();
    QCOMPARE(form->BorderStyle(), bsSizeable);
    QVERIFY(!form->N2->Checked());
    QVERIFY(form->Edit1->isHidden());
}

void MenuTest::lockAfterRestoreFromOutside_data()
{
    QTest::addColumn<bool>("pictureMode");
    QTest::newRow("maximized from outside") << false;
    QTest::newRow("picture mode") << true;
}

void MenuTest::lockAfterRestoreFromOutside()
{
    QFETCH(bool, pictureMode);
    const auto form = ShownForm();
    QVERIFY(form);
    QWindow* window = form->windowHandle();
    // The window's own states, set past the form: the form learns of them as
    // it learns of the window manager's.
    if (pictureMode)
        form->N3->trigger();
    else
        window->setWindowStates(Qt::WindowMaximized);
    QTRY_COMPARE(form->WindowState(), wsMaximized);
    form->N2->trigger();
    QCOMPARE(form->BorderStyle(), bsSingle);
    QCOMPARE(form->WindowState(), wsMaximized);

    window->setWindowStates(Qt::WindowNoState);
    QTRY_COMPARE(form->WindowState(), wsNormal);
    QTRY_VERIFY(form->width() < form->screen()->availableGeometry().width());
    // Fixed at the size the restore gave it.
    QCOMPARE(FrameOf(*form), locked);
    QCOMPARE(form->minimumSize(), form->size());
}

void MenuTest::pictureDecodedOnlyWhenShown()
{
    const auto form = ShownForm();
    QVERIFY(form);
    // Paint the window for real: the picture lies under the display and keypad.
    form->grab();
    QTest::qWait(50);
    QVERIFY(!form->Image1->PictureDecoded());

    form->N3->trigger();
    QTRY_VERIFY(form->Image1->width() > 300);
    const QImage shot = form->Image1->grab().toImage();
    QVERIFY(form->Image1->PictureDecoded());

    // Natural size from the top-left corner: the control shows the picture's own pixels.
    const QImage picture(u":/picture.jpg"_s);
    QCOMPARE(picture.size(), QSize(2560, 1440));
    // Only what the screen can show is decoded.
    const QSize screen = (QSizeF(form->screen()->size()) * form->devicePixelRatioF()).toSize();
    QCOMPARE(form->Image1->DecodedSize(), picture.size().boundedTo(screen.expandedTo(shot.size())));
    const QSize area = shot.size().boundedTo(picture.size());
    QVERIFY(area.width() > 300 && area.height() > 200);
    for (int y = 0; y < area.height(); y += 37) {
        for (int x = 0; x < area.width(); x += 41)
            QCOMPARE(shot.pixel(x, y), picture.pixel(x, y));
    }
}

QTEST_MAIN(MenuTest)
#include "MenuTest.moc"
