#include "platform/Settings.h"

#include <mutex>

#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/RegistryFile.h"
#include "res/Constants.h"
#include "res/StringIds.h"

namespace kx {

std::string ProgramDirectory = DefaultProgramDirectory();
int32_t StartPage = 1;
std::atomic<int32_t> AppClosing{0};

namespace {

std::mutex g_workerLock;
std::thread g_onlineWorker;

// REG_SZ of at most 256 bytes including the terminator.
constexpr size_t kMaxProgramDirBytes = 255;

}  // namespace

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

int ReadSettings(bool* damaged) {
    ProgramDirectory = DefaultProgramDirectory();
    std::string path = RegistryFilePath();
    auto fail = [&](int message) {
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
    if (!dir || dir->type != RegType::String || dir->text.size() > kMaxProgramDirBytes) {
        return fail(268);
    }
    // The separator is appended even when the value already ends in one.
    ProgramDirectory = dir->text + "/";
    const RegValue* page = key->Query(kValueStartPage);
    if (!page || page->type != RegType::Dword) {
        return fail(269);
    }
    return static_cast<int32_t>(page->dword);
}

void WriteStartPage(int page) {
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

bool InstallSettings(const std::string& programDir, std::string* error) {
    std::string dir = programDir.empty() ? DefaultProgramDirectory() : programDir;
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    std::string path = RegistryFilePath();
    RegistryFile file;
    RegistryFile::LoadResult loaded = file.Load(path);
    if (loaded != RegistryFile::LoadResult::Ok) {
        file = RegistryFile();  // a missing or broken settings file is replaced whole
    }
    RegSection& section = file.CreateKey(kRegistryKeyPath);
    section.values.clear();
    section.values.push_back(RegValue{kValueProgramDir, RegType::String, dir});
    section.values.push_back(RegValue{kValueStartPage, RegType::Dword, {}, 1});
    section.values.push_back(RegValue{kValueNotifyAboutUpgrades, RegType::Dword, {}, 0});
    section.values.push_back(RegValue{kValueNotifyAboutFirmware, RegType::Dword, {}, 0});
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        MakeDirectories(path.substr(0, slash));
    }
    if (!MakeDirectories(dir + "/" + kSavedGamesFolder)) {
        if (error) {
            *error = "cannot create " + dir + "/" + kSavedGamesFolder;
        }
        return false;
    }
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

}  // namespace kx
