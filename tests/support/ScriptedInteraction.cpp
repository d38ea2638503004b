/*
 * Scripts the program's user dialogs for tests. While an instance lives, it is the current
 * interaction, put in place by SetInteraction and replaced by the previous one at destruction.
 * Tests queue answers with the Answer methods. Each dialog call records what it was asked, then
 * draws its answer through Next from the matching queue; a fallback such as an empty list, -1 or
 * an empty optional is handed to Next. The recorded requests can be read back as copies, and one
 * lock_ guards every queue and list.
 */
#include "tests/support/ScriptedInteraction.h"

namespace kx::test {

// previous_ keeps what SetInteraction returns when this instance is installed, and the destructor
// puts it back, so instances should end in reverse order of creation.
ScriptedInteraction::ScriptedInteraction() : previous_(SetInteraction(this)) {}

ScriptedInteraction::~ScriptedInteraction() {
    SetInteraction(previous_);
}

void ScriptedInteraction::AnswerOpenFiles(std::vector<std::string> paths) {
    std::lock_guard guard(lock_);
    // Answers are queued in call order, one entry per dialog they are meant to answer.
    openFiles_.push_back(std::move(paths));
}

void ScriptedInteraction::AnswerSaveFile(std::optional<std::string> path) {
    std::lock_guard guard(lock_);
    saveFiles_.push_back(std::move(path));
}

void ScriptedInteraction::AnswerBrowseFolder(std::optional<std::string> folder) {
    std::lock_guard guard(lock_);
    folders_.push_back(std::move(folder));
}

void ScriptedInteraction::AnswerPopupMenu(int index) {
    std::lock_guard guard(lock_);
    menus_.push_back(index);
}

void ScriptedInteraction::AnswerUpgrade(UpgradeAnswer answer) {
    std::lock_guard guard(lock_);
    upgrades_.push_back(answer);
}

void ScriptedInteraction::AnswerEditCheat(std::optional<CodeEntryFields> fields) {
    std::lock_guard guard(lock_);
    cheats_.push_back(std::move(fields));
}

void ScriptedInteraction::AnswerGameName(std::optional<std::string> name) {
    std::lock_guard guard(lock_);
    gameNames_.push_back(std::move(name));
}

void ScriptedInteraction::AnswerSaveDetails(std::optional<SaveDetailsFields> fields) {
    std::lock_guard guard(lock_);
    saveDetails_.push_back(std::move(fields));
}

// Returns a copy taken under the lock, so the test can read it while other threads still record
// dialogs.
std::vector<FileDialogRequest> ScriptedInteraction::FileRequests() const {
    std::lock_guard guard(lock_);
    return fileRequests_;
}

std::vector<std::string> ScriptedInteraction::FolderRequests() const {
    std::lock_guard guard(lock_);
    return folderRequests_;
}

std::vector<std::vector<std::string>> ScriptedInteraction::Menus() const {
    std::lock_guard guard(lock_);
    return menuRequests_;
}

std::vector<UpgradeQuestion> ScriptedInteraction::UpgradeQuestions() const {
    std::lock_guard guard(lock_);
    return upgradeRequests_;
}

std::vector<CodeEntryFields> ScriptedInteraction::CheatRequests() const {
    std::lock_guard guard(lock_);
    return cheatRequests_;
}

std::vector<std::string> ScriptedInteraction::GameNameRequests() const {
    std::lock_guard guard(lock_);
    return gameNameRequests_;
}

std::vector<SaveDetailsFields> ScriptedInteraction::SaveDetailsRequests() const {
    std::lock_guard guard(lock_);
    return saveDetailsRequests_;
}

std::vector<std::pair<int, int>> ScriptedInteraction::Pauses() const {
    std::lock_guard guard(lock_);
    return pauses_;
}

// Check-box answers have their own queue, used only by file dialogs that show a check box.
void ScriptedInteraction::AnswerCheckBox(bool checked) {
    std::lock_guard guard(lock_);
    checkBoxes_.push_back(checked);
}

// Takes no lock itself: OpenFiles and SaveFile call it with lock_ already held.
void ScriptedInteraction::AnswerCheckBoxOf(const FileDialogRequest& request) {
    // A dialog without check-box text takes nothing from checkBoxes_, so the queued answers line
    // up with the dialogs that show a box.
    if (request.checkBoxText.empty()) {
        return;
    }
    bool checked = Next(checkBoxes_, false);
    // With nowhere to write to, the drawn answer is still used up.
    if (request.checkBoxAnswer) {
        *request.checkBoxAnswer = checked;
    }
}

std::vector<std::string> ScriptedInteraction::OpenFiles(const FileDialogRequest& request) {
    std::lock_guard guard(lock_);
    // The request is recorded before any answer is drawn, so it appears in FileRequests even when
    // no answer was queued. The check box is answered before the file list.
    fileRequests_.push_back(request);
    AnswerCheckBoxOf(request);
    return Next(openFiles_, std::vector<std::string>{});
}

std::optional<std::string> ScriptedInteraction::SaveFile(const FileDialogRequest& request) {
    std::lock_guard guard(lock_);
    fileRequests_.push_back(request);
    AnswerCheckBoxOf(request);
    return Next(saveFiles_, std::optional<std::string>{});
}

std::optional<std::string> ScriptedInteraction::BrowseFolder(const std::string& title) {
    std::lock_guard guard(lock_);
    folderRequests_.push_back(title);
    return Next(folders_, std::optional<std::string>{});
}

int ScriptedInteraction::PopupMenu(const std::vector<std::string>& items) {
    std::lock_guard guard(lock_);
    menuRequests_.push_back(items);
    // -1 is the fallback index handed to Next.
    return Next(menus_, -1);
}

UpgradeAnswer ScriptedInteraction::AskUpgrade(const UpgradeQuestion& question) {
    std::lock_guard guard(lock_);
    upgradeRequests_.push_back(question);
    return Next(upgrades_, UpgradeAnswer{});
}

std::optional<CodeEntryFields> ScriptedInteraction::EditCheat(const CodeEntryFields& fields) {
    std::lock_guard guard(lock_);
    cheatRequests_.push_back(fields);
    return Next(cheats_, std::optional<CodeEntryFields>{});
}

std::optional<std::string> ScriptedInteraction::AskGameName(const std::string& current) {
    std::lock_guard guard(lock_);
    gameNameRequests_.push_back(current);
    return Next(gameNames_, std::optional<std::string>{});
}

std::optional<SaveDetailsFields> ScriptedInteraction::EditSaveDetails(
    const SaveDetailsFields& fields) {
    std::lock_guard guard(lock_);
    saveDetailsRequests_.push_back(fields);
    return Next(saveDetails_, std::optional<SaveDetailsFields>{});
}

// Only records the pair of durations; nothing waits here.
void ScriptedInteraction::WaitCursorPause(int firstMs, int secondMs) {
    std::lock_guard guard(lock_);
    pauses_.emplace_back(firstMs, secondMs);
}

}  // namespace kx::test
