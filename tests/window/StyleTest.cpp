// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Looking up the styles the executable carries, and what applying one does.
#include "WindowFixture.h"

#include "platform/MenuItem.h"
#include "platform/StyleManager.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

class StyleTest : public QObject {
    Q_OBJECT

private slots:
    void carriedStyles();
    void lookup_data();
    void lookup();
    void appliedColors();
    void menuColors();
    void keysTakeWindowFont();
};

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
    QCOMPARE(palette.color(QPalette::Window), QColor(227, 229, 234));
    QCOMPARE(palette.color(QPalette::Base), QColor(255, 255, 255));
    QCOMPARE(palette.color(QPalette::Highlight), QColor(132, 156, 208));
    QCOMPARE(palette.color(QPalette::ButtonText), QColor(0, 0, 0));
    QCOMPARE(palette.color(QPalette::Disabled, QPalette::ButtonText), QColor(98, 98, 98));
    QCOMPARE(palette.color(QPalette::Disabled, QPalette::Text), QColor(147, 147, 147));

    const auto form = ShownForm();
    QVERIFY(form);
    const QImage window = form->grab().toImage();
    const QImage display = form->Edit1->grab().toImage();
    const QImage nine = KeyOf(*form, u'9')->grab().toImage();
    QCOMPARE(QColor(display.pixel(display.width() - 20, display.height() / 2)), QColor(255, 255, 255));
    QCOMPARE(QColor(nine.pixel(6, 6)), QColor(180, 182, 194));
    QCOMPARE(QColor(nine.pixel(0, 0)), QColor(154, 160, 185));
    // The frame's right and bottom edges lie inside the control, on its last
    // column and row.
    const QImage plus = KeyOf(*form, u'+')->grab().toImage();
    for (const QImage& framed : {display, plus}) {
        QCOMPARE(QColor(framed.pixel(framed.width() - 1, framed.height() / 2)), QColor(154, 160, 185));
        QCOMPARE(QColor(framed.pixel(framed.width() / 2, framed.height() - 1)), QColor(154, 160, 185));
    }
    const QPoint menuBar = form->menuBar()->geometry().topRight() + QPoint(-10, 5);
    QCOMPARE(QColor(window.pixel(menuBar)), QColor(227, 229, 234));

    // Disabled buttons take the disabled colours.
    QPushButton* one = KeyOf(*form, u'1');
    one->setEnabled(false);
    const QImage disabled = one->grab().toImage();
    QCOMPARE(QColor(disabled.pixel(6, 6)), QColor(154, 158, 171));
}

namespace {

// Whether any pixel of the area (in the image's own pixels) has the colour.
bool Holds(const QImage& image, const QRect& area, const QColor& colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

} // namespace

void StyleTest::menuColors()
{
    const QColor window(227, 229, 234), border(154, 160, 185), selection(132, 156, 208);
    const QColor text(0, 0, 0), selectedText(255, 255, 255), disabledText(147, 147, 147);
    QVERIFY(TStyleManager::TrySetStyle(u"Cyan Night"_s, false));
    const auto form = ShownForm();
    QVERIFY(form);

    // The window menu with the size lock checked and picture mode selected.
    form->N2->trigger();
    QMenu* menu = form->N1;
    menu->popup(form->mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(form->N3);
    QImage shot = menu->grab().toImage();
    QCOMPARE(shot.size(), menu->size());
    const QRect lock = menu->actionGeometry(form->N2);
    const QRect picture = menu->actionGeometry(form->N3);
    // A panel in the window colour inside a 1 px frame.
    QCOMPARE(shot.pixelColor(0, 0), border);
    QCOMPARE(shot.pixelColor(shot.width() - 1, lock.center().y()), border);
    QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() - 1), border);
    QCOMPARE(lock.top(), 1);
    QCOMPARE(shot.pixelColor(lock.right() - 2, lock.center().y()), window);
    // The selected item in the selection colour, but for its last column.
    QCOMPARE(shot.pixelColor(picture.right() - 2, picture.center().y()), selection);
    QCOMPARE(shot.pixelColor(picture.right(), picture.center().y()), window);
    QVERIFY(Holds(shot, picture, selectedText));
    QVERIFY(!Holds(shot, picture, text));
    // The check mark and the caption in the text colour.
    const QRect checkColumn(lock.left(), lock.top(), 12, lock.height());
    QVERIFY(Holds(shot, checkColumn, text));
    QVERIFY(Holds(shot, lock.adjusted(12, 0, 0, 0), text));
    menu->close();

    // The display's context menu: of its items only "copy" is enabled when
    // all the text is selected.
    form->Edit1->setFocus();
    form->Edit1->selectAll();
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, form->Edit1->mapToGlobal(at));
    QCoreApplication::sendEvent(form->Edit1, &event);
    auto* context = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(context != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(context));
    shot = context->grab().toImage();
    int disabled = 0;
    for (QAction* action : context->actions()) {
        if (action->isSeparator() || action->isEnabled())
            continue;
        ++disabled;
        const QRect item = context->actionGeometry(action);
        QVERIFY(Holds(shot, item, disabledText));
        QVERIFY(!Holds(shot, item, text));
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

QTEST_MAIN(StyleTest)
#include "StyleTest.moc"
