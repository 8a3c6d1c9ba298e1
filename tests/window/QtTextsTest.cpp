// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The texts Qt itself puts in the window speak Russian like the rest of it,
// from the translation the program carries, whatever the system's language.
#include "WindowFixture.h"

#include <QMenu>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

class QtTextsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void displayContextMenu_data();
    void displayContextMenu();
};

namespace {

// Opens the display's context menu with a right click, as a user does, and
// returns its items' texts without their shortcuts. The click goes to the
// window: the toolkit turns it into a context menu request on its way to
// the widget.
QStringList ContextMenuTexts(TForm1& form)
{
    const QPoint centre = form.Edit1->mapTo(&form, form.Edit1->rect().center());
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, centre);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr)
        return {};
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts.append(action->text().section(u'\t', 0, 0));
    }
    menu->close();
    return texts;
}

} // namespace

void QtTextsTest::initTestCase()
{
    // QTEST_MAIN made the application object; this adds what the program's
    // start-up adds to it.
    int argc = 0;
    Application.Initialize(argc, nullptr);
}

void QtTextsTest::displayContextMenu_data()
{
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("english");
    QTest::newRow("copy") << u"&Копировать"_s << u"&Copy"_s;
    QTest::newRow("select all") << u"Выделить всё"_s << u"Select All"_s;
}

void QtTextsTest::displayContextMenu()
{
    QFETCH(QString, russian);
    QFETCH(QString, english);
    const auto form = ShownForm();
    QVERIFY(form);
    const QStringList texts = ContextMenuTexts(*form);
    const QString shown = texts.join(u" | ");
    QVERIFY2(!texts.isEmpty(), "no context menu opened");
    QVERIFY2(texts.contains(russian), qPrintable(shown));
    QVERIFY2(!texts.contains(english), qPrintable(shown));
    // Items this table does not name must not be left in English either.
    for (const QString& text : texts) {
        const bool cyrillic
            = std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
        QVERIFY2(cyrillic, qPrintable(shown));
    }
}

QTEST_MAIN(QtTextsTest)
#include "QtTextsTest.moc"
