/*
 * A frameless, always-on-top tool window with a rounded mask that paints a background and one of
 * sixteen frames, stepped by its own 100 ms timer; it has a FramelessDrag attached and opens
 * centred on the main window.
 */
#include "ui/gui/BusyWindow.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "res/BitmapIds.h"
#include "ui/gui/FramelessDrag.h"
#include "ui/gui/RoundedRegion.h"
#include "ui/gui/Skin.h"
#include "ui/gui/WindowPlacement.h"

namespace kx {
namespace {}

BusyWindow::BusyWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(195, 190);
    setMask(RoundedRegion(QRect(QPoint(1, 2), QPoint(195, 190)), 60));
    new FramelessDrag(this);
    connect(&timer_, &QTimer::timeout, this, &BusyWindow::Tick);
    timer_.start(100);
    CentreOnMainWindow(this);
}

void BusyWindow::Tick() {
    // frame_ cycles 0 to 15, 15 wrapping back to 0, and paintEvent uses it as the BusyFrames
    // index.
    frame_ = (frame_ + 1) % 16;
    update();
}

void BusyWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(QRect(0, 0, 195, 190), Skin::Bitmap(Bmp::BusyGround));
    p.drawPixmap(QRect(60, 40, 75, 75), Skin::Bitmap(Bmp::BusyFrames[frame_]));
}

}  // namespace kx
