// The download window over a transfer that reports as the real one does, from its own thread,
// and over the real download stream against a local HTTP server.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <thread>

#include "online/gui/DownloadDialog.h"
#include "platform/AtomicFile.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/OnlineTestEnv.h"
#include "tests/support/TestSupport.h"
#include "ui/gui/CSkinButton.h"

namespace kx {
namespace {

// Posts what the caller scripted for each file, from a worker thread.
class ScriptedTransfer : public DownloadTransfer {
  public:
    // Every Start posts the same script, copied at construction.
    explicit ScriptedTransfer(std::vector<WindowMessage> script) : script_(std::move(script)) {}
    ~ScriptedTransfer() override {
        // A joinable std::thread that is destroyed calls std::terminate, so the posting thread is
        // joined here.
        if (worker_.joinable()) {
            worker_.join();
        }
    }
    bool Start(const std::string& url, const std::string&,
               std::shared_ptr<MessageTarget> target) override {
        // "bad" makes Start fail without starting a thread.
        if (url == "bad") {
            return false;
        }
        // The thread captures the target and its own copy of the script, so posting never touches
        // this object. The messages arrive in order from another thread.
        worker_ = std::thread([target, script = script_] {
            for (const WindowMessage& message : script) {
                target->Post(message);
            }
        });
        return true;
    }
    // Cancel only records the flag: messages already being posted still arrive.
    void Cancel() override { cancelled = true; }
    bool cancelled = false;

  private:
    std::vector<WindowMessage> script_;
    std::thread worker_;
};

// The third value is the status code that ProgressText looks at.
WindowMessage Progress(uint32_t progress, uint32_t maximum, uint32_t code, std::string text) {
    return WindowMessage{WM_DOWNLOAD_PROGRESS, 0, 0,
                         DownloadProgress{progress, maximum, code, std::move(text)}};
}

// Each call gives a fresh transfer with the same script.
DownloadTransferFactory Factory(std::vector<WindowMessage> script) {
    return [script] { return std::make_unique<ScriptedTransfer>(script); };
}

// The connection is forced on for the dialogs whose transfers are scripted.
class ScriptedDownloadDialogTest : public ::testing::Test {
  protected:
    // EnvGuard sets KOBALTRIX_ONLINE to "1" for the fixture's lifetime, so no real connection is
    // looked for.
    test::EnvGuard online_{"KOBALTRIX_ONLINE", "1"};
};

TEST_F(ScriptedDownloadDialogTest, TwoFilesShowTheirTitlesThenDoneAndOkOneSecondLater) {
    // Each file reports connecting, half its bytes, then its last data.
    std::vector<WindowMessage> script = {Progress(0, 2048, 2, "127.0.0.1"),
                                         Progress(1024, 2048, 5, "http://127.0.0.1/a.qbs")};
    int started = 0;
    // Counts the transfers the dialog starts, and ends each file's script with
    // WM_DOWNLOAD_LAST_DATA so the dialog moves on to the next file.
    DownloadTransferFactory factory = [&started, script]() -> std::unique_ptr<DownloadTransfer> {
        ++started;
        std::vector<WindowMessage> steps = script;
        steps.push_back(WindowMessage{WM_DOWNLOAD_LAST_DATA, 0, 0, {}});
        return std::make_unique<ScriptedTransfer>(steps);
    };
    DownloadDialog dialog({"http://127.0.0.1/a.qbs", "http://127.0.0.1/b.qbs"},
                          {"/tmp/a.qbs", "/tmp/b.qbs"}, "Downloading the selected game-saves..\n",
                          factory);
    QStringList titles;
    // Records every title change, so the order of titles across both files can be checked.
    QObject::connect(&dialog, &QWidget::windowTitleChanged,
                     [&titles](const QString& title) { titles << title; });
    QElapsedTimer clock;
    dialog.Begin();
    EXPECT_EQ(dialog.windowTitle(), "Downloading file 1 / 2");
    test::SaveScreenshot(&dialog, "download_dialog_start");
    // The Cancel button becomes disabled only once every file is done, and the clock for the
    // delayed close starts from there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.CancelButton()->isEnabled(); }, 20000));
    clock.start();
    EXPECT_EQ(titles, (QStringList{"Downloading file 1 / 2", "Downloading file 2 / 2"}));
    EXPECT_EQ(dialog.CancelButton()->text(), "Done");
    EXPECT_EQ(dialog.StatusText(), "Done");
    EXPECT_EQ(started, 2);
    test::SaveScreenshot(&dialog, "download_dialog_done");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 20000));
    // The dialog must close by itself, and the check accepts 900 ms or more after Done.
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(dialog.result(), DownloadDialog::kOk);
}

TEST(DownloadDialogTest, ProgressTextsFollowTheStatusCode) {
    struct Case {
        DownloadProgress progress;
        const char* text;
    };
    // The expected percents match whole-number progress / (maximum / 100), with 0 when maximum is
    // below 100. So 512 / 10 = 51, 50 of 99 gives 0, and 1000 / 10 = 100. Code 11 ignores the
    // text, and code 4 gives an empty string.
    const Case cases[] = {
        {{50, 99, 5, "http://h/f"}, "0% complete -Downloading from\n'http://h/f'"},
        {{512, 1024, 5, "http://h/f"}, "51% complete -Downloading from\n'http://h/f'"},
        {{0, 0, 1, "h"}, "0% complete -Finding resource\n'h'"},
        {{0, 1000, 2, "127.0.0.1"}, "0% complete -Connecting to\n'127.0.0.1'"},
        {{1000, 1000, 6, "f"}, "100% complete -Finished Downloading\n'f'"},
        {{0, 0, 11, "ignored"}, "0% complete -\nSending request.."},
        {{10, 100, 4, "other"}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DownloadDialog::ProgressText(c.progress), c.text) << c.progress.statusCode;
    }
}

TEST_F(ScriptedDownloadDialogTest, AMaximumBelow100Shows0Percent) {
    DownloadDialog dialog({"http://127.0.0.1/x"}, {"/tmp/x"}, "",
                          Factory({Progress(60, 80, 5, "http://127.0.0.1/x")}));
    dialog.Begin();
    // Waits for the first progress message to set the status text: 60 of 80 must show 0%.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.StatusText().isEmpty(); }, 20000));
    EXPECT_TRUE(dialog.StatusText().startsWith("0% complete -"));
    test::SaveScreenshot(&dialog, "download_dialog_progress");
    // Rejecting the dialog mid-download makes the result kCancel.
    dialog.reject();
    EXPECT_EQ(dialog.result(), DownloadDialog::kCancel);
}

TEST_F(ScriptedDownloadDialogTest, EmptyOrMismatchedListsAndNoConnectionEndWithCancel) {
    // Each case gives kCancel: lists that are empty, two URLs against one destination, or a
    // connectivity check that reports no connection.
    DownloadDialog empty({}, {}, "", Factory({}));
    EXPECT_EQ(empty.Run(), DownloadDialog::kCancel);
    DownloadDialog mismatched({"a", "b"}, {"x"}, "", Factory({}));
    EXPECT_EQ(mismatched.Run(), DownloadDialog::kCancel);
    DownloadDialog offline({"a"}, {"x"}, "", Factory({}));
    offline.SetConnectivityCheck([] { return false; });
    EXPECT_EQ(offline.Run(), DownloadDialog::kCancel);
}

TEST_F(ScriptedDownloadDialogTest, AnUnwritableDestinationSaysSoAndWaitsForCancel) {
    test::ScriptedPrompt prompt;
    // A destination that can't be opened is reported in a message box. The dialog stays visible
    // and idle until Cancel is pressed.
    DownloadDialog dialog({"bad"}, {"/no/such/folder/x.qbs"}, "", Factory({}));
    dialog.Begin();
    EXPECT_TRUE(prompt.Saw("Can't open file '/no/such/folder/x.qbs'"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.Downloading());
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), DownloadDialog::kCancel);
}

// The dialog as the program runs it: no factory, so the download stream over libcurl fetches
// from a real HTTP server on 127.0.0.1.
class StreamDownloadDialogTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp skips the test body when the server didn't start.
    void SetUp() override { ASSERT_TRUE(env_.Server().Started()); }

    test::OnlineTestEnv env_;
    test::TempDir out_;
};

TEST_F(StreamDownloadDialogTest, TwoFilesFromTheServerThenDoneAndOkOneSecondLater) {
    const std::string first(5000, 'a');
    const std::string second = "second file";
    env_.Server().Put("/files/one.qbs", first);
    env_.Server().Put("/files/two.qbs", second);
    // The first file comes slowly enough to be seen while it is fetched.
    env_.Server().SetFault("/files/one.qbs", test::HttpTestServer::Fault::Slow, 100);
    DownloadDialog dialog(
        {env_.Server().Url("/files/one.qbs"), env_.Server().Url("/files/two.qbs")},
        {out_.File("one.qbs"), out_.File("two.qbs")}, "Downloading the selected game-saves..\n");
    QStringList titles;
    QObject::connect(&dialog, &QWidget::windowTitleChanged,
                     [&titles](const QString& title) { titles << title; });
    dialog.Begin();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), "Downloading file 1 / 2");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dialog.StatusText().contains("Downloading from"); }, 60000));
    EXPECT_EQ(dialog.CurrentIndex(), 0);
    // The destination appears only once the file is complete, and no .part files remain
    // afterwards.
    EXPECT_FALSE(FileExists(out_.File("one.qbs")));  // only the partial file while it comes
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.CancelButton()->isEnabled(); }, 60000));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(titles, (QStringList{"Downloading file 1 / 2", "Downloading file 2 / 2"}));
    EXPECT_EQ(dialog.CancelButton()->text(), "Done");
    EXPECT_EQ(dialog.StatusText(), "Done");
    EXPECT_EQ(test::ReadFileOrEmpty(out_.File("one.qbs")), first);
    EXPECT_EQ(test::ReadFileOrEmpty(out_.File("two.qbs")), second);
    EXPECT_FALSE(FileExists(out_.File("one.qbs.part")));
    EXPECT_FALSE(FileExists(out_.File("two.qbs.part")));
    // Rejecting after Done still ends with kOk and a delayed close.
    dialog.reject();  // too late to cancel: the files are in
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 20000));
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(dialog.result(), DownloadDialog::kOk);
}

TEST_F(StreamDownloadDialogTest, PercentWhileItComesThenCancelLeavesNothing) {
    struct Case {
        size_t size;
        long sent;  // then the server falls silent
        const char* percent;
    } cases[] = {{80, 40, "0% complete -"}, {1000, 500, "50% complete -"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string path = "/files/" + std::to_string(c.size) + ".qbs";
        env_.Server().Put(path, std::string(c.size, 'x'));
        // The server stops after c.sent bytes, so the dialog stays mid-download at a known
        // percent.
        env_.Server().SetFault(path, test::HttpTestServer::Fault::Stall, c.sent);
        const std::string url = env_.Server().Url(path);
        const std::string destination = out_.File(std::to_string(c.size) + ".qbs");
        DownloadDialog dialog({url}, {destination}, "");
        dialog.Begin();
        const QString expected =
            QString(c.percent) + "Downloading from\n'" + QString::fromStdString(url) + "'";
        // On a timeout, the last status text is printed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.StatusText() == expected; }, 60000))
            << dialog.StatusText().toStdString();
        EXPECT_TRUE(dialog.Downloading());
        if (c.size == 80) {
            test::SaveScreenshot(&dialog, "download_dialog_stream");
        }
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), DownloadDialog::kCancel);
        // Cancel removes both the destination and its partial file.
        EXPECT_FALSE(FileExists(destination));
        EXPECT_FALSE(FileExists(destination + ".part"));
    }
}

TEST_F(StreamDownloadDialogTest, WithoutAConnectionItEndsWithCancelAndFetchesNothing) {
    // This guard turns the connection off for this test only, inside the fixture's environment.
    test::EnvGuard offline("KOBALTRIX_ONLINE", "0");
    env_.Server().Put("/files/x.qbs", "x");
    DownloadDialog dialog({env_.Server().Url("/files/x.qbs")}, {out_.File("x.qbs")}, "");
    EXPECT_EQ(dialog.Run(), DownloadDialog::kCancel);
    // The server never received a request for the file.
    EXPECT_EQ(env_.Server().RequestCount("/files/x.qbs"), 0u);
    EXPECT_FALSE(FileExists(out_.File("x.qbs")));
}

}  // namespace
}  // namespace kx
