/*
 * A skinned list box of single-line texts, optionally with a check box at each row's left, drawn
 * from bitmaps into an offscreen pixmap. texts_ and checks_ grow and shrink together and are
 * indexed alike; top_ is the first visible row, kept in step with a CSkinScrollBar, and selection_
 * is -1 when nothing is selected. Mouse, keyboard and wheel input change the selection or checks,
 * report user changes as a Command signal carrying the list's id, and mirror them as accessibility
 * events. Repaint renders into the pixmap only while redraw is on, and paintEvent copies it to the
 * screen and adds focus rings. Free functions at the end find which of two lists a context menu
 * event is over and offer to deselect all.
 */
#include "ui/gui/CCheckedList.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "platform/Interaction.h"
#include "platform/Win1252.h"
#include "res/BitmapIds.h"
#include "res/ControlIds.h"
#include "res/Strings.h"
#include "ui/gui/CSkinScrollBar.h"
#include "ui/gui/CheckedListAccessible.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/MenuAnchor.h"
#include "ui/gui/Skin.h"

namespace kx {
namespace {
// GetText returns this for out-of-range indexes, so the reference it hands out stays valid.
const std::string kNoText;

// True when text ends with kOldFormatMarker; Render then hides the marker and draws the row in
// yellow.
bool EndsWithMarker(const std::string& text) {
    const std::string_view marker(CCheckedList::kOldFormatMarker);
    return text.size() >= marker.size() &&
           std::string_view(text).substr(text.size() - marker.size()) == marker;
}
}  // namespace

CCheckedList::CCheckedList(QWidget* parent, const QRect& rect, int id, bool withChecks)
    : QWidget(parent), id_(id), withChecks_(withChecks) {
    CheckedListAccessible::InstallFactory();
    setObjectName("ListBox");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setFont(Skin::Font(true));
    setGeometry(rect);
    scrollBar_ = new CSkinScrollBar(this, Ctl::ListScrollBar);
    connect(scrollBar_, &CSkinScrollBar::Moved, this, &CCheckedList::OnScrollMoved);
    // LoadBitmaps needs scrollBar_ to exist already, since it loads the track bitmap into it and
    // places it.
    LoadBitmaps(Bmp::GamesListGround, Bmp::GamesListTrack, Bmp::BoxUnchecked, Bmp::BoxPartlyChecked,
                Bmp::BoxChecked);
    // No items yet: an empty range, a page of as many rows as fit, and the bar hidden.
    scrollBar_->SetRange(0, 0);
    scrollBar_->SetPage(VisibleRows());
    scrollBar_->hide();
}

// boxes_ is indexed by the check value Render draws; the constructor passes the unchecked, partly
// checked and checked bitmaps so they land in slots 0, 2 and 1. Reloading also places the scroll
// bar along the right edge again and re-renders.
void CCheckedList::LoadBitmaps(int background, int scrollTrack, int box0, int box2, int box1) {
    background_ = Skin::Bitmap(background);
    boxes_[0] = Skin::Bitmap(box0);
    boxes_[1] = Skin::Bitmap(box1);
    boxes_[2] = Skin::Bitmap(box2);
    scrollBar_->LoadBitmaps(scrollTrack);
    scrollBar_->setGeometry(width() - scrollBar_->BarWidth(), 0, scrollBar_->BarWidth(), height());
    Repaint();
}

int CCheckedList::VisibleRows() const {
    return height() / kItemHeight;
}

// Zero without checks, so text starts at the left edge and a click never reaches the toggle
// branch.
int CCheckedList::BoxWidth() const {
    return withChecks_ ? Skin::SizeOf(boxes_[0]).width() : 0;
}

// Also clears the selection to -1; unlike the user paths it emits no Command.
void CCheckedList::ResetContent() {
    texts_.clear();
    checks_.clear();
    scrollBar_->SetPos(0);
    top_ = 0;
    scrollBar_->SetRange(0, 0);
    selection_ = -1;
    ContentChanged();
    Repaint();
}

// generation_ counts every change of the items, even with no accessibility client listening. The
// reorder notice is posted with a zero timer, and reorderPending_ folds every further call before
// it fires into that one notice, so filling 200 rows sends one event.
void CCheckedList::ContentChanged() {
    ++generation_;
    if (reorderPending_ || !QAccessible::isActive()) {
        return;
    }
    // One notice for a whole refill, which adds its items one by one.
    reorderPending_ = true;
    QTimer::singleShot(0, this, [this] {
        reorderPending_ = false;
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    });
}

// Reports the selected row to assistive tools, and also moves their focus to it when the list has
// the keyboard focus; a selection of -1 or one out of range sends nothing.
void CCheckedList::NotifySelection() {
    if (!QAccessible::isActive() || selection_ < 0 || selection_ >= GetCount()) {
        return;
    }
    QAccessibleEvent selected(this, QAccessible::Selection);
    selected.setChild(selection_);
    QAccessible::updateAccessibility(&selected);
    if (hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(selection_);
        QAccessible::updateAccessibility(&focus);
    }
}

// The event flags only the checked state as changed, for the row given as its child.
void CCheckedList::NotifyCheck(int index) {
    if (!QAccessible::isActive() || index < 0 || index >= GetCount()) {
        return;
    }
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

// Unlike SetCurSel this also emits kSelectionChanged, even when the row was already selected.
void CCheckedList::SelectByUser(int index) {
    if (index < 0 || index >= GetCount()) {
        return;
    }
    SetCurSel(index);
    emit Command(id_, kSelectionChanged);
}

// Any state other than checked, partly checked included, becomes checked, and checked becomes
// unchecked. A click on an unselected row's box also selects it; SetCurSel repaints, so only the
// other branch needs Repaint.
void CCheckedList::ToggleByUser(int index) {
    if (!withChecks_ || index < 0 || index >= GetCount()) {
        return;
    }
    int& check = checks_[static_cast<size_t>(index)];
    check = check == kChecked ? kUnchecked : kChecked;
    if (index != selection_) {
        SetCurSel(index);
    } else {
        Repaint();
    }
    NotifyCheck(index);
    emit Command(id_, kSelectionChanged);
}

// Turning redraw back on after it was off renders once, so a batch of AddString calls made with
// redraw off costs one render instead of one each.
void CCheckedList::SetRedraw(bool on) {
    const bool wasOff = !redraw_;
    redraw_ = on;
    scrollBar_->SetRedraw(on);
    if (on && wasOff) {
        scrollBar_->update();
        Repaint();
    }
}

// rows is the offset of the last fully visible row. Example with 10 visible rows: rows is 9, and
// with top_ at 0, index 15 moves top_ to 6 so rows 6 to 15 show. Selecting the current row again
// does nothing, and -1 clears the selection without scrolling.
void CCheckedList::SetCurSel(int index) {
    const int rows = height() / kItemHeight - 1;
    if (index == selection_) {
        return;
    }
    selection_ = index;
    if (index >= 0) {
        if (index < top_) {
            top_ = index;
        } else if (index > top_ + rows) {
            top_ = std::max(0, index - rows);
        }
        scrollBar_->SetPos(top_);
    }
    Repaint();
    NotifySelection();
}

// The first item added to a list with no selection becomes selected, without a selection notice.
void CCheckedList::AddString(const std::string& text) {
    texts_.push_back(text);
    checks_.push_back(kUnchecked);
    if (selection_ == -1) {
        selection_ = 0;
    }
    ContentChanged();
    UpdateRange();
    Repaint();
}

// Out-of-range indexes are clamped: -3 inserts at the front, and anything past the end appends.
void CCheckedList::InsertString(int index, const std::string& text) {
    index = std::clamp(index, 0, GetCount());
    texts_.insert(texts_.begin() + index, text);
    checks_.insert(checks_.begin() + index, kUnchecked);
    if (selection_ == -1) {
        selection_ = 0;
    }
    ContentChanged();
    UpdateRange();
    Repaint();
}

const std::string& CCheckedList::GetText(int index) const {
    if (index < 0 || index >= GetCount()) {
        return kNoText;
    }
    return texts_[static_cast<size_t>(index)];
}

int CCheckedList::GetCheck(int index) const {
    if (index < 0 || index >= GetCount()) {
        return kUnchecked;
    }
    return checks_[static_cast<size_t>(index)];
}

// Repaints on every call, but notifies assistive tools only when the value really changed.
void CCheckedList::SetCheck(int index, int value) {
    if (index < 0 || index >= GetCount()) {
        return;
    }
    const bool changed = checks_[static_cast<size_t>(index)] != value;
    checks_[static_cast<size_t>(index)] = value;
    Repaint();
    if (changed) {
        NotifyCheck(index);
    }
}

void CCheckedList::UpdateRange() {
    scrollBar_->SetRange(0, GetCount());
}

// Scrolling moves only the view; the selection stays where it is, possibly off screen.
void CCheckedList::OnScrollMoved() {
    top_ = scrollBar_->GetPos();
    Repaint();
}

// Callers must range-check the result: a y below the last item gives an index outside the list.
int CCheckedList::IndexAt(int y) const {
    return y / kItemHeight + top_;
}

// After a relative move, brings selection_ back into 0..count-1 and scrolls by the least amount
// that shows it. rows is at least 1, so a list lower than one row still follows the selection.
// Example: with 5 rows, top_ 0 and selection 12, top_ becomes 8. An empty list is reset to no
// selection.
void CCheckedList::ClampAndKeepVisible() {
    if (GetCount() == 0) {
        selection_ = -1;
        top_ = 0;
        scrollBar_->SetPos(0);
        return;
    }
    const int rows = std::max(1, VisibleRows());
    selection_ = std::clamp(selection_, 0, GetCount() - 1);
    if (selection_ < top_) {
        top_ = selection_;
    }
    if (selection_ > top_ + rows - 1) {
        top_ = selection_ - rows + 1;
    }
    scrollBar_->SetPos(top_);
}

// Only the left button acts here; focus is taken before the hit test, so a click below the last
// item still focuses the list.
void CCheckedList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    const int index = IndexAt(at.y());
    if (index < 0 || index >= GetCount()) {
        return;
    }
    if (withChecks_ && at.x() < BoxWidth()) {
        ToggleByUser(index);
    } else {
        SelectByUser(index);
    }
}

// Emits kDoubleClicked even when the click lands below the last item, leaving the selection as it
// was; the first press of the pair has already selected or toggled.
void CCheckedList::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const int index = IndexAt(event->position().toPoint().y());
    if (index >= 0 && index < GetCount()) {
        SetCurSel(index);
    }
    emit Command(id_, kDoubleClicked);
}

// Dragging with the left button held moves the selection under the pointer and emits for every
// move event over an item, whether or not the row changed.
void CCheckedList::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        return;
    }
    const int index = IndexAt(event->position().toPoint().y());
    if (index >= 0 && index < GetCount()) {
        SetCurSel(index);
        emit Command(id_, kSelectionChanged);
    }
}

void CCheckedList::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // One less than the rows that fit: with 10 visible rows, PageDown moves the selection by 9.
    const int page = VisibleRows() - 1;
    int move = 0;
    switch (key) {
        case Qt::Key_Up:
            move = -1;
            break;
        case Qt::Key_Down:
            move = 1;
            break;
        case Qt::Key_PageUp:
            move = -page;
            break;
        case Qt::Key_PageDown:
            move = page;
            break;
        case Qt::Key_Left:
            if (leftNeighbour != nullptr) {
                leftNeighbour->setFocus(Qt::OtherFocusReason);
            }
            event->accept();
            return;
        case Qt::Key_Right:
            if (rightNeighbour != nullptr) {
                rightNeighbour->setFocus(Qt::OtherFocusReason);
            }
            event->accept();
            return;
        case Qt::Key_Space:
            // The keyboard's click on the selected item's box.
            ToggleByUser(selection_);
            event->accept();
            return;
        case Qt::Key_Home:
            // Home and End move by the whole count, and ClampAndKeepVisible then pins the
            // selection to the first or last row.
            move = -GetCount();
            break;
        case Qt::Key_End:
            move = GetCount();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
            // The keyboard's double click: the edit or rename of the selected item.
            if (selection_ >= 0 && selection_ < GetCount()) {
                emit Command(id_, kDoubleClicked);
                event->accept();
            } else {
                event->ignore();
            }
            return;
        case Qt::Key_F10:
            if ((event->modifiers() & Qt::ShiftModifier) == 0) {
                event->ignore();
                return;
            }
            [[fallthrough]];
        case Qt::Key_Menu:
            OpenMenuAtSelection();
            event->accept();
            return;
        case Qt::Key_F1:
            event->ignore();  // the help belongs to the window
            return;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            QWidget::keyPressEvent(event);
            return;
        default:
            // Letters and digits jump to a matching item; every other key is accepted too, so it
            // never reaches the parent.
            if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
                TypeAhead(key);
            }
            event->accept();
            return;
    }
    // An empty list has nothing to move, and no Command is sent.
    if (move != 0 && GetCount() == 0) {
        event->accept();
        return;
    }
    // Page keys take this path even when page is zero, as in a list one row high.
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown || move != 0) {
        selection_ += move;
        ClampAndKeepVisible();
        Repaint();
        NotifySelection();
        emit Command(id_, kSelectionChanged);
    }
    event->accept();
}

// Qt's key codes for A to Z and 0 to 9 equal their ASCII characters, so each first byte,
// upper-cased as Windows-1252, is compared with the key directly. The first match from the top is
// always chosen; only the selection and view change, and no Command is emitted.
void CCheckedList::TypeAhead(int key) {
    for (int i = 0; i < GetCount(); ++i) {
        const std::string& text = texts_[static_cast<size_t>(i)];
        if (text.empty() || UpperChar1252(static_cast<unsigned char>(text[0])) != key) {
            continue;
        }
        selection_ = i;
        const int rows = std::max(1, VisibleRows());
        if (i < top_) {
            top_ = i;
        } else if (i > top_ + rows - 1) {
            top_ = i - rows + 1;
        }
        scrollBar_->SetPos(top_);
        Repaint();
        return;
    }
}

void CCheckedList::OpenMenuAtSelection() {
    // The selected row's middle, or the list's top when nothing is selected; the parent page
    // takes the event as it takes one from the mouse there.
    const int row = selection_ >= top_ && selection_ < GetCount() ? selection_ - top_ : 0;
    // The point lies at most 60 pixels in from the left, or in the middle of a narrower list.
    const QPoint at(std::min(width() / 2, 60), row * kItemHeight + kItemHeight / 2);
    // The anchor is set before the send, which is synchronous, and taken back right after it.
    SetMenuAnchor(mapToGlobal(at));
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, mapToGlobal(at));
    QCoreApplication::sendEvent(this, &menu);
    TakeMenuAnchor();  // unused when no menu opened
}

// Only update: the focus rings are painted by paintEvent over the offscreen pixmap, which does not
// change with focus.
void CCheckedList::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void CCheckedList::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// angleDelta is in eighths of a degree, 120 per usual wheel step, and partial steps add up in
// wheelRemainder_. Turning away moves the selection up: +240 moves it up two rows, while -130
// moves it down one and leaves -10, since integer division truncates toward zero.
void CCheckedList::wheelEvent(QWheelEvent* event) {
    wheelRemainder_ += event->angleDelta().y();
    event->accept();
    if (std::abs(wheelRemainder_) < 120) {
        return;
    }
    selection_ -= wheelRemainder_ / 120;
    wheelRemainder_ %= 120;
    ClampAndKeepVisible();
    Repaint();
    NotifySelection();
    emit Command(id_, kSelectionChanged);
}

void CCheckedList::resizeEvent(QResizeEvent*) {
    // Keeps the scroll bar at full height along the right edge, with its page set to the rows that
    // now fit.
    scrollBar_->setGeometry(width() - scrollBar_->BarWidth(), 0, scrollBar_->BarWidth(), height());
    scrollBar_->SetPage(VisibleRows());
    Repaint();
}

// While redraw is off nothing is rendered, and the screen keeps showing the last rendered pixmap.
void CCheckedList::Repaint() {
    if (!redraw_) {
        return;
    }
    Render();
    update();
}

// Draws everything but the focus rings into offscreen_, which is made again when the widget size
// changed. rows counts a partly visible last row as well: a list 100 pixels high with 16-pixel
// items draws 7 rows. The selected row gets a blue band to the right of the box column.
void CCheckedList::Render() {
    if (Skin::SizeOf(offscreen_) != size()) {
        offscreen_ = Skin::Canvas(size(), Qt::black);
    }
    if (offscreen_.isNull()) {
        return;
    }
    QPainter p(&offscreen_);
    Skin::DrawPart(p, QPoint(0, 0), background_, QRect(QPoint(0, 0), size()));
    const int visible = height() / kItemHeight;
    scrollBar_->SetPage(visible);
    const int rows = visible + (height() % kItemHeight != 0 ? 1 : 0);
    const int box = BoxWidth();
    p.setFont(font());
    for (int r = 0; r < rows; ++r) {
        const int i = top_ + r;
        if (i < 0 || i >= GetCount()) {
            break;
        }
        std::string_view text = texts_[static_cast<size_t>(i)];
        QColor ink(255, 255, 255);
        if (EndsWithMarker(texts_[static_cast<size_t>(i)])) {
            text.remove_suffix(std::string_view(kOldFormatMarker).size());
            ink = QColor(255, 255, 0);
        }
        const int y = r * kItemHeight;
        if (i == selection_) {
            p.fillRect(QRect(box, y, width() - box, kItemHeight), QColor(0, 0, 255));
        }
        p.setPen(ink);
        p.drawText(QRect(box + 1, y, width() - box - 1, kItemHeight),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FromCore(text));
        const int check = checks_[static_cast<size_t>(i)];
        // Check values outside 0..2 draw no box.
        if (withChecks_ && check >= 0 && check <= 2) {
            p.drawPixmap(QRect(0, y, box, Skin::SizeOf(boxes_[0]).height()), boxes_[check]);
        }
    }
}

// Renders on demand when the pixmap does not match the size, as after a resize while redraw was
// off. The focus rings stop short of the scroll bar.
void CCheckedList::paintEvent(QPaintEvent*) {
    if (Skin::SizeOf(offscreen_) != size()) {
        Render();
    }
    QPainter p(this);
    p.drawPixmap(0, 0, offscreen_);
    if (hasFocus()) {
        // Where the keyboard is: around the list, and around the selected row inside it.
        const int listWidth = width() - scrollBar_->BarWidth();
        Skin::PaintFocusRing(p, QRect(0, 0, listWidth, height()));
        if (selection_ >= top_ && selection_ < GetCount()) {
            const int box = BoxWidth();
            Skin::PaintFocusRing(
                p, QRect(box, (selection_ - top_) * kItemHeight, listWidth - box, kItemHeight));
        }
    }
}

// Walks up from the deepest child under pos to the page, so a point on a list's scroll bar still
// counts for that list; null when pos is over neither list.
CCheckedList* CheckedListAt(QWidget* page, QPoint pos, CCheckedList* first, CCheckedList* second) {
    for (QWidget* w = page->childAt(pos); w != nullptr && w != page; w = w->parentWidget()) {
        if (w == first || w == second) {
            return static_cast<CCheckedList*>(w);
        }
    }
    return nullptr;
}

// The event is accepted whenever it is over a list, even when no interaction is current or the
// user dismisses the menu. The list is returned only when PopupMenu returns 0 for its single
// DeselectAll entry; otherwise the result is null.
CCheckedList* AskSelectAllOver(QWidget* page, QContextMenuEvent* event, CCheckedList* first,
                               CCheckedList* second) {
    CCheckedList* list = CheckedListAt(page, event->pos(), first, second);
    if (list == nullptr) {
        event->ignore();
        return nullptr;
    }
    event->accept();
    Interaction* interaction = CurrentInteraction();
    if (interaction == nullptr || interaction->PopupMenu({NamedString("DeselectAll")}) != 0) {
        return nullptr;
    }
    return list;
}

}  // namespace kx
