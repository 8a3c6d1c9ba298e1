// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Errors escaping handlers reach the application's error box, and the window
// goes on working; the style lookup reports a style the executable lacks.
#include "WindowFixture.h"

#include "platform/StyleManager.h"

#include <QAction>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

class ErrorReportTest : public QObject {
    Q_OBJECT

private slots:
    void messageGetsFullStop_data();
    void messageGetsFullStop();
    void senderThatIsNoButton();
    void emptyCaption();
    void realErrorBox();
    void missingStyle();
};

void ErrorReportTest::messageGetsFullStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << u"abc"_s << u"abc."_s;
    QTest::newRow("full stop") << u"abc."_s << u"abc."_s;
    QTest::newRow("slash is above the full stop") << u"a/"_s << u"a/."_s;
    QTest::newRow("comma is below it") << u"a,"_s << u"a,"_s;
    QTest::newRow("exclamation mark is below it") << u"a!"_s << u"a!"_s;
    QTest::newRow("Cyrillic") << u"ошибка"_s << u"ошибка."_s;
    QTest::newRow("empty") << QString() << QString();
}

void ErrorReportTest::messageGetsFullStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    const TBoxRecorder boxes;
    Application.Dispatch([&] { throw std::runtime_error(message.toStdString()); });
    QCOMPARE(boxes.Texts, QStringList{shown});
    QCOMPARE(boxes.Icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
    QCOMPARE(boxes.Titles, QStringList{u"Калькулятор"_s});
}

void ErrorReportTest::senderThatIsNoButton()
{
    const TBoxRecorder boxes;
    const auto form = ShownForm();
    QVERIFY(form);
    QAction action;
    ConnectEvent(&action, &QAction::triggered, form.get(), &TForm1::ButtonClick);
    Press(*form, u"7+"_s);
    action.trigger();
    QCOMPARE(boxes.Texts, QStringList{u"Invalid class typecast."_s});
    Press(*form, u"1="_s);
    QCOMPARE(form->Edit1->text(), u"8"_s);
}

void ErrorReportTest::emptyCaption()
{
    const TBoxRecorder boxes;
    const auto form = ShownForm();
    QVERIFY(form);
    QPushButton blank;
    ConnectEvent(&blank, &QPushButton::clicked, form.get(), &TForm1::ButtonClick);
    Press(*form, u"4*"_s);
    blank.click();
    QCOMPARE(boxes.Texts, QStringList{u"Range check error."_s});
    QCOMPARE(form->CurrentOp(), u'*');
    QVERIFY(form->ShouldClear());
    Press(*form, u"3="_s);
    QCOMPARE(form->Edit1->text(), u"12"_s);
}

void ErrorReportTest::realErrorBox()
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool seen = false;
    // The box runs its own modal loop; the timer fires inside it.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        seen = true;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->accept();
    });
    Application.Dispatch([] { throw EConvertError(u"Error"); });
    QVERIFY(seen);
    QCOMPARE(title, u"Калькулятор"_s);
    QCOMPARE(text, u"'Error' is not a valid floating point value."_s);
    QCOMPARE(icon, QMessageBox::Critical);
}

void ErrorReportTest::missingStyle()
{
    // This test program carries no style.
    const TBoxRecorder boxes;
    QVERIFY(!TStyleManager::TrySetStyle(u"Cyan Night"_s, true));
    QCOMPARE(boxes.Texts, QStringList{u"Style 'Cyan Night' not found"_s});
    QCOMPARE(boxes.Icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
    QVERIFY(!TStyleManager::TrySetStyle(u"Cyan Night"_s, false));
    QCOMPARE(boxes.Texts.size(), 1);
    QVERIFY(TStyleManager::ActiveStyleName().isEmpty());
}

QTEST_MAIN(ErrorReportTest)
#include "ErrorReportTest.moc"
