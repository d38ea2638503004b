#pragma once
// Shared pieces of the command-line companion. Each command group lives in its own file and
// is reached from main through one Run...Command function.

#include <string>
#include <vector>

namespace kx {

struct CliArgs {
    std::vector<std::string> words;  // positional words after the group name
    bool json = false;
    bool yes = false;
    bool no = false;
    std::vector<std::string> flags;  // other --options, as given

    bool HasFlag(const std::string& flag) const;
};

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Prints a usage error to standard error and returns kExitUsage.
int UsageError(const std::string& text);
// Reads the settings as the program does (ProgramDirectory); commands that work on the
// installed program's folder or its cartridge call it first, and stop with kExitFailed when it
// returns false: a settings file is there but damaged (the reason has been printed).
bool LoadProgramSettings();
// Prints the JSON text and a newline to standard output.
void PrintJson(const std::string& json);

int RunCodesCommand(const CliArgs& args);
int RunSavesCommand(const CliArgs& args);
int RunCartCommand(const CliArgs& args);
int RunOnlineCommand(const CliArgs& args);

}  // namespace kx
