#pragma once
// Dragging of a frameless window by the mouse: a left press outside the exclusion rectangle
// (client coordinates of the watched widget; empty = the whole window drags) starts a drag. The
// window system moves the window when it offers that (QWindow::startSystemMove); otherwise moves
// follow the mouse and the release ends it. Installed as an event filter on the watched widget.

#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;

namespace kx {

class FramelessDrag : public QObject {
    Q_OBJECT
  public:
    FramelessDrag(QWidget* watched, QRect exclusion = QRect());
    void SetExclusion(const QRect& exclusion) { exclusion_ = exclusion; }
    bool Dragging() const { return dragging_; }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override;

  private:
    QWidget* watched_;
    QRect exclusion_;
    bool dragging_ = false;
    QPoint start_;
};

}  // namespace kx
