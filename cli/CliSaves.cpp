// The "saves" commands: show one save file, list a folder as the save store sees it, import a
// save file into the installed program's store.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "cli/Cli.h"
#include "cli/Json.h"
#include "link/SaveTransfer.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/Win1252.h"
#include "res/StringIds.h"
#include "res/Strings.h"
#include "saves/RawSave.h"
#include "saves/SaveFile.h"
#include "saves/SaveStore.h"

namespace kx {
namespace {

// A zero-padded upper-case form in a buffer large enough for the ten characters plus the
// terminator. For example, 0x1A gives "0x0000001A".
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// A save file named on the command line can be opened, else the command fails saying why.
bool ReadableSaveFile(const std::string& path) {
    // The message is the CantReadSaveFile format filled in with the path. ReadableFile adds the OS
    // reason and reports it through CommandFailed, so callers only need to return kExitFailed.
    return ReadableFile(path, FormatText(LoadString(Str::CantReadSaveFile).c_str(), path.c_str()));
}

// The file is opened first, so a missing file or a folder is reported with the OS reason. Only
// after that is it parsed. If parsing fails, FileNotRead names the path together with any reason a
// shown message recorded, or "not read" when there was none.
int ShowSave(const std::string& path, bool json) {
    SaveRecord record;
    if (!ReadableSaveFile(path)) {
        return kExitFailed;
    }
    if (!ReadSaveFile(path, record)) {
        return FileNotRead(path);
    }
    // The checksum is recomputed over the data that was read. JSON reports both the stored and the
    // computed figure, while the text form only says whether they agree.
    uint32_t computed = SaveChecksum(record.data.data(), record.data.size());
    if (json) {
        JsonWriter out;
        out.BeginObject();
        out.Key("magic").String(record.magic);
        out.Key("version").Unsigned(record.version);
        out.Key("gameName").String(record.gameName);
        out.Key("saveName").String(record.saveName);
        out.Key("notes").String(record.notes);
        out.Key("dataLength").Unsigned(record.dataLength);
        out.Key("checksum").Unsigned(record.checksum);
        out.Key("computedChecksum").Unsigned(computed);
        out.EndObject();
        PrintJson(out.Text());
        return kExitOk;
    }
    // Names are stored as Windows-1252. They are converted to UTF-8, and Visible escapes control
    // characters, so a name cannot send control sequences to the terminal.
    std::printf("game:      %s\n", Visible(Utf8From1252(record.gameName)).c_str());
    std::printf("save:      %s\n", Visible(Utf8From1252(record.saveName)).c_str());
    std::printf("notes:     %s\n", Visible(Utf8From1252(record.notes)).c_str());
    std::printf("version:   %s\n", Hex(record.version).c_str());
    std::printf("data:      %u bytes\n", record.dataLength);
    std::printf("checksum:  %s (%s)\n", Hex(record.checksum).c_str(),
                computed == record.checksum ? "matches the data" : "data changed");
    return kExitOk;
}

int ShowStore(const std::string& folder, bool json) {
    // The error is errno when stat fails, ENOTDIR when the path exists but is not a folder, and 0
    // otherwise. A regular file named as the folder therefore fails with ENOTDIR's message.
    struct stat status {};
    int error = ::stat(folder.c_str(), &status) != 0 ? errno
                : S_ISDIR(status.st_mode)            ? 0
                                                     : ENOTDIR;
    if (error != 0) {
        return CommandFailed("can't list the folder '" + folder + "': " + OsReason(error));
    }
    SaveStore store;
    // Only the *.qbs files directly in the folder are loaded. They are printed in the order
    // SortStore gives, in both output forms.
    store.LoadDirectory(JoinPath(folder, "*.qbs"));
    store.SortStore();
    if (json) {
        JsonWriter out;
        out.BeginObject().Key("games").BeginArray();
        for (const SaveGame& game : store.games) {
            out.BeginObject().Key("name").String(game.gameName).Key("saves").BeginArray();
            for (const SaveEntry& save : game.saves) {
                out.BeginObject();
                out.Key("name").String(save.saveName);
                out.Key("path").Path(save.path);
                out.Key("notes").String(save.notes);
                out.Key("version").Unsigned(save.version);
                out.EndObject();
            }
            out.EndArray().EndObject();
        }
        // EndArray closes "games" and leaves the writer in the root object again, so "totalBytes"
        // becomes a sibling of "games".
        out.EndArray().Key("totalBytes").Unsigned(store.totalBytes).EndObject();
        PrintJson(out.Text());
        return kExitOk;
    }
    for (const SaveGame& game : store.games) {
        std::printf("%s\n", Visible(Utf8From1252(game.gameName)).c_str());
        for (const SaveEntry& save : game.saves) {
            std::printf("  %s\t%s\n", Visible(Utf8From1252(save.saveName)).c_str(),
                        Visible(save.path).c_str());
        }
    }
    std::printf("%d saves in %zu games, %u bytes\n", store.SaveCount(), store.games.size(),
                store.totalBytes);
    return kExitOk;
}

// The settings are loaded first because PcSaveStore is the store of the configured program folder.
// When loading fails, LoadProgramSettings has already reported why. On success, the path of the
// newly stored file is printed.
int ImportSave(const std::string& path, bool json) {
    if (!LoadProgramSettings()) {
        return kExitFailed;
    }
    if (!ReadableSaveFile(path)) {
        return kExitFailed;
    }
    std::string stored;
    if (!PcSaveStore().ImportSaveFile(path, &stored)) {
        return FileNotRead(path);
    }
    return PrintStoredPath(stored, json);
}

// Every save of the configured store, one raw image each, into the folder.
int ExportAllRaw(const std::string& folder, const RawSaveOptions& options, bool json) {
    // FailedAfterMessage prints only when no reason has been recorded yet, so a reason already
    // given by LoadProgramSettings is not followed by this generic one.
    if (!LoadProgramSettings()) {
        return FailedAfterMessage("the settings could not be read");
    }
    if (!IsDirectory(folder) && !MakeDirectories(folder)) {
        return CommandFailed("the folder '" + folder + "' could not be made");
    }
    SaveStore& store = PcSaveStore();
    // The store is reloaded from the configured pattern, so the checked marks are set on the
    // current listing of the store.
    store.LoadDirectory(PcSaveStorePattern());
    for (SaveGame& game : store.games) {
        for (SaveEntry& save : game.saves) {
            save.checked = 1;
        }
    }
    std::vector<std::string> files = ExportCheckedRawSaves(store, folder, options);
    size_t left = static_cast<size_t>(store.SaveCount()) - files.size();
    if (json) {
        JsonWriter out;
        out.BeginObject();
        // The "error" key is written alongside "files", so a script sees which files were written
        // as well as how many saves failed.
        if (left > 0) {
            out.Key("error").Utf8(std::to_string(left) + " saves were not written");
        }
        out.Key("files").BeginArray();
        for (const std::string& file : files) {
            out.Path(file);
        }
        out.EndArray().EndObject();
        PrintJson(out.Text());
    } else {
        for (const std::string& file : files) {
            std::printf("%s\n", Visible(file).c_str());
        }
    }
    if (left > 0) {
        return FailedAfterMessage(std::to_string(left) + " saves were not written");
    }
    return kExitOk;
}

// With --all the words are "export-raw OUTDIR", which is two words; otherwise they are "export-raw
// FILE OUT", which is three. The output is checked before the input, so a device, pipe or unsafe
// link as OUT is refused before anything is read. --eeprom-swap applies to both forms.
int ExportRaw(const CliArgs& args) {
    RawSaveOptions options;
    options.eepromSwap = args.HasFlag("--eeprom-swap");
    if (args.HasFlag("--all")) {
        if (args.words.size() != 2) {
            return UsageError("usage: saves export-raw --all OUTDIR [--eeprom-swap]");
        }
        return ExportAllRaw(args.words[1], options, args.json);
    }
    if (args.words.size() != 3) {
        return UsageError(
            "usage: saves export-raw FILE.qbs OUT.sav [--eeprom-swap] | saves export-raw --all "
            "OUTDIR [--eeprom-swap]");
    }
    if (!OutputAllowed(args.words[2])) {
        return kExitFailed;
    }
    if (!ReadableSaveFile(args.words[1])) {
        return kExitFailed;
    }
    return ExportRawSave(args.words[1], args.words[2], options) ? kExitOk : kExitFailed;
}

// The header of the inserted game, read through the cartridge as a backup reads it.
bool OriginFromCartridge(RawSaveOrigin& origin) {
    GameHeaderReadParams params;
    bool read = false;
    params.header = &origin.header;
    params.read = &read;
    GameHeaderReadWorker(params);
    origin.fromCartridge = read;
    return read;
}

// The test cartridge == like.has_value() is true when both --cartridge and --like are given or
// when neither is, and both of those are usage errors. A --name that cannot be converted to
// Windows-1252, or that converts to nothing, is refused. Without --name, an empty name is passed
// on to ImportRawSave.
int ImportRaw(const CliArgs& args) {
    std::optional<std::string> like = args.Value("--like");
    bool cartridge = args.HasFlag("--cartridge");
    if (args.words.size() != 2 || cartridge == like.has_value()) {
        return UsageError(
            "usage: saves import-raw FILE.sav (--cartridge | --like SAVE.qbs) [--name NAME] "
            "[--eeprom-swap]");
    }
    std::string name;
    if (std::optional<std::string> given = args.Value("--name")) {
        std::optional<std::string> converted = Utf8To1252(*given);
        if (!converted || converted->empty()) {
            return UsageError("--name needs a name that Windows-1252 can hold");
        }
        name = *converted;
    }
    // Both input files are checked before the settings are loaded, so a bad path fails before any
    // installer work or reading of the store.
    const std::string& raw = args.words[1];
    if (!ReadableFile(raw, FormatText(NamedString("CantOpenFile").c_str(), raw.c_str())) ||
        (like && !ReadableSaveFile(*like))) {
        return kExitFailed;
    }
    if (!LoadProgramSettings()) {
        return FailedAfterMessage("the settings could not be read");
    }
    SaveStore& store = PcSaveStore();
    store.LoadDirectory(PcSaveStorePattern());
    RawSaveOrigin origin;
    // The origin comes either from the inserted game's header or from the game of the save named
    // by --like. The message chosen says which of the two could not be read.
    if (cartridge ? !OriginFromCartridge(origin) : !RawSaveOriginFromSave(*like, origin)) {
        return FailedAfterMessage(cartridge ? "the inserted game could not be read"
                                            : "the save could not be read");
    }
    std::string stored;
    RawSaveOptions options;
    options.eepromSwap = args.HasFlag("--eeprom-swap");
    if (!ImportRawSave(store, args.words[1], origin, name, &stored, options)) {
        return FailedAfterMessage("the raw save image was not stored");
    }
    return PrintStoredPath(stored, args.json);
}

}  // namespace

// words[0] selects the command. show, store and import need exactly two words, while export-raw
// and import-raw check their own word counts. Any other combination is a usage error that lists
// the accepted forms.
int RunSavesCommand(const CliArgs& args) {
    const std::vector<std::string>& w = args.words;
    if (w.size() == 2 && w[0] == "show") {
        return ShowSave(w[1], args.json);
    }
    if (w.size() == 2 && w[0] == "store") {
        return ShowStore(w[1], args.json);
    }
    if (w.size() == 2 && w[0] == "import") {
        return ImportSave(w[1], args.json);
    }
    if (!w.empty() && w[0] == "export-raw") {
        return ExportRaw(args);
    }
    if (!w.empty() && w[0] == "import-raw") {
        return ImportRaw(args);
    }
    return UsageError(
        "saves: expected 'show FILE', 'store DIR', 'import FILE', 'export-raw FILE OUT', "
        "'export-raw --all OUTDIR' or 'import-raw FILE (--cartridge | --like SAVE) [--name "
        "NAME]'");
}

}  // namespace kx
