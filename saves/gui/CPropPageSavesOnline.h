#pragma once
// The online source of the saves view: a search field with its Search button, the games that
// the last search found on the left and their saves on the right. The main window copies each
// batch of results in (SetResults); "Download Checked" on CSavesPage takes the ticked saves.

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "res/ControlIds.h"

class QLineEdit;

namespace kx {

class CCheckedList;
class CSkinButton;
class MessageTarget;
class SearchStatusLine;
class SaveAdder;
class SaveStore;

class CPropPageSavesOnline : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kGamesListId = Ctl::OnlineSaveGames;
    static constexpr int kSavesListId = Ctl::OnlineSaves;
    static constexpr int kSearchFieldId = Ctl::SearchText;
    static constexpr int kSearchButtonId = Ctl::SearchButton;

    CPropPageSavesOnline(SaveStore& results, QWidget* parent = nullptr);
    ~CPropPageSavesOnline() override;

    // The window that receives the search's messages (0x8100, 0x8101, 0x8102, 0x8109).
    void SetMainWindowTarget(MessageTarget* target) { mainWindow_ = target; }

    // Opening the page: the selected game and the first save selected, the lists filled.
    void OnShow();
    // Replaces the results by a copy of the search's and refills the lists when shown.
    void SetResults(const SaveStore& results);
    // What a running search added to its results after what this page took last (addedTo:
    // SearchRequest::savesAddedTo; another generation takes them from the start, the page's
    // saves forgotten). When the lists show the results, rows are only appended to them, their
    // order left as it is until the next Fill().
    void TakeResults(const SaveStore& results, const std::vector<uint32_t>& addedTo,
                     uint64_t generation);
    // Rebuilds both lists from the results.
    void Fill();
    // The Search button: starts a saves search with the field's text, or redirects the running
    // one to it.
    void OnSearch();
    // The search ended (failed: it could not reach or read the database), or was taken over by
    // a codes search; the status line says so.
    void SearchEnded(bool failed);
    void SearchDropped();

    SaveStore& Results() { return results_; }
    int SelectedGame() const { return selectedGame_; }
    CCheckedList* GamesList() const { return games_; }
    CCheckedList* SavesList() const { return saves_; }
    QLineEdit* SearchField() const { return search_; }
    CSkinButton* SearchButton() const { return searchButton_; }
    SearchStatusLine* Status() const { return status_; }

    void SelectAllOver(CCheckedList* list);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void OnListCommand(int controlId, int code);
    void OnGameNotification();
    void OnSaveNotification();
    void FillSavesList();
    void SelectSave(int index);

    // A new save's row (and its game's, when new) appended to lists showing results_ as it was.
    void AppendRows(size_t game, bool newGame);

    SaveStore& results_;
    // What the last TakeResults took: the generation, how many entries of its list, and how
    // many saves of each of the search's games. The adder keeps adding to results_ until the
    // store is sorted (Fill), which its tables would not see.
    uint64_t takenGeneration_ = 0;
    size_t taken_ = 0;
    std::vector<size_t> takenOfGame_;
    std::unique_ptr<SaveAdder> adder_;
    MessageTarget* mainWindow_ = nullptr;
    int selectedGame_ = 0;
    CCheckedList* games_;
    CCheckedList* saves_;
    QLineEdit* search_;
    CSkinButton* searchButton_;
    SearchStatusLine* status_;
};

}  // namespace kx
