// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's states as one machine: what the program asks (a frame, a
// state), what the window manager answers (its state, the frame's extents,
// where the window lies) and the deadlines for answers that may never come,
// in; what to do about them (ask a state, fix or free the size, place the
// window), out. It knows no widget, so tests drive it with window managers
// of their own.
//
// Only a sizeable frame lets the user change the window's size: with a fixed
// frame (single, or none) the window keeps the size it has, maximized or not.
// Where the window manager keeps no window of fixed size maximized (X11), a
// maximized window of fixed size is held: a normal window over the work area,
// at that size. Leaving the window manager's maximized state comes first,
// with the size free (KWin refuses to change that state of a window whose
// size is fixed); the size is fixed once the window manager reports the
// window out of it.
#pragma once

#include <QMargins>
#include <QRect>
#include <QString>
#include <Qt>

#include <vector>

enum class TFrameKind { Sizeable, Fixed, None }; // None: fixed, and no frame at all

enum class TWindowPhase {
    Free,      // sizeable: the window manager owns the size and the state
    Fixed,     // fixed frame, normal (or minimized): the size is fixed
    Maximized, // fixed frame, maximized by a system that keeps it so (Windows)
    Asking,    // a state the program asked for is not reported yet
    Leaving,   // to be held: asked out of the maximized state, waits to be put back where it was
    Framing,   // held, with a new frame whose extents are not reported yet
    Placing,   // held, asked to lie over the work area
    Held,      // held over the work area
};

struct TWindowEvent {
    enum TKind {
        FrameSet,         // the program gave the window a new frame
        StateWanted,      // the program asks for a state: normal or maximized
        StateReported,    // the window manager reports the window's state
        ExtentsReported,  // ... the extents of its frame
        GeometryReported, // ... where its client area lies
        DeadlinePassed,   // an answer did not come in time
    };
    TKind Kind;
    TFrameKind Frame = TFrameKind::Sizeable;
    Qt::WindowStates State = {};
    QMargins Extents = {};
    QRect Geometry = {};
};

struct TWindowAction {
    enum TKind {
        ChangeFrame,     // give the window the frame the program set
        AskState,        // ask the window manager for State
        AskStateAgain,   // the same once more: a toolkit sends only a state that differs from the last asked for
        FixSize,         // at Geometry's size
        FreeSize,        //
        Place,           // the client area at Geometry
        AskFrameExtents, // of the window's new frame
        ArmDeadline,     // (again) for the answer awaited
        DisarmDeadline,  //
    };
    TKind Kind;
    Qt::WindowStates State = {};
    QRect Geometry = {};
    bool FrameGuessed = false; // Place: no extents were reported, the toolkit's frame was taken

    bool operator==(const TWindowAction&) const = default;
};

// What the window system is like.
struct TWindowTraits {
    bool KeepsFixedSizeMaximized = true; // Windows; an X11 window manager does not
};

// What the machine reads off the window system with each event.
struct TWindowSituation {
    QRect WorkArea; // where a maximized window lies, frame included
    QMargins Frame; // the frame as the toolkit knows it, for a window manager that reports none
};

class TWindowStateMachine {
public:
    explicit TWindowStateMachine(TWindowTraits traits)
        : FTraits(traits)
    {
    }

    std::vector<TWindowAction> Handle(const TWindowEvent& event, const TWindowSituation& situation);

    TWindowPhase Phase() const { return FPhase; }
    // Maximized as the program shows it: held, asked for, or reported.
    bool Maximized() const;
    // Waiting for an answer, with a deadline armed.
    bool Waiting() const;

private:
    bool SizeFixed() const { return FFrame != TFrameKind::Sizeable; }
    bool HeldPhase() const;
    bool MustLeave(Qt::WindowStates reported) const;
    QRect Target() const;
    bool CoversWorkArea(QRect geometry) const;
    void Rest();
    void Hold();
    void Fit();
    void Restored();
    void Regain();
    void Ask(Qt::WindowStates state);
    void FixSize(QSize size);
    void FreeSize();
    void Place(QRect geometry);
    void Emit(TWindowAction::TKind kind, Qt::WindowStates state = {}, QRect geometry = {});
    void Await(TWindowPhase phase);
    void Become(TWindowPhase phase);
    void OnFrame(TFrameKind frame);
    void OnWanted(Qt::WindowStates state);
    void OnReported(Qt::WindowStates state);
    void OnExtents(QMargins extents);
    void OnGeometry(QRect geometry);
    void OnDeadline();

    TWindowTraits FTraits;
    TWindowPhase FPhase = TWindowPhase::Free;
    TFrameKind FFrame = TFrameKind::Sizeable;
    Qt::WindowStates FReported;   // as the window manager last reported it
    Qt::WindowStates FAsked;      // as last asked for or reported, as the toolkit remembers it
    Qt::WindowStates FWanted;     // what the program waits for while Asking
    QRect FGeometry;              // as last reported
    QRect FNormalGeometry;        // where the window goes back to from maximized or held
    bool FRestoreAwaited = false; // Leaving: the window manager puts the window back where it was
    QSize FFixedSize;             // invalid while the size is free
    QMargins FExtents;            // of the frame, as last reported
    bool FExtentsKnown = false;
    int FAttempts = 0; // requests made for the answer awaited
    TWindowSituation FSituation;
    std::vector<TWindowAction> FActions;
};

QString Describe(const TWindowEvent& event);
QString Describe(const TWindowAction& action);
QString Describe(TWindowPhase phase);
