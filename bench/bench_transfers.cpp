// Benchmark of the cartridge transfers against kobaltrix-cartsim: a 256 KiB save backup, a
// 256 KiB restore and a firmware flash through the workers, in the same run beside two
// baselines: the raw ping-pong of 8-byte messages between two processes over the same kind of
// socket (as bench_link measures it), and the same packets sent bare through DeviceLink (send,
// receive, nothing else). Rounds alternate and the best of each side counts, as the machine is
// shared. Every operation opens and closes the link (the search and the pipes' settling pause
// take about 0.1 s); that cost is measured on its own and taken off the bare and worker times,
// so the figures are times per exchange. The ratios are baseline time per exchange / worker
// time per exchange.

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

#include "link/CartState.h"
#include "link/DeviceLink.h"
#include "link/FirmwareUpgrade.h"
#include "link/LinkExchange.h"
#include "link/SaveTransfer.h"
#include "platform/MessageBox.h"
#include "platform/MessageTarget.h"
#include "platform/Settings.h"

extern char** environ;

namespace kx {
namespace {

constexpr uint32_t kSaveBytes = 262144;
constexpr int kRounds = 7;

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

double Seconds(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds per exchange of 8-byte messages bounced off a child process over a socket pair.
double PingPongSeconds(long exchanges) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0) {
        return 0;
    }
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pair[0]);
        char message[8];
        while (::recv(pair[1], message, sizeof message, 0) == sizeof message) {
            ::send(pair[1], message, sizeof message, MSG_NOSIGNAL);
        }
        ::_exit(0);
    }
    ::close(pair[1]);
    char message[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    double seconds = Seconds([&] {
        for (long i = 0; i < exchanges; ++i) {
            ::send(pair[0], message, sizeof message, MSG_NOSIGNAL);
            ::recv(pair[0], message, sizeof message, 0);
        }
    });
    ::close(pair[0]);
    ::waitpid(child, nullptr, 0);
    return seconds / static_cast<double>(exchanges);
}

struct Figures {
    double pingPong = 1e9;  // median seconds per exchange of each
    double link = 1e9;
    double worker = 1e9;
    double openClose = 1e9;  // median seconds of opening and closing the link once
};

double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Alternating rounds of the four, the median of each: a round's four run side by side, so a
// busy machine slows them alike, and the median leaves out the rounds it disturbed most.
Figures Measure(DeviceLink& link, size_t exchanges, const std::function<void()>& bare,
                const std::function<void()>& worker) {
    std::vector<double> pingPong, openClose, bareRuns, workerRuns;
    for (int round = 0; round < kRounds; ++round) {
        pingPong.push_back(PingPongSeconds(static_cast<long>(exchanges)));
        openClose.push_back(Seconds([&] {
            link.EnsureOpen();
            link.CloseCartridge();
        }));
        bareRuns.push_back(Seconds(bare));
        workerRuns.push_back(Seconds(worker));
    }
    Figures median;
    double count = static_cast<double>(exchanges);
    median.pingPong = MedianOf(pingPong);
    median.openClose = MedianOf(openClose);
    median.link = std::max(MedianOf(bareRuns) - median.openClose, 1e-9) / count;
    median.worker = std::max(MedianOf(workerRuns) - median.openClose, 1e-9) / count;
    return median;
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

void Report(const char* name, size_t exchanges, const Figures& f,
            std::vector<std::string>& ratios) {
    std::printf(
        "%-15s %6zu exchanges, us each: ping-pong %5.2f  bare link %5.2f  worker %5.2f"
        "  (open+close %.1f ms)\n",
        name, exchanges, f.pingPong * 1e6, f.link * 1e6, f.worker * 1e6, f.openClose * 1e3);
    char line[160];
    std::snprintf(line, sizeof line, "RATIO %s_vs_pingpong %.3f (goal >= 0.7)", name,
                  f.pingPong / f.worker);
    ratios.push_back(line);
    std::snprintf(line, sizeof line, "RATIO %s_vs_bare_link %.3f (goal >= 0.7)", name,
                  f.link / f.worker);
    ratios.push_back(line);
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
    Figures backup = Measure(
        link, backupPackets.size(), [&] { RawExchange(link, backupPackets); },
        [&] {
            SaveBackupParams params;
            params.notify = &notify;
            params.progress = &progress;
            params.store = &store;
            params.link = &link;
            params.storedPath = &stored;
            SaveBackupWorker(params);
            if (!stored.empty()) {
                std::filesystem::remove(stored);
            }
        });
    if (stored.empty()) {
        std::fprintf(stderr, "the backup stored nothing\n");
        status = 1;
    }
    Report("backup_256k", backupPackets.size(), backup, ratios);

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
    // The store holds the backups' entries; the first one is restored, so put its file back.
    std::string restoreFile = store.games.at(0).saves.at(0).path;
    {
        SaveRecord record;
        record.version = kSaveVersionBackup;
        record.gameName = "KX DEMO GAME";
        record.saveName = "Bench";
        record.data.assign(state.gameHeader.begin(), state.gameHeader.end());
        record.data.insert(record.data.end(), state.save.begin(), state.save.end());
        WriteSaveFile(restoreFile, record);
    }
    bool restored = false;
    Figures restore = Measure(
        link, restorePackets.size(), [&] { RawExchange(link, restorePackets); },
        [&] {
            SaveRestoreParams params;
            params.notify = &notify;
            params.progress = &progress;
            params.gameIndex = 0;
            params.saveIndex = 0;
            params.store = &store;
            params.link = &link;
            params.restored = &restored;
            SaveRestoreWorker(params);
        });
    if (!restored) {
        std::fprintf(stderr, "the restore did not complete\n");
        status = 1;
    }
    Report("restore_256k", restorePackets.size(), restore, ratios);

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
    Figures flash = Measure(
        link, flashPackets.size(), [&] { RawExchange(link, flashPackets); },
        [&] {
            std::atomic<int32_t> copied{0};
            FirmwareFlashParams params;
            params.notify = &notify;
            params.progress = &progress;
            params.image = image.data();
            params.copied = &copied;
            params.link = &link;
            FlashFirmwareWorker(params);
        });
    Report("firmware_flash", flashPackets.size(), flash, ratios);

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
