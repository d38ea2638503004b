#pragma once
// The PC database source of the saves view: the games of the PC save store on the left, the saves
// of the selected game on the right, both with check boxes. It keeps the check states of games and
// saves in step, offers "(De)Select All" on either list, renames a game on a double click in the
// games list and edits a save's details on a double click in the saves list. The commands that act
// on the checked saves live on CSavesPage.

#include <QWidget>

#include "res/ControlIds.h"

namespace kx {

class CCheckedList;
class SaveStore;
struct SaveEntry;

class CPropPageSavesPCDatabase : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kGamesListId = Ctl::PcSaveGames;
    static constexpr int kSavesListId = Ctl::PcSaves;
    static constexpr int kSelectAllCommand = Cmd::SelectAll;

    CPropPageSavesPCDatabase(SaveStore& store, QWidget* parent = nullptr);

    // What the window's creation does each time the page is shown: the lists are built afresh,
    // the current game selected, the first save selected.
    void OnShow();
    // Sorts the store and rebuilds both lists.
    void RefreshSaves();

    SaveStore& Store() { return store_; }
    int CurrentGame() const { return currentGame_; }
    CCheckedList* GamesList() const { return games_; }
    CCheckedList* SavesList() const { return saves_; }

    // "(De)Select All" over one of the two lists (the context menu's command).
    void SelectAllOver(CCheckedList* list);
    // The two double-click editors.
    void RenameCurrentGame();
    void EditCurrentSaveDetails();
    // The raw save image commands of the context menu: export the checked saves (the selected
    // one when none is checked) to a file or, for several, a folder; import an image as a save
    // of the selected game or of the game inserted behind the cartridge.
    void ExportRawSaves();
    void ImportRawSave(bool likeSelectedSave);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void OnListCommand(int controlId, int code);
    void OnGameSelectionChanged();
    void OnSaveSelectionChanged();
    // Fills the saves list with the current game's saves (step 7 of the refresh).
    void FillSavesList();
    // The saves list alone, its selection kept.
    void RebuildSavesList();
    void CopySaveChecksToStore();
    void SelectSave(int index);
    // The save under the selection of the saves list, or null.
    const SaveEntry* SelectedSave() const;
    void SelectGameNamed(const std::string& gameName);

    SaveStore& store_;
    int currentGame_ = 0;
    CCheckedList* games_;
    CCheckedList* saves_;
};

}  // namespace kx
