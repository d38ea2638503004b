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
    setFocusProxy(field_);
}

CPropPageCodesOnline::~CPropPageCodesOnline() = default;

void CPropPageCodesOnline::Activate() {
    lists_.Games()->SetCurSel(lists_.SelectedGame());
    Fill();
    lists_.Cheats()->SetCurSel(0);
    field_->setText(keptText_);
}

void CPropPageCodesOnline::Deactivate() {
    keptText_ = field_->text();
}

void CPropPageCodesOnline::Fill() {
    adder_.reset();  // the games are sorted: the adder's index no longer fits
    lists_.Refresh();
}

namespace {

size_t GameCount(const CodeLibrary& library) {
    return library.games.size();
}

size_t CheatCount(const CodeLibrary& library) {
    size_t count = 0;
    for (const CodeGame& game : library.games) {
        count += game.cheats.size();
    }
    return count;
}

}  // namespace

void CPropPageCodesOnline::TakeResults(const CodeLibrary& results,
                                       const std::vector<uint32_t>& addedTo, uint64_t generation,
                                       bool shown) {
    const size_t gamesBefore = GameCount(results_);
    if (generation != takenGeneration_ || addedTo.size() < taken_) {
        results_.Clear();
        takenGeneration_ = generation;
        taken_ = 0;
        takenOfGame_.clear();
        adder_.reset();
    }
    copiedGeneration_ = 0;  // SetResults' own record no longer describes results_
    // The lists are grown row by row only while they show exactly results_ as it was.
    const bool append = shown && gamesBefore == GameCount(results_) && gamesBefore > 0 &&
                        lists_.Games()->isEnabled() &&
                        static_cast<size_t>(lists_.Games()->GetCount()) == gamesBefore;
    if (adder_ == nullptr) {
        adder_ = std::make_unique<CheatAdder>(results_);
    }
    if (append) {
        lists_.Games()->SetRedraw(false);
        lists_.Cheats()->SetRedraw(false);
    }
    for (size_t k = taken_; k < addedTo.size(); ++k) {
        const size_t from = addedTo[k];
        if (from >= GameCount(results)) {
            continue;  // not a list of these results
        }
        if (from >= takenOfGame_.size()) {
            takenOfGame_.resize(from + 1, 0);
        }
        const CodeGame& game = results.games[from];
        if (takenOfGame_[from] >= game.cheats.size()) {
            continue;  // not a list of these results
        }
        const AddCheatOutcome outcome = adder_->Add(game.name, game.cheats[takenOfGame_[from]++]);
        if (outcome == AddCheatOutcome::AddedToGame || outcome == AddCheatOutcome::AddedNewGame) {
            lists_.CheatAdded(adder_->LastGameIndex(), outcome == AddCheatOutcome::AddedNewGame,
                              append);
        }
    }
    taken_ = addedTo.size();
    if (append) {
        lists_.Games()->SetRedraw(true);
        lists_.Cheats()->SetRedraw(true);
    }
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
                 results.games.size() >= copiedCheats_.size() &&
                 CheatCount(results_) == copiedTotal_;
    for (size_t g = 0; grown && g < copiedCheats_.size(); ++g) {
        grown = results.games[g].cheats.size() >= copiedCheats_[g];
    }
    if (!grown) {
        results_.Clear();
        copiedCheats_.clear();
    }
    copiedGeneration_ = generation;
    copiedCheats_.resize(results.games.size(), 0);
    CheatAdder adder(results_);
    for (size_t g = 0; g < results.games.size(); ++g) {
        const CodeGame& game = results.games[g];
        size_t from = copiedCheats_[g];
        if (from == game.cheats.size()) {
            continue;
        }
        for (size_t c = from; c < game.cheats.size(); ++c) {
            adder.Add(game.name, game.cheats[c]);
        }
        copiedCheats_[g] = game.cheats.size();
    }
    // New cheats come in unticked at the end of their game: a game that was wholly ticked and
    // grew is now partly ticked.
    for (CodeGame& shown : results_.games) {
        if (shown.checkState == 1 && !shown.cheats.empty() && shown.cheats.back().checked != 1) {
            shown.checkState = 2;
        }
    }
    copiedTotal_ = CheatCount(results_);
}

void CPropPageCodesOnline::Search() {
    std::string text;
    if (!TakeTypedText(field_->text(), "SearchTextField", &text, field_) ||
        searchTarget_ == nullptr) {
        return;
    }
    status_->Started(text);
    StartOrRedirectSearch(text, kSearchCodes, searchTarget_);
}

void CPropPageCodesOnline::SearchEnded(bool failed) {
    status_->Ended(failed, static_cast<int>(results_.games.size()));
}

void CPropPageCodesOnline::SearchDropped() {
    status_->Dropped();
}

void CPropPageCodesOnline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawTiledPixmap(rect(), Skin::Bitmap(Bmp::OnlineCodesGround));
}

void CPropPageCodesOnline::OnListCommand(int controlId, int code) {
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
    if (lists_.ContextMenu(event, false) == CodesListPair::MenuChoice::SelectAll) {
        Fill();
    }
}

}  // namespace kx
