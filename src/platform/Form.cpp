// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Form.h"

#include "Application.h"
#include "WindowSystem.h"

#include <QLoggingCategory>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

Q_LOGGING_CATEGORY(lcWindow, "calculator.window", QtWarningMsg)

TForm::TForm(QWidget* parent)
    : QMainWindow(parent)
    , FStateMachine({KeepsFixedSizeMaximized()})
{
    setWindowFlags(FrameFlags());
    // How long the window manager may take to answer before it is taken not
    // to answer at all.
    FDeadline.setSingleShot(true);
    FDeadline.setInterval(1000);
    connect(&FDeadline, &QTimer::timeout, this, [this] { Feed({.Kind = TWindowEvent::DeadlinePassed}); });
}

void TForm::SetBorderStyle(TFormBorderStyle value)
{
    FBorderStyle = value;
    ApplyFrame();
}

void TForm::SetBorderIcons(TBorderIcons value)
{
    FBorderIcons = value;
    ApplyFrame();
}

void TForm::SetWindowState(TWindowState value)
{
    Feed({.Kind = TWindowEvent::StateWanted, .State = value == wsMaximized ? Qt::WindowMaximized : Qt::WindowNoState});
}

void TForm::SetClientSize(int width, int height)
{
    const QWidget* menu = menuWidget();
    resize(width, height + (menu != nullptr ? menu->sizeHint().height() : 0));
}

void TForm::CenterOnScreen()
{
    // The frame's centre on the monitor as a whole, as the system centres its
    // own windows.
    const QRect area = screen()->geometry();
    const QMarginsF frame = FrameMarginsBeforeShow(*this);
    const QSizeF outer = QSizeF(size()).grownBy(frame);
    const QPointF topLeft(area.x() + (area.width() - outer.width()) / 2,
        area.y() + (area.height() - outer.height()) / 2);
    if (frame.isNull()) {
        // The frame is not known yet: the window manager puts its top-left corner here.
        move(topLeft.toPoint());
    } else {
        setGeometry(QRect((topLeft + QPointF(frame.left(), frame.top())).toPoint(), size()));
    }
}

Qt::WindowFlags TForm::FrameFlags() const
{
    Qt::WindowFlags flags = Qt::Window;
    if (FBorderStyle == bsNone)
        return flags | Qt::FramelessWindowHint;

    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (FBorderIcons & biSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (FBorderIcons & biMinimize)
        flags |= Qt::WindowMinimizeButtonHint;
    if (FBorderIcons & biMaximize)
        flags |= Qt::WindowMaximizeButtonHint;
    if (FBorderStyle == bsSingle)
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    return flags;
}

void TForm::ApplyFrame()
{
    if (FrameFlags() == windowFlags())
        return;
    const TFrameKind kinds[] = {TFrameKind::None, TFrameKind::Fixed, TFrameKind::Sizeable};
    Feed({.Kind = TWindowEvent::FrameSet, .Frame = kinds[FBorderStyle]});
}

void TForm::Feed(const TWindowEvent& event)
{
    // An event that carrying out the machine's actions brings about waits for
    // them to be carried out.
    FEvents.push_back(event);
    if (FFeeding)
        return;
    FFeeding = true;
    Application.Dispatch([this] {
        while (!FEvents.empty()) {
            const TWindowEvent next = FEvents.front();
            FEvents.pop_front();
            const TWindowSituation situation{screen()->availableGeometry(),
                windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins()};
            qCDebug(lcWindow).noquote() << "<-" << Describe(next);
            const std::vector<TWindowAction> actions = FStateMachine.Handle(next, situation);
            for (const TWindowAction& action : actions) {
                qCDebug(lcWindow).noquote() << "->" << Describe(action);
                Carry(action);
            }
            qCDebug(lcWindow).noquote() << "=" << Describe(FStateMachine.Phase())
                                        << (FStateMachine.Waiting() ? "waiting" : "settled");
        }
    });
    FEvents.clear();
    FFeeding = false;
}

void TForm::Carry(const TWindowAction& action)
{
    switch (action.Kind) {
    case TWindowAction::ChangeFrame:
        if (windowHandle() != nullptr && isVisible()) {
            // QWidget::setWindowFlags would hide the window and recreate it;
            // the native window takes the new frame in place instead.
            SetFrameInPlace(*this, FrameFlags());
        } else {
            setWindowFlags(FrameFlags());
        }
        break;
    case TWindowAction::AskState:
    case TWindowAction::AskStateAgain:
        RequestWindowState(*this, action.State, action.Kind == TWindowAction::AskStateAgain);
        break;
    case TWindowAction::FixSize:
        // The window manager is told through equal minimum and maximum sizes.
        setFixedSize(action.Geometry.size());
        FitNativeSize(*this);
        break;
    case TWindowAction::FreeSize:
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        break;
    case TWindowAction::Place:
        setGeometry(action.Geometry);
        break;
    case TWindowAction::AskFrameExtents:
        RequestFrameExtents(*this);
        break;
    case TWindowAction::ArmDeadline:
        FDeadline.start();
        break;
    case TWindowAction::DisarmDeadline:
        FDeadline.stop();
        break;
    }
}

void TForm::showEvent(QShowEvent* event)
{
    if (windowHandle() != nullptr)
        windowHandle()->installEventFilter(this);
    QMainWindow::showEvent(event);
    // Where the window is placed as it is shown, until the window system
    // tells otherwise.
    FReportedGeometry = geometry();
    Feed({.Kind = TWindowEvent::GeometryReported, .Geometry = FReportedGeometry});
}

bool TForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only the native window's own events tell what the window manager did:
    // the widget hears of no answer that matches the request it made. Qt
    // takes the news first, so that the form's answer starts from it.
    const QEvent::Type type = event->type();
    if (watched != windowHandle() || !event->spontaneous()
        || (type != QEvent::WindowStateChange && type != QEvent::Move && type != QEvent::Resize))
        return QMainWindow::eventFilter(watched, event);
    watched->event(event);
    if (type == QEvent::WindowStateChange) {
        Feed({.Kind = TWindowEvent::StateReported,
            .State = StateOnScreen(*this).value_or(windowHandle()->windowStates())});
        return true;
    }
    if (type == QEvent::Move)
        FReportedGeometry.moveTopLeft(static_cast<QMoveEvent*>(event)->pos());
    else
        FReportedGeometry.setSize(static_cast<QResizeEvent*>(event)->size());
    // On X11 Qt may have passed over moves (it keeps the last of the
    // geometries queued for a window), and a move it does report may be
    // older than the window's place by now: the X server is asked.
    FReportedGeometry = GeometryOnScreen(*this).value_or(FReportedGeometry);
    Feed({.Kind = TWindowEvent::GeometryReported, .Geometry = FReportedGeometry});
    return true;
}

bool TForm::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    if (const std::optional<QMargins> extents = FrameExtentsIn(*this, eventType, message))
        Feed({.Kind = TWindowEvent::ExtentsReported, .Extents = *extents});
    return QMainWindow::nativeEvent(eventType, message, result);
}
