// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Looking up the styles the executable carries, and what applying one does.
#include "WindowFixture.h"

#include "platform/MenuItem.h"
#include "platform/MessageBox.h"
#include "platform/StyleManager.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QScopeGuard>
#include <QStyleFactory>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformtheme.h>
#include <QtGui/qpa/qwindowsysteminterface.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

class StyleTest : public QObject {
    Q_OBJECT

private slots:
    void carriedStyles();
    void lookup_data();
    void lookup();
    void appliedColors();
    void bordersOnDevicePixels();
    void keyStates_data();
    void keyStates();
    void menuColors();
    void keysTakeWindowFont();
    void lookKeptAgainstOutsideChanges_data();
    void lookKeptAgainstOutsideChanges();
};

namespace {

// The width of the style's lines in device pixels: a logical pixel's width,
// rounded, at least one.
int LineWidth(qreal devicePixelRatio)
{
    return std::max(1, qRound(devicePixelRatio));
}

// The device pixel in which the middle of a logical pixel lies.
QPoint DevicePixel(const QPoint& logical, qreal devicePixelRatio)
{
    return {int((logical.x() + 0.5) * devicePixelRatio), int((logical.y() + 0.5) * devicePixelRatio)};
}

// The device pixels a logical rectangle touches.
QRect DeviceArea(const QRect& logical, qreal devicePixelRatio)
{
    const QRectF area(QPointF(logical.topLeft()) * devicePixelRatio, QSizeF(logical.size()) * devicePixelRatio);
    return area.toAlignedRect();
}

// A run of one colour along a line of pixels.
struct TRun {
    QColor Colour;
    int Length;
};

// The runs along a row (or a column) of an image.
QList<TRun> Runs(const QImage& image, Qt::Orientation along, int at)
{
    QList<TRun> runs;
    const int length = along == Qt::Horizontal ? image.width() : image.height();
    for (int i = 0; i < length; ++i) {
        const QColor colour = along == Qt::Horizontal ? image.pixelColor(i, at) : image.pixelColor(at, i);
        if (!runs.isEmpty() && runs.back().Colour == colour)
            ++runs.back().Length;
        else
            runs.append({colour, 1});
    }
    return runs;
}

QString Describe(const QList<TRun>& runs)
{
    QStringList parts;
    for (const TRun& run : runs) {
        const QColor& c = run.Colour;
        parts.append(u"(%1,%2,%3)x%4"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(run.Length));
    }
    return parts.join(u' ');
}

// Checks a line of device pixels across framed controls that lie side by
// side and fill the line from end to end: a frame of one line's width at both
// ends, of two (one of each control) between neighbours, and between the
// frames nothing but one of the fills. Returns what is wrong, or nothing.
QString CheckFramedLine(const QList<TRun>& runs, int line, int controls, const QList<QColor>& fills)
{
    const QString shown = Describe(runs);
    if (runs.size() != 2 * controls + 1)
        return u"%1 frames and fills expected: %2"_s.arg(2 * controls + 1).arg(shown);
    for (int i = 0; i < runs.size(); ++i) {
        if (i % 2 == 1) {
            if (!fills.contains(runs[i].Colour))
                return u"a colour that is no fill in run %1: %2"_s.arg(i).arg(shown);
            continue;
        }
        const int width = i == 0 || i == runs.size() - 1 ? line : 2 * line;
        if (runs[i].Colour != StyleColour("border") || runs[i].Length != width)
            return u"a frame of %1 pixels expected in run %2: %3"_s.arg(width).arg(i).arg(shown);
    }
    return {};
}

} // namespace

void StyleTest::carriedStyles()
{
    QCOMPARE(TStyleManager::StyleNames(), QStringList{u"Cyan Night"_s});
}

void StyleTest::lookup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::newRow("as named") << u"Cyan Night"_s << true;
    QTest::newRow("lower case") << u"cyan night"_s << true;
    QTest::newRow("upper case") << u"CYAN NIGHT"_s << true;
    QTest::newRow("two spaces") << u"Cyan  Night"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("resource name") << u"CYANNIGHT"_s << false;
    QTest::newRow("trailing space") << u"Cyan Night "_s << false;
}

void StyleTest::lookup()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    const TBoxRecorder boxes;
    QCOMPARE(TStyleManager::TrySetStyle(name, true), found);
    if (found) {
        QVERIFY(boxes.Texts.isEmpty());
        QCOMPARE(TStyleManager::ActiveStyleName(), u"Cyan Night"_s);
    } else {
        QCOMPARE(boxes.Texts, QStringList{u"Style '%1' not found"_s.arg(name)});
    }
}

void StyleTest::appliedColors()
{
    QVERIFY(TStyleManager::TrySetStyle(u"Cyan Night"_s, false));
    const QPalette palette = QApplication::palette();
    QCOMPARE(palette.color(QPalette::Window), StyleColour("window"));
    QCOMPARE(palette.color(QPalette::Base), StyleColour("edit"));
    QCOMPARE(palette.color(QPalette::Highlight), StyleColour("highlight"));
    QCOMPARE(palette.color(QPalette::ButtonText), StyleColour("text"));
    QCOMPARE(palette.color(QPalette::Disabled, QPalette::ButtonText), StyleColour("buttonTextDisabled"));
    QCOMPARE(palette.color(QPalette::Disabled, QPalette::Text), StyleColour("textDisabled"));

    const auto form = ShownForm();
    QVERIFY(form);
    const QImage window = form->grab().toImage();
    const QImage display = form->Edit1->grab().toImage();
    const QImage nine = KeyOf(*form, u'9')->grab().toImage();
    QCOMPARE(QColor(display.pixel(display.width() - 20, display.height() / 2)), StyleColour("edit"));
    QCOMPARE(QColor(nine.pixel(6, 6)), StyleColour("buttonNormal"));
    QCOMPARE(QColor(nine.pixel(0, 0)), StyleColour("border"));
    // The frame's right and bottom edges lie inside the control, on its last
    // column and row.
    const QImage plus = KeyOf(*form, u'+')->grab().toImage();
    for (const QImage& framed : {display, plus}) {
        QCOMPARE(QColor(framed.pixel(framed.width() - 1, framed.height() / 2)), StyleColour("border"));
        QCOMPARE(QColor(framed.pixel(framed.width() / 2, framed.height() - 1)), StyleColour("border"));
    }
    const QPoint menuBar = form->menuBar()->geometry().topRight() + QPoint(-10, 5);
    QCOMPARE(QColor(window.pixel(DevicePixel(menuBar, window.devicePixelRatio()))), StyleColour("window"));

    // Disabled buttons take the disabled colours.
    QPushButton* one = KeyOf(*form, u'1');
    one->setEnabled(false);
    const QImage disabled = one->grab().toImage();
    QCOMPARE(QColor(disabled.pixel(6, 6)), StyleColour("buttonDisabled"));
}

namespace {

// Whether any pixel of the area (in the image's own pixels) has the colour.
bool Holds(const QImage& image, const QRect& area, const QColor& colour)
{
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

} // namespace

void StyleTest::bordersOnDevicePixels()
{
    QVERIFY(TStyleManager::TrySetStyle(u"Cyan Night"_s, false));
    const auto form = ShownForm();
    QVERIFY(form);
    const QImage window = form->grab().toImage();
    const qreal ratio = window.devicePixelRatio();
    QCOMPARE(ratio, form->devicePixelRatioF());
    const int line = LineWidth(ratio);
    const QList<QColor> keys{StyleColour("buttonNormal"), StyleColour("buttonFocused")};
    const auto area
        = [&form](const QWidget* widget) { return QRect(widget->mapTo(form.get(), QPoint()), widget->size()); };

    // Across each row of keys a quarter of the way down, clear of the captions.
    for (const QChar caption : u"7410"_s) {
        const QRect key = area(KeyOf(*form, caption));
        const int y = int((key.top() + key.height() / 4.0) * ratio);
        const QString wrong = CheckFramedLine(Runs(window, Qt::Horizontal, y), line, 4, keys);
        QVERIFY2(wrong.isEmpty(), qPrintable(u"across the row of %1: %2"_s.arg(caption).arg(wrong)));
    }
    // Down each column of keys three quarters of the way in, clear of the
    // captions and of the display's text at its left, through the display
    // (below the menu bar, which is not checked here).
    for (const QChar caption : u"789+"_s) {
        const QRect key = area(KeyOf(*form, caption));
        const int x = int((key.left() + key.width() * 3 / 4.0) * ratio);
        QList<TRun> runs = Runs(window, Qt::Vertical, x);
        while (!runs.isEmpty() && runs.front().Colour != StyleColour("border"))
            runs.removeFirst();
        const QString wrong = CheckFramedLine(runs, line, 5, QList<QColor>{StyleColour("edit")} + keys);
        QVERIFY2(wrong.isEmpty(), qPrintable(u"down the column of %1: %2"_s.arg(caption).arg(wrong)));
    }
    // Across the display above its text.
    const int y = int((area(form->Edit1).top() + 3.5) * ratio);
    const QString wrong = CheckFramedLine(Runs(window, Qt::Horizontal, y), line, 1, {StyleColour("edit")});
    QVERIFY2(wrong.isEmpty(), qPrintable(u"across the display: %1"_s.arg(wrong)));
}

void StyleTest::keyStates_data()
{
    QTest::addColumn<QString>("focus"); // none, or how the key got it: "click" or "tab"
    QTest::addColumn<bool>("underMouse");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("mark"); // the focus mark's colour, or none
    QTest::newRow("plain") << QString() << false << false << StyleColour("buttonNormal") << QColor();
    QTest::newRow("under the mouse") << QString() << true << false << StyleColour("buttonHot") << QColor();
    QTest::newRow("pressed") << QString() << true << true << StyleColour("buttonPressed") << QColor();
    QTest::newRow("focused by a click") << u"click"_s << false << false << StyleColour("buttonFocused") << QColor();
    QTest::newRow("focused from the keyboard")
        << u"tab"_s << false << false << StyleColour("buttonFocused") << StyleColour("textHot");
    QTest::newRow("focused, under the mouse")
        << u"tab"_s << true << false << StyleColour("buttonHot") << StyleColour("textHot");
    QTest::newRow("focused, pressed") << u"tab"_s << true << true << StyleColour("buttonPressed")
                                      << StyleColour("textHot");
}

// A key's fill and focus mark in each state, along a line a quarter of the
// way down the key: its frame, then the mark a line's width inside it.
void StyleTest::keyStates()
{
    QFETCH(QString, focus);
    QFETCH(bool, underMouse);
    QFETCH(bool, pressed);
    QFETCH(QColor, fill);
    QFETCH(QColor, mark);
    QVERIFY(TStyleManager::TrySetStyle(u"Cyan Night"_s, false));
    const auto form = ShownForm();
    QVERIFY(form);
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QPushButton* five = KeyOf(*form, u'5');
    // The mouse moves over the window as a user's does, entering and leaving
    // the key. It goes over the menu bar first: the last row left it over
    // the display, and without a move in between the key saw no entry.
    const auto moveTo = [&form](const QWidget* widget) {
        QTest::mouseMove(form->windowHandle(), widget->mapTo(form.get(), widget->rect().center()));
    };
    moveTo(form->menuBar());
    moveTo(form->Edit1);
    if (focus == u"click") {
        five->setFocus(Qt::MouseFocusReason);
    } else if (focus == u"tab") {
        form->Edit1->setFocus();
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(five->hasFocus(), !focus.isEmpty());
    moveTo(underMouse ? static_cast<QWidget*>(five) : form->Edit1);
    QTRY_COMPARE(five->underMouse(), underMouse);
    if (pressed)
        QTest::mousePress(five, Qt::LeftButton);
    const QImage key = five->grab().toImage();
    if (pressed)
        QTest::mouseRelease(five, Qt::LeftButton);

    const int line = LineWidth(key.devicePixelRatio());
    QList<TRun> expected{{StyleColour("border"), line}};
    if (mark.isValid())
        expected += {{fill, line}, {mark, line}, {fill, key.width() - 6 * line}, {mark, line}, {fill, line}};
    else
        expected += {{fill, key.width() - 2 * line}};
    expected += {{StyleColour("border"), line}};
    QCOMPARE(Describe(Runs(key, Qt::Horizontal, key.height() / 4)), Describe(expected));
}

void StyleTest::menuColors()
{
    QVERIFY(TStyleManager::TrySetStyle(u"Cyan Night"_s, false));
    const auto form = ShownForm();
    QVERIFY(form);

    // The window menu opened from the menu bar, with the size lock checked
    // and picture mode selected.
    form->N2->trigger();
    QMenuBar* bar = form->menuBar();
    bar->setActiveAction(form->N1->menuAction());
    QMenu* menu = form->N1;
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(form->N3);

    // The open menu's title in the selection colour, the rest of the bar in the window colour.
    const QImage barShot = bar->grab().toImage();
    const qreal barRatio = barShot.devicePixelRatio();
    const QRect title = bar->actionGeometry(form->N1->menuAction());
    QCOMPARE(barShot.pixelColor(DevicePixel(title.topLeft() + QPoint(1, 1), barRatio)), StyleColour("highlight"));
    QCOMPARE(barShot.pixelColor(DevicePixel(title.bottomRight() - QPoint(1, 1), barRatio)), StyleColour("highlight"));
    QVERIFY(Holds(barShot, DeviceArea(title, barRatio), StyleColour("textHot")));
    QCOMPARE(barShot.pixelColor(DevicePixel(QPoint(bar->width() - 10, title.center().y()), barRatio)),
        StyleColour("window"));

    const QImage shot = menu->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    const int line = LineWidth(ratio);
    QCOMPARE(shot.size(), menu->size() * ratio);
    const QRect lock = menu->actionGeometry(form->N2);
    const QRect picture = menu->actionGeometry(form->N3);
    QCOMPARE(lock.top(), 1);
    // A panel in the window colour inside a frame; the selected item in the
    // selection colour from the frame on, but for a line at its right.
    QCOMPARE(Describe(Runs(shot, Qt::Horizontal, DevicePixel(lock.topLeft() + QPoint(0, 2), ratio).y())),
        Describe({{StyleColour("border"), line}, {StyleColour("window"), shot.width() - 2 * line},
            {StyleColour("border"), line}}));
    QCOMPARE(Describe(Runs(shot, Qt::Horizontal, DevicePixel(picture.topLeft() + QPoint(0, 2), ratio).y())),
        Describe({{StyleColour("border"), line}, {StyleColour("highlight"), shot.width() - 3 * line},
            {StyleColour("window"), line}, {StyleColour("border"), line}}));
    // Down the menu right of the captions: the frame at the top and bottom,
    // in between only the panel and the selection.
    const QList<TRun> down = Runs(shot, Qt::Vertical, DevicePixel(QPoint(lock.right() - 4, 0), ratio).x());
    const QString shown = Describe(down);
    QVERIFY2(down.size() >= 4, qPrintable(shown));
    QVERIFY2(down.front().Colour == StyleColour("border") && down.front().Length == line, qPrintable(shown));
    QVERIFY2(down.back().Colour == StyleColour("border") && down.back().Length == line, qPrintable(shown));
    for (qsizetype i = 1; i + 1 < down.size(); ++i)
        QVERIFY2(down[i].Colour == StyleColour("window") || down[i].Colour == StyleColour("highlight"),
            qPrintable(shown));
    QVERIFY(Holds(shot, DeviceArea(picture, ratio), StyleColour("textHot")));
    QVERIFY(!Holds(shot, DeviceArea(picture, ratio), StyleColour("text")));
    // The check mark and the caption in the text colour.
    const QRect checkColumn(lock.left(), lock.top(), 12, lock.height());
    QVERIFY(Holds(shot, DeviceArea(checkColumn, ratio), StyleColour("text")));
    QVERIFY(Holds(shot, DeviceArea(lock.adjusted(12, 0, 0, 0), ratio), StyleColour("text")));
    menu->close();

    // The display's context menu: of its items only "copy" is enabled when
    // all the text is selected.
    const QColor disabledText(147, 147, 147);
    form->Edit1->setFocus();
    form->Edit1->selectAll();
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, form->Edit1->mapToGlobal(at));
    QCoreApplication::sendEvent(form->Edit1, &event);
    auto* context = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(context != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(context));
    const QImage contextShot = context->grab().toImage();
    int disabled = 0;
    for (QAction* action : context->actions()) {
        if (action->isSeparator() || action->isEnabled())
            continue;
        ++disabled;
        const QRect item = DeviceArea(context->actionGeometry(action), ratio);
        QVERIFY(Holds(contextShot, item, disabledText));
        QVERIFY(!Holds(contextShot, item, StyleColour("text")));
    }
    QVERIFY(disabled > 0);
    context->close();
}

void StyleTest::keysTakeWindowFont()
{
    // An application font unlike the window's, as a system's message font may be.
    const QFont original = QApplication::font();
    const auto restore = qScopeGuard([&original] { QApplication::setFont(original); });
    QFont unusual(u"serif"_s);
    unusual.setStyleHint(QFont::Serif);
    unusual.setPointSize(26);
    unusual.setWeight(QFont::Bold);
    unusual.setItalic(true);
    QApplication::setFont(unusual);
    QVERIFY(TStyleManager::TrySetStyle(u"Cyan Night"_s, false));

    const auto form = ShownForm();
    QVERIFY(form);
    const QFont window = form->font();
    // Segoe UI, named as the face Qt draws for it: Segoe UI itself where the
    // system has it, else the face Qt puts in its place, never the
    // application's (none at all where the platform has no fonts).
    QFont segoeUi(u"Segoe UI"_s);
    segoeUi.setStyleHint(QFont::SansSerif);
    segoeUi.setPixelSize(12);
    const QString drawn = QFontInfo(segoeUi).family();
    QCOMPARE(window.family(), drawn.isEmpty() ? u"Segoe UI"_s : drawn);
    QCOMPARE(window.pixelSize(), 12);
    QCOMPARE(window.weight(), QFont::Normal);
    QVERIFY(!window.italic());

    const QList<QPushButton*> keys = form->GridPanel1->findChildren<QPushButton*>();
    QCOMPARE(keys.size(), 16);
    for (const QPushButton* key : keys) {
        QCOMPARE(key->font(), window);
        // The face and size the caption is drawn in (none where the
        // platform has no fonts, as Qt's offscreen platform on Windows).
        QCOMPARE(key->fontInfo().pixelSize(), form->fontInfo().pixelSize());
        QCOMPARE(key->fontInfo().family(), form->fontInfo().family());
    }
    QCOMPARE(form->menuBar()->font(), window);
    QCOMPARE(form->menuBar()->fontInfo().pixelSize(), form->fontInfo().pixelSize());
    // The display keeps its larger size of the same face.
    QCOMPARE(form->Edit1->font().family(), window.family());
    QCOMPARE(form->Edit1->font().pixelSize(), 21);
}

namespace {

// A desktop's platform theme with a dark palette of its own, as a desktop
// switched to its dark theme gives, links and all.
class TDarkTheme : public QPlatformTheme {
public:
    TDarkTheme() { FPalette.setColor(QPalette::Link, QColor(42, 130, 218)); }

    const QPalette* palette(Palette type) const override { return type == SystemPalette ? &FPalette : nullptr; }

private:
    QPalette FPalette{QColor(53, 53, 53)};
};

// Records the types of the events that reach a widget.
class TEventLog : public QObject {
public:
    explicit TEventLog(QWidget& widget) { widget.installEventFilter(this); }
    QList<QEvent::Type> Types;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        Types.append(event->type());
        return false;
    }
};

// What of the window and the open box is not in the style's colours: a
// key, the menu bar, the box's background and its OK button.
QString LookDifference(TForm1& form, QMessageBox& box)
{
    QStringList wrong;
    const auto check = [&wrong](const char* what, const QColor& shown, const QList<QColor>& expected) {
        if (!expected.contains(shown))
            wrong.append(u"%1 %2"_s.arg(QLatin1StringView(what), shown.name()));
    };
    const QImage nine = KeyOf(form, u'9')->grab().toImage();
    check("key", nine.pixelColor(6, 6), {StyleColour("buttonNormal")});
    const QImage window = form.grab().toImage();
    const QPoint menuBar = form.menuBar()->geometry().topRight() + QPoint(-10, 5);
    check("menu bar", window.pixelColor(DevicePixel(menuBar, window.devicePixelRatio())), {StyleColour("window")});
    const QImage boxShot = box.grab().toImage();
    check("box", boxShot.pixelColor(DevicePixel(QPoint(3, 3), boxShot.devicePixelRatio())), {StyleColour("window")});
    // The face is most of the button, whatever its caption's font and size.
    const QImage ok = box.button(QMessageBox::Ok)->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < ok.height(); ++y) {
        for (int x = 0; x < ok.width(); ++x)
            ++counts[ok.pixel(x, y)];
    }
    const auto face = std::max_element(counts.cbegin(), counts.cend());
    check("OK button", QColor(face.key()), {StyleColour("buttonNormal"), StyleColour("buttonFocused")});
    return wrong.join(u", ");
}

} // namespace

void StyleTest::lookKeptAgainstOutsideChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QEvent::Type>("reaching"); // what the change sends the box last
    QTest::newRow("theme change") << u"theme"_s << QEvent::ThemeChange;
    QTest::newRow("platform theme with a palette of its own")
        << u"platform theme"_s << QEvent::ApplicationPaletteChange;
    QTest::newRow("application palette") << u"palette"_s << QEvent::ApplicationPaletteChange;
    QTest::newRow("application style") << u"style"_s << QEvent::StyleChange;
    QTest::newRow("application style sheet") << u"style sheet"_s << QEvent::StyleChange;
}

// Whatever else changes the application's look (the desktop, a platform
// theme, a plugin), the window and its error box keep the style's colours.
void StyleTest::lookKeptAgainstOutsideChanges()
{
    QFETCH(QString, change);
    QFETCH(QEvent::Type, reaching);
    QVERIFY(TStyleManager::TrySetStyle(u"Cyan Night"_s, false));
    const auto form = ShownForm();
    QVERIFY(form);
    TMessageBox box(QMessageBox::Critical, Application.Title(), u"'1e999' is not a valid floating point value."_s,
        form.get());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(LookDifference(*form, box), QString());

    TDarkTheme dark;
    QPlatformTheme* const theme = QGuiApplicationPrivate::platform_theme;
    const auto restore = qScopeGuard([theme] {
        QGuiApplicationPrivate::platform_theme = theme;
        QWindowSystemInterface::handleThemeChange();
        QWindowSystemInterface::flushWindowSystemEvents();
    });
    const TEventLog reached(box);
    if (change == u"theme") {
        QWindowSystemInterface::handleThemeChange();
        QWindowSystemInterface::flushWindowSystemEvents();
    } else if (change == u"platform theme") {
        QGuiApplicationPrivate::platform_theme = &dark;
        QWindowSystemInterface::handleThemeChange();
        QWindowSystemInterface::flushWindowSystemEvents();
    } else if (change == u"palette") {
        QApplication::setPalette(QPalette(QColor(53, 53, 53)));
    } else if (change == u"style") {
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    } else if (change == u"style sheet") {
        qApp->setStyleSheet(u"QWidget { background: rgb(239, 239, 239) }"_s);
    }
    // Once the change has reached the box, the look is the style's again.
    QTRY_VERIFY(reached.Types.contains(reaching));
    QTRY_COMPARE(LookDifference(*form, box), QString());
}

QTEST_MAIN(StyleTest)
#include "StyleTest.moc"
