// Start-up with a big PC code database (100,000 cheats) and a big save store (2,000 saves): the
// time from reading the settings until the main window has painted, beside the time
// kobaltrix-cli needs to load the same two files (one process per command, as a user would run
// it), in the same run. Peak memory of both is printed.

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
#include <vector>

#include "app/Settings.h"
#include "app/gui/CMainWindow.h"
#include "codes/PcCodeDatabase.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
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
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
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

class PaintWatch : public QObject {
  public:
    bool painted = false;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted = true;
        }
        return QObject::eventFilter(object, event);
    }
};

}  // namespace

int main(int argc, char** argv) {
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
        kx::StartPage = kx::ReadSettings();
        kx::LoadPcCodeDatabase();
        kx::PcSaveStore().Clear();
        kx::PcSaveStore().LoadDirectory(kx::PcSaveStorePattern(), kx::PcSaveStoreIndexPath());
        kx::PcSaveStore().SortStore();
        kx::CMainWindow window;
        window.SetStartPage(kx::StartPage);
        PaintWatch watch;
        window.installEventFilter(&watch);
        window.show();
        QElapsedTimer limit;
        limit.start();
        while (!watch.painted && limit.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        guiMs = Ms(start);
        if (!watch.painted) {
            std::fprintf(stderr, "the main window never painted\n");
            return 1;
        }
    }
    struct rusage self {};
    getrusage(RUSAGE_SELF, &self);
    std::filesystem::remove_all(root);

    std::printf("program start-up until the main window painted: %.1f ms (%zu cheats, %d saves)\n",
                guiMs, static_cast<size_t>(kGames * kCheatsPerGame), kSaves);
    std::printf("kobaltrix-cli loading the same two (two processes): %.1f ms\n", cliMs);
    std::printf("peak memory: program %.1f MiB, kobaltrix-cli %.1f MiB\n", self.ru_maxrss / 1024.0,
                g_cliPeakKib / 1024.0);
    std::printf("RATIO startup_vs_cli %.3f (goal <= 2.0)\n", guiMs / cliMs);
    return 0;
}
