#include "cli/CliCodes.h"

#include <cstdio>
#include <string>

#include "cli/Cli.h"
#include "codes/CodeFile.h"
#include "platform/Win1252.h"

namespace kx {
namespace {

int ShowCodes(const CliArgs& args) {
    if (args.words.size() != 2) {
        return UsageError("usage: codes show FILE");
    }
    CodeLibrary library;
    if (!LoadCodeFile(library, args.words[1])) {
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
    if (!LoadCodeFile(library, args.words[1]) || !SaveCodeFile(library, args.words[2])) {
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace

void PrintCodeGames(const CodeLibrary& library) {
    for (const CodeGame& game : library.games) {
        std::printf("%s\n", Utf8From1252(game.name).c_str());
        for (const Cheat& cheat : game.cheats) {
            std::printf("  %s%s\n", Utf8From1252(cheat.name).c_str(),
                        (cheat.flags & 1) ? " (on)" : "");
            for (const std::string& code : cheat.codes) {
                std::printf("    %s\n", Utf8From1252(code).c_str());
            }
            if (!cheat.notes.empty()) {
                std::printf("    notes: %s\n", Utf8From1252(cheat.notes).c_str());
            }
        }
    }
}

void WriteCodeLibraryJson(JsonWriter& json, const CodeLibrary& library) {
    json.Key("games").BeginArray();
    for (const CodeGame& game : library.games) {
        json.BeginObject().Key("name").String(game.name).Key("cheats").BeginArray();
        for (const Cheat& cheat : game.cheats) {
            json.BeginObject().Key("name").String(cheat.name);
            json.Key("flags").Unsigned(cheat.flags);
            json.Key("codes").BeginArray();
            for (const std::string& code : cheat.codes) {
                json.String(code);
            }
            json.EndArray();
            json.Key("notes").String(cheat.notes);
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
