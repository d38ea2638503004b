/*
 * The online page keeps its own copy, results_, of a search's results, filled in one of two ways.
 * SetResults copies the whole results, or only their growth when the generation matches the last
 * copy. TakeResults takes the entries a running search has added since the last call, through a
 * CheatAdder kept between calls. Each path records its own progress and clears the other's record,
 * so neither later mistakes results_ for its own. Fill rebuilds both lists and drops the adder.
 * The search field's text is kept across hide and show.
 */
#include "codes/gui/CPropPageCodesOnline.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPainter>

#include "codes/CheatAdder.h"
#include "codes/CodesCommands.h"
#include "codes/gui/CodesSkinLayout.h"
#include "online/OnlineSearch.h"
#include "online/gui/SearchStatusLine.h"
#include "res/BitmapIds.h"
#include "res/ControlIds.h"
#include "res/Strings.h"
#include "ui/gui/CCheckedList.h"
#include "ui/gui/CSkinButton.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/Skin.h"

namespace kx {

CPropPageCodesOnline::CPropPageCodesOnline(QWidget* parent)
    : QWidget(parent),
      lists_(this, results_, Ctl::OnlineCodeGames, Ctl::OnlineCodes, codeslayout::kOnlineGamesList,
             codeslayout::kOnlineCheatsList) {
    resize(codeslayout::kFrame.size());
    // The search row stands above the lists, its status under them.
    button_ = new CSkinButton(this, Ctl::SearchButton);
    button_->setGeometry(codeslayout::kSearchButton);
    button_->SetBitmaps(Bmp::SearchNormal, Bmp::SearchHover, Bmp::SearchPressed);
    button_->setText(FromCore(NamedString("Search")));
    button_->SetState(1, false);
    field_ = new QLineEdit(this);
    field_->setObjectName("SearchField");
    field_->setAccessibleName(QStringLiteral("Search codes"));
    field_->setGeometry(codeslayout::kSearchField);
    StyleSearchField(field_, "SearchCodesPlaceholder");
    status_ = new SearchStatusLine(this, codeslayout::kSearchStatus);

    connect(button_, &CSkinButton::clicked, this, &CPropPageCodesOnline::Search);
    connect(lists_.Games(), &CCheckedList::Command, this, &CPropPageCodesOnline::OnListCommand);
    connect(lists_.Cheats(), &CCheckedList::Command, this, &CPropPageCodesOnline::OnListCommand);
    // Keyboard focus goes to the search field.
    setFocusProxy(field_);
}

CPropPageCodesOnline::~CPropPageCodesOnline() = default;

void CPropPageCodesOnline::Activate() {
    lists_.Games()->SetCurSel(lists_.SelectedGame());
    Fill();
    lists_.Cheats()->SetCurSel(0);
    // Puts back the text saved by Deactivate.
    field_->setText(keptText_);
}

void CPropPageCodesOnline::Deactivate() {
    keptText_ = field_->text();
}

void CPropPageCodesOnline::Fill() {
    adder_.reset();  // the games are sorted: the adder's index no longer fits
    lists_.Refresh();
}

void CPropPageCodesOnline::TakeResults(const CodeLibrary& results,
                                       const std::vector<uint32_t>& addedTo, uint64_t generation,
                                       bool shown) {
    // Counted before a possible clear. If a clear happens, the count no longer matches: for
    // example, 5 games clear to 0, so append is false and Fill runs at the end.
    const size_t gamesBefore = results_.GameCount();
    // A new generation, or an addedTo shorter than what was already taken, means the search
    // started over.
    if (generation != takenGeneration_ || addedTo.size() < taken_) {
        results_.Clear();
        takenGeneration_ = generation;
        taken_ = 0;
        takenOfGame_.clear();
        adder_.reset();
    }
    copiedGeneration_ = 0;  // SetResults' own record no longer describes results_
    // The lists are grown row by row only while they show exactly results_ as it was.
    const bool append = shown && gamesBefore == results_.GameCount() && gamesBefore > 0 &&
                        lists_.Games()->isEnabled() &&
                        static_cast<size_t>(lists_.Games()->GetCount()) == gamesBefore;
    // The adder is created lazily and reused, so its index covers everything added since the last
    // reset.
    if (adder_ == nullptr) {
        adder_ = std::make_unique<CheatAdder>(results_);
    }
    // Redraw is paused for the batch of appended rows and resumed after it.
    if (append) {
        lists_.Games()->SetRedraw(false);
        lists_.Cheats()->SetRedraw(false);
    }
    // Each addedTo entry is a game index into the search's results, and each occurrence takes that
    // game's next untaken cheat. For example, {0,2,0} takes cheat 0 of game 0, cheat 0 of game 2,
    // then cheat 1 of game 0.
    for (size_t k = taken_; k < addedTo.size(); ++k) {
        const size_t from = addedTo[k];
        if (from >= results.GameCount()) {
            continue;  // not a list of these results
        }
        // New slots start at 0, meaning no cheat taken yet.
        if (from >= takenOfGame_.size()) {
            takenOfGame_.resize(from + 1, 0);
        }
        GameView game = results.Game(from);
        if (takenOfGame_[from] >= game.CheatCount()) {
            continue;  // not a list of these results
        }
        const AddCheatOutcome outcome =
            adder_->Add(game.Name(), game.CheatAt(takenOfGame_[from]++));
        // Only these two outcomes get a row in the lists.
        if (outcome == AddCheatOutcome::AddedToGame || outcome == AddCheatOutcome::AddedNewGame) {
            lists_.CheatAdded(adder_->LastGameIndex(), outcome == AddCheatOutcome::AddedNewGame,
                              append);
        }
    }
    // The next call starts after every entry seen here, including the skipped ones.
    taken_ = addedTo.size();
    if (append) {
        lists_.Games()->SetRedraw(true);
        lists_.Cheats()->SetRedraw(true);
    }
    // When the lists are shown but could not be appended to, they are rebuilt whole.
    if (shown && !append) {
        Fill();
    }
}

void CPropPageCodesOnline::SetResults(const CodeLibrary& results, uint64_t generation) {
    takenGeneration_ = 0;  // TakeResults starts again from the whole results
    adder_.reset();
    // Anything but a continuation of the very results copied last time is copied whole: another
    // generation, results that shrank, or a page library changed since.
    bool grown = generation != 0 && generation == copiedGeneration_ &&
                 results.GameCount() >= copiedCheats_.size() &&
                 results_.CheatCount() == copiedTotal_;
    for (size_t g = 0; grown && g < copiedCheats_.size(); ++g) {
        grown = results.Game(g).CheatCount() >= copiedCheats_[g];
    }
    // Clearing the counts makes every game copy from cheat 0.
    if (!grown) {
        results_.Clear();
        copiedCheats_.clear();
    }
    copiedGeneration_ = generation;
    // Games new to this generation get a count of 0 and are copied whole.
    copiedCheats_.resize(results.GameCount(), 0);
    CheatAdder adder(results_);
    for (size_t g = 0; g < results.GameCount(); ++g) {
        GameView game = results.Game(g);
        size_t from = copiedCheats_[g];
        // Games with no new cheats are skipped.
        if (from == game.CheatCount()) {
            continue;
        }
        for (size_t c = from; c < game.CheatCount(); ++c) {
            adder.Add(game.Name(), game.CheatAt(c));
        }
        copiedCheats_[g] = game.CheatCount();
    }
    // New cheats come in unticked at the end of their game: a game that was wholly ticked and
    // grew is now partly ticked.
    for (size_t g = 0; g < results_.GameCount(); ++g) {
        // Only the last cheat is checked, because new cheats are appended after the existing ones.
        GameView shown = results_.Game(g);
        if (shown.CheckState() == 1 && shown.CheatCount() > 0 &&
            shown.CheatAt(shown.CheatCount() - 1).Checked() != 1) {
            results_.SetCheckState(g, 2);
        }
    }
    // A later change to results_ alters its total, which blocks the growth path next time.
    copiedTotal_ = results_.CheatCount();
}

void CPropPageCodesOnline::Search() {
    std::string text;
    // Nothing starts when the typed text is refused or no target has been set.
    if (!TakeTypedText(field_->text(), "SearchTextField", &text, field_) ||
        searchTarget_ == nullptr) {
        return;
    }
    status_->Started(text);
    StartOrRedirectSearch(text, kSearchCodes, searchTarget_);
}

void CPropPageCodesOnline::SearchEnded(bool failed) {
    // The count reported is the number of games in results_.
    status_->Ended(failed, static_cast<int>(results_.GameCount()));
}

void CPropPageCodesOnline::SearchDropped() {
    status_->Dropped();
}

void CPropPageCodesOnline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawTiledPixmap(rect(), Skin::Bitmap(Bmp::OnlineCodesGround));
}

void CPropPageCodesOnline::OnListCommand(int controlId, int code) {
    // Every command from the games list, a double click included, is handled as a selection
    // change.
    if (controlId == lists_.Games()->Id()) {
        // A double click on a game only selects it.
        lists_.GamesSelectionChanged();
    } else if (code == CCheckedList::kSelectionChanged) {
        lists_.CheatsSelectionChanged();
    } else if (code == CCheckedList::kDoubleClicked) {
        ShowCheatReadOnly(results_, lists_.SelectedGame(), lists_.Cheats()->GetCurSel());
    }
}

void CPropPageCodesOnline::contextMenuEvent(QContextMenuEvent* event) {
    // The false argument is passed for this page's results; only SelectAll leads to a refill.
    if (lists_.ContextMenu(event, false) == CodesListPair::MenuChoice::SelectAll) {
        Fill();
    }
}

}  // namespace kx
