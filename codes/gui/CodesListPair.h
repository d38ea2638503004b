#pragma once
// The two lists every codes source page shows: the games of a library on the left and the cheats
// of the selected game on the right, each with check boxes. Filling, the check-box rules between
// a game and its cheats, and the "(De)Select All" menu command are the same on the cartridge, PC
// database and online pages; this helper holds them.

#include <QPoint>
#include <QRect>
#include <string>
#include <vector>

#include "codes/CodeLibrary.h"

class QContextMenuEvent;
class QWidget;

namespace kx {

class CCheckedList;

class CodesListPair {
  public:
    enum class Over { None, Games, Cheats };
    enum class MenuChoice { None, NewCode, SelectAll };

    // Creates both lists as children of the page, at these rectangles in the page's coordinates.
    CodesListPair(QWidget* page, CodeLibrary& library, int gamesId, int cheatsId, QRect gamesRect,
                  QRect cheatsRect);

    CCheckedList* Games() const { return games_; }
    CCheckedList* Cheats() const { return cheats_; }
    CodeLibrary& Library() const { return library_; }
    int SelectedGame() const { return selectedGame_; }
    // A valid game index is selected.
    bool HasSelectedGame() const;

    // Both lists from the library: sorted games with their check states, the selected game's
    // cheats; the selections kept where they still fit.
    void Refresh();
    // Only the cheats list (the library sorted first, as a command may have added a game).
    void RefillCheats();
    // A cheat was appended to game `game` of the library (a game new at its end when newGame):
    // a game that was wholly ticked is now partly ticked. With showRows, the lists show the
    // library as it was before: the new game's row, or the new cheat's row when its game is
    // selected, is appended, and nothing else is touched.
    void CheatAdded(size_t game, bool newGame, bool showRows);
    // Disabled, empty lists and these rows without boxes in the games list.
    void ShowStatusRows(const std::vector<std::string>& rows);

    // Code 1 of the games list: a new game shows its cheats; a changed box sets all its cheats.
    void GamesSelectionChanged();
    // Code 1 of the cheats list: the boxes go into the cheats and decide the game's box.
    void CheatsSelectionChanged();

    // Which list a point in page coordinates lies over.
    Over ListAt(QPoint pagePoint) const;
    // "(De)Select All" over a list; the page refreshes after it.
    void ToggleChecks(Over over);
    // The pages' context menu over either list: "(De)Select All", after "New Code" over the
    // cheats of a selected game when the page offers it. (De)Select All is done here; the page
    // adds the new code, and refreshes after either. None when the click was over neither list,
    // the menu was dismissed or no one can be asked.
    MenuChoice ContextMenu(QContextMenuEvent* event, bool offerNewCode);

    void SetToolTips(int gamesTip, int cheatsTip);

  private:
    void AddCheatsOfSelectedGame(int remembered);
    // The cheats list of the selected game, the library's order taken as it is.
    void FillCheatsList();

    CodeLibrary& library_;
    CCheckedList* games_;
    CCheckedList* cheats_;
    int selectedGame_ = 0;
};

}  // namespace kx
