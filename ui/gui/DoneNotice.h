#pragma once
// A short notice that an operation has finished, shown inside the program's window for a few
// seconds: nothing to click away, and the window stays usable while it shows. A notice of work
// done is green; one that tells of a refusal or a failure is amber and stays longer.

#include <QLabel>
#include <QTimer>

namespace kx {

struct Outcome;

class DoneNotice : public QLabel {
    Q_OBJECT
  public:
    static constexpr int kShownMs = 4000;
    static constexpr int kProblemShownMs = 12000;
    static constexpr int kHeight = 22;
    static constexpr int kBottomMargin = 8;

    // Shows the text in the window that holds `anywhere`, at the foot of `anywhere` (a page of
    // the window, or the window itself), replacing a notice shown there before. Returns the
    // window's notice.
    static DoneNotice* Show(QWidget* anywhere, const QString& text, bool problem = false);
    // Says what the outcome's words say: a Done outcome's notice as work done, a refusal's or
    // cancellation's words as a problem notice, a failure's words in a message box (a failure
    // needs reading, and maybe acting on). An outcome a message box has told, or without
    // words, shows nothing. Returns the notice shown, if any.
    static DoneNotice* Tell(QWidget* anywhere, const Outcome& outcome);
    bool Problem() const { return problem_; }
    // The notice of the window that holds `anywhere`, null when it never showed one.
    static DoneNotice* Of(QWidget* anywhere);

  private:
    explicit DoneNotice(QWidget* window);
    void Place(QWidget* anchor);

    QTimer hideTimer_;
    bool problem_ = false;
};

}  // namespace kx
