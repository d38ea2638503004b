/*
 * Holds the process-wide program folder and start page, fills them from the .reg settings file and
 * writes the start page back. It also keeps the single online search thread so that it can be
 * joined at exit. ReadSettings opens the key and checks Program Dir, then Start Page; on any
 * failure it registers the program's folders, shows a message and returns 1. InstallSettings
 * instead rebuilds the key from scratch and creates the SavedGames folder. The folder-path helpers
 * at the end all depend on ProgramDirectory, so they give the default folder until ReadSettings
 * succeeds.
 */
#include "platform/Settings.h"

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/RegistryFile.h"
#include "res/Constants.h"
#include "res/StringIds.h"

namespace kx {

// Takes the default at static start, and ReadSettings resets it before each read.
std::string ProgramDirectory = DefaultProgramDirectory();
int32_t StartPage = 1;
std::atomic<int32_t> AppClosing{0};

namespace {

std::mutex g_workerLock;
// Guarded by g_workerLock; it holds the thread last passed to SetOnlineWorkerHandle.
std::thread g_onlineWorker;

// REG_SZ of at most 256 bytes including the terminator.
constexpr size_t kMaxProgramDirBytes = 255;

}  // namespace

// The handles are swapped under the lock, but the join happens after the lock is released, so the
// wait never holds g_workerLock.
void SetOnlineWorkerHandle(std::thread worker) {
    std::thread previous;
    {
        std::lock_guard<std::mutex> guard(g_workerLock);
        previous = std::move(g_onlineWorker);
        g_onlineWorker = std::move(worker);
    }
    // At most one search runs, so the previous thread has ended or is about to.
    if (previous.joinable()) {
        previous.join();
    }
}

void WaitForOnlineWorker() {
    std::thread worker;
    {
        std::lock_guard<std::mutex> guard(g_workerLock);
        // The handle is moved out, so a second call finds nothing to join.
        worker = std::move(g_onlineWorker);
    }
    if (worker.joinable()) {
        worker.join();
    }
}

bool HasOnlineWorker() {
    std::lock_guard<std::mutex> guard(g_workerLock);
    return g_onlineWorker.joinable();
}

namespace {

// Leftovers of this program's writes are swept from its own folders only.
void NoteOwnFolders() {
    std::string settings = RegistryFilePath();
    size_t slash = settings.rfind('/');
    // SavedGamesDirectory reads ProgramDirectory, so this list reflects whatever value
    // ReadSettings has set at the time of the call.
    std::vector<std::string> folders = {ProgramDirectory, SavedGamesDirectory()};
    if (slash != std::string::npos) {
        // Adds the settings file's folder; a file directly under the root gives "/".
        folders.push_back(slash == 0 ? "/" : settings.substr(0, slash));
    }
    SetOwnFolders(folders);
}

}  // namespace

bool IsUsableProgramDir(const std::string& value) {
    // "/home/u" passes, while "", "games", "/" and "//" all fail.
    return value.size() > 1 && value.front() == '/' &&
           value.find_first_not_of('/') != std::string::npos;
}

int ReadSettings(bool* damaged, std::string* why) {
    // Reset first, so that every failure below leaves the default folder in place.
    ProgramDirectory = DefaultProgramDirectory();
    std::string path = RegistryFilePath();
    // Every failure path registers the folders, shows the given message and returns start page 1.
    // When damaged is given, it takes the result of PathTaken on the settings path.
    auto fail = [&](int message) {
        NoteOwnFolders();
        ShowMessageId(message);
        if (damaged) {
            *damaged = PathTaken(path);
        }
        return 1;
    };
    if (damaged) {
        *damaged = false;
    }
    auto key = RegistryKey::Open(path, kRegistryKeyPath);
    if (!key) {
        return fail(267);
    }
    const RegValue* dir = key->Query(kValueProgramDir);
    // An absent value, a value that is not a string and one longer than kMaxProgramDirBytes all
    // fail with the same message.
    if (!dir || dir->type != RegType::String || dir->text.size() > kMaxProgramDirBytes) {
        return fail(268);
    }
    if (!IsUsableProgramDir(dir->text)) {
        // Saves would land in "/SavedGames/" or under whatever folder the program runs from.
        if (why) {
            *why = "the settings' \"" + std::string(kValueProgramDir) +
                   "\" is not an absolute folder: \"" + dir->text + "\"";
        }
        return fail(Str::CantOpenSettings);
    }
    // The separator is appended even when the value already ends in one.
    ProgramDirectory = dir->text + "/";
    // ProgramDirectory is final at this point, so the folders are registered before Start Page is
    // checked.
    NoteOwnFolders();
    const RegValue* page = key->Query(kValueStartPage);
    if (!page || page->type != RegType::Dword) {
        return fail(269);
    }
    // The stored DWORD is read back as signed, so 0xFFFFFFFF returns -1.
    return static_cast<int32_t>(page->dword);
}

void WriteStartPage(int page) {
    // The file is reopened on each call, so only Start Page changes and the other values are
    // written back as the file now holds them.
    auto key = RegistryKey::Open(RegistryFilePath(), kRegistryKeyPath);
    if (!key) {
        ShowMessageId(Str::CantOpenSettings);
        return;
    }
    key->SetDword(kValueStartPage, static_cast<uint32_t>(page));
    if (!key->Flush()) {
        ShowMessageId(Str::CantOpenSettings);
    }
}

std::string InstallFolderOf(const std::string& programDir) {
    // An empty argument takes the default folder, whose trailing "/" is trimmed below.
    std::string dir = programDir.empty() ? DefaultProgramDirectory() : programDir;
    if (dir.front() != '/') {
        // The settings name the folder absolutely: a relative one would move with the folder
        // each command runs from.
        std::error_code failed;
        std::filesystem::path absolute = std::filesystem::absolute(dir, failed);
        if (!failed) {
            // If this fails, the path stays relative and InstallSettings refuses it.
            dir = absolute.lexically_normal().string();
        }
    }
    // Trims trailing slashes but keeps a lone "/", so "/opt/kx//" becomes "/opt/kx".
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return dir;
}

bool InstallSettings(const std::string& programDir, std::string* error) {
    std::string dir = InstallFolderOf(programDir);
    if (!IsUsableProgramDir(dir)) {
        if (error) {
            *error = "the program folder must be an absolute folder other than /: " + dir;
        }
        return false;
    }
    std::string path = RegistryFilePath();
    RegistryFile file;
    RegistryFile::LoadResult loaded = file.Load(path);
    // A missing, unreadable or malformed file alike starts from empty, and any other keys it held
    // are dropped.
    if (loaded != RegistryFile::LoadResult::Ok) {
        file = RegistryFile();  // a missing or broken settings file is replaced whole
    }
    RegSection& section = file.CreateKey(kRegistryKeyPath);
    // Existing values of the key are discarded, so the key ends up holding exactly these four.
    section.values.clear();
    section.values.push_back(RegValue{kValueProgramDir, RegType::String, dir});
    section.values.push_back(RegValue{kValueStartPage, RegType::Dword, {}, 1});
    section.values.push_back(RegValue{kValueNotifyAboutUpgrades, RegType::Dword, {}, 0});
    section.values.push_back(RegValue{kValueNotifyAboutFirmware, RegType::Dword, {}, 0});
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        // If the settings folder cannot be made, Save below fails and reports it.
        MakeDirectories(path.substr(0, slash));
    }
    // SavedGames is created before the settings are written, so the written settings never name a
    // folder that lacks it.
    if (!MakeDirectories(dir + "/" + kSavedGamesFolder)) {
        if (error) {
            *error = "cannot create " + dir + "/" + kSavedGamesFolder;
        }
        return false;
    }
    // Registered before Save, so the settings write lands in a folder counted as the program's
    // own; "." is used when the path has no slash.
    SetOwnFolders({dir, dir + "/" + kSavedGamesFolder,
                   slash == std::string::npos ? std::string(".") : path.substr(0, slash)});
    if (!file.Save(path)) {
        if (error) {
            *error = "cannot write " + path;
        }
        return false;
    }
    return true;
}

std::string PcDatabasePath() {
    return ProgramDirectory + kPcDatabaseFileName;
}

std::string SavedGamesDirectory() {
    return ProgramDirectory + kSavedGamesFolder;
}

bool MakeSavedGamesDirectory() {
    // Only the SavedGames subfolder is ever made here; the program folder itself never is.
    if (!IsDirectory(ProgramDirectory)) {
        return false;
    }
    std::string folder = SavedGamesDirectory();
    ::mkdir(folder.c_str(), 0777);
    // Whether the folder already existed or mkdir just made it, this check passes.
    return IsDirectory(folder);
}

}  // namespace kx
