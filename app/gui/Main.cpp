// The program's entry point: the installer stand-in (--install [DIR]) or the program itself,
// which runs as one copy per user, loads the PC code database and the save store, runs the main
// window until it closes, and stores the page it showed.

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/InstanceRequest.h"
#include "app/Settings.h"
#include "app/Shutdown.h"
#include "app/gui/CMainWindow.h"
#include "app/gui/InstanceChannel.h"
#include "codes/PcCodeDatabase.h"
#include "platform/AtomicFile.h"
#include "res/Strings.h"
#include "saves/SaveStore.h"
#include "ui/gui/QtInteraction.h"
#include "ui/gui/SplashWindow.h"

namespace {

// How long a copy that finds another starting waits for it to listen.
constexpr int kRunningCopyWaitMs = 10000;

struct CommandLine {
    bool install = false;
    std::string installDir;
    std::string screenshot;  // render the main window into this PNG once it is up, then quit
    bool showSplash = true;
    bool fileGiven = false;
    std::string file;
};

// The first argument that is not a switch names the file to open; "/nologo" (or "--nologo")
// turns the splash off.
CommandLine ParseCommandLine(int argc, char** argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--install") == 0) {
            line.install = true;
            if (i + 1 < argc) {
                line.installDir = argv[++i];
            }
        } else if (std::strcmp(arg, "--screenshot") == 0 && i + 1 < argc) {
            line.screenshot = argv[++i];
        } else if (std::strcmp(arg, "/nologo") == 0 || std::strcmp(arg, "--nologo") == 0 ||
                   std::strcmp(arg, "-nologo") == 0) {
            line.showSplash = false;
        } else if (std::strncmp(arg, "--", 2) == 0 || std::strcmp(arg, "-platform") == 0) {
            if (std::strcmp(arg, "-platform") == 0 && i + 1 < argc) {
                ++i;  // Qt's own switch and its value
            }
        } else if (!line.fileGiven) {
            line.fileGiven = true;
            line.file = arg;
        }
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line = ParseCommandLine(argc, argv);
    if (line.install) {
        std::string error;
        if (!kx::InstallSettings(line.installDir, &error)) {
            std::fprintf(stderr, "kobaltrix: %s\n", error.c_str());
            return 1;
        }
        // A fresh installation starts with an empty code database, as the installer ships it,
        // so the first start has nothing to complain about.
        kx::ReadSettings();
        if (!kx::FileExists(kx::PcCodeDatabasePath()) &&
            !kx::CodeLibrary().SaveCodeFile(kx::PcCodeDatabasePath())) {
            return 1;
        }
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("KobaltrixGBA");
    QApplication::setQuitOnLastWindowClosed(false);

    // A copy already running takes the request and this one ends, touching nothing. The lock
    // decides which copy runs, so two copies started together cannot both stay.
    kx::InstanceRequest request;
    if (line.fileGiven) {
        request.command = kx::kInstanceOpenFile;
        request.path = line.file;
    }
    kx::InstanceChannel channel;
    if (channel.ClaimRunningCopy() == kx::InstanceChannel::Claim::HeldByAnother) {
        kx::InstanceChannel::HandOver handOver =
            kx::InstanceChannel::SendToStartingCopy(request, kRunningCopyWaitMs);
        if (handOver == kx::InstanceChannel::HandOver::Refused) {
            // The path does not fit the record and is never cut short; the running copy is only
            // brought forward.
            if (kx::InstanceChannel::SendToStartingCopy(kx::InstanceRequest{},
                                                        kRunningCopyWaitMs) ==
                kx::InstanceChannel::HandOver::Delivered) {
                std::fprintf(stderr, "kobaltrix: %s\n", kx::NamedString("AppPathTooLong").c_str());
                return 1;
            }
        }
        if (handOver == kx::InstanceChannel::HandOver::Delivered) {
            return 0;
        }
        // The copy holding the lock never answered: this one runs, without listening.
    } else {
        channel.Listen();  // when it cannot listen, this copy simply runs alone
    }

    kx::QtInteraction::InstallAdapters();
    kx::SplashWindow::EnableSplash(line.showSplash && line.screenshot.empty());

    auto* window = new kx::CMainWindow();
    kx::StartPage = kx::ReadSettings();
    window->SetStartPage(kx::StartPage);
    kx::LoadPcCodeDatabase();
    kx::PcSaveStore().Clear();
    kx::PcSaveStore().LoadDirectory(kx::PcSaveStorePattern());
    kx::PcSaveStore().SortStore();
    if (line.fileGiven) {
        window->SetOpenedFile(line.file);
    }
    channel.SetHandler(
        [window](const kx::InstanceRequest& received) { window->HandleInstanceRequest(received); });

    if (!line.screenshot.empty()) {
        const QString path = QString::fromLocal8Bit(line.screenshot.c_str());
        QTimer::singleShot(1500, window, [window, path] {
            window->grab().save(path);
            window->done(1);
        });
    }
    window->exec();

    kx::ShutDownProgram(window->CurrentView());
    const bool setupStarted = window->SetupStarted();
    channel.SetHandler({});
    delete window;
    return setupStarted ? 1 : 0;
}
