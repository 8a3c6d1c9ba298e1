// Looking up the styles the executable carries, and what applying one does.
#include "WindowFixture.h"

#include "platform/StyleManager.h"

#include <QApplication>
#include <QMenuBar>
#include <QPalette>

using namespace Qt::Literals::StringLiterals;

class StyleTest : public QObject {
    Q_OBJECT

private slots:
    void carriedStyles();
    void lookup_data();
    void lookup();
    void appliedColours();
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

void StyleTest::appliedColours()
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

QTEST_MAIN(StyleTest)
#include "StyleTest.moc"
