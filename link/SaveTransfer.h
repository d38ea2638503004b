#pragma once
// Moving a game save between the game cartridge behind the Kobaltrix and the PC save store:
// backup reads the save memory into a new save file, restore writes a stored save back after
// checking that the same game is inserted. Both are device workers.

#include <cstdint>
#include <ctime>
#include <string>
#include <thread>

#include "link/DeviceLink.h"
#include "platform/MessageTarget.h"
#include "saves/BackupName.h"
#include "saves/SaveFile.h"
#include "saves/SaveStore.h"

namespace kx {

// Completion codes (wParam of WM_WORKER_DONE).
inline constexpr uint64_t kSaveRestoreDone = 0x1002;
inline constexpr uint64_t kSaveBackupDone = 0x1003;
inline constexpr uint64_t kGameHeaderReadDone = 0x1004;

// Word 1 of the reply to the size poll of a backup.
inline constexpr uint32_t kSaveUnsupported = 0xFFFFFFFFu;  // the firmware cannot back it up
inline constexpr uint32_t kSaveNotFound = 0xFFFFFFFEu;     // no save on the game cartridge
// Word 1 of the reply to the size packet of a restore: the cartridge only pretends.
inline constexpr uint32_t kSavePretendRestore = 0xFFFFFFFFu;
// The largest save memory a game cartridge has (128 KiB flash). A stored image larger than this
// cannot have come from a game cartridge; it is restored only when the user insists.
inline constexpr uint32_t kLargestSaveMemory = 131072;

struct SaveBackupParams {
    MessageTarget* notify = nullptr;    // the saves page: WM_WORKER_DONE 0x1003
    MessageTarget* progress = nullptr;  // WM_PROGRESS_TEXT, WM_PROGRESS_POS
    SaveStore* store = nullptr;         // the PC store; the new save is added to it
    DeviceLink* link = nullptr;         // null: the process's link
    // Receives the path of the file written (left empty when nothing was stored). The starter
    // reads it once the completion message has arrived.
    std::string* storedPath = nullptr;
};

// The settings that shape a restore started from the window (DWORD values; absent: 1 and 0).
inline constexpr const char* kValueBackupBeforeRestore = "Backup Before Restore";
inline constexpr const char* kValueVerifyAfterRestore = "Verify After Restore";
// Read from the settings store at each call, so that a change counts from the next restore.
bool BackupBeforeRestoreSetting();
bool VerifyAfterRestoreSetting();

// What reading a save back after a restore found.
enum class RestoreCheck {
    NotDone,   // not asked for, or the write did not end
    Matched,   // the game cartridge holds exactly the image sent
    Differed,  // it holds something else (shown as "RestoreDiffers")
};

struct SaveRestoreParams {
    MessageTarget* notify = nullptr;    // the saves page: WM_WORKER_DONE 0x1002
    MessageTarget* progress = nullptr;  // WM_PROGRESS_TEXT, WM_PROGRESS_POS
    int gameIndex = -1;                 // into store->games
    int saveIndex = -1;                 // into that game's saves
    const SaveStore* store = nullptr;   // the PC store
    DeviceLink* link = nullptr;         // null: the process's link
    // Optional, for callers that need the outcome: set to true once every data packet of the
    // image was acknowledged, false otherwise.
    bool* restored = nullptr;
    // Keep the game cartridge's current save before writing over it: after the question (which
    // then says so) its save is read and stored as a backup stores it, added to keepStore. When
    // that fails or is refused nothing is written ("RestoreKeepFailed"); a game that reports no
    // save has nothing to keep and the restore goes on.
    bool backupFirst = false;
    SaveStore* keepStore = nullptr;     // null: the kept file is written but listed nowhere
    std::string* keptBackup = nullptr;  // the kept file's path; empty when none was made
    // Read the save back after writing and compare it with the image sent ("RestoreDiffers" on
    // a difference).
    bool verify = false;
    RestoreCheck* check = nullptr;
};

// Reading the identification of the inserted game alone, as a backup begins: for storing a
// save image that came from elsewhere under the game it belongs to.
struct GameHeaderReadParams {
    MessageTarget* notify = nullptr;  // WM_WORKER_DONE 0x1004
    DeviceLink* link = nullptr;       // null: the process's link
    GameHeaderId* header = nullptr;   // receives the 20 bytes
    bool* read = nullptr;             // true once the header arrived
};

// The workers on the calling thread. The questions and messages go through ShowMessage from
// this thread; the GUI's hook carries them over to its own thread. A backup whose cartridge
// reports a save larger than kMaxSaveImageSize fails as a broken link does (384); a restore of a
// save whose checksum does not match its data, or whose image is larger than
// kLargestSaveMemory, first says so and asks (No by default) before anything is sent.
void SaveBackupWorker(const SaveBackupParams& params);
void SaveRestoreWorker(const SaveRestoreParams& params);
// Shows 384 (as a backup does) when the cartridge cannot be reached, and "NoGameInserted" when
// it refuses to report a game.
void GameHeaderReadWorker(const GameHeaderReadParams& params);
// The same on a new thread; the caller detaches or joins it.
std::thread StartSaveBackup(SaveBackupParams params);
std::thread StartSaveRestore(SaveRestoreParams params);

}  // namespace kx
