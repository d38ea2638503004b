#pragma once
// The commands of the saves view without their windows: what "Delete Checked", "Send Checked",
// "Import Saves" and "Download Checked" do to the stores and the files, and the two editors of
// the PC database page (renaming a game, editing a save's details). The pages ask the user and
// call these; every message the commands show goes through the message-box hook, every pause
// through the current Interaction.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/Interaction.h"
#include "platform/Outcome.h"

namespace kx {

class SaveStore;
struct SaveGame;

// How a bulk command ended, and how many saves it handled (deleted, copied, imported, added).
struct SavesCommandOutcome : Outcome {
    int count = 0;
};

// The hourglass pause of the bulk commands, through the current Interaction (none: no pause).
void SavesWaitCursorPause(int firstMs, int secondMs);

// Full paths of the checked saves (check state 1), in game order and save order.
std::vector<std::string> CheckedSavePaths(const SaveStore& store);

// A game's check state from its saves: 0 none, 1 all, 2 some checked (0 for no saves).
int GameCheckStateOf(const SaveGame& game);
// Sets every game's check state from its saves.
void RecomputeGameCheckStates(SaveStore& store);
// "Select all" over one game's saves: all checked when they were not all, else none.
void ToggleGameSaveChecks(SaveGame& game);

// "Delete Checked" on the PC database: without a checked save nothing happens and nothing is
// asked. Otherwise asks 273 (Yes/No); on Yes pauses 200 ms and removes every checked save with
// its file. Done when saves were deleted (the page then refreshes), cancelled otherwise.
SavesCommandOutcome DeleteCheckedSavesAsked(SaveStore& store);

// The folder + exactly one "/" + the save file's own name.
std::string DestinationInFolder(const std::string& folder, const std::string& savePath);
// "Send Checked" / "File": copies every checked save into the folder, in store order, with a
// 150 + 20 ms pause after each. A save file that cannot be opened shows 257 with its path and
// stops the command (files copied before it stay; failed, told). Counts the saves handled.
SavesCommandOutcome SendCheckedSavesToFolder(const SaveStore& store, const std::string& folder);

// "Import Saves": ImportSaveFile for every path in the order given; a file that cannot be used
// is reported by the store and skipped. Counts the files imported; failed (told) when none was.
SavesCommandOutcome ImportSaveFiles(SaveStore& store, const std::vector<std::string>& paths);

// The file name an online save is stored under: the part of its URL after the last "/", with
// ".qbs" appended unless it already ends so (ignoring case), so the next start lists it. Empty
// for a name that is empty, "." or "..", or that holds a "\" or a NUL: such a save is left out.
std::string LocalNameOfSaveUrl(const std::string& url);

// The download of the checked online saves, planned before the download dialog runs.
struct SaveDownloadPlan {
    std::vector<std::string> urls;
    std::vector<std::string> destinations;  // same length and order as urls
    // For each destination: the path it was moved away from because a different file already
    // held that name (empty when the name was free). A download identical to that file is
    // dropped again after the transfer.
    std::vector<std::string> displaced;
    int checkedCount = 0;  // checked saves seen, with or without a usable file name
};

// Every checked save of the online results whose URL gives a file name, in store order, to be
// stored in `directory` (ending in "/"). A name already taken in the folder, or by an earlier
// save of the same plan, is replaced by a free one ("Name_1.qbs", ...), so no download ever
// replaces an existing save.
SaveDownloadPlan PlanOnlineSaveDownloads(const SaveStore& online, const std::string& directory);

// After the download dialog ended with OK: adds every downloaded file to the PC store in plan
// order. A file identical to the save whose name it avoided is deleted again instead (that save
// is added if the store does not hold it yet). Counts the files added.
SavesCommandOutcome AddDownloadedSaves(SaveStore& pc, const SaveDownloadPlan& plan);

// After the download dialog ended early (cancelled, or a file failed): the first `completed`
// files are whole and are added as AddDownloadedSaves adds them, so that no stored file is left
// out of the list; when the user cancelled, a message says how many of the checked saves came
// in. Returns the number added.
int AddCompletedDownloads(SaveStore& pc, const SaveDownloadPlan& plan, size_t completed,
                          bool cancelledByUser);

// Where an old-format save is written when it is edited: the path with every trailing ".",
// "x", "p" and "o" of its file name stripped and ".qbs" appended; the path itself when nothing
// was stripped. The folder part is never touched; a file name made only of those letters keeps
// its name before the last dot ("Save" when that is empty too).
std::string OldFormatConvertedPath(const std::string& path);

// Renames the game at gameIndex: nothing (false) for an empty name, a name equal to the old
// one, or an index out of range. Each save file of the game is rewritten with the new game
// name; an old-format save is written to its converted path first and its old file deleted
// after, never over a different existing file. A save that cannot be read (the reader reports
// it) or written is left as it was. The store's entries hold the paths the files now have.
bool RenameSaveGame(SaveStore& store, size_t gameIndex, const std::string& newName);

// Applies the "Save details" dialog to the save at (gameIndex, saveIndex): nothing (false) when
// either name is empty, an index is out of range, or the file cannot be read or written. The
// file is rewritten with the new names and notes (old-format saves converted as above), its
// entry removed and the file added again, so a save given another game moves there. The games'
// check states are brought in line with their saves. newPath, when given, receives the path
// written.
bool EditSaveDetails(SaveStore& store, size_t gameIndex, size_t saveIndex,
                     const SaveDetailsFields& fields, std::string* newPath = nullptr);

}  // namespace kx
