// The program's entry point: the installer stand-in (--install [DIR]) or the program itself,
// which runs as one copy per user, loads the PC code database and the save store, runs the main
// window until it closes, and stores the page it showed.

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <string>

#include "app/FirstStart.h"
#include "app/InstanceRequest.h"
#include "app/Shutdown.h"
#include "app/gui/CMainWindow.h"
#include "app/gui/InstanceChannel.h"
#include "app/gui/QtInteraction.h"
#include "codes/PcCodeDatabase.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "res/Strings.h"
#include "saves/SaveStore.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/SkinMessageBox.h"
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
    int exitNow = -1;  // >= 0: --help, --version or a usage error was handled; end with it
};

// Qt's own window-system options (taken by QApplication itself), so that they are not refused
// as unknown here; the ones with a value.
const char* const kQtOptionsWithValue[] = {"platform",        "platformpluginpath",
                                           "platformtheme",   "plugin",
                                           "qwindowgeometry", "qwindowicon",
                                           "qwindowtitle",    "style",
                                           "stylesheet",      "display",
                                           "geometry",        "session"};
const char* const kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

void Print(FILE* out, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), out);
}

// The command line as the shortcut and the file manager give it: "kobaltrix [/nologo] [FILE]",
// "kobaltrix --install [DIR]". "/nologo" (or "--nologo", "-nologo") turns the splash off.
CommandLine ParseCommandLine(int argc, char** argv) {
    QCoreApplication::setApplicationName("kobaltrix");
    QCoreApplication::setApplicationVersion(KX_PROGRAM_VERSION_STRING);
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Kobaltrix for GBA: keeps the cheat codes and game saves of a Kobaltrix cartridge in "
        "step with a database on this computer and the maker's online database, and upgrades "
        "the cartridge's firmware.");
    // Single-dash words are whole options, as Qt's own "-platform" and the old "-nologo".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
    const QCommandLineOption version("version", "Show the version and exit.");
    const QCommandLineOption nologo("nologo", "Start without the splash window (also /nologo).");
    const QCommandLineOption install(
        "install",
        "Create the settings, the program folder DIR (by default "
        "~/.local/share/Morvanta/KobaltrixGBA), its SavedGames folder and an empty "
        "code database, then exit. A first start does the same by itself.");
    QCommandLineOption screenshot("screenshot", "Save a picture of the main window and exit.",
                                  "PNG");
    screenshot.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({help, version, nologo, install, screenshot});
    for (const char* name : kQtOptionsWithValue) {
        QCommandLineOption option(name, QString(), "value");
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kQtFlags) {
        QCommandLineOption option(name);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    parser.addPositionalArgument(
        "FILE",
        "A code file (.qbc, .kxc), save file (.qbs) or firmware upgrade (.kxu) to open; "
        "with --install, the program folder.",
        "[FILE | --install [DIR]]");

    CommandLine line;
    if (!parser.parse(arguments)) {
        Print(stderr, "kobaltrix: " + parser.errorText() +
                          "\nRun with --help for more "
                          "information.\n");
        line.exitNow = 2;
        return line;
    }
    if (parser.isSet(help)) {
        Print(stdout, parser.helpText().replace("<executable_name>", "kobaltrix"));
        line.exitNow = 0;
        return line;
    }
    if (parser.isSet(version)) {
        Print(stdout, "kobaltrix " + QCoreApplication::applicationVersion() + "\n");
        line.exitNow = 0;
        return line;
    }
    line.install = parser.isSet(install);
    line.showSplash = !parser.isSet(nologo);
    line.screenshot = parser.value(screenshot).toLocal8Bit().toStdString();
    QStringList positional = parser.positionalArguments();
    if (positional.removeAll("/nologo") > 0) {
        line.showSplash = false;
    }
    if (!positional.isEmpty()) {
        // A path is bytes: take the argument as given rather than through QString.
        const QByteArray bytes = positional.first().toLocal8Bit();
        for (int i = 1; i < argc; ++i) {
            if (bytes == argv[i]) {
                (line.install ? line.installDir : line.file) = argv[i];
                break;
            }
        }
        line.fileGiven = !line.install;
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line = ParseCommandLine(argc, argv);
    if (line.exitNow >= 0) {
        return line.exitNow;
    }
    if (line.install) {
        std::string error;
        if (!kx::InstallProgram(line.installDir, &error)) {
            std::fprintf(stderr, "kobaltrix: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    {
        // A new user (a package installs nothing per user) gets what the installer would make;
        // settings that exist, even broken, are left for the start-up messages to report.
        std::string error;
        if (!kx::InstallOnFirstStart(&error)) {
            std::fprintf(stderr, "kobaltrix: %s\n", error.c_str());
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("KobaltrixGBA");
    // On Wayland the window's app id, which ties it to its launcher and AppStream entry.
    QGuiApplication::setDesktopFileName("com.morvanta.kobaltrix");
    QApplication::setQuitOnLastWindowClosed(false);

    // A copy already running takes the request and this one ends, touching nothing. The lock
    // decides which copy runs, so two copies started together cannot both stay.
    kx::InstanceRequest request;
    if (line.fileGiven) {
        request.command = kx::kInstanceOpenFile;
        // The running copy has a working folder of its own: a relative name means this one's.
        request.path = kx::PathToCore(QFileInfo(kx::PathFromCore(line.file)).absoluteFilePath());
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
                kx::SkinMessageBox::Show(kx::NamedString("AppPathTooLong"),
                                         kx::MB_OK | kx::MB_ICONEXCLAMATION);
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
    kx::PcSaveStore().LoadDirectory(kx::PcSaveStorePattern(), kx::PcSaveStoreIndexPath());
    kx::PcSaveStore().SortStore();
    if (line.fileGiven) {
        window->SetOpenedFile(line.file);
    }
    channel.SetHandler(
        [window](const kx::InstanceRequest& received) { window->HandleInstanceRequest(received); });
    // Closing ends the program within a moment whatever the network does; from the moment the
    // window goes, a new start is a copy of its own rather than a hand-over to this closing one.
    window->SetClosingHook([&channel] {
        kx::BeginShutdown();
        channel.SetHandler({});
        channel.Release();
    });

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
