#pragma once
// The list control of every code and save page: one column of Windows-1252 texts with check boxes
// drawn from bitmaps, one selected item, its own bitmap scroll bar, keys, type-ahead and wheel.
// Command(id, code) is the notification to the parent, emitted synchronously: code 1 when the
// selection changed by the mouse, the arrow and page keys or the wheel, or a box was toggled by a
// click or the Space key; code 2 on a double click, and on Enter or F2, the keyboard's way to the
// same edit. Shift+F10 and the Menu key open the parent's context menu at the selected item.
// With the keyboard focus it shows the skin's focus ring. Assistive technology sees it through
// CheckedListAccessible.

#include <QPixmap>
#include <QWidget>
#include <string>
#include <vector>

class QContextMenuEvent;

namespace kx {

class CSkinScrollBar;

class CCheckedList : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kItemHeight = 14;
    static constexpr int kSelectionChanged = 1;
    static constexpr int kDoubleClicked = 2;
    // An item text ending in this marker is drawn without it, in yellow.
    static constexpr const char* kOldFormatMarker = "$%&&$#!";

    // Check values.
    static constexpr int kUnchecked = 0;
    static constexpr int kChecked = 1;
    static constexpr int kPartlyChecked = 2;
    static constexpr int kNoBox = 3;

    CCheckedList(QWidget* parent, const QRect& rect, int id, bool withChecks);

    void ResetContent();
    void SetRedraw(bool on);
    void SetCurSel(int index);
    int GetCount() const { return static_cast<int>(texts_.size()); }
    int GetCurSel() const { return selection_; }
    void AddString(const std::string& text);
    void InsertString(int index, const std::string& text);
    const std::string& GetText(int index) const;

    int GetCheck(int index) const;
    void SetCheck(int index, int value);
    void LoadBitmaps(int background, int scrollTrack, int box0, int box2, int box1);

    int Id() const { return id_; }
    bool HasChecks() const { return withChecks_; }
    // Changes whenever items are added or the list is emptied.
    unsigned ContentGeneration() const { return generation_; }
    // What a click on an item does, and a click on its box (with the same notification).
    void SelectByUser(int index);
    void ToggleByUser(int index);
    int TopIndex() const { return top_; }
    int VisibleRows() const;
    bool Redraw() const { return redraw_; }
    CSkinScrollBar* ScrollBar() const { return scrollBar_; }

    // Receive the focus on the Left and Right arrow keys; set by the owning page.
    QWidget* leftNeighbour = nullptr;
    QWidget* rightNeighbour = nullptr;

  signals:
    void Command(int controlId, int code);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void OpenMenuAtSelection();
    void Repaint();
    void Render();
    void UpdateRange();
    void ClampAndKeepVisible();
    void TypeAhead(int key);
    void OnScrollMoved();
    int IndexAt(int y) const;
    int BoxWidth() const;
    void ContentChanged();
    void NotifySelection();
    void NotifyCheck(int index);

    int id_;
    bool withChecks_;
    std::vector<std::string> texts_;
    std::vector<int> checks_;
    int selection_ = -1;
    int top_ = 0;
    bool redraw_ = true;
    int wheelRemainder_ = 0;
    unsigned generation_ = 0;
    bool reorderPending_ = false;
    QPixmap background_;
    QPixmap boxes_[3];
    QPixmap offscreen_;
    CSkinScrollBar* scrollBar_;
};

// Which of a page's two lists lies under a point of the page (a list's scroll bar counts as
// the list); null when neither does.
CCheckedList* CheckedListAt(QWidget* page, QPoint pos, CCheckedList* first, CCheckedList* second);

// The "(De)Select All" context menu of a page's two lists: the list it was chosen over, or null
// when the menu was not over a list (the event is then ignored) or was dismissed.
CCheckedList* AskSelectAllOver(QWidget* page, QContextMenuEvent* event, CCheckedList* first,
                               CCheckedList* second);

}  // namespace kx
