// The program as a user starts it: the real `kobaltrix` process, offscreen, on its own settings
// file, program folder and socket folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "codes/CodeFile.h"
#include "codes/CodeLibrary.h"
#include "platform/AtomicFile.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

// The limit in milliseconds on each run of the program and on each wait for a file to appear. A
// run that passes it is killed and counts as -1.
constexpr int kWaitMs = 60000;

// Gives the path of a named picture in the build's screenshots folder, making the folder first.
// The program's pictures then lie beside those that SaveScreenshot writes.
QString ScreenshotPath(const QString& name) {
    const QString folder = QString(KX_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    return folder + "/" + name + ".png";
}

// Each test gets a fresh temporary folder, and env_ carries its paths to every child process, so
// all runs in one test share one settings file, program folder and socket folder.
class EndToEndTest : public ::testing::Test {
  protected:
    // The run folder must exist before any child starts, because XDG_RUNTIME_DIR points the
    // program's socket there. env_ must be filled before the install run, because Run takes it.
    EndToEndTest() {
        MakeDirectories(dir_.File("run"));
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        env_.insert("KOBALTRIX_REGISTRY", QString::fromStdString(Settings()));
        env_.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir_.File("run")));
        env_.insert("KOBALTRIX_ONLINE", "0");
        env_.insert("KOBALTRIX_CARTRIDGE", QString::fromStdString("sim:" + dir_.File("none")));
        // The variable is removed so that a skin chosen on the machine does not change what the
        // child draws.
        env_.remove("KOBALTRIX_SKIN");
        EXPECT_EQ(Run({"--install", QString::fromStdString(ProgramDir())}), 0);
    }

    std::string Settings() const { return dir_.File("settings.reg"); }
    std::string ProgramDir() const { return dir_.File("program"); }

    // Returns the exit code, or -1 when the process was killed after the limit or did not exit
    // normally. On a timeout, stderr_ still holds the previous run's text.
    int Run(const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(env_);
        process.start(QString::fromStdString(test::BuiltProgram("kobaltrix")), arguments);
        if (!process.waitForFinished(kWaitMs)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        stderr_ = process.readAllStandardError().toStdString();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Returns the whole line from the quoted name to the end of the line, for example "Start
    // Page"=dword:00000001. It returns an empty string when the name is absent, and the rest of
    // the file when there is no newline after it.
    std::string SettingValue(const std::string& name) {
        std::string text = test::ReadFileOrEmpty(Settings());
        size_t at = text.find("\"" + name + "\"=");
        return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
    }

    test::TempDir dir_;
    QProcessEnvironment env_;
    std::string stderr_;
};

TEST_F(EndToEndTest, StartsShowsTheStoredPageAndStoresItAtExit) {
    const QString codesPng = QString::fromStdString(dir_.File("codes.png"));
    ASSERT_EQ(Run({"--nologo", "--screenshot", codesPng}), 0) << stderr_;
    QImage codes(codesPng);
    EXPECT_EQ(codes.size(), QSize(760, 550));
    // After the first run, the settings file holds the codes view (page 1).
    EXPECT_NE(SettingValue("Start Page").find("00000001"), std::string::npos);

    // With "Start Page" 2 the saves view comes up and is stored again.
    std::string text = test::ReadFileOrEmpty(Settings());
    // The test edits the stored value in the file's own text, so the next run starts from page 2.
    size_t at = text.find("\"Start Page\"=dword:00000001");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string("\"Start Page\"=dword:00000001").size(),
                 "\"Start Page\"=dword:00000002");
    test::WriteFileOrFail(Settings(), text);
    const QString savesPng = QString::fromStdString(dir_.File("saves.png"));
    // The option is given here in its slash form, so this run also checks that form is accepted.
    ASSERT_EQ(Run({"/nologo", "--screenshot", savesPng}), 0) << stderr_;
    EXPECT_NE(SettingValue("Start Page").find("00000002"), std::string::npos);
    // A picture that differs from the first one shows that another view came up.
    EXPECT_NE(QImage(savesPng), codes);
    // Kept beside the other pictures for a person to look at.
    QImage(savesPng).save(ScreenshotPath("program_saves_view"));
    codes.save(ScreenshotPath("program_codes_view"));
}

TEST_F(EndToEndTest, ASecondCopyHandsItsFileToTheRunningOneAndEnds) {
    QProcess first;
    first.setProcessEnvironment(env_);
    first.start(QString::fromStdString(test::BuiltProgram("kobaltrix")), {"--nologo"});
    ASSERT_TRUE(first.waitForStarted(kWaitMs));
    // The socket file marks the first copy as ready, so no second copy runs before it can be
    // reached.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo::exists(QString::fromStdString(dir_.File("run/KobaltrixGBA"))); },
        kWaitMs));
    // This snapshot lets the test check later that the second copies left the settings untouched.
    const std::string settingsBefore = test::ReadFileOrEmpty(Settings());

    CodeLibrary library;
    library.AddCheat("Golden Sun", Cheat{"Max Coins", 0, 0, {"0a1b2c3d"}, ""});
    ASSERT_TRUE(library.SaveCodeFile(dir_.File("Handed.QBC")));
    EXPECT_EQ(Run({QString::fromStdString(dir_.File("Handed.QBC"))}), 0) << stderr_;
    EXPECT_EQ(Run({}), 0) << stderr_;  // only brings the first forward

    const std::string database = ProgramDir() + "/PCDatabase.qbc";
    // The handed file is stored after the second copy has ended, so the test polls. The library is
    // reset on each try so that a failed or partial read leaves nothing behind.
    ASSERT_TRUE(QTest::qWaitFor([&] { return FileExists(database); }, kWaitMs));
    CodeLibrary stored;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            stored = CodeLibrary();
            return ReadCodeFileBytes(test::ReadFileOrEmpty(database), stored) ==
                       CodeFileStatus::Ok &&
                   stored.Games().size() == 1;
        },
        kWaitMs));
    EXPECT_EQ(stored.Games()[0].name, "Golden Sun");
    EXPECT_EQ(test::ReadFileOrEmpty(Settings()), settingsBefore);
    EXPECT_EQ(first.state(), QProcess::Running);

    // The process is asked to end first, and killed only if it has not ended within the limit.
    first.terminate();
    if (!first.waitForFinished(kWaitMs)) {
        first.kill();
        first.waitForFinished();
    }
}

}  // namespace
}  // namespace kx
