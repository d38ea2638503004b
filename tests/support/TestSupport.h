#pragma once
// Helpers shared by the tests: a scripted message box, temporary folders and environment
// variables that are put back when the test ends.

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/MessageBox.h"

namespace kx::test {

struct ShownMessage {
    std::string text;
    unsigned type = 0;
};

// Installs itself as the message-box hook for its lifetime; records every message and answers
// questions from a script (IDOK / the first button when the script is empty).
class ScriptedPrompt {
  public:
    ScriptedPrompt();
    ~ScriptedPrompt();
    ScriptedPrompt(const ScriptedPrompt&) = delete;
    ScriptedPrompt& operator=(const ScriptedPrompt&) = delete;

    void Answer(int result);  // queued: the next question gets this result
    std::vector<ShownMessage> Shown() const;
    std::vector<std::string> Texts() const;
    size_t Count() const;
    bool Saw(const std::string& text) const;
    bool SawId(int id) const;  // the string-table text of id was shown verbatim
    void Clear();

  private:
    mutable std::mutex lock_;
    std::vector<ShownMessage> shown_;
    std::deque<int> answers_;
    MessageBoxHook previous_;
};

// A fresh folder under the build tree's temporary area, removed at the end of the test.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }  // ends in "/"
    std::string File(const std::string& name) const { return path_ + name; }

  private:
    std::string path_;
};

// Sets (or with nullopt removes) an environment variable and restores it on destruction.
class EnvGuard {
  public:
    EnvGuard(std::string name, std::optional<std::string> value);
    ~EnvGuard();
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

std::string ReadFileOrEmpty(const std::string& path);
void WriteFileOrFail(const std::string& path, const std::string& bytes);

// Path of a program built beside the tests (kobaltrix-cli, kobaltrix-cartsim, ...).
std::string BuiltProgram(const std::string& name);
// Path of a file of the source tree (e.g. "udev/70-kobaltrix.rules").
std::string SourceFile(const std::string& relative);

}  // namespace kx::test
