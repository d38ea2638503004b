#pragma once
// Shared pieces of the command-line companion. Each command group lives in its own file and
// is reached from main through one Run...Command function.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kx {

struct CliArgs {
    std::vector<std::string> words;  // positional words after the group name
    bool json = false;
    bool yes = false;
    bool no = false;
    bool quiet = false;              // no progress on standard error
    std::vector<std::string> flags;  // other --options, as given
    // Options given with a value (--like SAVE, --name NAME), by name.
    std::vector<std::pair<std::string, std::string>> values;

    bool HasFlag(const std::string& flag) const;
    // The value of the option, or nullopt when it was not given.
    std::optional<std::string> Value(const std::string& option) const;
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
// Whether a file may be written at path: false (after CommandFailed) when the name is held by a
// device, pipe, socket or folder, or is a link the kernel's protected-symlink rule would not
// follow. Checked before anything is written, so nothing is created or replaced then.
bool OutputAllowed(const std::string& path);
// Prints the JSON text and a newline to standard output.
void PrintJson(const std::string& json);
// True once PrintJson has printed the command's object.
bool JsonPrinted();
// Prints the path of a file the command stored: as {"path": ...} with --json, else as a line.
// Returns kExitOk.
int PrintStoredPath(const std::string& stored, bool json);

// Prints "kobaltrix-cli: TEXT" (UTF-8) to standard error, keeps it as the reason for the JSON
// error object and returns kExitFailed.
int CommandFailed(const std::string& text);
// The same for a failure the core may have told of already: its message stays the reason; when
// it said nothing, the text is printed as by CommandFailed.
int FailedAfterMessage(const std::string& text);
// Fails a command whose input file the core refused after opening it: names the file beside
// the core's reason ("x.bin: Not a valid code file").
int FileNotRead(const std::string& path);
// The reason a failed command gives in its JSON "error" key (UTF-8): the last failure or message
// shown, or a plain "failed" when there was none.
std::string FailureReason();
// Keeps a message the core showed (Windows-1252) as the possible reason of a failure.
void NoteShownMessage(const std::string& text1252);
// The same for a reason the companion gives itself (UTF-8).
void NoteFailure(const std::string& utf8);

// Converts a command-line argument (UTF-8) to the Windows-1252 bytes the core stores. A
// character the code page cannot hold is refused with the same message the program shows,
// naming the field (a named string such as "FieldSearchText") and the characters.
bool ArgumentTo1252(const std::string& utf8, const char* fieldKey, std::string* out);

// True when the bytes are well-formed UTF-8 (strictly: no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);
// The text as it may go to a terminal: control characters (C0, DEL, C1), which a terminal would
// obey, shown as \x1b or \u009b; everything else unchanged. A message's own line breaks may be
// kept.
std::string Visible(std::string_view utf8, bool keepLineBreaks = false);
// The system's sentence for an error number ("No such file or directory").
std::string OsReason(int error);
// Checks that a file the command hands to the core can be opened for reading. When not, fails
// the command with `cantOpen` (the program's sentence naming the file) and the system's reason,
// and returns false.
bool ReadableFile(const std::string& path, const std::string& cantOpen);

int RunCodesCommand(const CliArgs& args);
int RunSavesCommand(const CliArgs& args);
int RunCartCommand(const CliArgs& args);
int RunOnlineCommand(const CliArgs& args);
int RunUdevRuleCommand(const CliArgs& args);

}  // namespace kx
