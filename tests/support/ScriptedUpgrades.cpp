/*
 * Answers upgrade questions from a queue that Answer fills under lock_, recording each question
 * for Asked. Construction installs the object as the Interaction and destruction puts the previous
 * one back, so it must not outlive an object installed after it.
 */
#include "tests/support/ScriptedUpgrades.h"

namespace kx::test {

ScriptedUpgrades::ScriptedUpgrades() : previous_(SetInteraction(this)) {}

ScriptedUpgrades::~ScriptedUpgrades() {
    SetInteraction(previous_);
}

void ScriptedUpgrades::Answer(bool yes, bool dontAskAgain) {
    std::lock_guard<std::mutex> guard(lock_);
    answers_.push_back(UpgradeAnswer{yes, dontAskAgain});
}

std::vector<UpgradeQuestion> ScriptedUpgrades::Asked() const {
    std::lock_guard<std::mutex> guard(lock_);
    return asked_;
}

UpgradeAnswer ScriptedUpgrades::AskUpgrade(const UpgradeQuestion& question) {
    std::lock_guard<std::mutex> guard(lock_);
    asked_.push_back(question);
    if (answers_.empty()) {
        // With nothing queued the question gets a default-constructed UpgradeAnswer, and it is
        // still recorded in asked_.
        return UpgradeAnswer{};
    }
    UpgradeAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

}  // namespace kx::test
