#pragma once
// A stand-in `xdg-email` first on PATH for the object's lifetime: no mail program runs here. Each
// run records its arguments and a copy of every attached file, and ends with the exit status
// the test sets.

#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace kx::test {

struct MailCall {
    std::vector<std::string> arguments;        // without the program's name
    std::vector<std::string> attachmentBytes;  // the files as they were when it ran, in order
};

class FakeMailProgram {
  public:
    FakeMailProgram();
    FakeMailProgram(const FakeMailProgram&) = delete;
    FakeMailProgram& operator=(const FakeMailProgram&) = delete;

    void SetExitCode(int code);
    std::vector<MailCall> Calls() const;
    std::string ProgramPath() const { return dir_.File("bin/xdg-email"); }
    std::string BinFolder() const { return dir_.File("bin"); }

  private:
    TempDir dir_;
    std::unique_ptr<EnvGuard> path_;
};

// The value after `option` in a recorded argument list ("" when missing), and all values of a
// repeated option.
std::string OptionValue(const std::vector<std::string>& arguments, const std::string& option);
std::vector<std::string> OptionValues(const std::vector<std::string>& arguments,
                                      const std::string& option);

}  // namespace kx::test
