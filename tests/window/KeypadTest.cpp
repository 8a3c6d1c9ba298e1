// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Key sequences pressed on the real window's buttons, and what they leave on
// the display and in error boxes.
#include "WindowFixture.h"

using namespace Qt::Literals::StringLiterals;

class KeypadTest : public QObject {
    Q_OBJECT

private slots:
    void sequences_data();
    void sequences();
    void stateAfterDivisionByZero();
    void stateAfterFailedOperator_data();
    void stateAfterFailedOperator();
    void keyboardPressesFocusedKey_data();
    void keyboardPressesFocusedKey();
    void displayHoldsLongEntries();
};

void KeypadTest::sequences_data()
{
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QStringList>("errors");

    const QString nope = u" is not a valid floating point value."_s;
    const QString big = u"1"_s + QString(309, u'0');
    const QString max = u"1"_s + QString(308, u'0');
    const QStringList none;

    for (const QChar d : {u'.', u','}) {
        const QString tag = d == u'.' ? u"point: "_s : u"comma: "_s;
        const auto row
            = [&tag](const char* name) -> QTestData& { return QTest::newRow(qPrintable(tag + QLatin1String(name))); };
        row("start") << d << u""_s << u"0"_s << none;
        row("zero stays") << d << u"0"_s << u"0"_s << none;
        row("zero replaced") << d << u"05"_s << u"5"_s << none;
        row("add") << d << u"12+3="_s << u"15"_s << none;
        row("subtract to negative") << d << u"9-12="_s << u"-3"_s << none;
        row("digit appends to result") << d << u"9-12=1"_s << u"-31"_s << none;
        row("divide") << d << u"7/2="_s << (u"3"_s + d + u"5"_s) << none;
        row("decimal result read back") << d << u"7/2=*2="_s << u"7"_s << none;
        row("one third") << d << u"1/3="_s << (u"0"_s + d + QString(15, u'3')) << none;
        row("two thirds rounds up") << d << u"2/3="_s << (u"0"_s + d + QString(14, u'6') + u"7"_s) << none;
        row("operators do not chain") << d << u"2+3+4="_s << u"7"_s << none;
        row("equals after operator") << d << u"5+="_s << u"10"_s << none;
        row("digit after equals-after-operator") << d << u"5+=2"_s << u"2"_s << none;
        row("digit after typed result appends") << d << u"5+3=2"_s << u"82"_s << none;
        row("equals alone") << d << u"7="_s << u"7"_s << none;
        row("equals again after a result") << d << u"2*3=4="_s << u"64"_s << none;
        row("second operator replaces") << d << u"8*-2="_s << u"6"_s << none;
        row("scientific result") << d << u"10000000000000000*10="_s << u"1E17"_s << none;
        row("fifteen nines fixed") << d << u"999999999999999+0="_s << u"999999999999999"_s << none;
        row("digit extends exponent") << d << u"999999999999999+1=7"_s << u"1E157"_s << none;
        row("extended exponent reads") << d << u"999999999999999+1=7*1="_s << u"1E157"_s << none;
        row("division by zero") << d << u"5/0="_s << u"Error"_s << none;
        row("divide by a negative") << d << u"9-12=/="_s << u"1"_s << none;
        // -1E-5 with zeros appended reads as -1E-5000, which underflows to -0.
        row("divisor reads as minus zero") << d << u"0-1=/100000=000/="_s << u"Error"_s << none;
        row("equals on Error") << d << u"5/0=="_s << u"Error"_s << QStringList{u"'Error'"_s + nope};
        row("operator on Error") << d << u"5/0=+"_s << u"Error"_s << QStringList{u"'Error'"_s + nope};
        row("clear after Error") << d << u"5/0==C"_s << u"0"_s << QStringList{u"'Error'"_s + nope};
        row("clear drops the division") << d << u"5/0=C8="_s << u"8"_s << none;
        row("digit replaces Error") << d << u"5/0=2"_s << u"2"_s << none;
        row("division survives Error") << d << u"5/0=2="_s << (u"2"_s + d + u"5"_s) << none;
        row("overflow shows INF") << d << (max + u"*10="_s) << u"INF"_s << none;
        row("digit replaces INF") << d << (max + u"*10=5"_s) << u"5"_s << none;
        row("INF reads back") << d << (max + u"*10=*0="_s) << u"NAN"_s << none;
        // A NaN is no zero: dividing by it gives NAN, not Error.
        row("divide by NAN") << d << (max + u"*10=*0=/="_s) << u"NAN"_s << none;
        row("digit replaces NAN") << d << (max + u"*10=*0=4"_s) << u"4"_s << none;
        row("negative infinity") << d << (u"0-"_s + max + u"=*10="_s) << u"-INF"_s << none;
        row("digit replaces -INF") << d << (u"0-"_s + max + u"=*10=3"_s) << u"3"_s << none;
        row("entry past the largest double") << d << (big + u"+"_s) << big << QStringList{u"'"_s + big + u"'"_s + nope};
    }
}

void KeypadTest::sequences()
{
    QFETCH(QChar, separator);
    QFETCH(QString, keys);
    QFETCH(QString, display);
    QFETCH(QStringList, errors);

    FormatSettings.DecimalSeparator = separator.unicode();
    const TBoxRecorder boxes;
    const auto form = ShownForm();
    QVERIFY(form);
    Press(*form, keys);
    QCOMPARE(form->Edit1->Text(), display);
    QCOMPARE(boxes.Texts, errors);
    for (const QMessageBox::Icon icon : boxes.Icons)
        QCOMPARE(icon, QMessageBox::Critical);
    for (const QString& title : boxes.Titles)
        QCOMPARE(title, Application.Title());
}

void KeypadTest::stateAfterDivisionByZero()
{
    FormatSettings.DecimalSeparator = u'.';
    const TBoxRecorder boxes;
    const auto form = ShownForm();
    QVERIFY(form);

    Press(*form, u"5/0="_s);
    QCOMPARE(form->CurrentOp(), u'/');
    QCOMPARE(form->FirstValue(), 5.0);

    // A failed conversion changes nothing; the window goes on working.
    Press(*form, u"="_s);
    QCOMPARE(boxes.Texts.size(), 1);
    QCOMPARE(form->Edit1->Text(), u"Error"_s);
    QCOMPARE(form->CurrentOp(), u'/');
    QCOMPARE(form->FirstValue(), 5.0);

    Press(*form, u"C"_s);
    QCOMPARE(form->Edit1->Text(), u"0"_s);
    QCOMPARE(form->CurrentOp(), u'\0');
    QCOMPARE(form->FirstValue(), 0.0);
}

void KeypadTest::stateAfterFailedOperator_data()
{
    QTest::addColumn<QString>("keys"); // the last one an operator whose reading of the display fails
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("display"); // after the next keys

    const QString big = u"1"_s + QString(309, u'0');
    // The digit replaces Error and the division is still pending: not the operator's addition.
    QTest::newRow("on Error, the division goes on") << u"8/0=+"_s << u"3="_s << u"2.66666666666667"_s;
    // "=" right after "/" left the next digit to start a new entry; it still does.
    QTest::newRow("on Error with a new entry due") << u"0/=+"_s << u"3="_s << u"0"_s;
    // The entry was typed, so the next digit appends to it: the operator did not
    // ask for a new entry.
    QTest::newRow("on an entry too large, a digit appends") << (u"2*"_s + big + u"-"_s) << u"5"_s << (big + u"5"_s);
    QTest::newRow("on an entry too large, C starts afresh") << (u"2*"_s + big + u"-"_s) << u"C7+1="_s << u"8"_s;
}

// An operator whose reading of the display fails reports it and changes
// nothing: the pending operation, its first operand and whether the next
// digit starts a new entry are as before, and the next keys act on them.
void KeypadTest::stateAfterFailedOperator()
{
    QFETCH(QString, keys);
    QFETCH(QString, next);
    QFETCH(QString, display);
    FormatSettings.DecimalSeparator = u'.';
    const TBoxRecorder boxes;
    const auto form = ShownForm();
    QVERIFY(form);

    Press(*form, keys.chopped(1));
    QVERIFY(boxes.Texts.isEmpty());
    const QString shown = form->Edit1->Text();
    const char16_t op = form->CurrentOp();
    const double first = form->FirstValue();
    const bool shouldClear = form->ShouldClear();
    Press(*form, keys.right(1));
    QCOMPARE(boxes.Texts, QStringList{u"'%1' is not a valid floating point value."_s.arg(shown)});
    QCOMPARE(form->Edit1->Text(), shown);
    QCOMPARE(form->CurrentOp(), op);
    QCOMPARE(form->FirstValue(), first);
    QCOMPARE(form->ShouldClear(), shouldClear);

    Press(*form, next);
    QCOMPARE(form->Edit1->Text(), display);
    QCOMPARE(boxes.Texts.size(), 1);
}

void KeypadTest::keyboardPressesFocusedKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<QString>("display");
    const Qt::KeyboardModifiers none;
    QTest::newRow("space") << int(Qt::Key_Space) << none << 0 << u"77"_s;
    QTest::newRow("return") << int(Qt::Key_Return) << none << 0 << u"77"_s;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 0 << u"77"_s;
    // A held key sends repeated presses; they press nothing more.
    QTest::newRow("held return") << int(Qt::Key_Return) << none << 3 << u"77"_s;
    QTest::newRow("held space") << int(Qt::Key_Space) << none << 3 << u"77"_s;
    // Return with a modifier is another shortcut, not a press of the key.
    QTest::newRow("ctrl return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0 << u"7"_s;
    QTest::newRow("shift return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0 << u"7"_s;
    QTest::newRow("alt return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::AltModifier) << 0 << u"7"_s;
    QTest::newRow("ctrl keypad enter") << int(Qt::Key_Enter)
                                       << Qt::KeyboardModifiers(Qt::KeypadModifier | Qt::ControlModifier) << 0
                                       << u"7"_s;
}

void KeypadTest::keyboardPressesFocusedKey()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, repeats);
    QFETCH(QString, display);
    const TBoxRecorder boxes;
    const auto form = ShownForm();
    QVERIFY(form);
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // A click leaves the focus on the key, as it does for a user.
    Press(*form, u"7"_s);
    QPushButton* seven = KeyOf(*form, u'7');
    QCOMPARE(QApplication::focusWidget(), seven);

    const auto send = [seven, key, modifiers](QEvent::Type type, bool repeated) {
        QKeyEvent event(type, key, modifiers, QString(), repeated);
        QApplication::sendEvent(seven, &event);
    };
    send(QEvent::KeyPress, false);
    for (int i = 0; i < repeats; ++i)
        send(QEvent::KeyPress, true);
    send(QEvent::KeyRelease, false);
    QCOMPARE(form->Edit1->Text(), display);
    QVERIFY(boxes.Texts.isEmpty());
}

void KeypadTest::displayHoldsLongEntries()
{
    const auto form = ShownForm();
    QVERIFY(form);
    const QString entry(40000, u'9');
    form->Edit1->SetText(entry);
    Press(*form, u"5"_s);
    QCOMPARE(form->Edit1->Text(), entry + u"5"_s);
}

QTEST_MAIN(KeypadTest)
#include "KeypadTest.moc"
