/*
 * Implements the `codes` commands of the command-line tool. RunCodesCommand picks ShowCodes or
 * ConvertCodes from the first word, and both load a CodeLibrary before printing it as text or
 * JSON, or saving it in the other format. ReadCodeFileArgument, PrintCodeGames and
 * WriteCodeLibraryJson are the exported helpers that also serve other commands. Writing a .cht
 * file needs one chosen game. Cheats that the .cht reader skipped are reported only after the
 * output is saved.
 */
#include "cli/CliCodes.h"

#include <cstdio>
#include <optional>
#include <string>

#include "cli/Cli.h"
#include "codes/ChtFile.h"
#include "codes/CodeFile.h"
#include "platform/Win1252.h"
#include "res/StringIds.h"
#include "res/Strings.h"

namespace kx {
namespace {

int ShowCodes(const CliArgs& args) {
    // words[0] is the subcommand itself, so exactly two words leaves one FILE.
    if (args.words.size() != 2) {
        return UsageError("usage: codes show FILE");
    }
    CodeLibrary library;
    if (!ReadCodeFileArgument(library, args.words[1])) {
        return kExitFailed;
    }
    // In JSON mode the library's keys are written inside one object, which is printed whole at the
    // end.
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

// The library's game a .cht file is written for: the one game, or the one --game names.
std::optional<size_t> ChtGameOf(const CodeLibrary& library,
                                const std::optional<std::string>& game) {
    // With no --game, a one-game library needs no choice and gives index 0. Zero games and several
    // games both fail, each with its own message.
    if (!game) {
        if (library.GameCount() == 1) {
            return 0;
        }
        CommandFailed(library.Empty() ? "the file holds no cheats to write"
                                      : "a .cht file holds one game: name it with --game NAME");
        return std::nullopt;
    }
    // The match ignores case and stops at the first hit, so duplicate names give the lowest index.
    for (size_t g = 0; g < library.GameCount(); ++g) {
        if (EqualsNoCase(library.Game(g).Name(), *game)) {
            return g;
        }
    }
    // The name reaches here already converted to Windows-1252, so it goes back to UTF-8 for the
    // message.
    CommandFailed("no game named '" + Utf8From1252(*game) + "' in the file");
    return std::nullopt;
}

// The detail text always goes to stderr. JSON mode also prints an object with "error" and each
// left-out cheat's index and desc. The exit is a failure even though the output file was written.
int PrintLeftOut(const std::string& path, const std::vector<ChtLeftOut>& leftOut, bool json) {
    std::string text = ChtLeftOutText(path, leftOut);
    std::fprintf(stderr, "kobaltrix-cli: %s", Utf8From1252(text).c_str());
    // For example, two cheats give "2 of the file's cheats were left out".
    std::string reason = std::to_string(leftOut.size()) + " of the file's cheats " +
                         (leftOut.size() == 1 ? "was" : "were") + " left out";
    if (json) {
        JsonWriter out;
        out.BeginObject().Key("error").Utf8(reason).Key("leftOut").BeginArray();
        for (const ChtLeftOut& cheat : leftOut) {
            out.BeginObject().Key("index").Unsigned(cheat.index);
            out.Key("desc").String(cheat.desc).EndObject();
        }
        out.EndArray().EndObject();
        PrintJson(out.Text());
    }
    return FailedAfterMessage(reason);
}

int ConvertCodes(const CliArgs& args) {
    if (args.words.size() != 3) {
        return UsageError("usage: codes convert IN OUT [--game NAME]");
    }
    const std::string& in = args.words[1];
    const std::string& out = args.words[2];
    std::optional<std::string> game;
    if (std::optional<std::string> given = args.Value("--game")) {
        std::string converted;
        // The name is converted to Windows-1252, the encoding that library names are turned into
        // UTF-8 from when printed.
        if (!ArgumentTo1252(*given, "FieldGameName", &converted)) {
            return kExitFailed;
        }
        if (converted.empty()) {
            return UsageError("--game needs a name");
        }
        game = converted;
    }
    CodeLibrary library;
    // This is checked before loading, so a refused output path fails without reading the input.
    if (!OutputAllowed(out)) {
        return kExitFailed;
    }
    std::vector<ChtLeftOut> leftOut;
    // A .cht input is loaded under the --game name, or else under ChtGameNameOf(in). Cheats it
    // skips are collected in leftOut instead of failing the load.
    if (IsChtPath(in) ? !LoadChtFile(library, in, game ? *game : ChtGameNameOf(in), leftOut)
                      : !ReadCodeFileArgument(library, in)) {
        return kExitFailed;
    }
    if (IsChtPath(out)) {
        // For a .cht input, --game was already used to load it, so ChtGameOf is called without it.
        std::optional<size_t> written = ChtGameOf(library, IsChtPath(in) ? std::nullopt : game);
        if (!written) {
            return kExitFailed;
        }
        if (!SaveChtFile(library, *written, out)) {
            return FailedAfterMessage("'" + out + "' was not written");
        }
    } else if (!SaveCodeFile(library, out)) {
        return FailedAfterMessage("'" + out + "' was not written");
    }
    // Left-out cheats turn a conversion that otherwise succeeded into a failure exit, reported
    // after saving.
    return leftOut.empty() ? kExitOk : PrintLeftOut(in, leftOut, args.json);
}

}  // namespace

bool ReadCodeFileArgument(CodeLibrary& library, const std::string& path) {
    // An unopenable path fails with the formatted CantReadCodeFile text. A file that opens but
    // that LoadCodeFile refuses is reported by FileNotRead instead.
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

// Only keys are written here. The caller must have an object open and must close it, as ShowCodes
// and PrintCodes do.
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
    // The subcommands check their own remaining word counts.
    if (args.words.empty()) {
        return UsageError("usage: codes show FILE | codes convert IN OUT [--game NAME]");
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
