/*
 * Commands of the saves pages, run over a SaveStore: checking and deleting saves, sending checked
 * saves to a folder, importing files, planning and adding downloads of online saves, and renaming
 * or editing saves on disk. Edits read the save file, take the folder's lock, pick a distinct save
 * name with DistinctSaveName, write to the target (the converted path for an old-format save) and
 * only then remove the old file. Downloads go in two steps: PlanOnlineSaveDownloads fixes each
 * destination beforehand, and AddDownloadedSaves (or AddCompletedDownloads for a partial run) adds
 * what arrived. Each command returns a SavesCommandOutcome whose count and ending are set through
 * EndAs.
 */
#include "saves/SavesCommands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "platform/AtomicFile.h"
#include "platform/CheckedSummary.h"
#include "platform/FolderLock.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Win1252.h"
#include "res/Strings.h"
#include "saves/SaveFile.h"
#include "saves/SaveStore.h"

namespace kx {
namespace {

// Anything at the path, even a file this user may not read, holds the name.
// Paths are the file system's bytes; messages are Windows-1252.
std::string ForMessage(const std::string& path) {
    // When the path does not convert, its raw bytes are shown as they are.
    return Utf8To1252(path).value_or(path);
}

void ShowCannotOpenForInput(const std::string& path) {
    ShowMessage(FormatText(LoadString(Str::CantReadSaveFile).c_str(), ForMessage(path).c_str()),
                MB_ICONEXCLAMATION);
}

// "Name_1.qbs", "Name_2.qbs", ... beside the wanted path: the first that nothing on disk holds
// and that is not in `reserved`. Empty when all are taken.
std::string FreePathBeside(const std::string& wanted, const std::set<std::string>& reserved = {}) {
    // For example, when StripExtension gives "dir/Game" for "dir/Game.qbs", the extension is
    // ".qbs" and the candidates run from "dir/Game_1.qbs" to "dir/Game_999.qbs".
    std::string stem = StripExtension(wanted);
    std::string extension = wanted.substr(stem.size());
    // Counting starts at 1, so the wanted path itself is never returned.
    for (int n = 1; n < 1000; ++n) {
        std::string candidate = stem + "_" + std::to_string(n) + extension;
        if (!PathTaken(candidate) && reserved.count(candidate) == 0) {
            return candidate;
        }
    }
    return {};
}

bool IsOldFormat(uint32_t version) {
    return (version & kSaveVersionOldFormatBit) != 0;
}

// Where an edited save is written: its own path, or for an old-format save the converted one,
// moved to a free name when a different file already holds it. Empty when no name is free.
std::string WriteTargetFor(const std::string& path, uint32_t version) {
    if (!IsOldFormat(version)) {
        return path;
    }
    std::string target = OldFormatConvertedPath(path);
    // The converted name is kept when it is the path itself, is free, or is the same file;
    // otherwise a free name beside it is used, and FreePathBeside may return empty.
    if (target != path && PathTaken(target) && !SameFile(target, path)) {
        target = FreePathBeside(target);
    }
    return target;
}

void ShowCannotWrite(const std::string& path) {
    ShowMessage(FormatText(LoadString(Str::CantWriteSaveFile).c_str(), ForMessage(path).c_str()),
                MB_ICONEXCLAMATION);
}

// Writes the record to the target and, once it is safely there, removes the file it came from.
bool WriteEditedSave(const std::string& oldPath, const std::string& target, SaveRecord& record) {
    // An empty target means WriteTargetFor found no free name; nothing was written, so the old
    // path is named in the message.
    if (target.empty()) {
        ShowMessage(
            FormatText(LoadString(Str::CantWriteSaveFile).c_str(), ForMessage(oldPath).c_str()),
            MB_ICONEXCLAMATION);
        return false;
    }
    // A failed write shows nothing here and leaves the old file in place.
    if (!WriteSaveFile(target, record)) {
        return false;
    }
    // The old file is unlinked only after the write succeeded and only when the target differs, so
    // an in-place write never deletes itself; the result of unlink is ignored.
    if (target != oldPath) {
        ::unlink(oldPath.c_str());
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    // The folder keeps its trailing separator: "a/b/c.qbs" gives "a/b/".
    return path.substr(0, path.size() - FileNameOf(path).size());
}

// A downloaded save whose game and save names another save already has is rewritten with a
// distinct save name, so that both are listed.
void GiveDistinctSaveName(const SaveStore& pc, const std::string& path) {
    std::string folder = FolderOf(path);
    // The lock lasts until the function returns, so it covers both the choice of a name and the
    // rewrite.
    FolderLock lock(folder);
    if (!lock.Held()) {
        ShowCannotWrite(path);  // no name is chosen outside the folder's turn
        return;
    }
    SaveRecord info;
    if (IndexSaveFileAt(AT_FDCWD, path, info) != SaveFileStatus::kOk) {
        return;  // the store's reader reports it
    }
    // The file itself is passed as the exception, so its own current name does not count as taken.
    std::string distinct = pc.DistinctSaveName(info.gameName, info.saveName, folder, path);
    SaveRecord record;
    // The file is rewritten only when the name actually changed and the full read succeeded.
    if (distinct != info.saveName && ReadSaveFile(path, record)) {
        record.saveName = distinct;
        // Only the name changes: the data and its stored checksum stay as they came.
        if (!WriteFileAtomically(path, SerializeSaveFile(record))) {
            ShowMessage(
                FormatText(LoadString(Str::CantWriteSaveFile).c_str(), ForMessage(path).c_str()),
                MB_ICONEXCLAMATION);
        }
    }
}

}  // namespace

void SavesWaitCursorPause(int firstMs, int secondMs) {
    if (Interaction* interaction = CurrentInteraction()) {
        interaction->WaitCursorPause(firstMs, secondMs);
    }
}

std::vector<std::string> CheckedSavePaths(const SaveStore& store) {
    // Paths come in store order, games first and then saves; only a checked value of exactly 1
    // counts.
    std::vector<std::string> paths;
    for (const SaveGame& game : store.games) {
        for (const SaveEntry& save : game.saves) {
            if (save.checked == 1) {
                paths.push_back(save.path);
            }
        }
    }
    return paths;
}

int GameCheckStateOf(const SaveGame& game) {
    // For example, a game with 3 saves of which 2 are checked gives 2; a game with no saves gives
    // 0.
    size_t checked = static_cast<size_t>(std::count_if(
        game.saves.begin(), game.saves.end(), [](const SaveEntry& s) { return s.checked == 1; }));
    if (checked == 0) {
        return 0;
    }
    return checked == game.saves.size() ? 1 : 2;
}

void RecomputeGameCheckStates(SaveStore& store) {
    for (SaveGame& game : store.games) {
        game.checkState = GameCheckStateOf(game);
    }
}

void ToggleGameSaveChecks(SaveGame& game) {
    // A fully checked game is cleared; a game with none or some checked becomes fully checked.
    int value = GameCheckStateOf(game) == 1 ? 0 : 1;
    for (SaveEntry& save : game.saves) {
        save.checked = value;
    }
    game.checkState = value;
}

SavesCommandOutcome DeleteCheckedSavesAsked(SaveStore& store) {
    SavesCommandOutcome outcome;
    // The outcome starts as cancelled, so each early return reports a cancel.
    EndAs(outcome, CancelledOutcome());
    if (store.CheckedSaveCount() == 0) {
        return outcome;
    }
    CheckedSummary summary;
    std::vector<std::string> names;
    for (const SaveGame& game : store.games) {
        // AddCheckedGame is called for every game, with an empty list for a game that has nothing
        // checked.
        names.clear();
        for (const SaveEntry& save : game.saves) {
            if (save.checked == 1) {
                names.push_back(save.saveName);
            }
        }
        AddCheckedGame(summary, game.gameName, names);
    }
    const std::string question =
        DeleteQuestionText(LoadString(Str::DeletePcSavesQuestion), summary,
                           NamedString("DeleteOneSave"), NamedString("DeleteManySaves"));
    // No is the default button, and any answer but Yes cancels.
    if (ShowMessage(question, MB_YESNO | MB_DEFBUTTON2) != IDYES) {
        return outcome;
    }
    SavesWaitCursorPause(200, 0);
    // The count is taken before DeleteCheckedSaves removes the checked entries.
    outcome.count = static_cast<int>(store.CheckedSaveCount());
    store.DeleteCheckedSaves();
    return EndAs(outcome,
                 DoneOutcome(FormatText(NamedString("SavesDeletedNotice").c_str(), outcome.count)));
}

std::string DestinationInFolder(const std::string& folder, const std::string& savePath) {
    return JoinPath(folder, FileNameOf(savePath));
}

SavesCommandOutcome SendCheckedSavesToFolder(const SaveStore& store, const std::string& folder) {
    SavesCommandOutcome outcome;
    // The count is a reference into the outcome, so a failure part-way still reports how many were
    // sent.
    int& handled = outcome.count;
    for (const std::string& path : CheckedSavePaths(store)) {
        std::string bytes;
        // The first unreadable save ends the command; copies already written stay.
        if (!ReadWholeFile(path, bytes)) {
            ShowCannotOpenForInput(path);
            return EndAs(outcome, ToldOutcome(Ending::Failed));
        }
        std::string destination = DestinationInFolder(folder, path);
        // A save sent into the folder it already lies in stays as it is.
        // A copy that cannot be written is reported and ends the command, rather than
        // counting as sent.
        if (!SameFile(path, destination) && !bytes.empty() &&
            !WriteFileAtomically(destination, bytes)) {
            ShowMessage(FormatText(LoadString(Str::CantWriteSaveFile).c_str(),
                                   ForMessage(destination).c_str()),
                        MB_ICONEXCLAMATION);
            return EndAs(outcome, ToldOutcome(Ending::Failed));
        }
        // The wait-cursor pause is made once for each save sent.
        SavesWaitCursorPause(150, 20);
        ++handled;
    }
    return EndAs(outcome, DoneOutcome(FormatText(NamedString("SavesSentNotice").c_str(), handled,
                                                 ForMessage(folder).c_str())));
}

SavesCommandOutcome ImportSaveFiles(SaveStore& store, const std::vector<std::string>& paths) {
    SavesCommandOutcome outcome;
    for (const std::string& path : paths) {
        // ImportSaveFile shows its own message for each file it refuses.
        if (store.ImportSaveFile(path)) {
            ++outcome.count;
        }
    }
    // Failed only when every given file was refused; otherwise the notice shows the imported count
    // against the number given.
    if (outcome.count == 0 && !paths.empty()) {
        return EndAs(outcome, ToldOutcome(Ending::Failed));  // the store said why, file by file
    }
    return EndAs(outcome, DoneOutcome(FormatText(NamedString("SavesImportedNotice").c_str(),
                                                 outcome.count, static_cast<int>(paths.size()))));
}

std::string LocalNameOfSaveUrl(const std::string& url) {
    // Only the part after the last '/' is kept: "a/b/Slot1" gives "Slot1.qbs", while "a/b/" gives
    // an empty name.
    size_t slash = url.rfind('/');
    std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("\\\0", 2)) != std::string::npos) {
        return {};
    }
    if (!EndsWithNoCase(name, ".qbs")) {
        name += ".qbs";
    }
    return name;
}

SaveDownloadPlan PlanOnlineSaveDownloads(const SaveStore& online, const std::string& directory) {
    SaveDownloadPlan plan;
    std::set<std::string> reserved;
    for (const SaveGame& game : online.games) {
        for (const SaveEntry& save : game.saves) {
            // checkedCount counts every checked save, including any dropped below, so it can
            // exceed urls.size().
            if (save.checked != 1) {
                continue;
            }
            ++plan.checkedCount;
            std::string name = LocalNameOfSaveUrl(save.path);
            if (name.empty()) {
                continue;
            }
            std::string destination = JoinPath(directory, name);
            std::string displaced;
            // A name already on disk, or given to an earlier download of this plan, moves to a
            // free name beside it, and displaced records the name it would have had.
            if (PathTaken(destination) || reserved.count(destination) != 0) {
                displaced = destination;
                destination = FreePathBeside(destination, reserved);
                // A save with no free name left is dropped from the plan but stays in
                // checkedCount.
                if (destination.empty()) {
                    continue;
                }
            }
            // The three vectors are always pushed together, so a single index refers to one
            // download in all of them.
            reserved.insert(destination);
            plan.urls.push_back(save.path);
            plan.destinations.push_back(destination);
            plan.displaced.push_back(displaced);
        }
    }
    return plan;
}

SavesCommandOutcome AddDownloadedSaves(SaveStore& pc, const SaveDownloadPlan& plan) {
    SavesCommandOutcome outcome;
    int& added = outcome.count;
    for (size_t i = 0; i < plan.destinations.size(); ++i) {
        const std::string& path = plan.destinations[i];
        // A displaced list shorter than the destinations counts as empty for the rest.
        const std::string& displaced = i < plan.displaced.size() ? plan.displaced[i] : "";
        if (!displaced.empty()) {
            std::string fresh;
            std::string existing;
            // A download identical to the file it would have replaced is deleted; that existing
            // file is added, and counted, only when no entry already has exactly its path.
            if (ReadWholeFile(path, fresh) && ReadWholeFile(displaced, existing) &&
                fresh == existing) {
                ::unlink(path.c_str());
                bool listed = false;
                for (const SaveGame& game : pc.games) {
                    for (const SaveEntry& save : game.saves) {
                        listed = listed || save.path == displaced;
                    }
                }
                if (!listed) {
                    pc.AddSaveFile(displaced);
                    ++added;
                }
                continue;
            }
        }
        // Any other download may be renamed to a distinct save name before it is added.
        GiveDistinctSaveName(pc, path);
        pc.AddSaveFile(path);
        ++added;
    }
    return EndAs(outcome,
                 DoneOutcome(FormatText(NamedString("SavesDownloadedNotice").c_str(), added)));
}

std::string OldFormatConvertedPath(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t end = path.size();
    // The trailing run of characters from the set '.', 'x', 'p' and 'o' is stripped:
    // "dir/Game.xpo" becomes "dir/Game.qbs".
    while (end > nameStart && std::string_view(".xpo").find(path[end - 1]) != std::string::npos) {
        --end;
    }
    // A name ending in none of those characters is returned unchanged.
    if (end == path.size()) {
        return path;
    }
    // When the whole name is made of those characters, the stem from StripExtension is used
    // instead, or "Save" when that is empty.
    if (end == nameStart) {
        std::string stem = FileNameOf(StripExtension(path));
        return path.substr(0, nameStart) + (stem.empty() ? std::string("Save") : stem) + ".qbs";
    }
    return path.substr(0, end) + ".qbs";
}

bool RenameSaveGame(SaveStore& store, size_t gameIndex, const std::string& newName) {
    // False for a bad index, an empty name or an unchanged name; otherwise true, even when some
    // files below are skipped.
    if (gameIndex >= store.games.size() || newName.empty() ||
        store.games[gameIndex].gameName == newName) {
        return false;
    }
    SaveGame& game = store.games[gameIndex];
    // The store's game name changes before any file does, so a file that cannot be read or written
    // keeps its old name on disk.
    game.gameName = newName;
    for (SaveEntry& save : game.saves) {
        SaveRecord record;
        if (!ReadSaveFile(save.path, record)) {
            continue;
        }
        record.gameName = newName;
        // The game it joins may have a save of that name already.
        FolderLock lock(FolderOf(save.path));
        if (!lock.Held()) {
            ShowCannotWrite(save.path);
            continue;
        }
        record.saveName =
            store.DistinctSaveName(newName, record.saveName, FolderOf(save.path), save.path);
        std::string target = WriteTargetFor(save.path, record.version);
        // The entry's path and save name change only after a successful write.
        if (WriteEditedSave(save.path, target, record)) {
            save.path = target;
            save.saveName = record.saveName;
        }
    }
    return true;
}

bool EditSaveDetails(SaveStore& store, size_t gameIndex, size_t saveIndex,
                     const SaveDetailsFields& fields, std::string* newPath) {
    if (fields.gameName.empty() || fields.saveName.empty() || gameIndex >= store.games.size() ||
        saveIndex >= store.games[gameIndex].saves.size()) {
        return false;
    }
    // The path is copied because the entry is erased below.
    std::string path = store.games[gameIndex].saves[saveIndex].path;
    SaveRecord record;
    if (!ReadSaveFile(path, record)) {
        return false;
    }
    record.gameName = fields.gameName;
    // A name another save of the game holds would hide one of the two.
    FolderLock lock(FolderOf(path));
    if (!lock.Held()) {
        ShowCannotWrite(path);
        return false;
    }
    record.saveName =
        store.DistinctSaveName(fields.gameName, fields.saveName, FolderOf(path), path);
    record.notes = fields.notes;
    std::string target = WriteTargetFor(path, record.version);
    if (!WriteEditedSave(path, target, record)) {
        return false;
    }
    // The entry itself is removed, not the first one of its names: after a rename two games
    // may be spelled alike.
    SaveGame& game = store.games[gameIndex];
    // After this, index arguments held by the caller may no longer refer to the same game or save,
    // because an emptied game is also removed.
    game.saves.erase(game.saves.begin() + static_cast<std::ptrdiff_t>(saveIndex));
    if (game.saves.empty()) {
        store.games.erase(store.games.begin() + static_cast<std::ptrdiff_t>(gameIndex));
    }
    // The entry is added again from the written file, so it lands under the game named in that
    // file; check states are recomputed because removing and adding change each game's counts.
    store.AddSaveFile(target);
    RecomputeGameCheckStates(store);
    if (newPath) {
        *newPath = target;
    }
    return true;
}

int AddCompletedDownloads(SaveStore& pc, const SaveDownloadPlan& plan, size_t completed,
                          bool cancelledByUser) {
    SaveDownloadPlan done = plan;
    // completed is clamped to the plan; urls and displaced are cut to the same prefix, each only
    // when it is longer.
    completed = std::min(completed, plan.destinations.size());
    done.urls.resize(std::min(completed, done.urls.size()));
    done.destinations.resize(completed);
    if (done.displaced.size() > completed) {
        done.displaced.resize(completed);
    }
    const int added = AddDownloadedSaves(pc, done).count;
    // The cancel notice compares the downloads completed with the downloads planned.
    if (cancelledByUser) {
        ShowMessage(
            FormatText(NamedString("DownloadCancelledNotice").c_str(), static_cast<int>(completed),
                       static_cast<int>(plan.destinations.size())),
            MB_OK);
    }
    // The number added can differ from completed, since a duplicate of a file already listed is
    // not counted.
    return added;
}

}  // namespace kx
