/*
 * Shared test helpers. ScriptedPrompt replaces the message-box hook for its lifetime, recording
 * each message and answering from a queue. TempDir makes a unique folder with mkdtemp and removes
 * it with everything inside. EnvGuard saves one variable, changes it and restores it. The
 * remaining functions build paths from the build and source directories or wrap whole-file reads
 * and writes.
 */
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/AtomicFile.h"
#include "res/Strings.h"

namespace kx::test {

ScriptedPrompt::ScriptedPrompt() {
    // The hook runs on whatever thread shows the message, so shown_ and answers_ are touched only
    // under lock_.
    previous_ = SetMessageBoxHook([this](const std::string& text, unsigned type) {
        std::lock_guard<std::mutex> guard(lock_);
        shown_.push_back(ShownMessage{text, type});
        if (!answers_.empty()) {
            int answer = answers_.front();
            answers_.pop_front();
            return answer;
        }
        // With an empty queue the button kind in the low four bits decides: MB_YESNO gets IDYES,
        // anything else IDOK. Flags above those bits are ignored.
        return (type & 0xF) == MB_YESNO ? static_cast<int>(IDYES) : static_cast<int>(IDOK);
    });
}

ScriptedPrompt::~ScriptedPrompt() {
    // Restores the hook that was in place before construction.
    SetMessageBoxHook(std::move(previous_));
}

void ScriptedPrompt::Answer(int result) {
    std::lock_guard<std::mutex> guard(lock_);
    answers_.push_back(result);
}

std::vector<ShownMessage> ScriptedPrompt::Shown() const {
    std::lock_guard<std::mutex> guard(lock_);
    return shown_;
}

std::vector<std::string> ScriptedPrompt::Texts() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::string> texts;
    for (const ShownMessage& m : shown_) {
        texts.push_back(m.text);
    }
    return texts;
}

size_t ScriptedPrompt::Count() const {
    std::lock_guard<std::mutex> guard(lock_);
    return shown_.size();
}

bool ScriptedPrompt::Saw(const std::string& text) const {
    std::lock_guard<std::mutex> guard(lock_);
    for (const ShownMessage& m : shown_) {
        if (m.text == text) {
            return true;
        }
    }
    return false;
}

bool ScriptedPrompt::SawId(int id) const {
    // Compares the loaded string-table text with each shown message, requiring an exact match.
    return Saw(LoadString(id));
}

void ScriptedPrompt::Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    shown_.clear();
    // Unused queued answers are dropped too, so a later question falls back to the default answer.
    answers_.clear();
}

TempDir::TempDir() {
    std::string base = std::string(KX_BINARY_DIR) + "/test-tmp/";
    MakeDirectories(base);
    std::string pattern = base + "t-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder.
    char* made = ::mkdtemp(pattern.data());
    if (!made) {
        // The test is marked failed, but it carries on with path_ left at the shared base folder.
        ADD_FAILURE() << "mkdtemp failed under " << base;
        path_ = base;
        return;
    }
    path_ = std::string(made) + "/";
}

TempDir::~TempDir() {
    std::error_code error;
    // Errors are collected into error and never thrown, so a destructor never throws here.
    std::filesystem::remove_all(path_, error);
}

EnvGuard::EnvGuard(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // An optional distinguishes a variable that was unset from one set to an empty string.
    if (const char* old = std::getenv(name_.c_str())) {
        old_ = old;
    }
    if (value) {
        ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

EnvGuard::~EnvGuard() {
    // A variable that was unset before is removed again rather than left empty.
    if (old_) {
        ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

std::string ReadFileOrEmpty(const std::string& path) {
    std::string bytes;
    // Whatever ReadWholeFile left in bytes is returned, so a failed read gives an empty string.
    ReadWholeFile(path, bytes);
    return bytes;
}

void WriteFileOrFail(const std::string& path, const std::string& bytes) {
    // ASSERT_TRUE in a void helper only returns from this helper, so the caller continues after a
    // failed write.
    ASSERT_TRUE(WriteFileAtomically(path, bytes)) << path;
}

std::string BuiltProgram(const std::string& name) {
    return std::string(KX_BINARY_DIR) + "/" + name;
}

std::string SourceFile(const std::string& relative) {
    return std::string(KX_SOURCE_DIR) + "/" + relative;
}

}  // namespace kx::test
