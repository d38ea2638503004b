#pragma once
// The commands of the codes view, apart from the windows that show them: each asks the user
// through the message-box hook and the Interaction, changes the libraries and writes the PC
// database as its command requires, and tells the page what is left to do in the window (refresh
// a source page, start the cartridge write). The page does those in the order of the fields:
// refreshes first, since a refresh sorts the cartridge list, and the write last, since from then
// on only the write worker touches that list.

#include <cstddef>
#include <string>

#include "codes/CodeLibrary.h"
#include "platform/Interaction.h"
#include "platform/Outcome.h"

namespace kx {

enum CodesSource : int {
    kCodesSourceCartridge = 0,
    kCodesSourcePcDatabase = 1,
    kCodesSourceOnline = 2,
};

// What the libraries of the three sources are; the PC database is the process-wide
// PcCodeDatabase.
struct CodesLibraries {
    CodeLibrary& cartridge;  // the cartridge list
    bool cartListRead;       // it was read completely from the cartridge
    CodeLibrary& online;     // the online results
};

struct CodesCommandEffects {
    bool refreshCartridgePage = false;
    bool refreshPcDatabasePage = false;
    bool startCartWrite = false;
    // The user agreed to read the cartridge's list first: read it, show it, then restore the
    // checked codes of the PC database to it (RunRestoreAfterRead).
    bool readCartThenRestore = false;
    bool raiseMainWindow = false;  // after the mail composer: bring the program back to the top
    // How the command's own part ended and what the window says of it. With startCartWrite the
    // write's outcome follows and says what the cartridge holds.
    Outcome outcome = CancelledOutcome();

    bool operator==(const CodesCommandEffects&) const = default;
};

// The remembered code file name before the user has chosen one: the Documents folder +
// "KobaltrixCodes.qbc".
std::string DefaultCodeFileName();

// The file dialogs of Import and Send to file, starting from the remembered name.
FileDialogRequest CodeFileDialogRequest(const std::string& rememberedName);

// Button 1017: "Backup Checked" (cartridge), "Restore Checked" (PC database), "Download Checked"
// (online). Nothing checked: nothing happens. "Restore Checked" while the cartridge's list has not
// been read asks whether to read it first (Yes: readCartThenRestore; No: nothing), since a list
// never read is never written.
CodesCommandEffects RunTransferChecked(int source, CodesLibraries& libraries);

// The rest of a "Restore Checked" that waited for the cartridge's list: the restore when the list
// has now been read, else the sentence that says it was not done.
CodesCommandEffects RunRestoreAfterRead(CodesLibraries& libraries);

// Button 1018, "Delete Checked", after the question 264 (cartridge) or 265 (PC database).
CodesCommandEffects RunDeleteChecked(int source, CodesLibraries& libraries);

// Button 1019, "Send Checked": the Email / File menu over the checked cheats of the cartridge or
// PC database source. By mail the attachment is "Codes.qbc" in the current layout; to a file the
// layout follows the chosen name, which is remembered.
CodesCommandEffects RunSendChecked(int source, CodesLibraries& libraries,
                                   std::string& rememberedName);

// Button 1020, "Manual Entry" (cartridge and PC database sources).
CodesCommandEffects RunManualEntry(int source, CodesLibraries& libraries);

// Button 1021, "Import Codes" (cartridge and PC database sources); the chosen name is remembered.
CodesCommandEffects RunImportCodes(int source, CodesLibraries& libraries,
                                   std::string& rememberedName);

// The name the mailed codes are attached under.
inline constexpr const char* kMailedCodesName = "Codes.qbc";
// A new temporary file for mailed codes, in a private folder made for this one message.
std::string MailCodesTempPath();

// ---- Edits of the source pages' lists (cartridge and PC database pages). Each returns true when
// the library changed; the page then refreshes and, on the cartridge page, writes.

// Double click on a game: the game name dialog; a non-empty answer becomes the name as entered.
bool AskRenameGame(CodeLibrary& library, int gameIndex);

// Double click on a cheat: the code entry dialog filled with it. On OK that very cheat is taken
// out (its game too when it was the last) and the dialog's cheat added under the dialog's game
// name, which may move it to another or a new game.
bool AskEditCheat(CodeLibrary& library, int gameIndex, int cheatIndex);

// "New Code": the code entry dialog with the game's name fixed; on OK the cheat is added.
bool AskNewCheat(CodeLibrary& library, int gameIndex);

// Double click on an online cheat: the code entry dialog, read-only.
void ShowCheatReadOnly(const CodeLibrary& library, int gameIndex, int cheatIndex);

// ---- Check states between a game and its cheats.

// The user set a game's box: every cheat takes that state.
void SetGameCheckState(CodeLibrary& library, size_t gameIndex, int state);
// The cheats' boxes changed: the game's state becomes 0 (none checked or no cheats), 1 (all)
// or 2 (some). Returns it.
int UpdateGameCheckState(CodeLibrary& library, size_t gameIndex);

}  // namespace kx
