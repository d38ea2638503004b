// kobaltrix-cli: the command-line companion. It reads the same settings as the program, prints
// every message the core shows to standard error and answers Yes/No questions from --yes/--no.
// The command line is parsed by CLI11; each command keeps its own Run...Command function, which
// receives the words after the group name as before.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/FirstStart.h"
#include "cli/Cli.h"
#include "cli/CliProgress.h"
#include "cli/Json.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/Win1252.h"

namespace kx {
namespace {

bool g_jsonPrinted = false;

int AnswerOnTerminal(const std::string& text, unsigned type) {
    if (!::isatty(STDIN_FILENO)) {
        return IDNO;
    }
    std::fprintf(stderr, "%s [y/N] ", Visible(Utf8From1252(text), true).c_str());
    std::string answer;
    std::getline(std::cin, answer);
    bool yes = !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
    if ((type & 0xF) == MB_YESNO) {
        return yes ? IDYES : IDNO;
    }
    return yes ? IDOK : IDCANCEL;
}

void InstallPrompt(const CliArgs& args) {
    SetMessageBoxHook([yes = args.yes, no = args.no, quiet = args.quiet](const std::string& text,
                                                                         unsigned type) {
        unsigned buttons = type & 0xF;
        bool question = buttons == MB_OKCANCEL || buttons == MB_YESNO || buttons == MB_RETRYCANCEL;
        // A question answered by --yes or --no needs no reading; --quiet leaves it out.
        if (!(question && quiet && (yes || no))) {
            CliProgress::BreakLine();
            std::fprintf(stderr, "message: %s\n", Visible(Utf8From1252(text), true).c_str());
        }
        if (!question) {
            NoteShownMessage(text);
            return static_cast<int>(IDOK);
        }
        if (yes || no) {
            if (buttons == MB_YESNO) {
                return static_cast<int>(yes ? IDYES : IDNO);
            }
            if (buttons == MB_RETRYCANCEL) {
                return static_cast<int>(yes ? IDRETRY : IDCANCEL);
            }
            return static_cast<int>(yes ? IDOK : IDCANCEL);
        }
        return AnswerOnTerminal(text, type);
    });
}

// The program folder the settings name now, or empty when there are no usable settings. Read
// without a word: an install is about to write them anew.
std::string ConfiguredProgramDirectory() {
    if (!FileExists(RegistryFilePath())) {
        return std::string();
    }
    MessageBoxHook previous = SetMessageBoxHook([](const std::string&, unsigned) { return IDOK; });
    bool damaged = false;
    ReadSettings(&damaged);
    SetMessageBoxHook(std::move(previous));
    return damaged ? std::string() : ProgramDirectory;
}

std::string WithoutTrailingSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return dir;
}

int RunInstallCommand(const CliArgs& args) {
    std::string before = WithoutTrailingSlash(ConfiguredProgramDirectory());
    std::string error;
    if (!InstallProgram(args.words.empty() ? std::string() : args.words[0], &error)) {
        return CommandFailed(error);
    }
    ReadSettings();
    std::string after = WithoutTrailingSlash(ProgramDirectory);
    // Pointing the settings at another folder makes the codes and saves kept in the old one
    // look gone; say where they are.
    if (!before.empty() && before != after) {
        std::fprintf(stderr,
                     "kobaltrix-cli: the settings (%s) now name the program folder %s instead of "
                     "%s; the code database and the saves in %s stay there (copy PCDatabase.qbc "
                     "and SavedGames/ over to go on using them)\n",
                     Visible(RegistryFilePath()).c_str(), Visible(after).c_str(),
                     Visible(before).c_str(), Visible(before).c_str());
    }
    return kExitOk;
}

// A switch of one command, handed to it in CliArgs::flags when given.
struct CommandFlag {
    const char* name;  // "--codes"
    const char* help;
    bool oneOf = false;  // one of the command's choices, of which exactly one must be given
};

// An option of one command that takes a value, handed to it in CliArgs::values when given.
struct CommandOption {
    const char* name;   // "--like"
    const char* value;  // "SAVE"
    const char* help;
    bool oneOf = false;  // as CommandFlag::oneOf
};

// One command of the tree: where it hangs, its words and what runs it.
struct Command {
    const char* group;
    std::vector<const char*> path;  // the words after the group that name the command
    const char* help;
    std::vector<const char*> arguments;  // names of the positional arguments
    size_t required;                     // how many of them must be given
    int (*run)(const CliArgs&);
    std::vector<CommandFlag> flags = {};
    std::vector<CommandOption> options = {};
};

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"install",
         {},
         "create the settings, the program folder and an empty code database",
         {"DIR"},
         0,
         RunInstallCommand},
        {"codes",
         {"show"},
         "print the games and cheats of a code file",
         {"FILE"},
         1,
         RunCodesCommand},
        {"codes",
         {"convert"},
         "write a code file again, in the layout OUT's name asks for (.cht: libretro's cheats)",
         {"IN", "OUT"},
         2,
         RunCodesCommand,
         {},
         {{"--game", "NAME",
           "the game a .cht IN is read under (default: its base name), or the game a .cht OUT "
           "is written for"}}},
        {"saves", {"show"}, "print a save file's record", {"FILE"}, 1, RunSavesCommand},
        {"saves",
         {"store"},
         "list a folder of save files as the program's store sees it",
         {"DIR"},
         1,
         RunSavesCommand},
        {"saves",
         {"import"},
         "copy a save file into the program's store",
         {"FILE"},
         1,
         RunSavesCommand},
        {"saves",
         {"export-raw"},
         "write a save file's save-memory image (no header) as a raw .sav; --all: every stored "
         "save into the folder FILE",
         {"FILE", "OUT"},
         1,
         RunSavesCommand,
         {{"--all", "every save of the program's store, one .sav each, into the folder given"},
          {"--eeprom-swap", "reverse each 8-byte block (the EEPROM order some emulators use)"}}},
        {"saves",
         {"import-raw"},
         "store a raw .sav as a save of the inserted game (--cartridge) or of SAVE's game",
         {"FILE"},
         1,
         RunSavesCommand,
         {{"--cartridge", "take the game from the cartridge's inserted game", true},
          {"--eeprom-swap", "the image has each 8-byte block reversed (EEPROM order)"}},
         {{"--like", "SAVE", "take the game from this save file", true},
          {"--name", "NAME", "the new save's name (default: as a backup names it)"}}},
        {"cart",
         {"version"},
         "print the cartridge's firmware version and the USB id looked for",
         {},
         0,
         RunCartCommand},
        {"cart", {"codes", "read"}, "print the code list on the cartridge", {}, 0, RunCartCommand},
        {"cart",
         {"codes", "write"},
         "replace the cartridge's code list by a code file",
         {"FILE"},
         1,
         RunCartCommand},
        {"cart",
         {"save", "backup"},
         "back up the inserted game's save into the program's store",
         {},
         0,
         RunCartCommand},
        {"cart",
         {"save", "restore"},
         "write a save file to the inserted game, keeping its current save in the store first",
         {"FILE"},
         1,
         RunCartCommand,
         {{"--no-backup-first", "do not keep the game cartridge's current save first"},
          {"--verify", "read the save back after writing and compare it"}}},
        {"cart",
         {"firmware", "flash"},
         "program the cartridge with a firmware upgrade file",
         {"FILE"},
         1,
         RunCartCommand},
        {"online", {"version"}, "print the maker's version file", {}, 0, RunOnlineCommand},
        {"online",
         {"search"},
         "search the online database for codes or saves",
         {"TEXT"},
         1,
         RunOnlineCommand,
         {{"--codes", "search the codes", true}, {"--saves", "search the saves", true}}},
        {"online",
         {"download"},
         "fetch one file from the maker's site",
         {"URL", "PATH"},
         2,
         RunOnlineCommand},
        {"udev-rule",
         {},
         "print the udev rule that lets the user open the cartridge of the configured USB id",
         {},
         0,
         RunUdevRuleCommand},
    };
    return commands;
}

const char* GroupHelp(const std::string& group) {
    if (group == "codes") {
        return "code files";
    }
    if (group == "saves") {
        return "save files and the program's save store";
    }
    if (group == "cart") {
        return "the cartridge on USB (or the virtual one in KOBALTRIX_CARTRIDGE)";
    }
    if (group == "online") {
        return "the maker's web site and online database";
    }
    return "";
}

// What a positional argument of that name is, for the commands' help.
const char* ArgumentHelp(const std::string& name) {
    if (name == "DIR") {
        return "a folder";
    }
    if (name == "IN" || name == "FILE") {
        return "a file to read";
    }
    if (name == "OUT" || name == "PATH") {
        return "the file to write";
    }
    if (name == "TEXT") {
        return "the text to look for (UTF-8; Windows-1252 characters only)";
    }
    if (name == "URL") {
        return "the address to fetch";
    }
    return "";
}

// The parsed values of one leaf command.
struct Leaf {
    const Command* command = nullptr;
    CLI::App* app = nullptr;
    std::vector<std::string> values;
    std::vector<char> flags;  // per CommandFlag: given (char, as vector<bool> has no references)
    std::vector<std::string> optionValues;  // per CommandOption
    std::vector<CLI::Option*> options;      // per CommandOption
};

// Finds or makes the subcommand `name` under parent.
CLI::App* Subcommand(CLI::App* parent, const std::string& name, const std::string& help) {
    for (CLI::App* existing : parent->get_subcommands({})) {
        if (existing->get_name() == name) {
            return existing;
        }
    }
    CLI::App* sub = parent->add_subcommand(name, help);
    sub->footer("");
    return sub;
}

const char kFooter[] =
    "Exit status: 0 done, 1 failed or refused, 2 usage error. Messages go to standard error\n"
    "as \"message: TEXT\"; with --json a failed command prints {\"error\": TEXT} as well, beside\n"
    "any results it had (see kobaltrix-cli(1)).\n"
    "Environment: KOBALTRIX_REGISTRY (settings file), KOBALTRIX_CARTRIDGE (sim:SOCKET for the\n"
    "virtual cartridge), KOBALTRIX_VERSION_SERVER (host[:port]), KOBALTRIX_ONLINE (1 or 0),\n"
    "KOBALTRIX_USB_ID (vvvv:pppp).\n"
    "The cartridge is looked for by its USB id vvvv:pppp (hexadecimal): KOBALTRIX_USB_ID, else\n"
    "the settings value \"USB Id\", else 1d50:6b78. 'lsusb' lists the id of every connected\n"
    "device (\"ID 1d50:6b78 ...\"); run it with the cartridge unplugged and plugged in to see\n"
    "which line is the cartridge.";

// The choices of a command, of which one must be given: "(--codes | --saves)".
std::string ChoicesText(const Command& command) {
    std::string text;
    for (const CommandFlag& flag : command.flags) {
        if (flag.oneOf) {
            text += (text.empty() ? "" : " | ") + std::string(flag.name);
        }
    }
    for (const CommandOption& option : command.options) {
        if (option.oneOf) {
            text += (text.empty() ? "" : " | ") + std::string(option.name) + " " + option.value;
        }
    }
    return text.empty() ? text : "(" + text + ")";
}

// The command's words, arguments and options as its synopsis shows them.
std::string Synopsis(const Command& command) {
    std::string line = command.group;
    for (const char* word : command.path) {
        line += std::string(" ") + word;
    }
    for (size_t k = 0; k < command.arguments.size(); ++k) {
        line += k < command.required ? std::string(" ") + command.arguments[k]
                                     : std::string(" [") + command.arguments[k] + "]";
    }
    std::string choices = ChoicesText(command);
    if (!choices.empty()) {
        line += " " + choices;
    }
    for (const CommandFlag& flag : command.flags) {
        if (!flag.oneOf) {
            line += std::string(" [") + flag.name + "]";
        }
    }
    for (const CommandOption& option : command.options) {
        if (!option.oneOf) {
            line += std::string(" [") + option.name + " " + option.value + "]";
        }
    }
    return line;
}

// Every command with its arguments, for the top-level help.
std::string CommandList() {
    std::string list = "Commands:\n";
    for (const Command& command : Commands()) {
        std::string line = "  " + Synopsis(command);
        line.resize(std::max<size_t>(line.size() + 2, 40), ' ');
        list += line + command.help + "\n";
    }
    return list;
}

// The commands of a command level (not its groups of options).
std::vector<CLI::App*> CommandsUnder(CLI::App* at) {
    return at->get_subcommands(
        [](CLI::App* sub) { return dynamic_cast<CLI::Option_group*>(sub) == nullptr; });
}

// The names of the subcommands of a command level, for a usage error.
std::string SubcommandNames(CLI::App* at) {
    std::string names;
    for (CLI::App* sub : CommandsUnder(at)) {
        names += (names.empty() ? "" : ", ") + sub->get_name();
    }
    return names;
}

// A usage error CLI11 words in its own terms ("A subcommand is required") said in the user's:
// the word that names no command, or the command that needs another word, with the choices.
std::string CommandWordProblem(CLI::App& app, int argc, char** argv) {
    CLI::App* at = &app;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--") {
            break;
        }
        if (!word.empty() && word[0] == '-') {
            continue;
        }
        if (CommandsUnder(at).empty()) {
            return std::string();  // the command's own arguments
        }
        CLI::App* next = nullptr;
        for (CLI::App* sub : CommandsUnder(at)) {
            if (sub->get_name() == word) {
                next = sub;
            }
        }
        if (next == nullptr) {
            return (path.empty() ? "unknown command '" : "unknown '" + path + "' command '") +
                   Visible(word) + "' (expected one of: " + SubcommandNames(at) + ")";
        }
        path += (path.empty() ? "" : " ") + word;
        at = next;
    }
    if (!CommandsUnder(at).empty()) {
        return (path.empty() ? std::string("a command is required")
                             : "'" + path + "' needs a command") +
               " (one of: " + SubcommandNames(at) + ")";
    }
    return std::string();
}

// Whether --json was given before the options ended, for the usage errors found while parsing.
bool JsonAsked(int argc, char** argv) {
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
        if (std::string(argv[i]) == "--json") {
            return true;
        }
    }
    return false;
}

void PrintJsonError() {
    JsonWriter json;
    json.BeginObject().Key("error").Utf8(FailureReason()).EndObject();
    PrintJson(json.Text());
}

int Main(int argc, char** argv) {
    CLI::App app(
        "The command-line companion of Kobaltrix for GBA: code files, save files, the "
        "cartridge and the maker's online database.",
        "kobaltrix-cli");
    app.set_version_flag("--version", std::string("kobaltrix-cli ") + KX_PROGRAM_VERSION_STRING);
    app.footer(CommandList() + "\n" + kFooter);
    app.require_subcommand(1, 1);
    // The global options may also follow the command, as they always could.
    app.fallthrough();
    CliArgs args;
    app.add_flag("--json", args.json, "print the result as one JSON object on standard output");
    CLI::Option* yes = app.add_flag("--yes", args.yes, "answer Yes to every question");
    CLI::Option* no = app.add_flag("--no", args.no, "answer No to every question");
    yes->excludes(no);
    app.add_flag("-q,--quiet", args.quiet, "show no progress on standard error");

    std::vector<Leaf> leaves(Commands().size());
    for (size_t i = 0; i < Commands().size(); ++i) {
        const Command& command = Commands()[i];
        Leaf& leaf = leaves[i];
        leaf.command = &command;
        CLI::App* at = command.path.empty()
                           ? Subcommand(&app, command.group, command.help)
                           : Subcommand(&app, command.group, GroupHelp(command.group));
        for (size_t k = 0; k < command.path.size(); ++k) {
            bool last = k + 1 == command.path.size();
            at->require_subcommand(1, 1);
            at = Subcommand(at, command.path[k], last ? command.help : "");
        }
        leaf.app = at;
        leaf.values.resize(command.arguments.size());
        for (size_t k = 0; k < command.arguments.size(); ++k) {
            CLI::Option* option = at->add_option(command.arguments[k], leaf.values[k],
                                                 ArgumentHelp(command.arguments[k]));
            option->type_name("");
            if (k < command.required) {
                option->required();
            }
        }
        // The choices go into a group of their own, of which exactly one must be given.
        CLI::App* choices = at;
        if (!ChoicesText(command).empty()) {
            choices = at->add_option_group("choice", "exactly one of these is required");
            choices->require_option(1);
        }
        leaf.optionValues.resize(command.options.size());
        for (size_t k = 0; k < command.options.size(); ++k) {
            CLI::App* into = command.options[k].oneOf ? choices : at;
            leaf.options.push_back(into->add_option(command.options[k].name, leaf.optionValues[k],
                                                    command.options[k].help)
                                       ->type_name(command.options[k].value));
        }
        leaf.flags.assign(command.flags.size(), 0);
        for (size_t k = 0; k < command.flags.size(); ++k) {
            CLI::App* into = command.flags[k].oneOf ? choices : at;
            into->add_flag_callback(
                command.flags[k].name, [&leaf, k] { leaf.flags[k] = 1; }, command.flags[k].help);
        }
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::string problem = CommandWordProblem(app, argc, argv);
        int status = UsageError(problem.empty() ? e.what() : problem);
        if (JsonAsked(argc, argv)) {
            PrintJsonError();
        }
        return status;
    }

    for (Leaf& leaf : leaves) {
        if (!leaf.app->parsed()) {
            continue;
        }
        const Command& command = *leaf.command;
        for (const char* word : command.path) {
            args.words.push_back(word);
        }
        for (size_t k = 0; k < leaf.values.size(); ++k) {
            if (k < command.required || leaf.app->get_option(command.arguments[k])->count() > 0) {
                args.words.push_back(leaf.values[k]);
            }
        }
        for (size_t k = 0; k < command.flags.size(); ++k) {
            if (leaf.flags[k]) {
                args.flags.push_back(command.flags[k].name);
            }
        }
        for (size_t k = 0; k < command.options.size(); ++k) {
            if (leaf.options[k]->count() > 0) {
                args.values.emplace_back(command.options[k].name, leaf.optionValues[k]);
            }
        }
        InstallPrompt(args);
        int status = command.run(args);
        if (args.json && status != kExitOk && !g_jsonPrinted) {
            PrintJsonError();
        }
        return status;
    }
    int status = UsageError("a command is required");
    if (args.json) {
        PrintJsonError();
    }
    return status;
}

}  // namespace

std::optional<std::string> CliArgs::Value(const std::string& option) const {
    for (const auto& [name, value] : values) {
        if (name == option) {
            return value;
        }
    }
    return std::nullopt;
}

bool CliArgs::HasFlag(const std::string& flag) const {
    for (const std::string& f : flags) {
        if (f == flag) {
            return true;
        }
    }
    return false;
}

int UsageError(const std::string& text) {
    std::fprintf(stderr, "kobaltrix-cli: %s\nRun with --help for more information.\n",
                 Visible(text).c_str());
    NoteFailure(text);
    return kExitUsage;
}

bool LoadProgramSettings() {
    static bool loaded = false;
    static bool damaged = false;
    if (!loaded) {
        loaded = true;
        // A new user's first command does the installer's part, as the program's first start.
        std::string error;
        if (!InstallOnFirstStart(&error)) {
            std::fprintf(stderr, "kobaltrix-cli: %s\n", Visible(error).c_str());
        }
        std::string why;
        StartPage = ReadSettings(&damaged, &why);
        if (damaged && !why.empty()) {
            CommandFailed(why);
        } else if (!damaged && !IsDirectory(ProgramDirectory)) {
            // Only the installer's part makes a program folder: a folder on a disk that is not
            // mounted must not receive a new, empty store.
            CommandFailed("the program folder " + ProgramDirectory +
                          " is missing (run 'kobaltrix-cli install' to make a new one)");
            damaged = true;
        }
    }
    // A script must not go on in the default folder as if its own had been found.
    return !damaged;
}

bool OutputAllowed(const std::string& path) {
    std::string target;
    switch (ResolveOutput(path, target)) {
        case OutputCheck::kOk:
            return true;
        case OutputCheck::kNotRegular:
            CommandFailed(path +
                          " is not a regular file (a device, pipe, socket or folder); "
                          "nothing was written");
            return false;
        case OutputCheck::kUnsafeLink:
            CommandFailed(path +
                          " is a link that another user made in a shared folder; it is "
                          "not followed and nothing was written");
            return false;
    }
    return false;
}

void PrintJson(const std::string& json) {
    std::fwrite(json.data(), 1, json.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    g_jsonPrinted = true;
}

bool JsonPrinted() {
    return g_jsonPrinted;
}

int PrintStoredPath(const std::string& stored, bool json) {
    if (json) {
        JsonWriter out;
        out.BeginObject().Key("path").Path(stored).EndObject();
        PrintJson(out.Text());
    } else {
        std::printf("%s\n", Visible(stored).c_str());
    }
    return kExitOk;
}

}  // namespace kx

int main(int argc, char** argv) {
    return kx::Main(argc, argv);
}
