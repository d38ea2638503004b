/*
 * Writes a shell script named xdg-email into a temporary bin folder, makes it executable and puts
 * that folder first on PATH. Each run of the script creates calls/N, where N is the number of
 * entries already there. It stores its arguments NUL-separated in args and copies each file that
 * follows --attach to attachN. It exits with the number in the exit file when that file exists,
 * and with 0 otherwise. Calls reads the folders back from 0 upward.
 */
#include "tests/support/FakeMailProgram.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/AtomicFile.h"

namespace kx::test {

FakeMailProgram::FakeMailProgram() {
    MakeDirectories(dir_.File("bin"));
    MakeDirectories(dir_.File("calls"));
    const std::string script =
        "#!/bin/sh\n"
        "dir='" +
        dir_.Path() +
        "calls'\n"
        "n=$(ls \"$dir\" | wc -l)\n"
        "mkdir \"$dir/$n\"\n"
        "printf '%s\\0' \"$@\" > \"$dir/$n/args\"\n"
        "prev=\n"
        "i=0\n"
        "for a in \"$@\"; do\n"
        "  if [ \"$prev\" = \"--attach\" ]; then cp \"$a\" \"$dir/$n/attach$i\"; i=$((i+1)); fi\n"
        "  prev=$a\n"
        "done\n"
        "code=0\n"
        "if [ -f \"$dir/../exit\" ]; then code=$(cat \"$dir/../exit\"); fi\n"
        "exit $code\n";
    WriteFileOrFail(ProgramPath(), script);
    ::chmod(ProgramPath().c_str(), 0755);
    // When PATH is unset, the fallback keeps ls, wc, mkdir, cp and cat findable for the script.
    const char* old = std::getenv("PATH");
    path_ = std::make_unique<EnvGuard>(
        "PATH", BinFolder() + ":" + (old != nullptr ? old : "/usr/bin:/bin"));
}

void FakeMailProgram::SetExitCode(int code) {
    WriteFileOrFail(dir_.File("exit"), std::to_string(code) + "\n");
}

std::vector<MailCall> FakeMailProgram::Calls() const {
    std::vector<MailCall> calls;
    // The list ends at the first numbered folder that has no args file.
    for (size_t n = 0;; ++n) {
        const std::string callDir = dir_.File("calls/" + std::to_string(n) + "/");
        if (!std::filesystem::exists(callDir + "args")) {
            break;
        }
        MailCall call;
        const std::string raw = ReadFileOrEmpty(callDir + "args");
        size_t start = 0;
        // Every argument is written with a trailing NUL, so "a\0b\0" splits into a and b, and an
        // empty file gives no arguments.
        for (size_t end = raw.find('\0'); end != std::string::npos;
             start = end + 1, end = raw.find('\0', start)) {
            call.arguments.push_back(raw.substr(start, end - start));
        }
        for (size_t i = 0; std::filesystem::exists(callDir + "attach" + std::to_string(i)); ++i) {
            call.attachmentBytes.push_back(ReadFileOrEmpty(callDir + "attach" + std::to_string(i)));
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

std::string OptionValue(const std::vector<std::string>& arguments, const std::string& option) {
    std::vector<std::string> values = OptionValues(arguments, option);
    return values.empty() ? std::string() : values.front();
}

std::vector<std::string> OptionValues(const std::vector<std::string>& arguments,
                                      const std::string& option) {
    std::vector<std::string> values;
    // An option given as the last argument has no value, so {"--attach", "x", "--attach"} yields
    // only x.
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == option) {
            values.push_back(arguments[i + 1]);
        }
    }
    return values;
}

}  // namespace kx::test
