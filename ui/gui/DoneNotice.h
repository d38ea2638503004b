#pragma once
// A short notice that a cartridge operation has finished, shown inside the program's window for
// a few seconds: nothing to click away, and the window stays usable while it shows.

#include <QLabel>
#include <QTimer>

namespace kx {

class DoneNotice : public QLabel {
    Q_OBJECT
  public:
    static constexpr int kShownMs = 4000;
    static constexpr int kHeight = 22;
    static constexpr int kBottomMargin = 8;

    // Shows the text in the window that holds `anywhere`, at the foot of `anywhere` (a page of
    // the window, or the window itself), replacing a notice shown there before. Returns the
    // window's notice.
    static DoneNotice* Show(QWidget* anywhere, const QString& text);
    // The notice of the window that holds `anywhere`, null when it never showed one.
    static DoneNotice* Of(QWidget* anywhere);

  private:
    explicit DoneNotice(QWidget* window);
    void Place(QWidget* anchor);

    QTimer hideTimer_;
};

}  // namespace kx
