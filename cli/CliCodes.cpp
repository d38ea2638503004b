#include "cli/CliCodes.h"

#include <cstdio>
#include <string>

#include "cli/Cli.h"
#include "codes/CodeFile.h"
#include "platform/Win1252.h"
#include "res/StringIds.h"
#include "res/Strings.h"

namespace kx {
namespace {

int ShowCodes(const CliArgs& args) {
    if (args.words.size() != 2) {
        return UsageError("usage: codes show FILE");
    }
    CodeLibrary library;
    if (!ReadCodeFileArgument(library, args.words[1])) {
        return kExitFailed;
    }
    if (args.json) {
        JsonWriter json;
        json.BeginObject();
        WriteCodeLibraryJson(json, library);
        json.EndObject();
        PrintJson(json.Text());
    } else {
        PrintCodeGames(library);
        std::printf("%u bytes\n", library.fileBytes);
    }
    return kExitOk;
}

int ConvertCodes(const CliArgs& args) {
    if (args.words.size() != 3) {
        return UsageError("usage: codes convert IN OUT");
    }
    CodeLibrary library;
    if (!ReadCodeFileArgument(library, args.words[1])) {
        return kExitFailed;
    }
    if (!SaveCodeFile(library, args.words[2])) {
        return FailedAfterMessage("'" + args.words[2] + "' was not written");
    }
    return kExitOk;
}

}  // namespace

bool ReadCodeFileArgument(CodeLibrary& library, const std::string& path) {
    if (!ReadableFile(path, FormatText(LoadString(Str::CantReadCodeFile).c_str(), path.c_str()))) {
        return false;
    }
    if (!LoadCodeFile(library, path)) {
        FileNotRead(path);
        return false;
    }
    return true;
}

void PrintCodeGames(const CodeLibrary& library) {
    for (size_t g = 0; g < library.GameCount(); ++g) {
        GameView game = library.Game(g);
        std::printf("%s\n", Visible(Utf8From1252(game.Name())).c_str());
        for (size_t c = 0; c < game.CheatCount(); ++c) {
            CheatView cheat = game.CheatAt(c);
            std::printf("  %s%s\n", Visible(Utf8From1252(cheat.Name())).c_str(),
                        (cheat.Flags() & 1) ? " (on)" : "");
            for (std::string_view code : cheat.Codes()) {
                std::printf("    %s\n", Visible(Utf8From1252(code)).c_str());
            }
            if (!cheat.Notes().empty()) {
                std::printf("    notes: %s\n", Visible(Utf8From1252(cheat.Notes())).c_str());
            }
        }
    }
}

void WriteCodeLibraryJson(JsonWriter& json, const CodeLibrary& library) {
    json.Key("games").BeginArray();
    for (size_t g = 0; g < library.GameCount(); ++g) {
        GameView game = library.Game(g);
        json.BeginObject().Key("name").String(game.Name()).Key("cheats").BeginArray();
        for (size_t c = 0; c < game.CheatCount(); ++c) {
            CheatView cheat = game.CheatAt(c);
            json.BeginObject().Key("name").String(cheat.Name());
            json.Key("flags").Unsigned(cheat.Flags());
            json.Key("codes").BeginArray();
            for (std::string_view code : cheat.Codes()) {
                json.String(code);
            }
            json.EndArray();
            json.Key("notes").String(cheat.Notes());
            json.EndObject();
        }
        json.EndArray().EndObject();
    }
    json.EndArray();
    json.Key("fileBytes").Unsigned(library.fileBytes);
}

int RunCodesCommand(const CliArgs& args) {
    if (args.words.empty()) {
        return UsageError("usage: codes show FILE | codes convert IN OUT");
    }
    const std::string& command = args.words[0];
    if (command == "show") {
        return ShowCodes(args);
    }
    if (command == "convert") {
        return ConvertCodes(args);
    }
    return UsageError("unknown codes command '" + command + "'");
}

}  // namespace kx
