// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Errors escaping handlers reach the application's error box, and the window
// goes on working; the style lookup reports a style the executable lacks.
#include "WindowFixture.h"

#include "platform/StyleManager.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include <cmath>
#include <functional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

class ErrorReportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void messageGetsFullStop_data();
    void messageGetsFullStop();
    void senderThatIsNoButton();
    void emptyCaption();
    void realErrorBox();
    void longMessageShownWhole();
    void missingStyle();
};

void ErrorReportTest::initTestCase()
{
    // QTEST_MAIN made the application object; this adds what the program's
    // start-up adds to it, the icon among it.
    int argc = 0;
    Application.Initialize(argc, nullptr);
    QVERIFY(!Application.Icon().isNull());
}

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
    QCOMPARE(boxes.Titles, QStringList{QStringLiteral(CALC_PRODUCT_NAME)});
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
    QCOMPARE(form->Edit1->Text(), u"8"_s);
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
    QCOMPARE(form->Edit1->Text(), u"12"_s);
}

namespace {

// Looks at the message box that the next call opens, inside the box's own
// modal loop, where a timer fires, then closes it; seen says that one opened.
void InspectNextBox(bool& seen, std::function<void(QMessageBox&)> inspect)
{
    QTimer::singleShot(0, [&seen, inspect = std::move(inspect)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        seen = true;
        inspect(*box);
        box->accept();
    });
}

} // namespace

void ErrorReportTest::realErrorBox()
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    qint64 windowIcon = 0;
    bool seen = false;
    InspectNextBox(seen, [&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        icon = box.icon();
        windowIcon = box.windowIcon().cacheKey();
    });
    Application.Dispatch([] { throw EConvertError(u"Error"); });
    QVERIFY(seen);
    QCOMPARE(title, QStringLiteral(CALC_PRODUCT_NAME));
    QCOMPARE(text, u"'Error' is not a valid floating point value."_s);
    QCOMPARE(icon, QMessageBox::Critical);
    // The program's own icon, though no window of the program's is shown
    // and the application has none yet (as for a box before the window).
    QCOMPARE(windowIcon, Application.Icon().cacheKey());
}

void ErrorReportTest::longMessageShownWhole()
{
    // A 400-digit entry is past the largest double: its message holds a
    // word far wider than any screen.
    const auto form = ShownForm();
    QVERIFY(form);
    const QString digits(400, u'9');
    form->Edit1->SetText(digits);
    const QString message = u"'%1' is not a valid floating point value."_s.arg(digits);

    bool seen = false;
    QString text;
    QString shown;
    QString copied;
    QRect frame;
    QRect screen;
    int scrollRange = -1;
    int needed = 0; // the width the text needs, and the width it has
    int given = 0;
    InspectNextBox(seen, [&](QMessageBox& box) {
        text = box.text();
        frame = box.frameGeometry();
        screen = box.screen()->availableGeometry();
        // Shown in Qt's label or in a text view.
        const auto* label = box.findChild<QLabel*>(u"qt_msgbox_label"_s);
        const auto* view = box.findChild<QTextEdit*>();
        if (label != nullptr && label->isVisible()) {
            shown = label->text();
            scrollRange = 0;
            needed = label->minimumSizeHint().width();
            given = label->width();
        } else if (view != nullptr && view->isVisible()) {
            shown = view->toPlainText();
            scrollRange = view->verticalScrollBar()->maximum();
            needed = int(std::ceil(view->document()->idealWidth()));
            given = view->viewport()->width();
        }
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        copied = QGuiApplication::clipboard()->text();
    });
    Press(*form, u"+"_s);
    QVERIFY(seen);
    QCOMPARE(text, message);
    // Every character shows: the text wrapped inside the box, with nothing
    // to scroll to.
    QCOMPARE(shown, message);
    QCOMPARE(scrollRange, 0);
    QVERIFY2(needed <= given, qPrintable(u"text %1 wide in %2"_s.arg(needed).arg(given)));
    QVERIFY2(screen.contains(frame),
        qPrintable(u"box %1,%2 %3x%4 on a screen of %5x%6"_s.arg(frame.x())
                       .arg(frame.y())
                       .arg(frame.width())
                       .arg(frame.height())
                       .arg(screen.width())
                       .arg(screen.height())));
    QVERIFY2(copied.contains(message), qPrintable(copied));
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
