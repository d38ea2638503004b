/*
 * Draws a skinned push button from three bitmaps picked by state and hover, with its caption
 * fitted over them, and follows the mouse to keep that state current. Press and double click set
 * state 2, release sets state 1 and then clears the hover, and each move recomputes the hover
 * through UpdateHover against the hot area. SetState is the one place state and hover change
 * during use, and it and SetBitmaps count every repaint request in repaints_. The caption goes
 * through CaptionArea, CaptionFont and FittedCaption, which all measure against the same width, so
 * the chosen font and the elision agree.
 */
#include "ui/gui/CSkinButton.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "ui/gui/Skin.h"

namespace kx {

// Mouse tracking makes moves arrive without a button held, which UpdateHover needs; the button
// never takes keyboard focus, and paintEvent fills the whole rectangle, so nothing underneath has
// to be painted first.
CSkinButton::CSkinButton(QWidget* parent, int id) : QAbstractButton(parent), id_(id) {
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(Skin::Font(true));
}

// Unlike SetState, this repaints synchronously with repaint() rather than scheduling an update.
void CSkinButton::SetBitmaps(int normal, int hover, int pressed) {
    normal_ = Skin::Bitmap(normal);
    hoverBitmap_ = Skin::Bitmap(hover);
    pressed_ = Skin::Bitmap(pressed);
    loaded_ = true;
    ++repaints_;
    repaint();
}

// Returning early keeps repeated hover tests on an unchanged button from counting or scheduling
// repaints.
void CSkinButton::SetState(int state, bool hover) {
    if (state == state_ && hover == hover_) {
        return;
    }
    state_ = state;
    hover_ = hover;
    ++repaints_;
    update();
}

void CSkinButton::UpdateHover() {
    // A blank button (state 0) has no hover look, so its hover is never updated here.
    if (state_ == 0) {
        return;
    }
    const QPoint cursor = QCursor::pos();
    QRect hot = wholeHotArea_ ? QRect(mapToGlobal(QPoint(0, 0)), size())
                              : QRect(mapToGlobal(hotRect_.topLeft()), hotRect_.size());
    // The widgetAt test makes a cursor over another widget or window that covers the button count
    // as outside, even when it lies inside the hot rectangle.
    bool over = hot.contains(cursor) && QApplication::widgetAt(cursor) == this;
    SetState(state_, over);
}

void CSkinButton::SetHotRect(const QRect& rect) {
    // An empty rectangle switches back to the whole button, and the stored rectangle is then
    // ignored.
    wholeHotArea_ = rect.isEmpty();
    hotRect_ = rect;
}

void CSkinButton::SetTextRect(const QRect& rect) {
    textRect_ = rect;
    update();
}

void CSkinButton::SetCaptionDrawn(bool drawn) {
    captionDrawn_ = drawn;
    update();
}

QSize CSkinButton::sizeHint() const {
    // Without a normal bitmap the hint falls back to a fixed 95 by 22 pixels.
    return normal_.isNull() ? QSize(95, 22) : Skin::SizeOf(normal_);
}

QRect CSkinButton::CaptionArea() const {
    if (!textRect_.isEmpty()) {
        return textRect_;
    }
    // The skin draws its accent stripe on every button at least this wide (Skin::kStripe*);
    // one pixel more on the right leaves room for the pressed caption's shift.
    const int left = width() >= Skin::kStripeMinButtonWidth ? Skin::kStripeRight : 0;
    // The margin is taken off both sides, and the right side loses one more pixel.
    return rect().adjusted(left + Skin::kCaptionMargin, 0, -Skin::kCaptionMargin - 1, 0);
}

QFont CSkinButton::CaptionFont() const {
    const int room = CaptionArea().width();
    QFont fitted = font();
    // Steps down half a point at a time and stops at the first size that fits; if none fits, the
    // last size tried (the floor or just above it) is kept, and a font already below the floor is
    // used unchanged.
    for (qreal size = fitted.pointSizeF(); size >= Skin::kSmallestCaptionPoints; size -= 0.5) {
        fitted.setPointSizeF(size);
        if (QFontMetrics(fitted).horizontalAdvance(text()) <= room) {
            break;
        }
    }
    return fitted;
}

QString CSkinButton::FittedCaption() const {
    const QFontMetrics metrics(CaptionFont());
    const int room = CaptionArea().width();
    // The same measure as the font's fitting: a caption that fits is never elided.
    return metrics.horizontalAdvance(text()) <= room
               ? text()
               : metrics.elidedText(text(), Qt::ElideRight, room);
}

void CSkinButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A blank button is only the dark fill, with no bitmap and no caption.
    if (state_ == 0) {
        p.fillRect(rect(), QColor(28, 28, 28));
        return;
    }
    // Pressed wins over hover, so a pressed button under the cursor shows the pressed bitmap.
    const QPixmap& bitmap = state_ == 2 ? pressed_ : (hover_ ? hoverBitmap_ : normal_);
    p.fillRect(rect(), QColor(28, 28, 28));
    if (loaded_ && !bitmap.isNull()) {
        // Copied from its top-left corner over the client size.
        Skin::DrawPart(p, QPoint(0, 0), bitmap, QRect(QPoint(0, 0), size()));
    }
    if (captionDrawn_ && !text().isEmpty()) {
        QRect area = CaptionArea();
        if (state_ == 2) {
            // The caption moves one pixel right and down while pressed, into the pixel CaptionArea
            // keeps free on the right.
            area.translate(1, 1);
        }
        p.setFont(CaptionFont());
        p.setPen(isEnabled() ? QColor(255, 255, 255) : QColor(120, 124, 132));
        p.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, FittedCaption());
    }
}

void CSkinButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        SetState(2, true);
    }
    // The base handler runs after the state change, so QAbstractButton's own press tracking
    // follows the pressed look.
    QAbstractButton::mousePressEvent(event);
}

void CSkinButton::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        SetState(2, true);
    }
    QAbstractButton::mouseDoubleClickEvent(event);
}

void CSkinButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The state returns to normal before the base handler, which may emit clicked(), so
        // handlers of clicked() see state 1.
        SetState(1, true);
    }
    QAbstractButton::mouseReleaseEvent(event);
    // Releasing the button ends the mouse capture, which clears the hover until the next move.
    if (event->button() == Qt::LeftButton) {
        SetState(state_, false);
    }
}

void CSkinButton::mouseMoveEvent(QMouseEvent* event) {
    UpdateHover();
    QAbstractButton::mouseMoveEvent(event);
}

void CSkinButton::leaveEvent(QEvent* event) {
    // A blank button keeps its state untouched when the cursor leaves.
    if (state_ != 0) {
        SetState(state_, false);
    }
    QAbstractButton::leaveEvent(event);
}

}  // namespace kx
