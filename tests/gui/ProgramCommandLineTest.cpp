// The program's own command line (help, version, usage errors, --install) and its first start
// for a user who has no settings yet, as a package leaves it.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "codes/CodeFile.h"
#include "codes/CodeLibrary.h"
#include "platform/AtomicFile.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

// Each program run gets a minute; past that, Run kills the process and the run keeps status -1.
constexpr int kWaitMs = 60000;

struct ProgramRun {
    // A crash also leaves -1, since Run copies the exit code only for a normal exit.
    int status = -1;  // -1: killed, for instance because a message box waited for an answer
    std::string out;
    std::string err;
};

class ProgramCommandLine : public ::testing::Test {
  protected:
    // The child's settings and data go under the temporary home: HOME is moved there and the XDG
    // data and config overrides are removed, so the Home paths the tests check are the real ones.
    // Online use is off and the cartridge setting names a file that is never made.
    ProgramCommandLine() {
        MakeDirectories(dir_.File("run"));
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        env_.insert("HOME", QString::fromStdString(dir_.File("home")));
        env_.remove("XDG_DATA_HOME");
        env_.remove("XDG_CONFIG_HOME");
        env_.remove("KOBALTRIX_REGISTRY");
        // The directory must exist first, which is why the constructor makes "run" before building
        // the environment.
        env_.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir_.File("run")));
        env_.insert("KOBALTRIX_ONLINE", "0");
        env_.insert("KOBALTRIX_CARTRIDGE", QString::fromStdString("sim:" + dir_.File("none")));
    }

    ProgramRun Run(const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(env_);
        process.start(QString::fromStdString(test::BuiltProgram("kobaltrix")), arguments);
        ProgramRun run;
        // After a kill, the second wait lets the process end before its output is read.
        if (!process.waitForFinished(kWaitMs)) {
            process.kill();
            process.waitForFinished();
        } else if (process.exitStatus() == QProcess::NormalExit) {
            run.status = process.exitCode();
        }
        run.out = process.readAllStandardOutput().toStdString();
        run.err = process.readAllStandardError().toStdString();
        return run;
    }

    std::string Home(const std::string& path) const { return dir_.File("home/" + path); }

    test::TempDir dir_;
    QProcessEnvironment env_;
};

TEST_F(ProgramCommandLine, HelpAndVersionNeedNoDisplay) {
    // With no platform plugin and no display variables, a passing run shows that help and version
    // return before any window system is needed.
    env_.remove("QT_QPA_PLATFORM");
    env_.remove("DISPLAY");
    env_.remove("WAYLAND_DISPLAY");
    ProgramRun help = Run({"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    for (const char* shown : {"--install", "--nologo", "--version", "FILE"}) {
        EXPECT_NE(help.out.find(shown), std::string::npos) << shown << "\n" << help.out;
    }
    // The short form must print the same text, byte for byte.
    EXPECT_EQ(Run({"-h"}).out, help.out);
    ProgramRun version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("kobaltrix ") + KX_PROGRAM_VERSION_STRING + "\n");
    // Printing help or version must not create the settings file.
    EXPECT_FALSE(FileExists(Home(".config/Morvanta/Kobaltrix for GBA.reg")));
}

TEST_F(ProgramCommandLine, UnknownOptionsAreUsageErrors) {
    ProgramRun run = Run({"--frobnicate"});
    // Exit status 2 marks a usage error, which is different from 0 and from the -1 of a killed
    // run.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("frobnicate"), std::string::npos) << run.err;
    EXPECT_FALSE(FileExists(Home(".config/Morvanta/Kobaltrix for GBA.reg")));
}

TEST_F(ProgramCommandLine, InstallMakesTheFolderAndAnEmptyCodeDatabase) {
    ProgramRun run = Run({"--install", QString::fromStdString(dir_.File("mine"))});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(IsDirectory(dir_.File("mine/SavedGames")));
    CodeLibrary library;
    // The database must load as a code file, not merely exist.
    EXPECT_TRUE(LoadCodeFile(library, dir_.File("mine/PCDatabase.qbc")));
    EXPECT_TRUE(FileExists(Home(".config/Morvanta/Kobaltrix for GBA.reg")));
}

TEST_F(ProgramCommandLine, AFirstStartWithoutSettingsShowsNoMessage) {
    // A message box would wait for an answer offscreen, and the run would be killed.
    ProgramRun run =
        Run({"/nologo", "--screenshot", QString::fromStdString(dir_.File("first.png"))});
    // Status 0 here also means the run was not killed, so nothing waited for an answer.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("message:"), std::string::npos) << run.err;
    EXPECT_TRUE(FileExists(dir_.File("first.png")));
    EXPECT_TRUE(FileExists(Home(".config/Morvanta/Kobaltrix for GBA.reg")));
    // With the XDG variables removed, data goes to the default share folder under HOME.
    EXPECT_TRUE(IsDirectory(Home(".local/share/Morvanta/KobaltrixGBA/SavedGames")));
    EXPECT_TRUE(FileExists(Home(".local/share/Morvanta/KobaltrixGBA/PCDatabase.qbc")));
}

}  // namespace
}  // namespace kx
