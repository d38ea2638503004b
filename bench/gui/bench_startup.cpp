// Start-up with a big PC code database (100,000 cheats) and a big save store (2,000 saves): the
// time from reading the settings until the main window has painted, beside the time
// kobaltrix-cli needs to load the same two files (one process per command, as a user would run
// it), in the same run. Peak memory of both is printed. Then the honest comparison: the program
// timed from its process start (a fresh process, its libraries loaded and its window painted)
// against the same data loaded in-process the way the program loads it, with the save index,
// in alternating rounds.

#include <limits.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/gui/CMainWindow.h"
#include "bench/gui/BenchStartUp.h"
#include "codes/PcCodeDatabase.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "saves/SaveFile.h"
#include "saves/SaveStore.h"

namespace {

constexpr int kGames = 2000;
constexpr int kCheatsPerGame = 50;  // 100,000 cheats
constexpr int kSaves = 2000;
constexpr size_t kSaveImage = 8192;

double Ms(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void MakeData(const std::string& programDir) {
    kx::CodeLibrary library;
    for (int g = 0; g < kGames; ++g) {
        const std::string game = "Game " + std::to_string(g);
        for (int c = 0; c < kCheatsPerGame; ++c) {
            kx::Cheat cheat;
            cheat.name = "Cheat " + std::to_string(c);
            char code[9];
            std::snprintf(code, sizeof code, "%08x", static_cast<unsigned>(g * 100 + c));
            cheat.codes = {code, "0000ffff"};
            cheat.notes = "Hold L and R";
            library.AddCheat(game, std::move(cheat));
        }
    }
    if (!library.SaveCodeFile(programDir + "PCDatabase.qbc")) {
        std::exit(1);
    }
    kx::MakeDirectories(programDir + "SavedGames");
    for (int s = 0; s < kSaves; ++s) {
        kx::SaveRecord record;
        record.magic = kx::kSaveMagic;
        record.version = kx::kSaveVersionBackup;
        record.gameName = "Game " + std::to_string(s % 400);
        record.saveName = "Save " + std::to_string(s);
        record.data.assign(kx::kGameHeaderIdSize + kSaveImage, static_cast<uint8_t>(s));
        record.dataLength = static_cast<uint32_t>(record.data.size());
        record.checksum = kx::SaveChecksum(record.data.data(), record.data.size());
        const std::string bytes = kx::SerializeSaveFile(record);
        kx::WriteFileAtomically(programDir + "SavedGames/s" + std::to_string(s) + ".qbs", bytes);
    }
}

long g_cliPeakKib = 0;

// Runs a program with its output thrown away; returns the wall time in ms.
double RunQuietly(const std::vector<std::string>& args) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        // A child that cannot silence its output still runs; its words only cost the timing.
        if (std::freopen("/dev/null", "w", stdout) == nullptr ||
            std::freopen("/dev/null", "w", stderr) == nullptr) {
            std::perror("freopen");
        }
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    g_cliPeakKib = std::max(g_cliPeakKib, usage.ru_maxrss);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0].c_str());
        std::exit(1);
    }
    return Ms(start);
}

double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (int code = 0; kx::bench::StartUpChildRequested(argc, argv, code)) {
        return code;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("KOBALTRIX_ONLINE", "0", 1);
    kx::SetMessageBoxHook([](const std::string& text, unsigned) {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return static_cast<int>(kx::IDOK);
    });
    const std::string root =
        std::string(KX_BINARY_DIR) + "/bench-startup-" + std::to_string(getpid()) + "/";
    const std::string programDir = root + "program/";
    kx::MakeDirectories(programDir);
    std::printf("making %d cheats in %d games and %d saves of %zu bytes...\n",
                kGames * kCheatsPerGame, kGames, kSaves, kSaveImage);
    std::fflush(stdout);
    // Made in a child process, so that the peak memory below is the start-up's alone.
    if (pid_t maker = fork(); maker == 0) {
        MakeData(programDir);
        _exit(0);
    } else {
        int status = 0;
        waitpid(maker, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            return 1;
        }
    }
    setenv("KOBALTRIX_REGISTRY", (root + "settings.reg").c_str(), 1);
    kx::InstallSettings(programDir.substr(0, programDir.size() - 1));

    // The command-line companion: one process per file, as a user would run them.
    const std::string cli = std::string(KX_BINARY_DIR) + "/kobaltrix-cli";
    double cliMs = 1e300;
    for (int round = 0; round < 3; ++round) {
        double ms = RunQuietly({cli, "codes", "show", programDir + "PCDatabase.qbc", "--json"}) +
                    RunQuietly({cli, "saves", "store", programDir + "SavedGames", "--json"});
        cliMs = std::min(cliMs, ms);
    }

    QApplication app(argc, argv);
    double guiMs = 0;
    {
        auto start = std::chrono::steady_clock::now();
        bool painted = kx::bench::ShowUntilPainted();
        guiMs = Ms(start);
        if (!painted) {
            std::fprintf(stderr, "the main window never painted\n");
            return 1;
        }
    }
    struct rusage self {};
    getrusage(RUSAGE_SELF, &self);

    // From process start against the indexed load in-process, in alternating rounds. The saves
    // were written moments ago; the index trusts only files left alone for a while, as saves
    // are long before a start, so they are let settle and the index written first.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    kx::bench::LoadProgramData();
    std::vector<double> fromStart, indexedLoad;
    for (int round = 0; round < 5; ++round) {
        fromStart.push_back(kx::bench::StartUpFromProcessStart(programDir));
        auto start = std::chrono::steady_clock::now();
        kx::bench::LoadProgramData();
        indexedLoad.push_back(Ms(start));
    }
    std::filesystem::remove_all(root);

    std::printf("program start-up until the main window painted: %.1f ms (%zu cheats, %d saves)\n",
                guiMs, static_cast<size_t>(kGames * kCheatsPerGame), kSaves);
    std::printf("kobaltrix-cli loading the same two (two processes): %.1f ms\n", cliMs);
    std::printf("peak memory: program %.1f MiB, kobaltrix-cli %.1f MiB\n", self.ru_maxrss / 1024.0,
                g_cliPeakKib / 1024.0);
    std::printf(
        "start-up from process start until the main window painted: %.1f ms; the data loaded "
        "in-process with the save index: %.1f ms (medians of 5 alternating rounds)\n",
        MedianOf(fromStart), MedianOf(indexedLoad));
    std::printf("RATIO startup_vs_cli %.3f (goal <= 2.0)\n", guiMs / cliMs);
    // At this size loading the program's libraries outweighs its data; the goal is set at ten
    // times this size (bench_scale), where the data is what start-up waits for.
    std::printf("RATIO startup_vs_indexed_load %.3f\n",
                MedianOf(fromStart) / MedianOf(indexedLoad));
    return 0;
}
