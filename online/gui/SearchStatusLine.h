#pragma once
// The line under an online page's lists that says how its search stands, and the look of the
// search field above them; shared by the codes and the saves page so both read alike.

#include <QLabel>
#include <string>

#include "online/SearchStatus.h"

class QLineEdit;
class QPushButton;

namespace kx {

class SearchStatusLine : public QLabel {
    Q_OBJECT
  public:
    SearchStatusLine(QWidget* parent, const QRect& place);

    // A search of this text was started (or handed to the running one).
    void Started(const std::string& text);
    // The search ended; `games` is what the page now lists.
    void Ended(bool failed, int games);
    // The running search was taken over by the other page's: nothing more will come here.
    void Dropped();
    // The Cancel button at the line's end, shown while the search runs: stops the search, whose
    // end then says that the list holds only what was found so far.
    void Cancel();
    QPushButton* CancelButton() const { return cancel_; }

    SearchState State() const { return state_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Say();
    QPushButton* cancel_;

    SearchState state_ = SearchState::Idle;
    std::string text_;
    int games_ = 0;
};

// The search field of an online page: normal height, the skin's colours, and a placeholder
// naming what it searches.
void StyleSearchField(QLineEdit* field, const std::string& placeholderKey);

}  // namespace kx
