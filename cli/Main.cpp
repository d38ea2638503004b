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
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/Win1252.h"

namespace kx {
namespace {

bool g_jsonPrinted = false;

int AnswerOnTerminal(const std::string& text, unsigned type) {
    if (!::isatty(STDIN_FILENO)) {
        return IDNO;
    }
    std::fprintf(stderr, "%s [y/N] ", Utf8From1252(text).c_str());
    std::string answer;
    std::getline(std::cin, answer);
    bool yes = !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
    if ((type & 0xF) == MB_YESNO) {
        return yes ? IDYES : IDNO;
    }
    return yes ? IDOK : IDCANCEL;
}

void InstallPrompt(const CliArgs& args) {
    SetMessageBoxHook([yes = args.yes, no = args.no](const std::string& text, unsigned type) {
        unsigned buttons = type & 0xF;
        bool question = buttons == MB_OKCANCEL || buttons == MB_YESNO || buttons == MB_RETRYCANCEL;
        CliProgress::BreakLine();
        std::fprintf(stderr, "message: %s\n", Utf8From1252(text).c_str());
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

int RunInstallCommand(const CliArgs& args) {
    std::string error;
    if (!InstallProgram(args.words.empty() ? std::string() : args.words[0], &error)) {
        return CommandFailed(error);
    }
    return kExitOk;
}

// A switch of one command, handed to it in CliArgs::flags when given.
struct CommandFlag {
    const char* name;  // "--codes"
    const char* help;
};

// An option of one command that takes a value, handed to it in CliArgs::values when given.
struct CommandOption {
    const char* name;   // "--like"
    const char* value;  // "SAVE"
    const char* help;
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
    bool oneFlagOnly = false;  // the flags exclude each other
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
         false,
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
         {{"--cartridge", "take the game from the cartridge's inserted game"},
          {"--eeprom-swap", "the image has each 8-byte block reversed (EEPROM order)"}},
         false,
         {{"--like", "SAVE", "take the game from this save file"},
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
         {{"--codes", "search the codes"}, {"--saves", "search the saves"}},
         true},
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
    "as \"message: TEXT\"; with --json a failed command prints {\"error\": TEXT} as well.\n"
    "Environment: KOBALTRIX_REGISTRY (settings file), KOBALTRIX_CARTRIDGE (sim:SOCKET for the\n"
    "virtual cartridge), KOBALTRIX_VERSION_SERVER (host[:port]), KOBALTRIX_ONLINE (1 or 0),\n"
    "KOBALTRIX_USB_ID (vvvv:pppp).\n"
    "The cartridge is looked for by its USB id vvvv:pppp (hexadecimal): KOBALTRIX_USB_ID, else\n"
    "the settings value \"USB Id\", else 1d50:6b78. 'lsusb' lists the id of every connected\n"
    "device (\"ID 1d50:6b78 ...\"); run it with the cartridge unplugged and plugged in to see\n"
    "which line is the cartridge.";

// Every command with its arguments, for the top-level help (and so for the manual page).
std::string CommandList() {
    std::string list = "Commands:\n";
    for (const Command& command : Commands()) {
        std::string line = std::string("  ") + command.group;
        for (const char* word : command.path) {
            line += std::string(" ") + word;
        }
        for (size_t k = 0; k < command.arguments.size(); ++k) {
            line += k < command.required ? std::string(" ") + command.arguments[k]
                                         : std::string(" [") + command.arguments[k] + "]";
        }
        for (size_t k = 0; k < command.flags.size(); ++k) {
            line += (k == 0                ? " "
                     : command.oneFlagOnly ? "|"
                                           : " ") +
                    std::string(command.oneFlagOnly ? "" : "[") + command.flags[k].name +
                    (command.oneFlagOnly ? "" : "]");
        }
        for (const CommandOption& option : command.options) {
            line += std::string(" [") + option.name + " " + option.value + "]";
        }
        line.resize(std::max<size_t>(line.size() + 2, 40), ' ');
        list += line + command.help + "\n";
    }
    return list;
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
        leaf.optionValues.resize(command.options.size());
        for (size_t k = 0; k < command.options.size(); ++k) {
            at->add_option(command.options[k].name, leaf.optionValues[k], command.options[k].help)
                ->type_name(command.options[k].value);
        }
        leaf.flags.assign(command.flags.size(), 0);
        std::vector<CLI::Option*> flags;
        for (size_t k = 0; k < command.flags.size(); ++k) {
            flags.push_back(at->add_flag_callback(
                command.flags[k].name, [&leaf, k] { leaf.flags[k] = 1; }, command.flags[k].help));
            for (size_t j = 0; command.oneFlagOnly && j < k; ++j) {
                flags[k]->excludes(flags[j]);
            }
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
        std::fprintf(stderr, "kobaltrix-cli: %s\nRun with --help for more information.\n",
                     e.what());
        return kExitUsage;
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
            if (leaf.app->get_option(command.options[k].name)->count() > 0) {
                args.values.emplace_back(command.options[k].name, leaf.optionValues[k]);
            }
        }
        InstallPrompt(args);
        int status = command.run(args);
        if (args.json && status != kExitOk && !g_jsonPrinted) {
            JsonWriter json;
            json.BeginObject().Key("error").Utf8(FailureReason()).EndObject();
            PrintJson(json.Text());
        }
        return status;
    }
    return UsageError("no command given");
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
                 text.c_str());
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
            std::fprintf(stderr, "kobaltrix-cli: %s\n", error.c_str());
        }
        StartPage = ReadSettings(&damaged);
    }
    // A script must not go on in the default folder as if its own had been found.
    return !damaged;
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
        std::printf("%s\n", stored.c_str());
    }
    return kExitOk;
}

}  // namespace kx

int main(int argc, char** argv) {
    return kx::Main(argc, argv);
}
