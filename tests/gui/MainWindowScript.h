#pragma once
// The answers of the main window's tests to the dialogs a person would answer: the save-file
// dialog of the firmware download and the upgrade questions, queued in order. Every other
// dialog counts as cancelled. Installs itself for its lifetime.

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Interaction.h"

namespace kx::test {

class MainWindowScript : public Interaction {
  public:
    MainWindowScript();
    ~MainWindowScript() override;

    void AnswerSaveFile(std::optional<std::string> path);
    void AnswerUpgrade(bool yes);
    std::vector<FileDialogRequest> SaveRequests() const;
    std::vector<UpgradeQuestion> UpgradeQuestions() const;

    std::vector<std::string> OpenFiles(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> SaveFile(const FileDialogRequest& request) override;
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
    std::deque<std::optional<std::string>> saveAnswers_;
    std::deque<bool> upgradeAnswers_;
    std::vector<FileDialogRequest> saveRequests_;
    std::vector<UpgradeQuestion> upgradeQuestions_;
    Interaction* previous_ = nullptr;
};

}  // namespace kx::test
