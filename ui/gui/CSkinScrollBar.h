#pragma once
// The bitmap scroll bar of CCheckedList: arrows with auto-repeat, a thumb that can be dragged,
// drawn from skin bitmaps through an off-screen picture. Moved() is the message the bar sends to
// its owner list after a drag to a new position and after every arrow step.

#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace kx {

class CSkinScrollBar : public QWidget {
    Q_OBJECT
  public:
    CSkinScrollBar(QWidget* owner, int id);

    // The track bitmap (from the list) and the ten fixed pieces of the bar.
    void LoadBitmaps(int track);
    int BarWidth() const;

    void SetPos(int pos);
    int GetPos() const { return pos_; }
    void SetRange(int a, int b);
    int Minimum() const { return min_; }
    int Maximum() const { return max_; }
    void SetPage(int page);
    int Page() const { return page_; }
    void SetRedraw(bool on) { redraw_ = on; }

    bool UpPressed() const { return upPressed_; }
    bool DownPressed() const { return downPressed_; }
    bool DraggingThumb() const { return dragging_; }
    // The thumb in bar coordinates (top, length).
    int ThumbTop() const;
    int ThumbLength() const;
    // One timer tick of the arrows' auto-repeat.
    void RepeatTick();

  signals:
    void Moved();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void UpdateVisibility();
    void Step(int delta);
    void DragTo(int y);
    void Render();
    void Changed();
    int UpArea() const;
    int DownArea() const;
    int TrackLength() const;
    int MinimumThumb() const;

    QWidget* owner_;
    int id_;
    int min_ = 0;
    int max_ = 10;
    int page_ = 1;
    int pos_ = 0;
    bool redraw_ = true;
    bool upPressed_ = false;
    bool downPressed_ = false;
    bool dragging_ = false;
    bool buttonDown_ = false;
    int repeat_ = 0;
    QTimer repeatTimer_;  // timer 456
    QPixmap track_;
    QPixmap top_[2], middle_[2], bottom_[2], up_[2], down_[2];
    QPixmap offscreen_;
};

}  // namespace kx
