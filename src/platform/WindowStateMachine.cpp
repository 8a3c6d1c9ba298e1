// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "WindowStateMachine.h"

#include <QStringList>

#include <array>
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

using enum TWindowPhase;

bool TWindowStateMachine::HeldPhase() const
{
    return FPhase == Leaving || FPhase == Framing || FPhase == Placing || FPhase == Held;
}

bool TWindowStateMachine::Maximized() const
{
    return HeldPhase() || ((FPhase == Asking ? FWanted : FReported) & maximizedStates);
}

bool TWindowStateMachine::Waiting() const
{
    return FPhase == Asking || FPhase == Leaving || FPhase == Framing || FPhase == Placing;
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
        Become(Free);
    } else if (FReported & Qt::WindowMinimized) {
        Become(Fixed); // fixed once it is shown again, at the size it then has
    } else if (!(FReported & maximizedStates)) {
        FixSize(FGeometry.size());
        Become(Fixed);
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
        // A window the window manager maximized goes back to where it was
        // before, which is where unlocking sends it again.
        FRestoreAwaited = !HeldPhase() && (FReported & Qt::WindowMaximized);
        FreeSize();
        Ask(FReported & ~maximizedStates);
        Await(Leaving);
        return;
    }
    // A maximize request not answered yet is taken back.
    if (FAsked & maximizedStates)
        Ask(FAsked & ~maximizedStates);
    Fit();
}

// A window the window manager took out of its maximized state.
void TWindowStateMachine::Restored()
{
    if (FRestoreAwaited)
        FNormalGeometry = FGeometry;
    Fit();
}

// Whether the window's frame covers the work area: a maximized window, of
// which KWin and mutter may tell the geometry before the state.
bool TWindowStateMachine::CoversWorkArea(QRect geometry) const
{
    const QMargins frame = FFrame == TFrameKind::None ? QMargins() : FExtents;
    return geometry.marginsAdded(frame).contains(FSituation.WorkArea);
}

// The frame fills the work area, and the window keeps that size.
void TWindowStateMachine::Fit()
{
    const QRect target = Target();
    if (FGeometry == target) {
        FixSize(target.size());
        Become(Held);
        return;
    }
    // Placed before its size is fixed: the toolkit would first resize it
    // where it last heard it was, which may be old news by then.
    if (FFixedSize != target.size())
        FreeSize();
    Place(target);
    FixSize(target.size());
    Await(Placing);
}

// A sizeable frame again: the window manager maximizes the window itself, and
// later restores it to where it was before.
void TWindowStateMachine::Regain()
{
    FreeSize();
    Place(FNormalGeometry);
    FWanted = (FReported & ~(maximizedStates | Qt::WindowMinimized)) | Qt::WindowMaximized;
    Ask(FWanted);
    Await(Asking);
}

void TWindowStateMachine::OnFrame(TFrameKind frame)
{
    FFrame = frame;
    // A frame that frees the size comes once the size is free: Windows gives
    // a window whose size is fixed no sizing border and no maximize button.
    if (!SizeFixed())
        FreeSize();
    Emit(TWindowAction::ChangeFrame);
    if (FPhase == Asking) {
        if (SizeFixed() && !FTraits.KeepsFixedSizeMaximized && (FWanted & maximizedStates))
            Hold(); // picture mode from a normal window
    } else if (!HeldPhase()) {
        Rest();
    } else if (!SizeFixed()) {
        Regain();
    } else if (FPhase == Leaving) {
        // Fitted once out of the maximized state.
    } else if (frame == TFrameKind::None || MustLeave(FReported)) {
        Hold();
    } else {
        // The window manager moves the window into its new frame before it
        // tells the frame's extents: the window waits for them.
        Emit(TWindowAction::AskFrameExtents);
        Await(Framing);
    }
}

void TWindowStateMachine::OnWanted(Qt::WindowStates state)
{
    const bool maximize = state & Qt::WindowMaximized;
    if (HeldPhase()) {
        if (maximize) {
        } else if (FPhase == Leaving) {
            FWanted = FReported & ~maximizedStates;
            FPhase = Asking;
        } else {
            // Back to where it was before it was maximized, at that size.
            FixSize(FNormalGeometry.size());
            Place(FNormalGeometry);
            Become(Fixed);
        }
        return;
    }
    const Qt::WindowStates wanted = maximize ? (FReported & ~Qt::WindowMinimized) | Qt::WindowMaximized
                                             : FReported & ~(maximizedStates | Qt::WindowMinimized);
    if (wanted == (FPhase == Asking ? FWanted : FReported))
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
    Await(Asking);
}

void TWindowStateMachine::OnReported(Qt::WindowStates state)
{
    FReported = state;
    FAsked = state; // as the toolkit takes it
    if (FPhase == Fixed || FPhase == TWindowPhase::Maximized
        || (FPhase == Asking && (state & maximizedStates) == (FWanted & maximizedStates)))
        Rest();
    else if (FPhase == Leaving && !MustLeave(state) && !(FRestoreAwaited && CoversWorkArea(FGeometry)))
        Restored();
    else if (HeldPhase() && FPhase != Leaving && MustLeave(state))
        Hold();
}

void TWindowStateMachine::OnExtents(QMargins extents)
{
    const bool changed = !FExtentsKnown || extents != FExtents;
    FExtents = extents;
    FExtentsKnown = true;
    // mutter leaves the extents of a frame it has taken away.
    if (FFrame != TFrameKind::None && (FPhase == Framing || (changed && (FPhase == Placing || FPhase == Held))))
        Fit();
}

void TWindowStateMachine::OnGeometry(QRect geometry)
{
    if (geometry == FGeometry)
        return;
    FGeometry = geometry;
    const bool normal = !(FReported & (maximizedStates | Qt::WindowMinimized));
    if ((FPhase == Free || FPhase == Fixed) && normal && !CoversWorkArea(geometry))
        FNormalGeometry = geometry;
    if (FPhase == Leaving && !MustLeave(FReported) && !CoversWorkArea(geometry)) {
        Restored();
    } else if (FPhase == Placing && geometry == Target()) {
        Become(Held); // answers to the requests before the last are passed over
    } else if (FPhase == Held && geometry != Target()) {
        // The window manager moved it, as it does while it takes it out of its
        // maximized state: it goes back in place.
        Place(Target());
        Await(Placing);
    }
}

void TWindowStateMachine::OnDeadline()
{
    const bool again = FAttempts < attemptsAllowed;
    ++FAttempts;
    if (FPhase == Leaving && !MustLeave(FReported)) {
        Fit(); // out of the maximized state, and left where it was
    } else if (FPhase == Asking || FPhase == Leaving) {
        if (again) {
            Ask(FPhase == Asking ? FWanted : FReported & ~maximizedStates);
            Emit(TWindowAction::ArmDeadline);
        } else if (FPhase == Asking) {
            Rest(); // not granted: the window stays as reported
        } else {
            Fit(); // held all the same
        }
    } else if (FPhase == Framing) {
        Fit(); // no new extents: the frame kept the old ones
    } else if (FPhase == Placing && again && FGeometry != Target()) {
        // The window manager put it elsewhere, after the request or while it
        // answered it: asked once more, then left there.
        Place(Target());
        Emit(TWindowAction::ArmDeadline);
    } else if (FPhase == Placing) {
        Become(Held);
    }
}

void TWindowStateMachine::Ask(Qt::WindowStates state)
{
    Emit(state == FAsked ? TWindowAction::AskStateAgain : TWindowAction::AskState, state);
    FAsked = state;
}

void TWindowStateMachine::FixSize(QSize size)
{
    if (size != FFixedSize)
        Emit(TWindowAction::FixSize, {}, QRect(QPoint(), size));
    FFixedSize = size;
}

void TWindowStateMachine::FreeSize()
{
    if (FFixedSize.isValid())
        Emit(TWindowAction::FreeSize);
    FFixedSize = QSize();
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

// Waits for an answer: a first request made.
void TWindowStateMachine::Await(TWindowPhase phase)
{
    FAttempts = 1;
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
    for (const auto& [flag, name] : {std::pair{Qt::WindowMinimized, "minimized"}, {Qt::WindowMaximized, "maximized"},
             {Qt::WindowFullScreen, "full screen"}}) {
        if (state & flag)
            names << QLatin1String(name);
    }
    return names.isEmpty() ? QStringLiteral("normal") : names.join(u'+');
}

QString DescribeRect(QRect rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

QString Describe(const TWindowEvent& event)
{
    const QMargins& e = event.Extents;
    switch (event.Kind) {
    case TWindowEvent::FrameSet:
        return QStringLiteral("program: frame %1")
            .arg(QLatin1String(std::array{"sizeable", "fixed", "none"}[int(event.Frame)]));
    case TWindowEvent::StateWanted:
        return QStringLiteral("program: wants %1").arg(DescribeState(event.State));
    case TWindowEvent::StateReported:
        return QStringLiteral("window manager: state %1").arg(DescribeState(event.State));
    case TWindowEvent::ExtentsReported:
        return QStringLiteral("window manager: frame extents %1,%2,%3,%4 (left, right, top, bottom)")
            .arg(e.left())
            .arg(e.right())
            .arg(e.top())
            .arg(e.bottom());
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
    case TWindowAction::ChangeFrame:
        return QStringLiteral("change frame");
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
    return QLatin1String(
        std::array{"free", "fixed", "maximized", "asking", "leaving", "framing", "placing", "held"}[int(phase)]);
}
