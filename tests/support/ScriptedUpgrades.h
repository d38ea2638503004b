#pragma once
// An Interaction that answers the upgrade dialogs (317, 400) from a script and records each
// question; the other dialogs are answered as cancelled. Installs itself for its lifetime.

#include <deque>
#include <mutex>
#include <vector>

#include "platform/Interaction.h"

namespace kx::test {

class ScriptedUpgrades : public Interaction {
  public:
    ScriptedUpgrades();
    ~ScriptedUpgrades() override;

    // The next question gets this answer; with none queued the dialog counts as closed (No).
    void Answer(bool yes, bool dontAskAgain = false);
    std::vector<UpgradeQuestion> Asked() const;

    std::vector<std::string> OpenFiles(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> SaveFile(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> BrowseFolder(const std::string&) override { return {}; }
    int PopupMenu(const std::vector<std::string>&) override { return -1; }
    UpgradeAnswer AskUpgrade(const UpgradeQuestion& question) override;
    std::optional<CodeEntryFields> EditCheat(const CodeEntryFields&) override { return {}; }
    std::optional<std::string> AskGameName(const std::string&) override { return {}; }
    std::optional<SaveDetailsFields> EditSaveDetails(const SaveDetailsFields&) override {
        return {};
    }
    void WaitCursorPause(int, int) override {}

  private:
    mutable std::mutex lock_;
    std::deque<UpgradeAnswer> answers_;
    std::vector<UpgradeQuestion> asked_;
    Interaction* previous_ = nullptr;
};

}  // namespace kx::test
