// Benchmark of the cartridge transfers against kobaltrix-cartsim: a 256 KiB save backup, a
// 256 KiB restore and a firmware flash through the workers, each beside the raw exchange of
// the same packets over the link (send, receive, nothing else) in the same run. The ratio is
// raw time per exchange / worker time per exchange: what the workers' own work (progress
// messages, packing, the save file) leaves of the link's rate.

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/Settings.h"
#include "link/CartState.h"
#include "link/DeviceLink.h"
#include "link/FirmwareUpgrade.h"
#include "link/LinkExchange.h"
#include "link/SaveTransfer.h"
#include "platform/MessageBox.h"
#include "platform/MessageTarget.h"

extern char** environ;

namespace kx {
namespace {

constexpr uint32_t kSaveBytes = 262144;
constexpr int kRuns = 3;

// Takes messages as a window would and drops them.
class DropTarget : public MessageTarget {
  public:
    void Post(WindowMessage message) override {
        (void)message;
        ++count_;
    }

  private:
    std::atomic<uint64_t> count_{0};
};

double BestSeconds(int runs, const std::function<void()>& work) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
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

// The raw exchange: the same packets over the link with nothing around them.
void RawExchange(DeviceLink& link, const std::vector<Packet>& packets) {
    link.EnsureOpen();
    for (const Packet& packet : packets) {
        ExchangePacket(link, packet);
    }
    link.CloseCartridge();
}

void Report(const char* name, size_t exchanges, double raw, double worker) {
    std::printf("%-10s %6zu exchanges  raw %6.2f us  worker %6.2f us per exchange\n", name,
                exchanges, raw * 1e6 / exchanges, worker * 1e6 / exchanges);
}

int Main() {
    std::string folder = std::filesystem::temp_directory_path().string() + "/bench_transfers-" +
                         std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(folder);
    ProgramDirectory = folder;

    CartState state = DefaultCartState();
    state.save.assign(kSaveBytes, '\0');
    for (uint32_t i = 0; i < kSaveBytes; ++i) {
        state.save[i] = static_cast<char>(i * 13);
    }
    if (!WriteCartState(folder + "state.txt", state)) {
        std::fprintf(stderr, "cannot write the cartridge state\n");
        return 1;
    }
    pid_t sim = StartCartSim(folder);
    if (sim <= 0) {
        std::fprintf(stderr, "cannot start kobaltrix-cartsim\n");
        return 1;
    }
    bool answerYes = true;
    SetMessageBoxHook([&answerYes](const std::string&, unsigned type) {
        return (type & 0xF) == MB_YESNO ? (answerYes ? IDYES : IDNO) : IDOK;
    });

    DeviceLink link;
    DropTarget notify;
    DropTarget progress;
    int status = 0;
    std::vector<std::string> ratios;

    // Backup: header (command + 3 polls), ReadSave, the size poll, 32768 data polls.
    std::vector<Packet> backupPackets = {
        CommandPacket(CartCommand::GetGameHeader), PollPacket(), PollPacket(), PollPacket(),
        CommandPacket(CartCommand::ReadSave),      PollPacket()};
    backupPackets.resize(backupPackets.size() + kSaveBytes / 8, PollPacket());
    SaveStore store;
    std::string stored;
    double rawBackup = BestSeconds(kRuns, [&] { RawExchange(link, backupPackets); });
    double backup = BestSeconds(kRuns, [&] {
        SaveBackupParams params;
        params.notify = &notify;
        params.progress = &progress;
        params.store = &store;
        params.link = &link;
        params.storedPath = &stored;
        SaveBackupWorker(params);
    });
    if (stored.empty()) {
        std::fprintf(stderr, "the backup stored nothing\n");
        status = 1;
    }
    Report("backup", backupPackets.size(), rawBackup, backup);
    ratios.push_back("RATIO save_backup_256k_rate " + std::to_string(rawBackup / backup) +
                     " (goal >= 0.7)");

    // Restore: header, WriteSave, the size packet, 32768 data packets; the user says Yes.
    std::vector<Packet> restorePackets = {CommandPacket(CartCommand::GetGameHeader),
                                          PollPacket(),
                                          PollPacket(),
                                          PollPacket(),
                                          CommandPacket(CartCommand::WriteSave),
                                          Packet::FromWords(kSaveBytes, 0)};
    for (uint32_t i = 0; i < kSaveBytes; i += 8) {
        Packet data;
        std::memcpy(data.bytes.data(), state.save.data() + i, 8);
        restorePackets.push_back(data);
    }
    double rawRestore = BestSeconds(kRuns, [&] { RawExchange(link, restorePackets); });
    double restore = BestSeconds(kRuns, [&] {
        SaveRestoreParams params;
        params.notify = &notify;
        params.progress = &progress;
        params.gameIndex = 0;
        params.saveIndex = 0;
        params.store = &store;
        params.link = &link;
        SaveRestoreWorker(params);
    });
    Report("restore", restorePackets.size(), rawRestore, restore);
    ratios.push_back("RATIO save_restore_256k_rate " + std::to_string(rawRestore / restore) +
                     " (goal >= 0.7)");

    // Firmware: WriteFirmware, 16384 data packets, the final packet; the user says No, so the
    // cartridge keeps its image and every run does the same work.
    answerYes = false;
    FirmwareImage image(kFirmwareImageSize);
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<uint8_t>(i * 31 + 7);
    }
    std::vector<Packet> flashPackets = {CommandPacket(CartCommand::WriteFirmware)};
    for (size_t i = 0; i < kFirmwareImageSize; i += 8) {
        Packet data;
        std::memcpy(data.bytes.data(), image.data() + i, 8);
        flashPackets.push_back(data);
    }
    flashPackets.push_back(FinalFirmwarePacket(image.data(), false));
    double rawFlash = BestSeconds(kRuns, [&] { RawExchange(link, flashPackets); });
    double flash = BestSeconds(kRuns, [&] {
        std::atomic<int32_t> copied{0};
        FirmwareFlashParams params;
        params.notify = &notify;
        params.progress = &progress;
        params.image = image.data();
        params.copied = &copied;
        params.link = &link;
        FlashFirmwareWorker(params);
    });
    Report("firmware", flashPackets.size(), rawFlash, flash);
    ratios.push_back("RATIO firmware_flash_rate " + std::to_string(rawFlash / flash) +
                     " (goal >= 0.7)");

    ::kill(sim, SIGTERM);
    ::waitpid(sim, nullptr, 0);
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
