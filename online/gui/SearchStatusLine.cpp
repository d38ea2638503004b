/*
 * A status label whose state_ goes Idle, then Running (Started), then Stopping (Cancel), then
 * Cancelled, Failed or Finished (Ended), or back to Idle (Dropped). Each change calls Say, which
 * rewrites the text and colour from state_ and shows the Cancel button only while Running.
 * StyleSearchField gives a page's search field the same font and colours.
 */
#include "online/gui/SearchStatusLine.h"

#include <QLineEdit>
#include <QPushButton>

#include "online/OnlineSearch.h"

#include "res/Strings.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/Skin.h"

namespace kx {

SearchStatusLine::SearchStatusLine(QWidget* parent, const QRect& place) : QLabel(parent) {
    setObjectName("SearchStatus");
    setGeometry(place);
    setFont(Skin::Font(true));
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Selecting by object name keeps these rules off the child Cancel button, which sets its own
    // sheet.
    setStyleSheet("QLabel#SearchStatus { color: rgb(226, 226, 226); background: transparent; }");
    cancel_ = new QPushButton(FromCore(NamedString("CancelSearch")), this);
    cancel_->setAccessibleName(FromCore(NamedString("CancelSearchName")));
    cancel_->setFont(Skin::Font(true));
    cancel_->setFocusPolicy(Qt::StrongFocus);
    cancel_->setStyleSheet(
        "QPushButton { color: black; background: rgb(226, 226, 226); border: 1px solid "
        "rgb(86, 92, 104); border-radius: 3px; padding: 0px 8px; }"
        "QPushButton:focus { border: 1px dotted rgb(255, 214, 0); }");
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, &SearchStatusLine::Cancel);
}

void SearchStatusLine::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // The button is pinned to the right end at its preferred width and the label's full height,
    // and this is redone on each resize. For example, a 300-wide label with a 70-wide hint puts
    // the button at x 230.
    const int w = cancel_->sizeHint().width();
    cancel_->setGeometry(width() - w, 0, w, height());
}

void SearchStatusLine::Cancel() {
    // Only a running search can be cancelled, so a second click while Stopping does nothing.
    if (state_ != SearchState::Running) {
        return;
    }
    state_ = SearchState::Stopping;
    // The shared search may already have ended, so StopSearch is called only while SearchRunning
    // is non-zero.
    if (SearchRunning.load() != 0) {
        StopSearch();
    }
    Say();
}

void SearchStatusLine::Started(const std::string& text) {
    state_ = SearchState::Running;
    text_ = text;
    Say();
}

void SearchStatusLine::Ended(bool failed, int games) {
    if (state_ == SearchState::Idle) {
        return;  // a search this page did not start (kept results shown as they are)
    }
    // Stopping takes precedence over failed: a search the user cancelled reports Cancelled even
    // when it also failed.
    state_ = state_ == SearchState::Stopping ? SearchState::Cancelled
             : failed                        ? SearchState::Failed
                                             : SearchState::Finished;
    games_ = games;
    Say();
}

void SearchStatusLine::Dropped() {
    if (state_ == SearchState::Running || state_ == SearchState::Stopping) {
        state_ = SearchState::Idle;
        Say();
    }
}

void SearchStatusLine::Say() {
    const bool failed = state_ == SearchState::Failed;
    // The whole sheet is replaced each time, so the reddish colour lasts only while state_ is
    // Failed.
    setStyleSheet(failed ? "QLabel#SearchStatus { color: rgb(255, 140, 120); }"
                         : "QLabel#SearchStatus { color: rgb(226, 226, 226); }");
    setText(FromCore(SearchStatusText(state_, text_, games_)));
    cancel_->setVisible(state_ == SearchState::Running);
}

void StyleSearchField(QLineEdit* field, const std::string& placeholderKey) {
    field->setFont(Skin::Font(true));
    field->setPlaceholderText(FromCore(NamedString(placeholderKey)));
    field->setStyleSheet(
        "QLineEdit { color: black; background: rgb(226, 226, 226); border: 1px solid "
        "rgb(86, 92, 104); border-radius: 3px; padding: 1px 4px; }");
}

}  // namespace kx
