#pragma once
// Start-up as the program does it, for the start-up benchmarks: the data loaded the program's way
// (the save store through its index file), the main window shown until it painted, and a round
// timed from process start: the benchmark starts itself again as a child that starts up and
// reports the time since the moment before it was started.

#include <limits.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/gui/CMainWindow.h"
#include "codes/PcCodeDatabase.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "saves/SaveStore.h"

namespace kx::bench {

inline constexpr const char* kStartUpChild = "--start-up-child";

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

// The program's data as it loads it at start: the code database and the save store through its
// index file, sorted.
inline void LoadProgramData() {
    kx::LoadPcCodeDatabase();
    kx::PcSaveStore().Clear();
    kx::PcSaveStore().LoadDirectory(kx::PcSaveStorePattern(), kx::PcSaveStoreIndexPath());
    kx::PcSaveStore().SortStore();
}

// Start-up until the main window painted, in an application that exists; false if it never did.
inline bool ShowUntilPainted() {
    kx::StartPage = kx::ReadSettings();
    LoadProgramData();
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
    return watch.painted;
}

inline int64_t MonotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The child of a round: started at `startNs` (the parent's clock, which is the system's
// monotonic one), it starts up as the program does and prints the milliseconds since then.
inline int RunStartUpChild(int argc, char** argv, int64_t startNs, const std::string& programDir) {
    kx::SetMessageBoxHook([](const std::string& text, unsigned) {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return static_cast<int>(kx::IDOK);
    });
    kx::InstallSettings(programDir.substr(0, programDir.size() - 1));
    QApplication app(argc, argv);
    if (!ShowUntilPainted()) {
        return 1;
    }
    std::printf("%.3f\n", static_cast<double>(MonotonicNs() - startNs) / 1e6);
    return 0;
}

// One round's start-up in a fresh process, from the moment before it is started.
inline double StartUpFromProcessStart(const std::string& programDir) {
    char self[PATH_MAX] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        std::exit(1);
    }
    int64_t start = MonotonicNs();
    std::string command = std::string("'") + self + std::string("' ") + kStartUpChild + " " +
                          std::to_string(start) + " '" + programDir + "'";
    std::FILE* child = ::popen(command.c_str(), "r");
    double ms = -1;
    if (child == nullptr || std::fscanf(child, "%lf", &ms) != 1 || ::pclose(child) != 0) {
        std::fprintf(stderr, "the start-up child failed\n");
        std::exit(1);
    }
    return ms;
}

// Runs the child of a round when the benchmark was started as one: true with its exit code.
inline bool StartUpChildRequested(int argc, char** argv, int& exitCode) {
    if (argc != 4 || std::string(argv[1]) != kStartUpChild) {
        return false;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("KOBALTRIX_ONLINE", "0", 1);
    exitCode = RunStartUpChild(1, argv, std::atoll(argv[2]), argv[3]);
    return true;
}

}  // namespace kx::bench
