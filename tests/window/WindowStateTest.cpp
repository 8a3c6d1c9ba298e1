// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window-state machine against window managers of our own: each row a
// window manager, modelled on what openbox, mutter 43, KWin 5.27 and Windows
// were seen to do (and one that answers nothing), with Qt between the
// program and it as Qt is: it sends only a state that differs from the last
// one asked for or reported. Every order of the lock, picture mode and a
// maximize or restore from outside runs on each; after each step the window
// manager's view (state, geometry, fixed size) and what was asked are checked.
#include "platform/WindowStateMachine.h"

#include <QTest>

#include <deque>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr Qt::WindowStates maximizedStates = Qt::WindowMaximized | Qt::WindowFullScreen;
const QRect workArea(0, 0, 1280, 800);
const QRect start(490, 261, 300, 319);

struct TModel {
    bool KeepsFixedSizeMaximized = false;  // Windows
    bool GeometryFirst = false;            // KWin, Windows: tell the new geometry before the new state
    bool ClientStays = false;              // Windows: a new frame grows around the client area (the form sees to it)
    bool RefusesWhileFixed = false;        // KWin: no change of the maximized state while the size is fixed
    bool TakesFixedOutOfMaximized = false; // openbox: once the size of a maximized window is fixed
    bool ExtentsLate = false;              // openbox: moves the window into a new frame, then tells its extents
    bool MovesBackLate = false;            // openbox: puts a window it takes out of maximized back, and again later
    bool FullScreenFrameless = false;      // mutter: a frameless window over the monitor is full screen, and stays so
    bool KeepsStaleExtents = false;        // mutter: tells nothing when it takes a frame away
    bool RestoresFrame = false;            // KWin: puts back the frame where it was, whatever the frame now
    bool SameFrames = false;               // mutter, KWin: one frame for every state
    int Unanswered = 0;                    // mutter: state requests of the program it leaves unanswered
    bool Answers = true;                   // false: a window manager that never answers
};

enum class TArea { Normal, Maximized, Picture };

struct TStep {
    const char* Name; // lock, picture, maximize or restore (these two from outside)
    bool Locked;      // the lock's check mark
    TArea Area;       // where the window is then
};

using TOrder = std::vector<TStep>;

// What the program's toolkit and a window manager do with the machine's
// actions, and the news they send back.
class TDesktop {
public:
    TDesktop(const TModel& model)
        : FModel(model)
        , FMachine({model.KeepsFixedSizeMaximized})
    {
        Feed({.Kind = TWindowEvent::GeometryReported, .Geometry = Geometry});
        Report(TWindowEvent::ExtentsReported);
        Settle();
    }

    // The window manager's view.
    Qt::WindowStates State;
    QRect Geometry = start;
    QSize FixedSize; // invalid: free
    TFrameKind Frame = TFrameKind::Sizeable;
    bool SizingBorder = true; // the frame lets the user size the window
    bool Checked = false;     // the lock's menu item
    // What the machine did in the last step.
    std::vector<TWindowAction> Actions;
    int DeadlinesPassed = 0;

    TWindowStateMachine& Machine() { return FMachine; }

    QMargins Extents() const
    {
        if (Frame == TFrameKind::None)
            return {};
        if (FModel.SameFrames)
            return {0, 37, 0, 0};
        if (State & Qt::WindowMaximized)
            return {0, 19, 0, 0};
        return Frame == TFrameKind::Sizeable ? QMargins(1, 20, 1, 5) : QMargins(1, 20, 1, 1);
    }

    void Step(const char* name)
    {
        Actions.clear();
        DeadlinesPassed = 0;
        const QByteArray step(name);
        if (step == "lock") {
            Checked = !Checked;
            SetFrame(Checked ? TFrameKind::Fixed : TFrameKind::Sizeable);
        } else if (step == "picture") {
            Feed({.Kind = TWindowEvent::StateWanted, .State = Qt::WindowMaximized});
            SetFrame(TFrameKind::None);
        } else if (step == "maximize") {
            // As the title bar or a taskbar asks: refused where the frame offers no maximize.
            if (Frame == TFrameKind::Sizeable && FModel.Answers)
                Change(State | Qt::WindowMaximized);
        } else if (step == "restore") {
            if ((State & Qt::WindowMaximized) && FModel.Answers)
                Change(State & ~maximizedStates);
        }
        Settle();
    }

private:
    void SetFrame(TFrameKind frame)
    {
        if (frame == Frame)
            return;
        FFrameSet = frame;
        Feed({.Kind = TWindowEvent::FrameSet, .Frame = frame});
    }

    // The frame the program set, as the form gives it to the window.
    void ChangeFrame()
    {
        const TFrameKind frame = FFrameSet;
        // Windows gives a window whose size is fixed no sizing border.
        SizingBorder = frame == TFrameKind::Sizeable && !FixedSize.isValid();
        if (frame == Frame)
            return;
        const QMargins before = Extents();
        Frame = frame;
        const QMargins after = Extents();
        if (FModel.Answers && after != before) {
            const bool tell = !(FModel.KeepsStaleExtents && frame == TFrameKind::None);
            if (tell && !FModel.ExtentsLate)
                Report(TWindowEvent::ExtentsReported);
            // A maximized window fills what its new frame lets it; another
            // keeps its frame's top-left corner (X11) or its client area.
            if (State & Qt::WindowMaximized)
                Move(frame == TFrameKind::None ? workArea : workArea.marginsRemoved(after));
            else if (!FModel.ClientStays)
                Move(Geometry.translated(after.left() - before.left(), after.top() - before.top()));
            if (tell && FModel.ExtentsLate)
                Report(TWindowEvent::ExtentsReported);
        }
    }

    // The machine's actions carried out as the form does, through Qt.
    void Carry(const TWindowAction& action)
    {
        if (qEnvironmentVariableIsSet("WINDOW_STATE_TRACE"))
            qDebug().noquote() << "  ->" << Describe(action);
        Actions.push_back(action);
        switch (action.Kind) {
        case TWindowAction::ChangeFrame:
            ChangeFrame();
            break;
        case TWindowAction::AskState:
            // Qt sends only a state that differs from the last one asked for or reported.
            if (action.State != FQtState)
                Request(action.State);
            FQtState = action.State;
            break;
        case TWindowAction::AskStateAgain:
            Request(action.State);
            FQtState = action.State;
            break;
        case TWindowAction::FixSize:
            FixedSize = action.Geometry.size();
            if (FModel.TakesFixedOutOfMaximized && (State & Qt::WindowMaximized) && FModel.Answers)
                Change(State & ~Qt::WindowMaximized);
            // Qt resizes the window where it is.
            Configure(QRect(Geometry.topLeft(), FixedSize));
            break;
        case TWindowAction::FreeSize:
            FixedSize = QSize();
            break;
        case TWindowAction::Place:
            Configure(action.Geometry);
            break;
        case TWindowAction::AskFrameExtents:
            break; // no window manager answers it for a window it has mapped
        case TWindowAction::ArmDeadline:
            FDeadline = true;
            break;
        case TWindowAction::DisarmDeadline:
            FDeadline = false;
            break;
        }
    }

    void Request(Qt::WindowStates state)
    {
        if (!FModel.Answers)
            return;
        if (FModel.Unanswered > 0) {
            --FModel.Unanswered;
            return;
        }
        if ((state & Qt::WindowMaximized) && FixedSize.isValid() && !FModel.KeepsFixedSizeMaximized)
            return; // no window manager maximizes a window whose size hints fix it
        if (FModel.RefusesWhileFixed && FixedSize.isValid()
            && (state & Qt::WindowMaximized) != (State & Qt::WindowMaximized))
            return;
        Change(state);
    }

    // The window manager changes the state, and places the window for it.
    void Change(Qt::WindowStates state)
    {
        if (state == State)
            return;
        // A window leaving full screen stays where it is; one leaving the
        // maximized state goes back to where it was before.
        const bool wasMaximized = State & Qt::WindowMaximized;
        if (!wasMaximized && (state & Qt::WindowMaximized))
            FNormal = FModel.RestoresFrame ? Geometry.marginsAdded(Extents()) : Geometry;
        const QMargins before = Extents();
        State = state;
        if (!FModel.GeometryFirst)
            Report(TWindowEvent::StateReported);
        if (state & Qt::WindowMaximized) {
            Move(Frame == TFrameKind::None ? workArea : workArea.marginsRemoved(Extents()));
        } else if (wasMaximized) {
            const QRect normal = FModel.RestoresFrame ? FNormal.marginsRemoved(Extents()) : FNormal;
            Move(QRect(normal.topLeft(), FixedSize.isValid() ? FixedSize : normal.size()));
            if (FModel.MovesBackLate)
                FRestore = FNormal;
        }
        if (FModel.GeometryFirst)
            Report(TWindowEvent::StateReported);
        if (Extents() != before)
            Report(TWindowEvent::ExtentsReported);
    }

    void Configure(QRect geometry)
    {
        if (!FModel.Answers)
            return;
        if (FixedSize.isValid())
            geometry.setSize(FixedSize);
        Move(geometry);
        if (FModel.FullScreenFrameless && Frame == TFrameKind::None && Geometry == workArea
            && !(State & Qt::WindowFullScreen)) {
            State |= Qt::WindowFullScreen;
            Report(TWindowEvent::StateReported);
        }
    }

    // Where it was before it was maximized, once more, after the program's requests.
    void Restore()
    {
        Move(QRect(FRestore.topLeft(), FixedSize.isValid() ? FixedSize : FRestore.size()));
        FRestore = QRect();
    }

    void Move(QRect geometry)
    {
        if (geometry == Geometry)
            return;
        Geometry = geometry;
        FNews.push_back({.Kind = TWindowEvent::GeometryReported, .Geometry = geometry});
    }

    void Report(TWindowEvent::TKind kind)
    {
        if (kind == TWindowEvent::StateReported) {
            FQtState = State;
            FNews.push_back({.Kind = kind, .State = State});
        } else {
            FNews.push_back({.Kind = kind, .Extents = Extents()});
        }
    }

    void Feed(const TWindowEvent& event)
    {
        if (qEnvironmentVariableIsSet("WINDOW_STATE_TRACE"))
            qDebug().noquote() << "<-" << Describe(event) << "in" << Describe(FMachine.Phase());
        for (const TWindowAction& action : FMachine.Handle(event, {workArea, Extents()}))
            Carry(action);
    }

    // Delivers the news, and passes deadlines while nothing else happens.
    void Settle()
    {
        for (int round = 0; round < 50; ++round) {
            while (!FNews.empty()) {
                const TWindowEvent event = FNews.front();
                FNews.pop_front();
                Feed(event);
            }
            if (FRestore.isValid()) {
                Restore();
                continue;
            }
            if (!FDeadline)
                return;
            FDeadline = false;
            ++DeadlinesPassed;
            Feed({.Kind = TWindowEvent::DeadlinePassed});
        }
        QFAIL("the machine never settles");
    }

    TModel FModel;
    TWindowStateMachine FMachine;
    TFrameKind FFrameSet = TFrameKind::Sizeable;
    std::deque<TWindowEvent> FNews;
    Qt::WindowStates FQtState;
    QRect FNormal;  // the window manager's, to restore to
    QRect FRestore; // a restore it makes again, late
    bool FDeadline = false;
};

QString DescribeActions(const std::vector<TWindowAction>& actions)
{
    QStringList lines;
    for (const TWindowAction& action : actions)
        lines << Describe(action);
    return lines.join(u"; "_s);
}

// The orders of the X11 window tests: where the window is after each step.
// An X11 window manager keeps no window of fixed size maximized: a locked,
// maximized window is held over the work area as a normal window.
const std::vector<TOrder> x11Orders{
    {{"maximize", false, TArea::Maximized}, {"lock", true, TArea::Maximized}, {"restore", true, TArea::Maximized},
        {"lock", false, TArea::Maximized}, {"restore", false, TArea::Normal}},
    {{"lock", true, TArea::Normal}, {"maximize", true, TArea::Normal}, {"restore", true, TArea::Normal},
        {"lock", false, TArea::Normal}, {"maximize", false, TArea::Maximized}},
    {{"lock", true, TArea::Normal}, {"picture", true, TArea::Picture}, {"restore", true, TArea::Picture},
        {"maximize", true, TArea::Picture}, {"lock", false, TArea::Maximized}, {"lock", true, TArea::Maximized}},
    {{"picture", false, TArea::Picture}, {"lock", true, TArea::Maximized}, {"restore", true, TArea::Maximized},
        {"lock", false, TArea::Maximized}, {"restore", false, TArea::Normal}},
    {{"maximize", false, TArea::Maximized}, {"picture", false, TArea::Picture}, {"lock", true, TArea::Maximized},
        {"maximize", true, TArea::Maximized}, {"lock", false, TArea::Maximized}},
    {{"lock", true, TArea::Normal}, {"picture", true, TArea::Picture}, {"lock", false, TArea::Maximized},
        {"restore", false, TArea::Normal}},
};

// The same orders on Windows, which keeps a locked window maximized and
// restores it from outside (a taskbar) all the same.
const std::vector<TOrder> windowsOrders{
    {{"maximize", false, TArea::Maximized}, {"lock", true, TArea::Maximized}, {"restore", true, TArea::Normal},
        {"lock", false, TArea::Normal}, {"restore", false, TArea::Normal}},
    x11Orders[1],
    {{"lock", true, TArea::Normal}, {"picture", true, TArea::Picture}, {"restore", true, TArea::Normal},
        {"maximize", true, TArea::Normal}, {"lock", false, TArea::Normal}, {"lock", true, TArea::Normal}},
    {{"picture", false, TArea::Picture}, {"lock", true, TArea::Maximized}, {"restore", true, TArea::Normal},
        {"lock", false, TArea::Normal}, {"restore", false, TArea::Normal}},
    {{"maximize", false, TArea::Maximized}, {"picture", false, TArea::Picture}, {"lock", true, TArea::Maximized},
        {"maximize", true, TArea::Maximized}, {"lock", false, TArea::Maximized}},
    x11Orders[5],
};

} // namespace

Q_DECLARE_METATYPE(TModel)
Q_DECLARE_METATYPE(TOrder)

class WindowStateTest : public QObject {
    Q_OBJECT

private slots:
    void everyOrder_data();
    void everyOrder();
    void silentWindowManager();
};

void WindowStateTest::everyOrder_data()
{
    QTest::addColumn<TModel>("model");
    QTest::addColumn<TOrder>("order");
    const std::pair<const char*, TModel> models[] = {
        {"openbox", {.TakesFixedOutOfMaximized = true, .ExtentsLate = true, .MovesBackLate = true}},
        {"mutter", {.FullScreenFrameless = true, .KeepsStaleExtents = true, .SameFrames = true, .Unanswered = 1}},
        {"kwin", {.GeometryFirst = true, .RefusesWhileFixed = true, .RestoresFrame = true, .SameFrames = true}},
        {"windows", {.KeepsFixedSizeMaximized = true, .GeometryFirst = true, .ClientStays = true}},
    };
    for (const auto& [name, model] : models) {
        const std::vector<TOrder>& orders = model.KeepsFixedSizeMaximized ? windowsOrders : x11Orders;
        for (const TOrder& order : orders) {
            QStringList steps;
            for (const TStep& step : order)
                steps << QLatin1String(step.Name);
            QTest::newRow(qPrintable(u"%1: %2"_s.arg(QLatin1String(name), steps.join(u", "_s)))) << model << order;
        }
    }
}

void WindowStateTest::everyOrder()
{
    QFETCH(TModel, model);
    QFETCH(TOrder, order);
    TDesktop desktop(model);
    const bool prompt = model.Unanswered == 0;
    QStringList done;
    for (const TStep& step : order) {
        desktop.Step(step.Name);
        done << QLatin1String(step.Name);
        const QString after = u"after %1: state %2, geometry %3,%4 %5x%6; %7"_s.arg(done.join(u", "_s))
                                  .arg(int(desktop.State))
                                  .arg(desktop.Geometry.x())
                                  .arg(desktop.Geometry.y())
                                  .arg(desktop.Geometry.width())
                                  .arg(desktop.Geometry.height())
                                  .arg(DescribeActions(desktop.Actions));
        TWindowStateMachine& machine = desktop.Machine();
        QVERIFY2(!machine.Waiting(), qPrintable(after));
        QVERIFY2(desktop.Checked == step.Locked, qPrintable(after));
        const bool fixedFrame = desktop.Frame != TFrameKind::Sizeable;
        QVERIFY2(desktop.SizingBorder == !fixedFrame, qPrintable(after));
        const bool held = fixedFrame && !model.KeepsFixedSizeMaximized;
        switch (step.Area) {
        case TArea::Normal:
            QVERIFY2(!(desktop.State & maximizedStates) && !machine.Maximized(), qPrintable(after));
            QVERIFY2(desktop.Geometry == start, qPrintable(after));
            QVERIFY2(desktop.FixedSize == (fixedFrame ? start.size() : QSize()), qPrintable(after));
            break;
        case TArea::Maximized:
            QVERIFY2(machine.Maximized(), qPrintable(after));
            if (held) {
                // The frame fills the work area, outside the maximized state.
                QVERIFY2(!(desktop.State & maximizedStates), qPrintable(after));
                QVERIFY2(desktop.Geometry.marginsAdded(desktop.Extents()) == workArea, qPrintable(after));
                QVERIFY2(desktop.FixedSize == desktop.Geometry.size(), qPrintable(after));
                QVERIFY2(machine.Phase() == TWindowPhase::Held, qPrintable(after));
            } else {
                QVERIFY2(desktop.State & Qt::WindowMaximized, qPrintable(after));
                QVERIFY2(desktop.Geometry == workArea.marginsRemoved(desktop.Extents()), qPrintable(after));
                QVERIFY2(!desktop.FixedSize.isValid(), qPrintable(after));
            }
            break;
        case TArea::Picture:
            QVERIFY2(machine.Maximized() && desktop.Frame == TFrameKind::None, qPrintable(after));
            QVERIFY2(desktop.Geometry == workArea, qPrintable(after));
            QVERIFY2(held ? !(desktop.State & Qt::WindowMaximized) && desktop.FixedSize == workArea.size()
                          : (desktop.State & Qt::WindowMaximized) && !desktop.FixedSize.isValid(),
                qPrintable(after));
            break;
        }
        // A window manager that answers at once is asked once, and its
        // extents are taken as it tells them.
        for (const TWindowAction& action : desktop.Actions) {
            QVERIFY2(!prompt || action.Kind != TWindowAction::AskStateAgain, qPrintable(after));
            QVERIFY2(!(action.Kind == TWindowAction::Place && action.FrameGuessed), qPrintable(after));
        }
    }
}

// A window manager that answers nothing: no state is asked for more than
// twice in a step, the machine settles after every step, and the size follows
// the lock.
void WindowStateTest::silentWindowManager()
{
    for (const TOrder& order : x11Orders) {
        TDesktop desktop({.Answers = false});
        for (const TStep& step : order) {
            desktop.Step(step.Name);
            std::map<int, int> asked;
            for (const TWindowAction& action : desktop.Actions) {
                if (action.Kind == TWindowAction::AskState || action.Kind == TWindowAction::AskStateAgain)
                    QVERIFY2(++asked[int(action.State)] <= 2, qPrintable(DescribeActions(desktop.Actions)));
            }
            QVERIFY(!desktop.Machine().Waiting());
            QCOMPARE(desktop.FixedSize.isValid(), desktop.Frame != TFrameKind::Sizeable);
        }
    }
}

QTEST_GUILESS_MAIN(WindowStateTest)
#include "WindowStateTest.moc"
