#pragma once
// The animated "please wait" panel shown while the upgrade check runs: a frameless rounded window
// of 195 x 190 pixels with sixteen frames stepping every 100 ms.

#include <QTimer>
#include <QWidget>

namespace kx {

class BusyWindow : public QWidget {
    Q_OBJECT
  public:
    explicit BusyWindow(QWidget* parent = nullptr);

    int Frame() const { return frame_; }
    // One animation step (the timer's tick).
    void Tick();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QTimer timer_;
    int frame_ = 0;
};

}  // namespace kx
