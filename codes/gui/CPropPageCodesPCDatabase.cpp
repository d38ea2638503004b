/*
 * The PC database page edits the shared PcCodeDatabase in place through its list pair, with no
 * worker and no progress dialog. Every change made by double click or the context menu is saved to
 * disk at once with SavePcCodeDatabase.
 */
#include "codes/gui/CPropPageCodesPCDatabase.h"

#include <QContextMenuEvent>

#include "codes/CodesCommands.h"
#include "codes/PcCodeDatabase.h"
#include "codes/gui/CodesSkinLayout.h"
#include "res/ControlIds.h"
#include "ui/gui/CCheckedList.h"

namespace kx {

CPropPageCodesPCDatabase::CPropPageCodesPCDatabase(QWidget* parent)
    : QWidget(parent),
      lists_(this, PcCodeDatabase, Ctl::PcCodeGames, Ctl::PcCodes, codeslayout::kGamesList,
             codeslayout::kCheatsList) {
    resize(codeslayout::kFrame.size());
    connect(lists_.Games(), &CCheckedList::Command, this, &CPropPageCodesPCDatabase::OnListCommand);
    connect(lists_.Cheats(), &CCheckedList::Command, this,
            &CPropPageCodesPCDatabase::OnListCommand);
    setFocusProxy(lists_.Games());
}

// The kept game is selected before Refresh so the cheats shown follow it, and then the first cheat
// is selected.
void CPropPageCodesPCDatabase::Activate() {
    lists_.Games()->SetCurSel(lists_.SelectedGame());
    Refresh();
    lists_.Cheats()->SetCurSel(0);
}

void CPropPageCodesPCDatabase::Refresh() {
    lists_.Refresh();
}

void CPropPageCodesPCDatabase::RefillCheats() {
    lists_.RefillCheats();
}

void CPropPageCodesPCDatabase::OnListCommand(int controlId, int code) {
    const bool games = controlId == lists_.Games()->Id();
    if (code == CCheckedList::kSelectionChanged) {
        if (games) {
            lists_.GamesSelectionChanged();
        } else {
            lists_.CheatsSelectionChanged();
        }
    } else if (code == CCheckedList::kDoubleClicked) {
        // A double click renames the game or edits the selected cheat. Refresh then runs even
        // after a cancel.
        const bool changed = games ? AskRenameGame(PcCodeDatabase, lists_.Games()->GetCurSel())
                                   : AskEditCheat(PcCodeDatabase, lists_.SelectedGame(),
                                                  lists_.Cheats()->GetCurSel());
        Refresh();
        // Written at once like every other change of the database (in the order the refresh
        // sorted it into), so quitting right after an edit keeps it.
        if (changed) {
            SavePcCodeDatabase();
        }
    }
}

void CPropPageCodesPCDatabase::contextMenuEvent(QContextMenuEvent* event) {
    // The argument is true, so the menu on this page always offers a new code.
    switch (lists_.ContextMenu(event, true)) {
        case CodesListPair::MenuChoice::NewCode:
            // The database is saved only when a cheat was added, and before the cheats list is
            // refilled.
            if (AskNewCheat(PcCodeDatabase, lists_.SelectedGame())) {
                SavePcCodeDatabase();
            }
            RefillCheats();
            break;
        case CodesListPair::MenuChoice::SelectAll:
            Refresh();
            break;
        case CodesListPair::MenuChoice::None:
            break;
    }
}

}  // namespace kx
