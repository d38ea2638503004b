/*
 * Keeps a games list and a cheats list in step with a CodeLibrary and the index of the selected
 * game. Refresh and FillCheatsList rebuild rows from the library, and CheatAdded appends rows in
 * place. The two selection handlers copy the boxes the user clicked into the library and show the
 * resulting states. The selected game is reset to 0 whenever it no longer indexes a game, and the
 * cheats list's selection is restored after a refill when it still fits, else set to the first
 * row.
 */
#include "codes/gui/CodesListPair.h"

#include <QContextMenuEvent>

#include "codes/CodesCommands.h"
#include "platform/Interaction.h"
#include "res/BitmapIds.h"
#include "res/Strings.h"
#include "ui/gui/AddToolTip.h"
#include "ui/gui/CCheckedList.h"

namespace kx {
namespace {

// Both lists drawn once at the end of a refill, not once per row.
class RedrawOff {
  public:
    // Drawing is turned back on in the destructor, so every way out of a refill redraws the lists;
    // copying is deleted so that no second object turns it on early.
    explicit RedrawOff(std::initializer_list<CCheckedList*> lists) : lists_(lists) {
        for (CCheckedList* list : lists_) {
            list->SetRedraw(false);
        }
    }
    ~RedrawOff() {
        for (CCheckedList* list : lists_) {
            list->SetRedraw(true);
        }
    }
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;

  private:
    std::vector<CCheckedList*> lists_;
};

}  // namespace

CodesListPair::CodesListPair(QWidget* page, CodeLibrary& library, int gamesId, int cheatsId,
                             QRect gamesRect, QRect cheatsRect)
    : library_(library) {
    // The cheats list is made first, as the page's first control.
    cheats_ = new CCheckedList(page, cheatsRect, cheatsId, true);
    cheats_->LoadBitmaps(Bmp::ItemsListGround, Bmp::ItemsListTrack, Bmp::BoxUnchecked,
                         Bmp::BoxPartlyChecked, Bmp::BoxChecked);
    games_ = new CCheckedList(page, gamesRect, gamesId, true);
    games_->LoadBitmaps(Bmp::GamesListGround, Bmp::GamesListTrack, Bmp::BoxUnchecked,
                        Bmp::BoxPartlyChecked, Bmp::BoxChecked);
    games_->setAccessibleName(QStringLiteral("Games"));
    cheats_->setAccessibleName(QStringLiteral("Cheats"));
    // Each list is given the other as its neighbour.
    games_->rightNeighbour = cheats_;
    cheats_->leftNeighbour = games_;
}

bool CodesListPair::HasSelectedGame() const {
    // The index can be stale after the library shrinks, so it is checked against the current
    // count.
    return selectedGame_ >= 0 && static_cast<size_t>(selectedGame_) < library_.GameCount();
}

// Needs a valid selectedGame_; both callers reset it and check for an empty library first. A
// remembered row of 5 with three cheats, or of -1, selects row 0.
void CodesListPair::AddCheatsOfSelectedGame(int remembered) {
    GameView game = library_.Game(static_cast<size_t>(selectedGame_));
    for (size_t c = 0; c < game.CheatCount(); ++c) {
        CheatView cheat = game.CheatAt(c);
        cheats_->AddString(std::string(cheat.Name()));
        cheats_->SetCheck(cheats_->GetCount() - 1, cheat.Checked());
    }
    if (cheats_->GetCount() > 0) {
        cheats_->SetCurSel(remembered < 0 || remembered >= cheats_->GetCount() ? 0 : remembered);
    }
}

void CodesListPair::Refresh() {
    games_->setEnabled(true);
    cheats_->setEnabled(true);
    // Read before the lists are emptied, since emptying loses the selection.
    const int rememberedCheat = cheats_->GetCurSel();
    // The index, not the game, is kept across the sort, so after it the index may name a different
    // game.
    library_.SortGames();
    if (!HasSelectedGame()) {
        selectedGame_ = 0;
    }
    // An empty library empties both lists without RedrawOff, and selectedGame_ is left at 0.
    if (library_.Empty()) {
        games_->ResetContent();
        cheats_->ResetContent();
        return;
    }
    RedrawOff off({games_, cheats_});
    games_->ResetContent();
    cheats_->ResetContent();
    for (size_t g = 0; g < library_.GameCount(); ++g) {
        GameView game = library_.Game(g);
        games_->AddString(std::string(game.Name()));
        games_->SetCheck(games_->GetCount() - 1, game.CheckState());
    }
    games_->SetCurSel(selectedGame_);
    AddCheatsOfSelectedGame(rememberedCheat);
}

void CodesListPair::RefillCheats() {
    library_.SortGames();
    FillCheatsList();
}

void CodesListPair::FillCheatsList() {
    const int rememberedCheat = cheats_->GetCurSel();
    RedrawOff off({cheats_});
    cheats_->ResetContent();
    if (!HasSelectedGame()) {
        selectedGame_ = 0;
    }
    if (!library_.Empty()) {
        AddCheatsOfSelectedGame(rememberedCheat);
    }
}

void CodesListPair::CheatAdded(size_t game, bool newGame, bool showRows) {
    // Check state 1 is a wholly ticked game and 2 a partly ticked one: a game at 1 that gains an
    // unticked cheat drops to 2. A new game keeps the state the library gave it.
    if (!newGame && library_.Game(game).CheckState() == 1) {
        library_.SetCheckState(game, 2);  // the new cheat comes in unticked
    }
    if (!showRows) {
        return;
    }
    GameView grown = library_.Game(game);
    // The row number is the library index, so the lists must show the library's order.
    const int row = static_cast<int>(game);
    if (newGame) {
        games_->AddString(std::string(grown.Name()));
    }
    games_->SetCheck(row, grown.CheckState());
    if (row == selectedGame_) {
        CheatView added = grown.CheatAt(grown.CheatCount() - 1);
        cheats_->AddString(std::string(added.Name()));
        cheats_->SetCheck(cheats_->GetCount() - 1, added.Checked());
    }
}

void CodesListPair::ShowStatusRows(const std::vector<std::string>& rows) {
    games_->ResetContent();
    cheats_->ResetContent();
    for (const std::string& row : rows) {
        games_->AddString(row);
        games_->SetCheck(games_->GetCount() - 1, CCheckedList::kNoBox);
    }
    // No row is selected, so GamesSelectionChanged finds an index outside the library and returns.
    games_->SetCurSel(-1);  // a status row is not something to select
    games_->setEnabled(false);
    cheats_->setEnabled(false);
}

void CodesListPair::GamesSelectionChanged() {
    const int previous = selectedGame_;
    int rememberedCheat = cheats_->GetCurSel();
    const int chosen = games_->GetCurSel();
    // A click outside the games, e.g. while no row is selected, changes nothing.
    if (chosen < 0 || static_cast<size_t>(chosen) >= library_.GameCount()) {
        return;
    }
    selectedGame_ = chosen;
    const int box = games_->GetCheck(chosen);
    // A selection changes no game's name, so the games keep the order the list shows: the
    // cheats are filled without sorting the library again (a whole pass over it per click).
    if (box != library_.Game(static_cast<size_t>(chosen)).CheckState()) {
        SetGameCheckState(library_, static_cast<size_t>(chosen), box);
        FillCheatsList();
    }
    if (selectedGame_ != previous) {
        FillCheatsList();
        // Another game starts on its first cheat rather than on the old game's row number.
        rememberedCheat = 0;
    }
    if (cheats_->GetCount() > 0) {
        cheats_->SetCurSel(
            rememberedCheat < 0 || rememberedCheat >= cheats_->GetCount() ? 0 : rememberedCheat);
    }
}

void CodesListPair::CheatsSelectionChanged() {
    const int rememberedCheat = cheats_->GetCurSel();
    if (!HasSelectedGame()) {
        return;
    }
    const size_t g = static_cast<size_t>(selectedGame_);
    const size_t rows =
        std::min(library_.Game(g).CheatCount(), static_cast<size_t>(cheats_->GetCount()));
    // Only rows present both in the list and in the library are copied.
    for (size_t i = 0; i < rows; ++i) {
        library_.SetCheatChecked(g, i, cheats_->GetCheck(static_cast<int>(i)));
    }
    // The game's box is recomputed from its cheats' boxes and shown on its row.
    games_->SetCheck(selectedGame_, UpdateGameCheckState(library_, g));
    cheats_->SetCurSel(rememberedCheat);
}

CodesListPair::Over CodesListPair::ListAt(QPoint pagePoint) const {
    // geometry() is in the parent's coordinates, which is why the point must be in page
    // coordinates.
    if (games_->geometry().contains(pagePoint)) {
        return Over::Games;
    }
    if (cheats_->geometry().contains(pagePoint)) {
        return Over::Cheats;
    }
    return Over::None;
}

void CodesListPair::ToggleChecks(Over over) {
    if (over == Over::Games) {
        library_.ToggleAllChecks();
    } else if (over == Over::Cheats && selectedGame_ >= 0) {
        library_.ToggleGameChecks(static_cast<size_t>(selectedGame_));
    }
}

CodesListPair::MenuChoice CodesListPair::ContextMenu(QContextMenuEvent* event, bool offerNewCode) {
    const Over over = ListAt(event->pos());
    Interaction* interaction = CurrentInteraction();
    if (over == Over::None || interaction == nullptr) {
        return MenuChoice::None;
    }
    // The event is accepted only once a list and someone to ask are found; otherwise it is left
    // for the parent.
    event->accept();
    // With "New Code" inserted at the front the menu is [New Code, Deselect All], so index 0 means
    // New Code only when it was offered; every other choice toggles the boxes.
    std::vector<std::string> items = {NamedString("DeselectAll")};
    const bool offerNew = offerNewCode && over == Over::Cheats && HasSelectedGame();
    if (offerNew) {
        items.insert(items.begin(), LoadString(Str::NewCode));
    }
    const int chosen = interaction->PopupMenu(items);
    if (chosen < 0) {
        return MenuChoice::None;
    }
    if (offerNew && chosen == 0) {
        return MenuChoice::NewCode;
    }
    ToggleChecks(over);
    return MenuChoice::SelectAll;
}

void CodesListPair::SetToolTips(int gamesTip, int cheatsTip) {
    AddToolTip(games_, gamesTip);
    AddToolTip(cheats_, cheatsTip);
}

}  // namespace kx
