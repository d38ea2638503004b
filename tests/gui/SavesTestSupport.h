#pragma once
// Helpers of the saves view's page tests: a program directory of its own with save files, and
// clicks on the items of a checked list.

#include <string>

#include "tests/support/TestSupport.h"

class QWidget;

namespace kx::test {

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
