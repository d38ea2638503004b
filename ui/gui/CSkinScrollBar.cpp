/*
 * Implements a vertical bitmap scroll bar holding a range, a page size and a position, laid out as
 * an up arrow at the top, a down arrow at the bottom and the track between, all measured from the
 * bitmaps' heights. A press on an arrow steps once and starts a 50 ms timer whose fourth and later
 * ticks keep stepping while the cursor stays on that arrow; a press on the track starts a thumb
 * drag that follows the mouse. Step and DragTo emit Moved to the owner, while SetPos, SetRange and
 * SetPage do not. Drawing goes into an off-screen picture that is rebuilt only while redraw_ is on
 * or when the size changes.
 */
#include "ui/gui/CSkinScrollBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "res/BitmapIds.h"
#include "ui/gui/Skin.h"

namespace kx {

// A press on the bar gives the keyboard focus to owner_.
CSkinScrollBar::CSkinScrollBar(QWidget* owner, int id) : QWidget(owner), owner_(owner), id_(id) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    repeatTimer_.setInterval(50);
    connect(&repeatTimer_, &QTimer::timeout, this, &CSkinScrollBar::RepeatTick);
    LoadBitmaps(Bmp::GamesListTrack);
}

// Index 0 of each piece is its normal look and index 1 its pressed or dragged look.
void CSkinScrollBar::LoadBitmaps(int track) {
    track_ = Skin::Bitmap(track);
    top_[0] = Skin::Bitmap(Bmp::ThumbTop);
    top_[1] = Skin::Bitmap(Bmp::ThumbTopDragged);
    middle_[0] = Skin::Bitmap(Bmp::ThumbMiddle);
    middle_[1] = Skin::Bitmap(Bmp::ThumbMiddleDragged);
    bottom_[0] = Skin::Bitmap(Bmp::ThumbBottom);
    bottom_[1] = Skin::Bitmap(Bmp::ThumbBottomDragged);
    up_[0] = Skin::Bitmap(Bmp::ArrowUp);
    up_[1] = Skin::Bitmap(Bmp::ArrowUpPressed);
    down_[0] = Skin::Bitmap(Bmp::ArrowDown);
    down_[1] = Skin::Bitmap(Bmp::ArrowDownPressed);
    Changed();
}

int CSkinScrollBar::BarWidth() const {
    // Kept at least 1 so a missing middle bitmap still yields a usable width.
    return std::max(1, Skin::SizeOf(middle_[0]).width());
}

int CSkinScrollBar::UpArea() const {
    return Skin::SizeOf(up_[0]).height();
}

int CSkinScrollBar::DownArea() const {
    return Skin::SizeOf(down_[0]).height();
}

int CSkinScrollBar::TrackLength() const {
    // Never negative: a bar shorter than its two arrows has an empty track.
    return std::max(0, height() - UpArea() - DownArea());
}

int CSkinScrollBar::MinimumThumb() const {
    // The thumb is never drawn shorter than its two end caps together.
    return Skin::SizeOf(top_[0]).height() + Skin::SizeOf(bottom_[0]).height();
}

void CSkinScrollBar::SetPos(int pos) {
    // Clamps to [min_, max_], not to max_ - page_ as Step does; std::max guards the clamp when
    // max_ < min_.
    pos_ = std::clamp(pos, min_, std::max(min_, max_));
    Changed();
}

void CSkinScrollBar::SetRange(int a, int b) {
    // The ends are sorted, so SetRange(10, 0) is the same as SetRange(0, 10).
    min_ = std::min(a, b);
    max_ = std::max(a, b);
    UpdateVisibility();
}

void CSkinScrollBar::SetPage(int page) {
    // A page below 1 counts as 1, and an unchanged page returns before the visibility check.
    page = std::max(1, page);
    if (page == page_) {
        return;
    }
    page_ = page;
    UpdateVisibility();
}

void CSkinScrollBar::UpdateVisibility() {
    // The bar shows only when the page is smaller than the span: range 0 to 20 with page 15 shows
    // it, page 20 hides it.
    const bool needed = page_ < max_ - min_;
    if (needed != isVisibleTo(parentWidget())) {
        setVisible(needed);
    }
    if (needed) {
        Changed();
    }
}

int CSkinScrollBar::ThumbLength() const {
    const int span = max_ - min_;
    if (page_ >= span) {
        return height();
    }
    // The thumb takes the page's share of the track: track 100, page 10, span 40 gives 25 pixels,
    // unless the caps need more.
    return std::max(MinimumThumb(), TrackLength() * page_ / span);
}

int CSkinScrollBar::ThumbTop() const {
    const int span = max_ - min_;
    if (page_ >= span) {
        return 0;
    }
    // Position 0 puts the thumb at the top of the track and position span - page at its bottom:
    // with up arrow 10, track 100, thumb 25, span 40, page 10 and pos 15, the top is 10 + 15 * 75
    // / 30 = 47.
    return UpArea() + (pos_ - min_) * (TrackLength() - ThumbLength()) / (span - page_);
}

void CSkinScrollBar::Step(int delta) {
    // The highest position is max_ - page_, so the last page fills the view; Moved is emitted even
    // when the clamp leaves the position unchanged.
    const int highest = std::max(min_, max_ - page_);
    pos_ = std::clamp(pos_ + delta, min_, highest);
    emit Moved();
    Changed();
}

void CSkinScrollBar::DragTo(int y) {
    const int span = max_ - min_;
    int pos = 0;
    const int room = TrackLength() - ThumbLength();
    if (span >= page_ && room > 0) {
        // The inverse of ThumbTop with the thumb centred on the cursor: with the numbers above, y
        // = 60 gives 30 * (60 - 12 - 10) / 75 = 15.
        pos = (span - page_) * (y - ThumbLength() / 2 - UpArea()) / room;
        pos = std::clamp(pos, 0, std::max(0, max_ - page_));
    }
    // Moved goes out only on a real change, but the bar is redrawn anyway, to show the dragged
    // thumb.
    if (pos != pos_) {
        pos_ = pos;
        emit Moved();
    }
    Changed();
}

void CSkinScrollBar::RepeatTick() {
    // A tick arriving after the button went up stops the repeat and clears every pressed look.
    if (!buttonDown_) {
        repeatTimer_.stop();
        upPressed_ = downPressed_ = dragging_ = false;
        repeat_ = 0;
        Changed();
        return;
    }
    ++repeat_;
    // Ticks 1 to 3 only wait, so repeating starts about 200 ms after the press and then runs every
    // 50 ms.
    if (repeat_ < 4) {
        return;
    }
    const QPoint at = mapFromGlobal(QCursor::pos());
    if (upPressed_ && at.y() >= 0 && at.y() < UpArea()) {
        Step(-1);
    } else if (downPressed_ && at.y() >= height() - DownArea() && at.y() < height()) {
        Step(1);
    }
}

void CSkinScrollBar::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Presses in the leftmost six and rightmost two columns are ignored.
    if (event->button() != Qt::LeftButton || at.x() <= 5 || at.x() >= width() - 2) {
        return;
    }
    owner_->setFocus();
    buttonDown_ = true;
    if (at.y() < UpArea()) {
        upPressed_ = true;
        Step(-1);
        repeat_ = 0;
        repeatTimer_.start();
    } else if (at.y() >= height() - DownArea()) {
        downPressed_ = true;
        Step(1);
        repeat_ = 0;
        repeatTimer_.start();
    } else {
        dragging_ = true;
        DragTo(at.y());
    }
}

void CSkinScrollBar::mouseMoveEvent(QMouseEvent* event) {
    // Moves matter only while a thumb drag is under way with the left button held.
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        DragTo(event->position().toPoint().y());
    }
}

void CSkinScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    buttonDown_ = false;
    repeatTimer_.stop();
    upPressed_ = downPressed_ = dragging_ = false;
    repeat_ = 0;
    Changed();
}

void CSkinScrollBar::Changed() {
    if (redraw_) {
        update();
    }
}

void CSkinScrollBar::Render() {
    // The off-screen picture is recreated at each size change, so the thumb and arrows are always
    // laid out for the current height.
    if (Skin::SizeOf(offscreen_) != size()) {
        offscreen_ = Skin::Canvas(size(), Qt::black);
    }
    if (offscreen_.isNull()) {
        return;
    }
    QPainter p(&offscreen_);
    Skin::DrawPart(p, QPoint(0, 0), track_, QRect(QPoint(0, 0), size()));
    const int drag = dragging_ ? 1 : 0;
    const int top = ThumbTop();
    const int length = ThumbLength();
    p.fillRect(QRect(0, top, width(), length), QColor(0, 255, 0));
    p.drawPixmap(0, top, top_[drag]);
    const int bottomCap = top + length - Skin::SizeOf(bottom_[drag]).height();
    const int tile = std::max(1, Skin::SizeOf(middle_[drag]).height());
    // Middle tiles repeat from below the top cap down to the bottom cap, the last tile cut short
    // to fit.
    for (int y = top + Skin::SizeOf(top_[drag]).height(); y < bottomCap; y += tile) {
        Skin::DrawPart(
            p, QPoint(0, y), middle_[drag],
            QRect(0, 0, Skin::SizeOf(middle_[drag]).width(), std::min(tile, bottomCap - y)));
    }
    p.drawPixmap(0, bottomCap, bottom_[drag]);
    // The arrows are drawn last, over the ends of the track and thumb.
    p.drawPixmap(0, 0, up_[upPressed_ ? 1 : 0]);
    p.drawPixmap(0, height() - DownArea(), down_[downPressed_ ? 1 : 0]);
}

void CSkinScrollBar::paintEvent(QPaintEvent*) {
    // With redraw off the last rendered picture is shown as it is, unless the size changed.
    if (redraw_ || Skin::SizeOf(offscreen_) != size()) {
        Render();
    }
    QPainter p(this);
    p.drawPixmap(0, 0, offscreen_);
}

}  // namespace kx
