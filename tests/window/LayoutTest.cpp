// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's layout: client size, display, the keypad's cells and captions,
// keyboard order, and a display that cannot be typed into.
#include "WindowFixture.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QMenuBar>

using namespace Qt::Literals::StringLiterals;

// Checks the main window's geometry, keypad tiling, Tab order and the display's refusal of outside
// writes, all on a real shown window. Qt Test runs the private slots in turn, and keypadCells once
// for each client size that keypadCells_data adds. The class has no fields: each test asks
// ShownForm for its window and stops at once if there is none. A failed check also returns from
// its test, so later steps can rely on earlier ones. Whether the display type offers the line
// edit's own writers is settled at compile time, by concepts and static assertions.
class LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void windowProperties();
    void keypadCells_data();
    void keypadCells();
    void keyboardOrder();
    void displayIgnoresTyping();
    void displayIgnoresAccessibleWrites();
};

void LayoutTest::windowProperties()
{
    const auto form = ShownForm();
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral(CALC_PRODUCT_NAME));
    QCOMPARE(form->centralWidget()->size(), QSize(300, 300));
    QCOMPARE(form->Edit1->geometry(), QRect(0, 0, 300, 38));
    // The panel starts where the display ends, and the two heights fill the client area: 38 + 262
    // = 300.
    QCOMPARE(form->GridPanel1->geometry(), QRect(0, 38, 300, 262));
    QVERIFY(form->Edit1->isReadOnly());
    QCOMPARE(form->Edit1->Text(), u"0"_s);
    // The alignment value also carries vertical flags; the mask drops them so that only the
    // horizontal part is compared.
    QCOMPARE(form->Edit1->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QCOMPARE(form->Edit1->font().pixelSize(), 21);
    QCOMPARE(form->font().pixelSize(), 12);

    QCOMPARE(form->MainMenu1->actions().size(), 1);
    QCOMPARE(form->N1->title(), u"окно"_s);
    const QList<QAction*> items = form->N1->actions();
    // Must come before the indexing below: a wrong count ends the test here instead of reading
    // past the list.
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->text(), u"Блокировать изменение размера"_s);
    QCOMPARE(items[1]->text(), u"Вацапки"_s);
    QVERIFY(!items[0]->isChecked());
}

void LayoutTest::keypadCells_data()
{
    QTest::addColumn<QSize>("client");
    QTest::newRow("as created") << QSize(300, 300);
    QTest::newRow("odd size") << QSize(437, 391);
    QTest::newRow("small") << QSize(101, 97);
}

void LayoutTest::keypadCells()
{
    QFETCH(QSize, client);
    const auto form = ShownForm();
    QVERIFY(form);
    form->SetClientSize(client.width(), client.height());
    // A resize may take effect only after events are processed, so this polls until the new size
    // arrives; the geometry below is read after that.
    QTRY_COMPARE(form->centralWidget()->size(), client);

    // The display keeps its height and follows the width.
    QCOMPARE(form->Edit1->geometry(), QRect(0, 0, client.width(), 38));
    const QSize panel = form->GridPanel1->size();
    QCOMPARE(panel, QSize(client.width(), client.height() - 38));

    const char* const captions[4][4] = {
        {"7", "8", "9", "+"},
        {"4", "5", "6", "-"},
        {"1", "2", "3", "*"},
        {"0", "C", "=", "/"},
    };
    int left = 0;
    // Walks down each column, summing cell heights into top and column widths into left. Ending
    // exactly at the panel's height and width shows that the cells also fill it.
    for (int column = 0; column < 4; ++column) {
        int top = 0;
        int width = -1;
        for (int row = 0; row < 4; ++row) {
            QPushButton* button = KeyOf(*form, QLatin1Char(captions[row][column][0]));
            QVERIFY(button != nullptr);
            const QRect cell = button->geometry();
            // Cells tile the panel with no gap, and every edge lies within half
            // a pixel of its exact place at a quarter, a half, three quarters.
            QCOMPARE(cell.left(), left);
            QCOMPARE(cell.top(), top);
            // Dividing by 4.0 keeps the fraction. With a panel 101 wide, column 1 belongs at
            // 25.25, so an edge at 25 passes and one at 26 fails; column 2 belongs at 50.5 and may
            // fall on 50 or 51.
            const double exactLeft = panel.width() * column / 4.0;
            const double exactTop = panel.height() * row / 4.0;
            QVERIFY2(std::abs(cell.left() - exactLeft) <= 0.5,
                qPrintable(u"left edge %1, exactly %2"_s.arg(cell.left()).arg(exactLeft)));
            QVERIFY2(std::abs(cell.top() - exactTop) <= 0.5,
                qPrintable(u"top edge %1, exactly %2"_s.arg(cell.top()).arg(exactTop)));
            // The first row has no width to compare with, hence the -1. Later rows must match it,
            // because left advances by a single width for the whole column.
            if (width >= 0)
                QCOMPARE(cell.width(), width);
            width = cell.width();
            top += cell.height();
        }
        QCOMPARE(top, panel.height());
        left += width;
    }
    QCOMPARE(left, panel.width());
}

void LayoutTest::keyboardOrder()
{
    const auto form = ShownForm();
    QVERIFY(form);
    QApplication::setActiveWindow(form.get());
    // Keyboard focus needs an active window; without one focusWidget() could be null and the key
    // clicks would have no target.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->Edit1->setFocus();
    QStringList order{u"display"_s};
    for (int i = 0; i < 16; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        // Focus on anything but a button is recorded as "?", so the joined string compared at the
        // end shows where the order broke.
        order.append(button != nullptr ? button->text() : u"?"_s);
    }
    // Sixteen tabs visit the sixteen keys; the seventeenth must wrap round to the display.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order.append(QApplication::focusWidget() == form->Edit1 ? u"display"_s : u"?"_s);
    QCOMPARE(order.join(u' '), u"display 1 2 3 4 5 6 7 8 9 0 + - * / = C display"_s);
}

// The program writes the display through SetText alone: the line edit's own
// writers, which the read-only display would take back, are not offered.
template <class T>
concept WritableBySetText = requires(T& display, const QString& text)
{
    display.setText(text);
};
template <class T>
concept WritableByInsert = requires(T& display, const QString& text)
{
    display.insert(text);
};
template <class T>
concept WritableByClear = requires(T& display)
{
    display.clear();
};
// The plain line edit must satisfy all three concepts. Otherwise a mistyped expression in one of
// them would make the negative assertions below hold for no reason.
static_assert(WritableBySetText<QLineEdit> && WritableByInsert<QLineEdit> && WritableByClear<QLineEdit>);
static_assert(!WritableBySetText<TEdit> && !WritableByInsert<TEdit> && !WritableByClear<TEdit>);

void LayoutTest::displayIgnoresTyping()
{
    const auto form = ShownForm();
    QVERIFY(form);
    form->Edit1->setFocus();
    QTest::keyClicks(form->Edit1, u"12+3"_s);
    QTest::keyClick(form->Edit1, Qt::Key_Backspace);
    QTest::keyClick(form->Edit1, Qt::Key_Delete);
    QTest::keyClick(form->Edit1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form->Edit1->Text(), u"0"_s);
}

void LayoutTest::displayIgnoresAccessibleWrites()
{
    const auto form = ShownForm();
    QVERIFY(form);
    Press(*form, u"42"_s);
    QAccessibleInterface* display = QAccessible::queryAccessibleInterface(form->Edit1);
    QVERIFY(display != nullptr);
    QCOMPARE(display->text(QAccessible::Name), u"Дисплей"_s);
    QVERIFY(display->state().readOnly);

    // Qt offers assistive tools ways to write into a read-only line edit.
    display->setText(QAccessible::Value, u"777"_s);
    QCOMPARE(form->Edit1->Text(), u"42"_s);
    // This interface is optional, hence the null test. Were all three edits to go through, 42
    // would become 942, then 42, then 13, and the comparison below would fail.
    if (QAccessibleEditableTextInterface* editable = display->editableTextInterface()) {
        editable->insertText(0, u"9"_s);
        editable->deleteText(0, 1);
        editable->replaceText(0, 2, u"13"_s);
    }
    QCOMPARE(form->Edit1->Text(), u"42"_s);

    // The calculator's own writes still reach the display.
    Press(*form, u"+1="_s);
    // A sum of 43 also shows that the calculator still read 42 as its first operand after the
    // attempted writes.
    QCOMPARE(form->Edit1->Text(), u"43"_s);
}

QTEST_MAIN(LayoutTest)
#include "LayoutTest.moc"
