/*
 * Moves the window that holds the watched widget when the left button goes down on that widget
 * outside the exclusion rectangle. The window system takes the drag when startSystemMove accepts
 * it. Otherwise the filter grabs the mouse, moves the window by each move's offset from the press
 * point, and lets go on release.
 */
#include "ui/gui/FramelessDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace kx {

FramelessDrag::FramelessDrag(QWidget* watched, QRect exclusion)
    : QObject(watched), watched_(watched), exclusion_(exclusion) {
    // The filter's QObject parent is the watched widget, so it is deleted with that widget.
    watched_->installEventFilter(this);
}

bool FramelessDrag::eventFilter(QObject* object, QEvent* event) {
    if (object != watched_) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            if (mouse->button() == Qt::LeftButton &&
                (exclusion_.isEmpty() || !exclusion_.contains(at))) {
                // Where the window system moves windows itself (Wayland allows no other way, X11
                // and others do it better), it takes the drag from here.
                QWindow* handle = watched_->window()->windowHandle();
                // When the window system accepts the move, dragging_ stays false, so the move and
                // release cases below pass every event on.
                if (handle != nullptr && handle->startSystemMove()) {
                    return true;
                }
                start_ = at;
                dragging_ = true;
                // The grab keeps moves and the release coming to this widget even after the
                // pointer leaves it.
                watched_->grabMouse();
                return true;
            }
            return false;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (dragging_ && (mouse->buttons() & Qt::LeftButton)) {
                QWidget* window = watched_->window();
                // Positions are relative to the widget, which moves with the window, so the offset
                // from the press point is the distance still to go: a press at (10,5) and a move
                // at (14,7) shift the window by (4,2).
                window->move(window->pos() + mouse->position().toPoint() - start_);
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (dragging_ && mouse->button() == Qt::LeftButton) {
                dragging_ = false;
                watched_->releaseMouse();
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

}  // namespace kx
