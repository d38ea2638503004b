/*
 * A frameless, always-on-top progress window driven by messages posted to its target. The
 * constructor shows it with a wait cursor and starts a 100 ms timer that runs Tick. customEvent
 * stores the position, maximum and status text, and paintEvent draws the frame, bar and text from
 * them. Stop, run by the destructor, ends the timer and restores the cursor.
 */
#include "online/gui/ProgressDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <string>

#include "online/gui/TransferPanel.h"
#include "res/BitmapIds.h"
#include "ui/gui/FramelessDrag.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/QtMessageTarget.h"
#include "ui/gui/Skin.h"
#include "ui/gui/WindowMessageEvent.h"
#include "ui/gui/WindowPlacement.h"

namespace kx {
namespace {
const QRect kStatusArea(26, 132, 216, 46);
}  // namespace

ProgressDialog::ProgressDialog(const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      target_(QtMessageTarget::Create(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // This records that an override cursor was pushed, so Stop pops it once and no more.
    waitCursor_ = true;
    connect(&timer_, &QTimer::timeout, this, &ProgressDialog::Tick);
    timer_.start(100);
    setFixedSize(kTransferWidth, kTransferHeight);
    setMask(TransferWindowShape());
    setWindowTitle(title);
    new FramelessDrag(this);
    CentreOnMainWindow(this);
    show();
    raise();
}

ProgressDialog::~ProgressDialog() {
    target_->Detach();
    Stop();
}

std::shared_ptr<MessageTarget> ProgressDialog::Target() const {
    return target_;
}

void ProgressDialog::Stop() {
    timer_.stop();
    autoAdvance_ = false;
    if (waitCursor_) {
        QApplication::restoreOverrideCursor();
        waitCursor_ = false;
    }
}

void ProgressDialog::Tick() {
    if (forward_) {
        // Frames wrap in both directions over 0..kTransferFrames-1. Going forward, 33 becomes 0,
        // and going backward, 0 becomes 33.
        frame_ = frame_ == kTransferFrames - 1 ? 0 : frame_ + 1;
    } else {
        frame_ = frame_ == 0 ? kTransferFrames - 1 : frame_ - 1;
    }
    if (autoAdvance_) {
        // With autoAdvance_ on, the bar creeps up by 2 per tick. At maximum 100 it reaches 100
        // after 50 ticks (about five seconds), and the next tick resets it to 0.
        position_ += 2;
        if (position_ > maximum_) {
            position_ = 0;
        }
    }
    update();
}

void ProgressDialog::customEvent(QEvent* event) {
    WindowMessage* message = AsWindowMessage(event);
    if (message == nullptr) {
        return;
    }
    if (message->id == WM_PROGRESS_POS) {
        if (message->lParam != 0xFFFF) {
            position_ = static_cast<int>(message->wParam);
            maximum_ = static_cast<int>(message->lParam);
            update();
        }
    } else if (message->id == WM_PROGRESS_TEXT) {
        // A payload that is not a std::string leaves the status text as it was, but the window is
        // still repainted.
        if (const auto* text = std::any_cast<std::string>(&message->payload)) {
            status_ = FromCore(*text);
        }
        update();
    }
}

void ProgressDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, Skin::Bitmap(Bmp::ProgressGround));
    p.drawPixmap(QRect(67, 34, 335, 92), Skin::Bitmap(Bmp::ProgressFrames[frame_]));
    // Negative values would wrap when cast to uint64_t, so they light nothing. For example,
    // position 50 of 100 gives 50*11/100 = 5 lit segments.
    PaintSegmentBar(p, position_ < 0 || maximum_ < 0
                           ? 0
                           : LitSegments(static_cast<uint64_t>(position_),
                                         static_cast<uint64_t>(maximum_), false));
    PaintStatusText(p, kStatusArea, status_);
}

void ProgressDialog::closeEvent(QCloseEvent* event) {
    // Only the owner ends this window.
    event->ignore();
}

}  // namespace kx
