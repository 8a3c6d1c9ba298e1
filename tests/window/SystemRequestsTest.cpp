// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the program asks of Windows beyond what Qt does: the error box's
// sound, and title-bar colours that follow the window's activation, or the
// dark title bar where the colours are refused. Wine plays no sound and
// draws no caption colours, so the requests themselves are what is checked.
#include "WindowFixture.h"

#include "NumberText.h"
#include "platform/StyleManager.h"
#include "platform/WindowSystem.h"
#include "platform/WindowSystem_p.h"

#include <QScopeGuard>
#include <QTimer>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>

#include <windows.h>

using namespace Qt::Literals::StringLiterals;

// Drives the real form and error box, and compares the system requests they cause with expected
// lists. A recorder registers itself as the observer for its lifetime, and each test reads back
// what it collected, filtered by call name, kind and window. The data functions supply rows for
// the sound and dark title bar tests. The observer, the simulated answers, the accessibility flag
// and the chosen style outlive a single row, so the first three are reset by destructors or scope
// guards, which run even when a failed check returns early.
class SystemRequestsTest : public QObject {
    Q_OBJECT

private slots:
    void errorBoxPlaysErrorSound_data();
    void errorBoxPlaysErrorSound();
    void captionFollowsActivation();
    void darkTitleBarWhereCaptionColorsAreRefused_data();
    void darkTitleBarWhereCaptionColorsAreRefused();
};

namespace {

class TRequestRecorder {
public:
    TRequestRecorder()
    {
        // The callback keeps this object's address, so copying is deleted and the destructor must
        // clear the observer before the list goes away.
        SetSystemRequestObserver([this](const TSystemRequest& request) { Requests.append(request); });
    }
    ~TRequestRecorder() { SetSystemRequestObserver({}); }
    TRequestRecorder(const TRequestRecorder&) = delete;
    TRequestRecorder& operator=(const TRequestRecorder&) = delete;

    // The values asked for, in order, by one call with one kind of request.
    QList<unsigned> Values(const QString& name, unsigned kind, quintptr window = 0) const
    {
        QList<unsigned> values;
        for (const TSystemRequest& request : Requests) {
            // The default window of 0 is no wildcard: it matches only requests recorded with
            // window 0.
            if (request.Name == name && request.Kind == kind && request.Window == window)
                values.append(request.Value);
        }
        return values;
    }

    QList<TSystemRequest> Requests;
};

// These are attribute numbers, compared with the Kind of DwmSetWindowAttribute requests.
constexpr unsigned borderColor = 34;
constexpr unsigned captionColor = 35;
constexpr unsigned textColor = 36;
constexpr unsigned darkMode = 20;
constexpr unsigned darkModeBefore19041 = 19;

} // namespace

void SystemRequestsTest::errorBoxPlaysErrorSound_data()
{
    QTest::addColumn<bool>("screenReader");
    QTest::addColumn<QList<unsigned>>("sounds");
    QTest::newRow("alone") << false << QList<unsigned>{MB_ICONHAND};
    // Qt itself plays the sound of a box that a screen reader is told of.
    QTest::newRow("screen reader listening") << true << QList<unsigned>{};
}

void SystemRequestsTest::errorBoxPlaysErrorSound()
{
    QFETCH(bool, screenReader);
    QFETCH(QList<unsigned>, sounds);
    // As a screen reader's first request of a window (WM_GETOBJECT) makes it.
    QPlatformAccessibility* accessibility = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(accessibility);
    accessibility->setActive(screenReader);
    const auto inactive = qScopeGuard([accessibility] { accessibility->setActive(false); });
    QCOMPARE(QAccessible::isActive(), screenReader);

    // Created after accessibility is switched, so the list starts with what the dispatch causes.
    const TRequestRecorder recorder;
    bool shown = false;
    // Queued before the dispatch, because the modal box runs its own event loop: the timer fires
    // in there and closes it. If no message box is the active modal widget by then, shown stays
    // false and the test fails.
    QTimer::singleShot(0, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = true;
            box->accept();
        }
    });
    Application.Dispatch([] { throw EConvertError(u"Error"); });
    QVERIFY(shown);
    QList<unsigned> played;
    // Any request other than MessageBeep is entered as 0, so a stray one breaks the comparison:
    // {MB_ICONHAND, 0} is not {MB_ICONHAND}.
    for (const TSystemRequest& request : recorder.Requests)
        played.append(request.Name == u"MessageBeep"_s ? request.Kind : 0);
    QCOMPARE(played, sounds);
}

void SystemRequestsTest::captionFollowsActivation()
{
    QVERIFY(TStyleManager::TrySetStyle(u"Cyan Night"_s, false));
    // Must exist before the form, since the border and text colours are read from the first
    // requests made for its window.
    const TRequestRecorder recorder;
    const auto form = ShownForm();
    QVERIFY(form);
    const quintptr window = form->internalWinId();
    const auto rgb = [](const char* name) {
        const QColor colour = StyleColour(name);
        // RGB puts red in the lowest byte, so (1, 2, 3) becomes 0x030201, unlike QColor's own
        // rgb().
        return unsigned(RGB(colour.red(), colour.green(), colour.blue()));
    };
    const unsigned active = rgb("activeCaption");
    const unsigned inactive = rgb("inactiveCaption");
    // value(0) yields the first request, or 0 when there was none.
    QCOMPARE(recorder.Values(u"DwmSetWindowAttribute"_s, borderColor, window).value(0), rgb("activeBorder"));
    QCOMPARE(recorder.Values(u"DwmSetWindowAttribute"_s, textColor, window).value(0), unsigned(RGB(255, 255, 255)));

    const auto caption = [&recorder, window] {
        const QList<unsigned> values = recorder.Values(u"DwmSetWindowAttribute"_s, captionColor, window);
        // Earlier colours stay in the recorder, so only the last one tells the present state; 0
        // means none was asked for.
        return values.isEmpty() ? 0u : values.last();
    };
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(caption(), active);

    // A second top-level window takes the activation away from the form.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(caption(), inactive);

    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(caption(), active);
}

void SystemRequestsTest::darkTitleBarWhereCaptionColorsAreRefused_data()
{
    QTest::addColumn<QList<unsigned>>("refused");
    QTest::addColumn<QList<unsigned>>("asked");
    const QList<unsigned> colors{borderColor, captionColor, textColor};
    QTest::newRow("Windows 11") << QList<unsigned>{} << QList<unsigned>{};
    QTest::newRow("Windows 10, build 19041 on") << colors << QList<unsigned>{darkMode};
    // With 34, 35, 36 and 20 all refused, 20 is tried and then 19; in the row above, 20 is
    // accepted and 19 must not appear.
    QTest::newRow("Windows 10, builds 17763 to 18363")
        << (colors + QList<unsigned>{darkMode}) << QList<unsigned>{darkMode, darkModeBefore19041};
}

void SystemRequestsTest::darkTitleBarWhereCaptionColorsAreRefused()
{
    QFETCH(QList<unsigned>, refused);
    QFETCH(QList<unsigned>, asked);
    QVERIFY(TStyleManager::TrySetStyle(u"Cyan Night"_s, false));
    // The callback refers to the local list, so the guard below has to remove it before that list
    // is destroyed. The form, declared later still, is destroyed while the answers are in place.
    SetSystemAnswers([&refused](const TSystemRequest& request) { return !refused.contains(request.Kind); });
    const auto answering = qScopeGuard([] { SetSystemAnswers({}); });
    const TRequestRecorder recorder;
    const auto form = ShownForm();
    QVERIFY(form);
    const quintptr window = form->internalWinId();

    // The dark title bar is asked for (switched on), by its number since
    // build 19041 first, by the older one only where that is refused.
    for (const unsigned attribute : {darkMode, darkModeBefore19041}) {
        const QList<unsigned> values = recorder.Values(u"DwmSetWindowAttribute"_s, attribute, window);
        QCOMPARE(!values.isEmpty(), asked.contains(attribute));
        // Compares with a list of equal length holding only TRUE, so repeated requests pass and an
        // empty list does too.
        QCOMPARE(values, QList<unsigned>(values.size(), TRUE));
    }
    // Values() separates the kinds and loses their relative order, so the raw list is searched for
    // whichever number came first.
    const auto first = std::find_if(recorder.Requests.cbegin(), recorder.Requests.cend(),
        [](const TSystemRequest& request) { return request.Kind == darkMode || request.Kind == darkModeBefore19041; });
    // With nothing expected, the search may end at cend(), which must not be dereferenced;
    // otherwise the loop above has proved that a match exists.
    if (!asked.isEmpty())
        QCOMPARE(first->Kind, darkMode);
}

QTEST_MAIN(SystemRequestsTest)
#include "SystemRequestsTest.moc"
