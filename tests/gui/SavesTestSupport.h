#pragma once
// Helpers of the saves view's page tests: an Interaction answering from a script (every request
// recorded, pauses recorded but not slept) and a program directory of its own with save files.

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Interaction.h"
#include "tests/support/TestSupport.h"

class QWidget;

namespace kx::test {

class SavesScriptedInteraction : public Interaction {
  public:
    SavesScriptedInteraction();
    ~SavesScriptedInteraction() override;
    SavesScriptedInteraction(const SavesScriptedInteraction&) = delete;
    SavesScriptedInteraction& operator=(const SavesScriptedInteraction&) = delete;

    // Answers, used in order; an empty queue counts as cancelled or dismissed.
    std::deque<std::vector<std::string>> openFiles;
    std::deque<std::optional<std::string>> folders;
    std::deque<int> menus;
    std::deque<std::optional<std::string>> gameNames;
    std::deque<std::optional<SaveDetailsFields>> saveDetails;

    // What was asked.
    std::vector<FileDialogRequest> fileRequests;
    std::vector<std::vector<std::string>> menuRequests;
    std::vector<std::string> gameNameRequests;
    std::vector<SaveDetailsFields> saveDetailsRequests;
    std::vector<std::pair<int, int>> pauses;
    int folderRequests = 0;

    std::vector<std::string> OpenFiles(const FileDialogRequest& request) override;
    std::optional<std::string> SaveFile(const FileDialogRequest& request) override;
    std::optional<std::string> BrowseFolder(const std::string& title) override;
    int PopupMenu(const std::vector<std::string>& items) override;
    UpgradeAnswer AskUpgrade(const UpgradeQuestion& question) override;
    std::optional<CodeEntryFields> EditCheat(const CodeEntryFields& fields) override;
    std::optional<std::string> AskGameName(const std::string& current) override;
    std::optional<SaveDetailsFields> EditSaveDetails(const SaveDetailsFields& fields) override;
    void WaitCursorPause(int firstMs, int secondMs) override;

  private:
    Interaction* previous_;
};

// A program directory in a temporary folder with an empty SavedGames folder, for the test's
// lifetime; ProgramDirectory is put back at the end.
class SavesProgramDir {
  public:
    SavesProgramDir();
    ~SavesProgramDir();
    SavesProgramDir(const SavesProgramDir&) = delete;
    SavesProgramDir& operator=(const SavesProgramDir&) = delete;

    const std::string& Path() const { return dir_.Path(); }
    std::string File(const std::string& name) const { return dir_.File(name); }
    std::string SavedGames() const;
    // Writes a valid save file at SavedGames/<file> and returns its path.
    std::string PutSave(const std::string& file, const std::string& game, const std::string& save,
                        uint32_t version = 0x000F0000, const std::string& notes = "") const;

  private:
    TempDir dir_;
    std::string old_;
};

// Clicks an item of a checked list: on its check box or on its text.
void ClickListItem(QWidget* list, int index, bool onBox);
void DoubleClickListItem(QWidget* list, int index);

}  // namespace kx::test
