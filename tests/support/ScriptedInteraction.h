#pragma once
// An Interaction for page and command tests: every dialog takes its answer from a queue of its
// own (an empty queue counts as cancelled or dismissed) and every request is recorded. Pauses
// are recorded, not slept. Installs itself for its lifetime and puts the previous one back.

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Interaction.h"

namespace kx::test {

class ScriptedInteraction : public Interaction {
  public:
    ScriptedInteraction();
    ~ScriptedInteraction() override;
    ScriptedInteraction(const ScriptedInteraction&) = delete;
    ScriptedInteraction& operator=(const ScriptedInteraction&) = delete;

    // Answers, used in order.
    void AnswerOpenFiles(std::vector<std::string> paths);
    void AnswerSaveFile(std::optional<std::string> path);
    // The next file dialog with a check box answers it so (unticked without an answer).
    void AnswerCheckBox(bool checked);
    void AnswerBrowseFolder(std::optional<std::string> folder);
    void AnswerPopupMenu(int index);
    void AnswerUpgrade(UpgradeAnswer answer);
    void AnswerEditCheat(std::optional<CodeEntryFields> fields);
    void AnswerGameName(std::optional<std::string> name);
    void AnswerSaveDetails(std::optional<SaveDetailsFields> fields);

    // What was asked, in order.
    std::vector<FileDialogRequest> FileRequests() const;  // open and save dialogs
    std::vector<std::string> FolderRequests() const;
    std::vector<std::vector<std::string>> Menus() const;
    std::vector<UpgradeQuestion> UpgradeQuestions() const;
    std::vector<CodeEntryFields> CheatRequests() const;
    std::vector<std::string> GameNameRequests() const;
    std::vector<SaveDetailsFields> SaveDetailsRequests() const;
    std::vector<std::pair<int, int>> Pauses() const;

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
    template <typename T>
    static T Next(std::deque<T>& answers, T fallback) {
        if (answers.empty()) {
            return fallback;
        }
        T answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }

    void AnswerCheckBoxOf(const FileDialogRequest& request);

    mutable std::mutex lock_;
    std::deque<std::vector<std::string>> openFiles_;
    std::deque<std::optional<std::string>> saveFiles_;
    std::deque<bool> checkBoxes_;
    std::deque<std::optional<std::string>> folders_;
    std::deque<int> menus_;
    std::deque<UpgradeAnswer> upgrades_;
    std::deque<std::optional<CodeEntryFields>> cheats_;
    std::deque<std::optional<std::string>> gameNames_;
    std::deque<std::optional<SaveDetailsFields>> saveDetails_;

    std::vector<FileDialogRequest> fileRequests_;
    std::vector<std::string> folderRequests_;
    std::vector<std::vector<std::string>> menuRequests_;
    std::vector<UpgradeQuestion> upgradeRequests_;
    std::vector<CodeEntryFields> cheatRequests_;
    std::vector<std::string> gameNameRequests_;
    std::vector<SaveDetailsFields> saveDetailsRequests_;
    std::vector<std::pair<int, int>> pauses_;

    Interaction* previous_ = nullptr;
};

}  // namespace kx::test
