// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "WindowStateMachine.h"

#include <QStringList>

#include <utility>

namespace {

constexpr Qt::WindowStates maximizedStates = Qt::WindowMaximized | Qt::WindowFullScreen;

// A request, and once more where it went unanswered: mutter now and then
// leaves one unanswered; a window manager that leaves two is not asked again.
constexpr int attemptsAllowed = 2;

} // namespace

std::vector<TWindowAction> TWindowStateMachine::Handle(const TWindowEvent& event, const TWindowSituation& situation)
{
    FSituation = situation;
    switch (event.Kind) {
    case TWindowEvent::FrameSet:
        OnFrame(event.Frame);
        break;
    case TWindowEvent::StateWanted:
        OnWanted(event.State);
        break;
    case TWindowEvent::StateReported:
        OnReported(event.State);
        break;
    case TWindowEvent::ExtentsReported:
        OnExtents(event.Extents);
        break;
    case TWindowEvent::GeometryReported:
        OnGeometry(event.Geometry);
        break;
    case TWindowEvent::DeadlinePassed:
        OnDeadline();
        break;
    }
    return std::exchange(FActions, {});
}

bool TWindowStateMachine::HeldPhase() const
{
    return FPhase == TWindowPhase::Leaving || FPhase == TWindowPhase::Framing || FPhase == TWindowPhase::Placing
        || FPhase == TWindowPhase::Held;
}

bool TWindowStateMachine::Maximized() const
{
    if (HeldPhase())
        return true;
    return ((FPhase == TWindowPhase::Asking ? FWanted : FReported) & maximizedStates) != 0;
}

bool TWindowStateMachine::Waiting() const
{
    return FPhase == TWindowPhase::Asking || FPhase == TWindowPhase::Leaving || FPhase == TWindowPhase::Framing
        || FPhase == TWindowPhase::Placing;
}

bool TWindowStateMachine::MustLeave(Qt::WindowStates reported) const
{
    // mutter takes a frameless window over the whole monitor for a full-screen
    // one, which changes nothing the user sees; it keeps it full screen once it
    // has a frame again, though, with the title bar above the monitor.
    return (reported & Qt::WindowMaximized) || ((reported & Qt::WindowFullScreen) && FFrame != TFrameKind::None);
}

QRect TWindowStateMachine::Target() const
{
    if (FFrame == TFrameKind::None)
        return FSituation.WorkArea;
    return FSituation.WorkArea.marginsRemoved(FExtentsKnown ? FExtents : FSituation.Frame);
}

// A window that is not held: its size follows its frame and the state the
// window manager reports.
void TWindowStateMachine::Rest()
{
    if (!SizeFixed()) {
        FreeSize();
        Become(TWindowPhase::Free);
    } else if (FReported & Qt::WindowMinimized) {
        // Fixed once it is shown again, at the size it then has.
        Become(TWindowPhase::Fixed);
    } else if (!(FReported & maximizedStates)) {
        FixSize(FGeometry.size());
        Become(TWindowPhase::Fixed);
    } else if (FTraits.KeepsFixedSizeMaximized) {
        // A fixed frame offers neither sizing nor a way out of the maximized
        // state; limits would only keep the window from filling a new frame.
        FreeSize();
        Become(TWindowPhase::Maximized);
    } else {
        Hold();
    }
}

void TWindowStateMachine::Hold()
{
    if (!HeldPhase() && !(FReported & maximizedStates))
        FNormalGeometry = FGeometry;
    if (MustLeave(FReported)) {
        FreeSize();
        Ask(FReported & ~maximizedStates);
        FAttempts = 1;
        Wait(TWindowPhase::Leaving);
        return;
    }
    // A maximize request not answered yet is taken back.
    if (FAsked & maximizedStates)
        Ask(FAsked & ~maximizedStates);
    Fit();
}

// The frame fills the work area, and the window keeps that size.
void TWindowStateMachine::Fit()
{
    const QRect target = Target();
    FixSize(target.size());
    if (FGeometry == target) {
        Become(TWindowPhase::Held);
        return;
    }
    Place(target);
    FAttempts = 1;
    Wait(TWindowPhase::Placing);
}

// A sizeable frame again: the window manager maximizes the window itself, and
// later restores it to where it was before.
void TWindowStateMachine::Regain()
{
    FreeSize();
    Place(FNormalGeometry);
    FWanted = (FReported & ~(maximizedStates | Qt::WindowMinimized)) | Qt::WindowMaximized;
    Ask(FWanted);
    FAttempts = 1;
    Wait(TWindowPhase::Asking);
}

void TWindowStateMachine::OnFrame(TFrameKind frame)
{
    FFrame = frame;
    if (!SizeFixed()) {
        if (HeldPhase())
            Regain();
        else if (FPhase == TWindowPhase::Asking)
            FreeSize();
        else
            Rest();
        return;
    }
    switch (FPhase) {
    case TWindowPhase::Free:
    case TWindowPhase::Fixed:
    case TWindowPhase::Maximized:
        Rest();
        return;
    case TWindowPhase::Asking:
        // Picture mode from a normal window: held at once.
        if (!FTraits.KeepsFixedSizeMaximized && (FWanted & maximizedStates))
            Hold();
        return;
    case TWindowPhase::Leaving:
        return; // fitted once out of the maximized state
    case TWindowPhase::Framing:
    case TWindowPhase::Placing:
    case TWindowPhase::Held:
        if (frame == TFrameKind::None) {
            Fit();
        } else if (MustLeave(FReported)) {
            Hold();
        } else {
            // The window manager moves the window into its new frame before it
            // tells the frame's extents: the window waits for them.
            Emit(TWindowAction::AskFrameExtents);
            Wait(TWindowPhase::Framing);
        }
        return;
    }
}

void TWindowStateMachine::OnWanted(Qt::WindowStates state)
{
    const bool maximize = state & Qt::WindowMaximized;
    if (HeldPhase()) {
        if (maximize)
            return;
        if (FPhase == TWindowPhase::Leaving) {
            FWanted = FReported & ~maximizedStates;
            FPhase = TWindowPhase::Asking;
            return;
        }
        // Back to where it was before it was maximized, at that size.
        FixSize(FNormalGeometry.size());
        Place(FNormalGeometry);
        Become(TWindowPhase::Fixed);
        return;
    }
    const Qt::WindowStates wanted = maximize ? (FReported & ~Qt::WindowMinimized) | Qt::WindowMaximized
                                             : FReported & ~(maximizedStates | Qt::WindowMinimized);
    if (wanted == (FPhase == TWindowPhase::Asking ? FWanted : FReported))
        return;
    if (maximize && SizeFixed() && !FTraits.KeepsFixedSizeMaximized) {
        Hold();
        return;
    }
    // A window manager maximizes no window whose size hints fix its size.
    if (maximize)
        FreeSize();
    FWanted = wanted;
    Ask(wanted);
    FAttempts = 1;
    Wait(TWindowPhase::Asking);
}

void TWindowStateMachine::OnReported(Qt::WindowStates state)
{
    FReported = state;
    FAsked = state; // as the toolkit takes it
    switch (FPhase) {
    case TWindowPhase::Free:
        return;
    case TWindowPhase::Fixed:
    case TWindowPhase::Maximized:
        Rest();
        return;
    case TWindowPhase::Asking:
        if ((state & maximizedStates) == (FWanted & maximizedStates))
            Rest();
        return;
    case TWindowPhase::Leaving:
        if (!MustLeave(state))
            Fit();
        return;
    case TWindowPhase::Framing:
    case TWindowPhase::Placing:
    case TWindowPhase::Held:
        if (MustLeave(state))
            Hold();
        return;
    }
}

void TWindowStateMachine::OnExtents(QMargins extents)
{
    const bool changed = !FExtentsKnown || extents != FExtents;
    FExtents = extents;
    FExtentsKnown = true;
    // mutter leaves the extents of a frame it has taken away.
    if (FFrame == TFrameKind::None)
        return;
    if (FPhase == TWindowPhase::Framing
        || (changed && (FPhase == TWindowPhase::Placing || FPhase == TWindowPhase::Held)))
        Fit();
}

void TWindowStateMachine::OnGeometry(QRect geometry)
{
    if (geometry == FGeometry)
        return;
    FGeometry = geometry;
    const bool normal = !(FReported & (maximizedStates | Qt::WindowMinimized));
    switch (FPhase) {
    case TWindowPhase::Free:
        if (normal)
            FNormalGeometry = geometry;
        return;
    case TWindowPhase::Fixed:
        // The window manager or the system changed its state: it keeps the
        // size of its new state.
        if (normal) {
            FNormalGeometry = geometry;
            FixSize(geometry.size());
        }
        return;
    case TWindowPhase::Placing:
        // Answers to the requests before the last are passed over.
        if (geometry == Target())
            Become(TWindowPhase::Held);
        return;
    case TWindowPhase::Held:
        // The window manager moved it, as it does while it takes it out of its
        // maximized state: it goes back in place.
        if (geometry != Target()) {
            Place(Target());
            FAttempts = 1;
            Wait(TWindowPhase::Placing);
        }
        return;
    case TWindowPhase::Maximized:
    case TWindowPhase::Asking:
    case TWindowPhase::Leaving:
    case TWindowPhase::Framing:
        return;
    }
}

void TWindowStateMachine::OnDeadline()
{
    switch (FPhase) {
    case TWindowPhase::Asking:
    case TWindowPhase::Leaving: {
        const Qt::WindowStates wanted = FPhase == TWindowPhase::Asking ? FWanted : FReported & ~maximizedStates;
        if (FAttempts < attemptsAllowed) {
            ++FAttempts;
            Ask(wanted);
            Wait(FPhase);
        } else if (FPhase == TWindowPhase::Asking) {
            Rest(); // not granted: the window stays as reported
        } else {
            Fit(); // held all the same
        }
        return;
    }
    case TWindowPhase::Framing:
        Fit(); // no new extents: the frame kept the old ones
        return;
    case TWindowPhase::Placing:
        // The window manager put it elsewhere, after the request or while it
        // answered it: asked once more, then left there.
        if (FGeometry != Target() && FAttempts < attemptsAllowed) {
            ++FAttempts;
            Place(Target());
            Wait(TWindowPhase::Placing);
        } else {
            Become(TWindowPhase::Held);
        }
        return;
    case TWindowPhase::Free:
    case TWindowPhase::Fixed:
    case TWindowPhase::Maximized:
    case TWindowPhase::Held:
        return;
    }
}

void TWindowStateMachine::Ask(Qt::WindowStates state)
{
    Emit(state == FAsked ? TWindowAction::AskStateAgain : TWindowAction::AskState, state);
    FAsked = state;
}

void TWindowStateMachine::FixSize(QSize size)
{
    if (size == FFixedSize)
        return;
    FFixedSize = size;
    Emit(TWindowAction::FixSize, {}, QRect(QPoint(), size));
}

void TWindowStateMachine::FreeSize()
{
    if (!FFixedSize.isValid())
        return;
    FFixedSize = QSize();
    Emit(TWindowAction::FreeSize);
}

void TWindowStateMachine::Place(QRect geometry)
{
    Emit(TWindowAction::Place, {}, geometry);
    FActions.back().FrameGuessed = FFrame != TFrameKind::None && !FExtentsKnown;
}

void TWindowStateMachine::Emit(TWindowAction::TKind kind, Qt::WindowStates state, QRect geometry)
{
    FActions.push_back({.Kind = kind, .State = state, .Geometry = geometry});
}

void TWindowStateMachine::Wait(TWindowPhase phase)
{
    Emit(TWindowAction::ArmDeadline);
    FPhase = phase;
}

void TWindowStateMachine::Become(TWindowPhase phase)
{
    const bool waited = Waiting();
    FPhase = phase;
    if (waited && !Waiting())
        Emit(TWindowAction::DisarmDeadline);
}

namespace {

QString DescribeState(Qt::WindowStates state)
{
    QStringList names;
    if (state & Qt::WindowMinimized)
        names << QStringLiteral("minimized");
    if (state & Qt::WindowMaximized)
        names << QStringLiteral("maximized");
    if (state & Qt::WindowFullScreen)
        names << QStringLiteral("full screen");
    return names.isEmpty() ? QStringLiteral("normal") : names.join(u'+');
}

QString DescribeRect(QRect rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

QString Describe(const TWindowEvent& event)
{
    switch (event.Kind) {
    case TWindowEvent::FrameSet: {
        const char* names[] = {"sizeable", "fixed", "none"};
        return QStringLiteral("program: frame %1").arg(QLatin1String(names[int(event.Frame)]));
    }
    case TWindowEvent::StateWanted:
        return QStringLiteral("program: wants %1").arg(DescribeState(event.State));
    case TWindowEvent::StateReported:
        return QStringLiteral("window manager: state %1").arg(DescribeState(event.State));
    case TWindowEvent::ExtentsReported: {
        const QMargins& e = event.Extents;
        return QStringLiteral("window manager: frame extents %1,%2,%3,%4")
            .arg(e.left())
            .arg(e.right())
            .arg(e.top())
            .arg(e.bottom());
    }
    case TWindowEvent::GeometryReported:
        return QStringLiteral("window manager: geometry %1").arg(DescribeRect(event.Geometry));
    case TWindowEvent::DeadlinePassed:
        return QStringLiteral("deadline passed");
    }
    return {};
}

QString Describe(const TWindowAction& action)
{
    switch (action.Kind) {
    case TWindowAction::AskState:
        return QStringLiteral("ask state %1").arg(DescribeState(action.State));
    case TWindowAction::AskStateAgain:
        return QStringLiteral("ask state %1 again").arg(DescribeState(action.State));
    case TWindowAction::FixSize:
        return QStringLiteral("fix size %1x%2").arg(action.Geometry.width()).arg(action.Geometry.height());
    case TWindowAction::FreeSize:
        return QStringLiteral("free size");
    case TWindowAction::Place:
        return QStringLiteral("place at %1%2")
            .arg(DescribeRect(action.Geometry), action.FrameGuessed ? QStringLiteral(", frame guessed") : QString());
    case TWindowAction::AskFrameExtents:
        return QStringLiteral("ask frame extents");
    case TWindowAction::ArmDeadline:
        return QStringLiteral("arm deadline");
    case TWindowAction::DisarmDeadline:
        return QStringLiteral("disarm deadline");
    }
    return {};
}

QString Describe(TWindowPhase phase)
{
    const char* names[] = {"free", "fixed", "maximized", "asking", "leaving", "framing", "placing", "held"};
    return QLatin1String(names[int(phase)]);
}
