// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the program asks of Windows beyond what Qt does: the error box's
// sound, and title-bar colours that follow the window's activation. Wine
// plays no sound and draws no caption colours, so the requests themselves
// are what is checked.
#include "WindowFixture.h"

#include "NumberText.h"
#include "platform/StyleManager.h"
#include "platform/WindowSystem.h"

#include <QTimer>

#include <windows.h>

using namespace Qt::Literals::StringLiterals;

class SystemRequestsTest : public QObject {
    Q_OBJECT

private slots:
    void errorBoxPlaysErrorSound();
    void captionFollowsActivation();
};

namespace {

class TRequestRecorder {
public:
    TRequestRecorder()
    {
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
            if (request.Name == name && request.Kind == kind && request.Window == window)
                values.append(request.Value);
        }
        return values;
    }

    QList<TSystemRequest> Requests;
};

constexpr unsigned borderColor = 34;
constexpr unsigned captionColor = 35;
constexpr unsigned textColor = 36;

} // namespace

void SystemRequestsTest::errorBoxPlaysErrorSound()
{
    const TRequestRecorder recorder;
    bool shown = false;
    QTimer::singleShot(0, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = true;
            box->accept();
        }
    });
    Application.Dispatch([] { throw EConvertError(u"Error"); });
    QVERIFY(shown);
    QCOMPARE(recorder.Requests.size(), 1);
    QCOMPARE(recorder.Requests[0].Name, u"MessageBeep"_s);
    QCOMPARE(recorder.Requests[0].Kind, unsigned(MB_ICONHAND));
}

void SystemRequestsTest::captionFollowsActivation()
{
    QVERIFY(TStyleManager::TrySetStyle(u"Cyan Night"_s, false));
    const TRequestRecorder recorder;
    const auto form = ShownForm();
    QVERIFY(form);
    const quintptr window = form->internalWinId();
    const unsigned active = RGB(50, 60, 115);
    const unsigned inactive = RGB(42, 54, 103);
    QCOMPARE(recorder.Values(u"DwmSetWindowAttribute"_s, borderColor, window).value(0), unsigned(RGB(48, 65, 117)));
    QCOMPARE(recorder.Values(u"DwmSetWindowAttribute"_s, textColor, window).value(0), unsigned(RGB(255, 255, 255)));

    const auto caption = [&recorder, window] {
        const QList<unsigned> values = recorder.Values(u"DwmSetWindowAttribute"_s, captionColor, window);
        return values.isEmpty() ? 0u : values.last();
    };
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(caption(), active);

    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(caption(), inactive);

    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(caption(), active);
}

QTEST_MAIN(SystemRequestsTest)
#include "SystemRequestsTest.moc"
