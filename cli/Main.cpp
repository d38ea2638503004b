// kobaltrix-cli: the command-line companion. It reads the same settings as the program, prints
// every message the core shows to standard error and answers Yes/No questions from --yes/--no.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "app/Settings.h"
#include "cli/Cli.h"
#include "platform/MessageBox.h"
#include "platform/Win1252.h"

namespace kx {
namespace {

const char kUsage[] =
    "usage: kobaltrix-cli [--json] [--yes|--no] GROUP COMMAND [ARGS]\n"
    "  install [DIR]                     create the settings and the program folder\n"
    "  codes show FILE | codes convert IN OUT\n"
    "  saves show FILE | saves store DIR | saves import FILE\n"
    "  saves export-raw FILE.qbs OUT.sav\n"
    "  saves import-raw FILE.sav (--cartridge | --like SAVE.qbs) [--name NAME]\n"
    "  cart version | cart codes read | cart codes write FILE\n"
    "  cart save backup | cart save restore FILE | cart firmware flash FILE\n"
    "  online version | online search TEXT --codes|--saves | online download URL PATH\n"
    "  udev-rule                         print the udev rule for the configured USB id\n"
    "\n"
    "The cartridge is looked for by its USB id vvvv:pppp (hexadecimal): KOBALTRIX_USB_ID,\n"
    "else the settings value \"USB Id\", else 1d50:6b78. 'lsusb' lists the id of every\n"
    "connected device (\"ID 1d50:6b78 ...\"); unplug and plug the cartridge to see which.\n";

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
        if (!question) {
            std::fprintf(stderr, "message: %s\n", Utf8From1252(text).c_str());
            return static_cast<int>(IDOK);
        }
        std::fprintf(stderr, "message: %s\n", Utf8From1252(text).c_str());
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

int RunInstall(const CliArgs& args) {
    std::string error;
    if (!InstallSettings(args.words.empty() ? std::string() : args.words[0], &error)) {
        std::fprintf(stderr, "kobaltrix-cli: %s\n", error.c_str());
        return kExitFailed;
    }
    return kExitOk;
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

bool OptionTakesValue(const std::string& option) {
    return option == "--like" || option == "--name";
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
    std::fprintf(stderr, "kobaltrix-cli: %s\n%s", text.c_str(), kUsage);
    return kExitUsage;
}

void LoadProgramSettings() {
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        StartPage = ReadSettings();
    }
}

void PrintJson(const std::string& json) {
    std::fwrite(json.data(), 1, json.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace kx

int main(int argc, char** argv) {
    using namespace kx;
    CliArgs args;
    std::string group;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--json") {
            args.json = true;
        } else if (word == "--yes") {
            args.yes = true;
        } else if (word == "--no") {
            args.no = true;
        } else if (word == "--help" || word == "-h") {
            std::fputs(kUsage, stdout);
            return kExitOk;
        } else if (OptionTakesValue(word)) {
            if (i + 1 >= argc) {
                return UsageError(word + " needs a value");
            }
            args.values.emplace_back(word, argv[++i]);
        } else if (word.rfind("--", 0) == 0) {
            args.flags.push_back(word);
        } else if (group.empty()) {
            group = word;
        } else {
            args.words.push_back(word);
        }
    }
    if (args.yes && args.no) {
        return UsageError("--yes and --no exclude each other");
    }
    if (group.empty()) {
        return UsageError("no command given");
    }
    InstallPrompt(args);
    if (group == "install") {
        return RunInstall(args);
    }
    if (group == "codes") {
        return RunCodesCommand(args);
    }
    if (group == "saves") {
        return RunSavesCommand(args);
    }
    if (group == "cart") {
        return RunCartCommand(args);
    }
    if (group == "online") {
        return RunOnlineCommand(args);
    }
    if (group == "udev-rule") {
        return RunUdevRuleCommand(args);
    }
    return UsageError("unknown command group '" + group + "'");
}
