#pragma once
// The start-up splash: a borderless pop-up showing bitmap 161, centred, gone after 3 seconds.
// At most one exists; ShowSplash does nothing while the program-wide flag is clear.

#include <QPixmap>
#include <QWidget>

namespace kx {

class SplashWindow : public QWidget {
    Q_OBJECT
  public:
    static void EnableSplash(bool enable);
    static bool SplashEnabled();
    static void ShowSplash(QWidget* parent);
    // The splash that is showing, or null.
    static SplashWindow* Current();

    ~SplashWindow() override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    SplashWindow(QWidget* parent, QPixmap picture);
    QPixmap picture_;
};

}  // namespace kx
