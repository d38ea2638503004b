// Benchmark of a restore that keeps the game cartridge's previous save first, against the
// restore alone (its baseline, measured in the same run), through the restore worker and
// kobaltrix-cartsim, for an 8 KiB EEPROM save and a 128 KiB flash save. Keeping the save reads
// the whole save memory before it is written, so about twice the packets go over the link; the
// figure says what that costs a user in time. Rounds alternate and the best of each side counts,
// as the machine is shared.

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "link/CartState.h"
#include "link/DeviceLink.h"
#include "link/SaveTransfer.h"
#include "platform/MessageBox.h"
#include "platform/MessageTarget.h"
#include "platform/Settings.h"

extern char** environ;

namespace kx {
namespace {

constexpr int kRounds = 7;

class DropTarget : public MessageTarget {
  public:
    void Post(WindowMessage message) override { (void)message; }
};

double Seconds(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool Accepts(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

pid_t StartCartSim(const std::string& folder) {
    std::string socketPath = folder + "cart.sock";
    std::vector<std::string> words = {std::string(KX_BINARY_DIR) + "/kobaltrix-cartsim", "--socket",
                                      socketPath, "--state", folder + "state.txt"};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    ::setenv("KOBALTRIX_CARTRIDGE", ("sim:" + socketPath).c_str(), 1);
    for (int i = 0; i < 6000 && !Accepts(socketPath); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pid;
}

// Best seconds of the restore alone and of the restore that keeps the previous save, for a
// save memory of this size; false when a restore did not complete.
bool Measure(const std::string& folder, uint32_t size, double& alone, double& keeping) {
    CartState state = DefaultCartState();
    state.save.assign(size, '\0');
    for (uint32_t i = 0; i < size; ++i) {
        state.save[i] = static_cast<char>(i * 13);
    }
    std::filesystem::remove(folder + "state.txt");
    if (!WriteCartState(folder + "state.txt", state)) {
        return false;
    }
    pid_t sim = StartCartSim(folder);
    if (sim <= 0) {
        return false;
    }
    SaveRecord record;
    record.version = kSaveVersionBackup;
    record.gameName = "KX DEMO GAME";
    record.saveName = "Bench";
    record.data.assign(state.gameHeader.begin(), state.gameHeader.end());
    for (uint32_t i = 0; i < size; ++i) {
        record.data.push_back(static_cast<uint8_t>(i * 7));
    }
    std::string file = folder + "bench.qbs";
    WriteSaveFile(file, record);
    SaveStore store;
    store.AddSaveFile(file);

    DeviceLink link;
    DropTarget notify;
    DropTarget progress;
    bool ok = true;
    auto restore = [&](bool keep) {
        bool restored = false;
        std::string kept;
        SaveStore keepStore;
        SaveRestoreParams params;
        params.notify = &notify;
        params.progress = &progress;
        params.gameIndex = 0;
        params.saveIndex = 0;
        params.store = &store;
        params.link = &link;
        params.restored = &restored;
        params.backupFirst = keep;
        params.keepStore = &keepStore;
        params.keptBackup = &kept;
        double seconds = Seconds([&] { SaveRestoreWorker(params); });
        ok = ok && restored && kept.empty() != keep;
        if (!kept.empty()) {
            std::filesystem::remove(kept);
        }
        return seconds;
    };
    alone = keeping = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        alone = std::min(alone, restore(false));
        keeping = std::min(keeping, restore(true));
    }
    ::kill(sim, SIGTERM);
    ::waitpid(sim, nullptr, 0);
    return ok;
}

int Main() {
    std::string folder = std::filesystem::temp_directory_path().string() + "/bench_restore_keep-" +
                         std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(folder);
    ProgramDirectory = folder;
    SetMessageBoxHook(
        [](const std::string&, unsigned type) { return (type & 0xF) == MB_YESNO ? IDYES : IDOK; });
    int status = 0;
    std::vector<std::string> ratios;
    for (uint32_t size : {8192u, 131072u}) {
        double alone = 0;
        double keeping = 0;
        if (!Measure(folder, size, alone, keeping)) {
            std::fprintf(stderr, "a restore of %u bytes did not complete\n", size);
            status = 1;
            continue;
        }
        std::printf("restore %6u bytes: alone %7.1f ms, keeping the previous save %7.1f ms\n", size,
                    alone * 1e3, keeping * 1e3);
        char line[160];
        std::snprintf(line, sizeof line, "RATIO restore_keep_%uk_vs_restore %.3f (goal <= 2.2)",
                      size / 1024, keeping / alone);
        ratios.push_back(line);
    }
    std::filesystem::remove_all(folder);
    for (const std::string& line : ratios) {
        std::printf("%s\n", line.c_str());
    }
    return status;
}

}  // namespace
}  // namespace kx

int main() {
    return kx::Main();
}
