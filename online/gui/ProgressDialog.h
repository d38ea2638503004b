#pragma once
// The modeless progress window of the cartridge operations. Workers talk to it only through its
// message target: WM_PROGRESS_POS (wParam position, lParam maximum; lParam 0xFFFF changes nothing)
// and WM_PROGRESS_TEXT (payload: the status text as a std::string of Windows-1252 bytes). It never
// closes itself; its owner deletes it.

#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/MessageTarget.h"

namespace kx {

class QtMessageTarget;

class ProgressDialog : public QWidget {
    Q_OBJECT
  public:
    // Opens the window at once (on top, wait cursor shown) with the owner's title.
    explicit ProgressDialog(const QString& title, QWidget* parent = nullptr);
    ~ProgressDialog() override;

    // Where the workers post; stays valid (and harmless) after the window is gone.
    std::shared_ptr<MessageTarget> Target() const;

    int Position() const { return position_; }
    int Maximum() const { return maximum_; }
    const QString& StatusText() const { return status_; }
    int Frame() const { return frame_; }
    void SetForward(bool forward) { forward_ = forward; }
    void SetAutoAdvance(bool on) { autoAdvance_ = on; }
    // One 100 ms step of the animation.
    void Tick();

  protected:
    void customEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void Stop();

    std::shared_ptr<QtMessageTarget> target_;
    QTimer timer_;
    QString status_;
    int position_ = 0;
    int maximum_ = 100;
    int frame_ = 0;
    bool forward_ = true;
    bool autoAdvance_ = false;
    bool waitCursor_ = false;
};

}  // namespace kx
