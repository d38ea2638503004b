/*
 * Scripted `Interaction` for the main-window tests. The constructor installs it through
 * `SetInteraction` and keeps whatever was installed before, and the destructor puts that back, so
 * nested scripts must end in reverse order of creation. Answers queued by `AnswerSaveFile` and
 * `AnswerUpgrade` are handed out first in, first out, and every request is recorded. One mutex
 * guards all queues and records, and the getters return copies taken under it.
 */
#include "tests/gui/MainWindowScript.h"

namespace kx::test {

MainWindowScript::MainWindowScript() : previous_(SetInteraction(this)) {}

MainWindowScript::~MainWindowScript() {
    SetInteraction(previous_);
}

void MainWindowScript::AnswerSaveFile(std::optional<std::string> path) {
    std::lock_guard<std::mutex> hold(lock_);
    saveAnswers_.push_back(std::move(path));
}

void MainWindowScript::AnswerUpgrade(bool yes) {
    std::lock_guard<std::mutex> hold(lock_);
    upgradeAnswers_.push_back(yes);
}

std::vector<FileDialogRequest> MainWindowScript::SaveRequests() const {
    std::lock_guard<std::mutex> hold(lock_);
    return saveRequests_;
}

std::vector<UpgradeQuestion> MainWindowScript::UpgradeQuestions() const {
    std::lock_guard<std::mutex> hold(lock_);
    return upgradeQuestions_;
}

// The request is recorded even when no answer is queued. An empty queue gives `nullopt`, the same
// as a cancelled dialog.
std::optional<std::string> MainWindowScript::SaveFile(const FileDialogRequest& request) {
    std::lock_guard<std::mutex> hold(lock_);
    saveRequests_.push_back(request);
    if (saveAnswers_.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> answer = saveAnswers_.front();
    saveAnswers_.pop_front();
    return answer;
}

// With no queued answer, a default-constructed `UpgradeAnswer` is returned.
UpgradeAnswer MainWindowScript::AskUpgrade(const UpgradeQuestion& question) {
    std::lock_guard<std::mutex> hold(lock_);
    upgradeQuestions_.push_back(question);
    UpgradeAnswer answer;
    if (!upgradeAnswers_.empty()) {
        answer.yes = upgradeAnswers_.front();
        upgradeAnswers_.pop_front();
    }
    return answer;
}

}  // namespace kx::test
