/*
 * Shows the games and saves of an online search and keeps them in step with a search that is still
 * running. SetResults copies a whole result set in, while TakeResults copies only what the search
 * added since the last call, tracked by generation, entry count and a per-game save count. When
 * the lists already show results_ unchanged, TakeResults only appends rows; otherwise it rebuilds
 * them through Fill, which sorts the store and drops the incremental SaveAdder. The tick boxes of
 * both lists stay in line with the SaveGame check states through the SaveChecks helpers.
 */
#include "saves/gui/CPropPageSavesOnline.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPainter>

#include "online/OnlineSearch.h"
#include "online/gui/SearchStatusLine.h"
#include "platform/Win1252.h"
#include "res/BitmapIds.h"
#include "res/Strings.h"
#include "saves/SaveStore.h"
#include "saves/SavesCommands.h"
#include "saves/gui/SaveChecks.h"
#include "saves/gui/SavesLayout.h"
#include "ui/gui/CCheckedList.h"
#include "ui/gui/CSkinButton.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/Skin.h"

namespace kx {

CPropPageSavesOnline::CPropPageSavesOnline(SaveStore& results, QWidget* parent)
    : QWidget(parent), results_(results) {
    resize(SavesLayout::kFrame.size());
    saves_ = new CCheckedList(this, SavesLayout::kOnlineSavesList, kSavesListId, true);
    saves_->LoadBitmaps(Bmp::ItemsListGround, Bmp::ItemsListTrack, Bmp::BoxUnchecked,
                        Bmp::BoxPartlyChecked, Bmp::BoxChecked);
    games_ = new CCheckedList(this, SavesLayout::kOnlineGamesList, kGamesListId, true);
    games_->LoadBitmaps(Bmp::GamesListGround, Bmp::GamesListTrack, Bmp::BoxUnchecked,
                        Bmp::BoxPartlyChecked, Bmp::BoxChecked);
    games_->setAccessibleName(QStringLiteral("Games"));
    saves_->setAccessibleName(QStringLiteral("Saves"));
    games_->rightNeighbour = saves_;
    saves_->leftNeighbour = games_;
    connect(games_, &CCheckedList::Command, this, &CPropPageSavesOnline::OnListCommand);
    connect(saves_, &CCheckedList::Command, this, &CPropPageSavesOnline::OnListCommand);

    // The search row stands above the lists, its status under them.
    search_ = new QLineEdit(this);
    search_->setObjectName("search1028");
    search_->setAccessibleName(QStringLiteral("Search saves"));
    search_->setGeometry(SavesLayout::kSearchField);
    StyleSearchField(search_, "SearchSavesPlaceholder");
    status_ = new SearchStatusLine(this, SavesLayout::kSearchStatus);
    searchButton_ = new CSkinButton(this, kSearchButtonId);
    searchButton_->setGeometry(SavesLayout::kSearchButton);
    searchButton_->SetBitmaps(Bmp::SearchNormal, Bmp::SearchHover, Bmp::SearchPressed);
    searchButton_->SetState(1, false);
    searchButton_->setText(FromCore(NamedString("Search")));
    connect(searchButton_, &CSkinButton::clicked, this, &CPropPageSavesOnline::OnSearch);
    connect(search_, &QLineEdit::returnPressed, this, &CPropPageSavesOnline::OnSearch);
}

CPropPageSavesOnline::~CPropPageSavesOnline() = default;

void CPropPageSavesOnline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawTiledPixmap(rect(), Skin::Bitmap(Bmp::OnlineSavesGround));
}

void CPropPageSavesOnline::OnShow() {
    // OnShow empties the saves list first, so Fill finds no prior saves selection and the first
    // save ends up selected.
    saves_->ResetContent();
    games_->SetCurSel(selectedGame_);
    Fill();
    SelectSave(0);
}

void CPropPageSavesOnline::TakeResults(const SaveStore& results,
                                       const std::vector<uint32_t>& addedTo, uint64_t generation) {
    const size_t gamesBefore = results_.games.size();
    // A shorter list than the one already taken cannot continue the same run, so it is handled
    // like a new generation.
    if (generation != takenGeneration_ || addedTo.size() < taken_) {
        results_.Clear();
        takenGeneration_ = generation;
        taken_ = 0;
        takenOfGame_.clear();
        adder_.reset();
    }
    // The lists are grown row by row only while they show exactly results_ as it was.
    const bool append = gamesBefore > 0 && gamesBefore == results_.games.size() &&
                        static_cast<size_t>(games_->GetCount()) == gamesBefore;
    if (adder_ == nullptr) {
        adder_ = std::make_unique<SaveAdder>(results_);
    }
    if (append) {
        games_->SetRedraw(false);
        saves_->SetRedraw(false);
    }
    // Each addedTo entry names the search game that got one more save, in the order the saves
    // came. For example, with taken_ 3 and addedTo {0,0,1,0,2}, entry 3 takes save 2 of game 0,
    // which had two saves taken already. Entry 4 grows takenOfGame_ to three slots and takes save
    // 0 of game 2.
    for (size_t k = taken_; k < addedTo.size(); ++k) {
        const size_t from = addedTo[k];
        if (from >= results.games.size()) {
            continue;  // not a list of these results
        }
        if (from >= takenOfGame_.size()) {
            takenOfGame_.resize(from + 1, 0);
        }
        const SaveGame& game = results.games[from];
        if (takenOfGame_[from] >= game.saves.size()) {
            continue;  // not a list of these results
        }
        const size_t gamesNow = results_.games.size();
        // The post-increment moves this game's cursor even when Add rejects the save, so a
        // rejected save is not offered again.
        if (adder_->Add(game.gameName, game.saves[takenOfGame_[from]++])) {
            const size_t to = adder_->LastGame();
            SaveGame& grown = results_.games[to];
            if (to < gamesNow && grown.checkState == 1) {
                grown.checkState = 2;  // the new save comes in unticked
            }
            if (append) {
                // A new game can only be at index gamesNow, the end of the games list, so
                // appending its row keeps row numbers equal to game indices.
                AppendRows(to, to == gamesNow);
            }
        }
    }
    taken_ = addedTo.size();
    if (append) {
        games_->SetRedraw(true);
        saves_->SetRedraw(true);
    } else if (isVisible()) {
        Fill();
    }
}

void CPropPageSavesOnline::AppendRows(size_t game, bool newGame) {
    const SaveGame& grown = results_.games[game];
    const int row = static_cast<int>(game);
    if (newGame) {
        games_->AddString(grown.gameName);
    }
    // The row is set again for an existing game too, because one more save can turn a fully ticked
    // game into a partly ticked one.
    games_->SetCheck(row, grown.checkState);
    // The saves list shows only the selected game, so a save of any other game needs no row.
    if (row == selectedGame_) {
        const SaveEntry& save = grown.saves.back();
        std::string text = save.saveName;
        // The old-format marker is taken from the file extension here, because online results
        // carry only their URL path.
        if (EndsWithNoCase(save.path, "xpo")) {
            text += CCheckedList::kOldFormatMarker;
        }
        saves_->AddString(text);
        saves_->SetCheck(saves_->GetCount() - 1, save.checked);
    }
}

void CPropPageSavesOnline::SetResults(const SaveStore& results) {
    takenGeneration_ = 0;  // TakeResults starts again from the whole results
    adder_.reset();
    results_.Clear();
    // A local adder fills the copy; adder_ stays null so the next TakeResults makes a fresh one
    // over this store.
    SaveAdder adder(results_);
    for (const SaveGame& game : results.games) {
        for (const SaveEntry& entry : game.saves) {
            adder.Add(game.gameName, entry);
        }
    }
    if (isVisible()) {
        Fill();
    }
}

void CPropPageSavesOnline::Fill() {
    adder_.reset();  // the store is sorted: the adder's tables no longer fit
    // The saves selection is read before the lists are cleared so that SelectSave can restore it,
    // falling back to 0 when out of range.
    int savesSelection = saves_->GetCurSel();
    results_.SortStore();
    if (selectedGame_ >= static_cast<int>(results_.games.size()) || selectedGame_ < 0) {
        selectedGame_ = 0;
    }
    // With no games both lists are emptied and left redrawing, because redraw was never switched
    // off on this path.
    if (results_.games.empty()) {
        games_->ResetContent();
        saves_->ResetContent();
        return;
    }
    games_->SetRedraw(false);
    saves_->SetRedraw(false);
    games_->ResetContent();
    saves_->ResetContent();
    for (const SaveGame& game : results_.games) {
        games_->AddString(game.gameName);
        games_->SetCheck(games_->GetCount() - 1, game.checkState);
    }
    FillSavesList();
    TakeSaveChecks(results_.games[static_cast<size_t>(selectedGame_)], *saves_);
    games_->SetCurSel(selectedGame_);
    SelectSave(savesSelection);
    games_->SetRedraw(true);
    saves_->SetRedraw(true);
}

void CPropPageSavesOnline::FillSavesList() {
    saves_->ResetContent();
    if (selectedGame_ < 0 || selectedGame_ >= static_cast<int>(results_.games.size())) {
        return;
    }
    for (const SaveEntry& save : results_.games[static_cast<size_t>(selectedGame_)].saves) {
        std::string text = save.saveName;
        if (EndsWithNoCase(save.path, "xpo")) {
            text += CCheckedList::kOldFormatMarker;
        }
        saves_->AddString(text);
        saves_->SetCheck(saves_->GetCount() - 1, save.checked);
    }
}

void CPropPageSavesOnline::SelectSave(int index) {
    if (saves_->GetCount() == 0) {
        return;
    }
    // An index that is out of range, including -1 when nothing was selected, selects the first
    // save.
    saves_->SetCurSel(index < 0 || index >= saves_->GetCount() ? 0 : index);
}

void CPropPageSavesOnline::OnListCommand(int controlId, int code) {
    // The saves page has no double-click action: a double click is a selection like any other.
    (void)code;
    if (controlId == kGamesListId) {
        OnGameNotification();
    } else {
        OnSaveNotification();
    }
}

void CPropPageSavesOnline::OnGameNotification() {
    int savesSelection = saves_->GetCurSel();
    int selection = games_->GetCurSel();
    if (selection < 0 || selection >= static_cast<int>(results_.games.size())) {
        return;
    }
    bool changed = selection != selectedGame_;
    selectedGame_ = selection;
    // FollowGameBox reports a change to this game's save checks, and the saves list is refilled so
    // its boxes show it.
    if (FollowGameBox(results_.games[static_cast<size_t>(selectedGame_)], *games_, selectedGame_)) {
        FillSavesList();
    }
    // Another game gets its first save selected. The same game keeps the save selected before,
    // which refilling would otherwise drop.
    if (changed) {
        FillSavesList();
        SelectSave(0);
    } else {
        SelectSave(savesSelection);
    }
}

void CPropPageSavesOnline::OnSaveNotification() {
    if (selectedGame_ < 0 || selectedGame_ >= static_cast<int>(results_.games.size())) {
        return;
    }
    TakeSaveChecksIntoGame(results_.games[static_cast<size_t>(selectedGame_)], *saves_, *games_,
                           selectedGame_);
}

void CPropPageSavesOnline::contextMenuEvent(QContextMenuEvent* event) {
    if (CCheckedList* list = AskSelectAllOver(this, event, games_, saves_)) {
        SelectAllOver(list);
    }
}

void CPropPageSavesOnline::SelectAllOver(CCheckedList* list) {
    if (list == games_) {
        // On the games list the toggle spans every game of the results; on the saves list it spans
        // only the selected game. Fill then redraws both lists.
        results_.ToggleAllSaveChecks();
    } else if (selectedGame_ >= 0 && selectedGame_ < static_cast<int>(results_.games.size())) {
        ToggleGameSaveChecks(results_.games[static_cast<size_t>(selectedGame_)]);
    }
    Fill();
}

void CPropPageSavesOnline::OnSearch() {
    std::string text;
    // When TakeTypedText refuses the field's text, no search starts and the status line is left as
    // it was.
    if (!TakeTypedText(search_->text(), "SavesFieldSearch", &text, search_)) {
        return;
    }
    status_->Started(text);
    StartOrRedirectSearch(text, kSearchSaves, mainWindow_);
}

void CPropPageSavesOnline::SearchEnded(bool failed) {
    // The status line reports the number of games found, not the number of saves.
    status_->Ended(failed, static_cast<int>(results_.games.size()));
}

void CPropPageSavesOnline::SearchDropped() {
    status_->Dropped();
}

}  // namespace kx
