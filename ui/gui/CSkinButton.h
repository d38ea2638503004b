#pragma once
// The three-state bitmap push button of every skinned window. The owner gives it bitmap ids
// (normal, hover, pressed); its caption, when it has one, is drawn over the bitmap in the skin's
// bold font. clicked() is the command to the parent.

#include <QAbstractButton>
#include <QPixmap>
#include <QRect>

namespace kx {

class CSkinButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit CSkinButton(QWidget* parent = nullptr, int id = 0);

    int Id() const { return id_; }

    // Loads the three bitmaps by id and repaints at once.
    void SetBitmaps(int normal, int hover, int pressed);
    // 0 blank (a plain dark rectangle), 1 normal, 2 pressed. Repaints only on a change.
    void SetState(int state, bool hover);
    int State() const { return state_; }
    bool Hover() const { return hover_; }
    // Called by the owner's timer and on every mouse move over the button.
    void UpdateHover();
    // With a hot rectangle (client coordinates) only that part reacts to hovering; an empty
    // rectangle restores the whole button as the hot area.
    void SetHotRect(const QRect& rect);
    // Where the caption is drawn; empty (the default) means centred over the whole button.
    void SetTextRect(const QRect& rect);
    // A button too small for words keeps its caption (for the owner to read) without drawing it.
    void SetCaptionDrawn(bool drawn);

    int RepaintRequests() const { return repaints_; }
    QSize sizeHint() const override;

    // The one rule for every caption: it is drawn inside CaptionArea() (the text rectangle when
    // one is set, else the button less the accent stripe and a margin), in the button's font
    // narrowed step by step until it fits, elided only if even the smallest size does not.
    QRect CaptionArea() const;
    QFont CaptionFont() const;
    QString FittedCaption() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    int id_;
    QPixmap normal_;
    QPixmap hoverBitmap_;
    QPixmap pressed_;
    bool loaded_ = false;
    int state_ = 0;
    bool hover_ = false;
    bool wholeHotArea_ = true;
    QRect hotRect_;
    QRect textRect_;
    bool captionDrawn_ = true;
    int repaints_ = 0;
};

}  // namespace kx
