#pragma once
// Shared pieces of the command-line companion. Each command group lives in its own file and
// is reached from main through one Run...Command function.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kx {

struct CliArgs {
    std::vector<std::string> words;  // positional words after the group name
    bool json = false;
    bool yes = false;
    bool no = false;
    std::vector<std::string> flags;  // other --options, as given
    // Options that take the next word as their value (--like SAVE, --name NAME), by name.
    std::vector<std::pair<std::string, std::string>> values;

    bool HasFlag(const std::string& flag) const;
    // The value of the option, or nullopt when it was not given.
    std::optional<std::string> Value(const std::string& option) const;
};

// Options that take a value, for the dispatcher.
bool OptionTakesValue(const std::string& option);

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Prints a usage error to standard error and returns kExitUsage.
int UsageError(const std::string& text);
// Reads the settings as the program does (ProgramDirectory); commands that work on the
// installed program's folder or its cartridge call it first.
void LoadProgramSettings();
// Prints the JSON text and a newline to standard output.
void PrintJson(const std::string& json);

int RunCodesCommand(const CliArgs& args);
int RunSavesCommand(const CliArgs& args);
int RunCartCommand(const CliArgs& args);
int RunOnlineCommand(const CliArgs& args);
int RunUdevRuleCommand(const CliArgs& args);

}  // namespace kx
