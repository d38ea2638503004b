/*
 * Tests the download layer against a local HTTP test server from `OnlineTestEnv`: the status-line
 * text, SHA-256 digests, the streaming feed, multi-file download lists, the `.part` handling and
 * the choice of a free final name, and launching a signed setup. `DownloadTest` gives each test a
 * fresh server, a working folder and a scripted prompt that records what would have been shown to
 * the user. `SetupLaunchTest` adds a private `TMPDIR`, a signing key and a version number newer
 * than the program. Most tests run a download to its end, then check the files on disk, the
 * server's request counts and the prompts shown.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "online/DownloadList.h"
#include "online/FileDownload.h"
#include "online/MyAdFeed.h"
#include "online/SetupLaunch.h"
#include "online/Sha256.h"
#include "online/SignedDownload.h"
#include "online/VersionInfo.h"
#include "platform/AtomicFile.h"
#include "platform/Settings.h"
#include "tests/support/OnlineTestEnv.h"
#include "tests/support/TestSigner.h"

namespace kx {
namespace {

using namespace std::chrono_literals;
using test::HttpTestServer;
using test::OnlineTestEnv;
using test::ReadFileOrEmpty;
using test::ScriptedPrompt;

// The percent is `progress / (max / 100)` in integer arithmetic, or 0 when `max / 100` is 0. So 50
// of 200 gives 50 / 2 = 25, 50 of 99 gives 0, and 199 of 199 gives 199 / 1 = 199. Status code 4
// has no line, so its text is empty.
TEST(DownloadStatusTest, PercentRuleAndTheLineOfEachStatusCode) {
    // Each case pairs a progress record with the exact text expected, including the line feed
    // before the quoted URL.
    struct Case {
        DownloadProgress record;
        const char* text;
    } cases[] = {
        {{50, 99, 5, "u"}, "0% complete -Downloading from\n'u'"},
        {{50, 200, 1, "host"}, "25% complete -Finding resource\n'host'"},
        {{0, 0, 2, "127.0.0.1"}, "0% complete -Connecting to\n'127.0.0.1'"},
        {{1000, 1000, 6, "u"}, "100% complete -Finished Downloading\n'u'"},
        {{0, 0, 11, ""}, "0% complete -\nSending request.."},
        {{10, 100, 4, "x"}, ""},
        {{199, 199, 5, "u"}, "199% complete -Downloading from\n'u'"},  // 199 / (199 / 100)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DownloadStatusText(c.record), c.text);
    }
}

// The digests are compared as 64 lowercase hex characters, so both the hashing and the hex
// formatting are checked. The empty input covers the padding-only block.
TEST(Sha256Test, KnownDigests) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // This 56-byte input forces the length to spill into a second padded block.
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

class DownloadTest : public ::testing::Test {
  protected:
    // Every test needs the local server, so a server that failed to start stops the test here
    // instead of producing misleading failures later.
    void SetUp() override { ASSERT_TRUE(env_.Server().Started()); }

    // Gives repeatable non-constant content: byte i is seed + 7·i, wrapping within char. Transfers
    // that reorder or drop bytes therefore show up in comparisons.
    static std::string Bytes(size_t size, char seed) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>(seed + i * 7);
        }
        return bytes;
    }

    OnlineTestEnv env_;
    ScriptedPrompt prompt_;
};

// Runs a 100000-byte file and an empty one through the feed and checks the sequence of status
// codes. Consecutive repeats are folded together, and progress must never go backwards.
TEST_F(DownloadTest, StreamReportsInTheBindingOrderAndLastDataLast) {
    env_.Server().Put("/files/a.bin", Bytes(100000, 'a'));
    env_.Server().Put("/files/empty.bin", "");
    for (const char* path : {"/files/a.bin", "/files/empty.bin"}) {
        SCOPED_TRACE(path);
        std::string out = env_.Dir() + "stream.out";
        // The feed writes the received bytes into this sink, so the test owns it and closes it
        // only after `Close`.
        std::FILE* sink = std::fopen(out.c_str(), "wb");
        MessageQueue window;
        CMyAdFeed feed(&window);
        feed.SetSink(sink);
        ASSERT_TRUE(feed.Open(env_.Server().Url(path)));
        // Waits at most 60 seconds for the last-data notice; the history is only complete after
        // it.
        ASSERT_TRUE(window.WaitFor(WM_DOWNLOAD_LAST_DATA, 60s).has_value());
        feed.Close();
        std::fclose(sink);
        std::vector<uint32_t> codes;
        uint32_t lastProgress = 0;
        const auto history = window.History();
        for (const WindowMessage& m : history) {
            if (m.id == WM_DOWNLOAD_PROGRESS) {
                const auto& record = std::any_cast<const DownloadProgress&>(m.payload);
                // Many progress records share one status code, so only changes are kept. This
                // makes the expected list independent of chunk sizes.
                if (codes.empty() || codes.back() != record.statusCode) {
                    codes.push_back(record.statusCode);
                }
                EXPECT_GE(record.progress, lastProgress);
                lastProgress = record.progress;
            }
        }
        // The last-data notice must be the final message even when no data arrived.
        EXPECT_EQ(history.back().id, WM_DOWNLOAD_LAST_DATA);
        std::vector<uint32_t> expected = {1, 2, 11, 5, 6};
        if (std::string(path) == "/files/empty.bin") {
            expected = {1, 2, 11, 6};  // no data, and still the last-data notice
        }
        EXPECT_EQ(codes, expected);
        EXPECT_EQ(ReadFileOrEmpty(out), ReadFileOrEmpty(env_.ServerRoot() + path));
        // The byte count the feed reports must match what reached the disk.
        EXPECT_EQ(feed.BytesTaken(), FileSize(out));
        EXPECT_FALSE(feed.Failed());
    }
}

// Downloads two files in order through the status callback. The callback sees each title change
// once and the final status.
TEST_F(DownloadTest, TwoFilesOneAfterTheOtherWithTitlesAndDone) {
    env_.Server().Put("/files/one.bin", Bytes(70000, '1'));
    env_.Server().Put("/files/two.bin", Bytes(3000, '2'));
    std::vector<std::string> titles;
    std::string lastStatus;
    int result = RunDownloadList(
        {env_.Server().Url("/files/one.bin"), env_.Server().Url("/files/two.bin")},
        {env_.Dir() + "one.bin", env_.Dir() + "two.bin"}, "Downloading the selected game-saves..",
        [&](const std::string& title, const std::string& status) {
            // Titles repeat with every status update, so only changes are recorded.
            if (titles.empty() || titles.back() != title) {
                titles.push_back(title);
            }
            lastStatus = status;
        });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(titles, (std::vector<std::string>{"Downloading file 1 / 2", "Downloading file 2 / 2",
                                                "Downloading file 3 / 2"}));
    EXPECT_EQ(lastStatus, "Done");
    EXPECT_EQ(ReadFileOrEmpty(env_.Dir() + "one.bin"), Bytes(70000, '1'));
    EXPECT_EQ(ReadFileOrEmpty(env_.Dir() + "two.bin"), Bytes(3000, '2'));
    // After success the partial file has been renamed away.
    EXPECT_FALSE(FileExists(env_.Dir() + "one.bin.part"));
    // A clean run shows no prompt.
    EXPECT_EQ(prompt_.Count(), 0u);
}

// Each failure ends the list with `IDCANCEL` and leaves neither the destination nor its `.part`
// file.
TEST_F(DownloadTest, FailuresLeaveNothingBehind) {
    env_.Server().Put("/files/f.bin", Bytes(50000, 'f'));
    HttpTimeouts quick;
    // Shortens the data-receive timeout to one second so the stalled case fails quickly.
    quick.dataReceiveMs = 1000;
    struct Case {
        const char* name;
        HttpTestServer::Fault fault;
        long arg;
        std::vector<std::string> urls;
    } cases[] = {
        {"not found", HttpTestServer::Fault::NotFound, 0, {"/files/f.bin"}},
        {"cut off", HttpTestServer::Fault::CutOff, 20000, {"/files/f.bin"}},
        {"stalled", HttpTestServer::Fault::Stall, 1000, {"/files/f.bin"}},
        {"lists differ", HttpTestServer::Fault::NotFound, -1, {"/files/f.bin", "/files/g.bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env_.Server().ClearFaults();
        // An `arg` of -1 marks the case that sets no fault: there the two URLs against one
        // destination must be refused on their own.
        if (c.arg >= 0) {
            env_.Server().SetFault("/files/f.bin", c.fault, c.arg);
        }
        // Set again for each case, since the default timeouts are shared state.
        SetDefaultHttpTimeouts(quick);
        std::vector<std::string> urls;
        for (const std::string& u : c.urls) {
            urls.push_back(env_.Server().Url(u));
        }
        std::string destination = env_.Dir() + "f.bin";
        EXPECT_EQ(RunDownloadList(urls, {destination}, ""), IDCANCEL);
        EXPECT_FALSE(FileExists(destination));
        EXPECT_FALSE(FileExists(destination + ".part"));
    }
    EXPECT_EQ(prompt_.Count(), 0u);
}

// With online access switched off by environment, the list cancels without contacting the server.
TEST_F(DownloadTest, OfflineAndUnwritableDestinations) {
    env_.Server().Put("/files/f.bin", "data");
    {
        // The guard restores the variable when the block ends, so the later call runs online.
        test::EnvGuard offline("KOBALTRIX_ONLINE", std::string("0"));
        EXPECT_EQ(RunDownloadList({env_.Server().Url("/files/f.bin")}, {env_.Dir() + "f.bin"}, ""),
                  IDCANCEL);
    }
    // Zero requests proves the offline check happens before any connection.
    EXPECT_EQ(env_.Server().RequestCount("/files/f.bin"), 0u);
    // A destination in a folder that does not exist cannot be opened. The user is shown the path
    // in the prompt.
    std::string destination = env_.Dir() + "missing-folder/f.bin";
    EXPECT_EQ(RunDownloadList({env_.Server().Url("/files/f.bin")}, {destination}, ""), IDCANCEL);
    EXPECT_TRUE(prompt_.Saw("Can't open file '" + destination + "'"));
}

// A symlink at the `.part` path stops the download before any request, and the link's target is
// left untouched.
TEST_F(DownloadTest, ThePartialFileIsMadeAfreshAndNeverThroughALink) {
    env_.Server().Put("/files/p.bin", Bytes(5000, 'p'));
    const std::string url = env_.Server().Url("/files/p.bin");
    const std::string destination = env_.Dir() + "p.bin";
    const std::string victim = env_.Dir() + "victim";
    test::WriteFileOrFail(victim, "the user's own file");
    // A link planted where the partial file goes, as in a shared folder.
    ASSERT_EQ(::symlink(victim.c_str(), (destination + ".part").c_str()), 0);
    EXPECT_EQ(RunDownloadList({url}, {destination}, ""), IDCANCEL);
    EXPECT_EQ(ReadFileOrEmpty(victim), "the user's own file");
    EXPECT_FALSE(FileExists(destination));
    // No request means the partial file is checked before the transfer begins.
    EXPECT_EQ(env_.Server().RequestCount("/files/p.bin"), 0u);

    // The leftover of an earlier download of this user's is simply replaced.
    ASSERT_EQ(::unlink((destination + ".part").c_str()), 0);
    // A regular leftover file, by contrast, is overwritten and the download succeeds.
    test::WriteFileOrFail(destination + ".part", "cut short");
    // Forgets the prompt seen in the first half, so it cannot affect the rest of the test.
    prompt_.Clear();
    EXPECT_EQ(RunDownloadList({url}, {destination}, ""), IDOK);
    EXPECT_EQ(ReadFileOrEmpty(destination), Bytes(5000, 'p'));
    EXPECT_FALSE(FileExists(destination + ".part"));
}

// The destination was free when the list was planned; a save imported meanwhile under that name
// (or anything else that took it) is never replaced: the download takes the next free name, and
// says which.
TEST_F(DownloadTest, ANameTakenWhileTheFileCameInIsNeverReplaced) {
    // Each case creates the taken names after the data is in but before `Finish`. The final rename
    // must then pick the first free `_N` name rather than replace what took the planned one.
    env_.Server().Put("/files/s.qbs", Bytes(3000, 's'));
    const std::string url = env_.Server().Url("/files/s.qbs");
    struct Case {
        const char* name;
        std::vector<std::string> taken;  // what holds the names once the data is in
        std::string finished;            // the name the download gets
    } cases[] = {
        {"free", {}, "free.qbs"},
        {"taken by a save", {"save.qbs"}, "save_1.qbs"},
        {"taken twice", {"two.qbs", "two_1.qbs"}, "two_2.qbs"},
        {"taken by a link", {"link.qbs"}, "link_1.qbs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The planned destination is the first name that will be taken, or `free.qbs` when none
        // is.
        const std::string planned =
            env_.Dir() + (c.taken.empty() ? std::string("free.qbs") : c.taken.front());
        MessageQueue window;
        FileDownload download(&window);
        ASSERT_TRUE(download.Start(url, planned));
        // Only after the last data arrives are the names taken, so they were free when the
        // download started.
        ASSERT_TRUE(window.WaitFor(WM_DOWNLOAD_LAST_DATA, 60s).has_value());
        for (const std::string& name : c.taken) {
            if (std::string(c.name) == "taken by a link") {
                // A dangling link still counts as taken, even though its target does not exist.
                ASSERT_EQ(::symlink("elsewhere.qbs", (env_.Dir() + name).c_str()), 0);
            } else {
                test::WriteFileOrFail(env_.Dir() + name, "imported meanwhile");
            }
        }
        // `Finish` picks the final name, so `Destination` is only checked after it.
        ASSERT_TRUE(download.Finish());
        EXPECT_EQ(download.Destination(), env_.Dir() + c.finished);
        EXPECT_EQ(ReadFileOrEmpty(env_.Dir() + c.finished), Bytes(3000, 's'));
        for (const std::string& name : c.taken) {
            if (std::string(c.name) != "taken by a link") {
                EXPECT_EQ(ReadFileOrEmpty(env_.Dir() + name), "imported meanwhile");
            }
        }
        // Nothing was written through the link, so its target still does not exist.
        EXPECT_FALSE(PathTaken(env_.Dir() + "elsewhere.qbs"));
        // The partial file is gone in every case.
        EXPECT_FALSE(PathTaken(planned + ".part"));
    }
}

// The companion's download says where the file went: the name asked for, or the next free one.
TEST_F(DownloadTest, TheCompanionPrintsTheNameTheDownloadGot) {
    // The destination already holds a user file, so the command-line tool must save to `c_1.bin`
    // and print that path in its JSON.
    env_.Server().Put("/files/c.bin", "data");
    const std::string out = env_.Dir() + "printed.txt";
    test::WriteFileOrFail(env_.Dir() + "c.bin", "the user's");
    // Paths and URL are single-quoted for the shell, and stderr is discarded so `out` holds only
    // the JSON.
    const std::string line = "'" + test::BuiltProgram("kobaltrix-cli") +
                             "' --json online download '" + env_.Server().Url("/files/c.bin") +
                             "' '" + env_.Dir() + "c.bin' >'" + out + "' 2>/dev/null";
    // A nonzero exit status from the command fails the test before the output is read.
    ASSERT_EQ(std::system(line.c_str()), 0);
    EXPECT_NE(ReadFileOrEmpty(out).find("\"path\":\"" + env_.Dir() + "c_1.bin\""),
              std::string::npos)
        << ReadFileOrEmpty(out);
    EXPECT_EQ(ReadFileOrEmpty(env_.Dir() + "c.bin"), "the user's");
    EXPECT_EQ(ReadFileOrEmpty(env_.Dir() + "c_1.bin"), "data");
}

// Cancelling mid-transfer stops the download and deletes the partial file without producing a
// final one.
TEST_F(DownloadTest, CancelStopsTheTransferAndRemovesThePartialFile) {
    env_.Server().Put("/files/slow.bin", Bytes(200000, 's'));
    // The `Slow` fault keeps the transfer running long enough to cancel it while data is still
    // arriving.
    env_.Server().SetFault("/files/slow.bin", HttpTestServer::Fault::Slow, 20);
    MessageQueue window;
    DownloadList list(&window);
    list.urls = {env_.Server().Url("/files/slow.bin")};
    list.destinations = {env_.Dir() + "slow.bin"};
    ASSERT_TRUE(list.Start());
    EXPECT_EQ(list.Title(), "Downloading file 1 / 1");
    bool receiving = false;
    // Feeds each progress record to the list by hand, as a window would, until data is arriving.
    // Only then does the `.part` file exist.
    while (!receiving) {
        auto message = window.WaitFor(WM_DOWNLOAD_PROGRESS, 60s);
        ASSERT_TRUE(message.has_value());
        const auto& record = std::any_cast<const DownloadProgress&>(message->payload);
        list.OnProgress(record);
        receiving = record.statusCode == BINDSTATUS_DOWNLOADINGDATA;
    }
    EXPECT_TRUE(FileExists(env_.Dir() + "slow.bin.part"));
    list.Cancel();
    EXPECT_FALSE(list.Downloading());
    EXPECT_FALSE(FileExists(env_.Dir() + "slow.bin.part"));
    EXPECT_FALSE(FileExists(env_.Dir() + "slow.bin"));
}

// The fixture downloads a shell script as the "setup". When the script runs it writes its own path
// to a marker file.
class SetupLaunchTest : public DownloadTest {
  protected:
    std::string Marker() const { return env_.Dir() + "setup-ran"; }
    // The setup notes where it was started from.
    std::string Script() const { return "#!/bin/sh\necho \"$0\" > '" + Marker() + "'\n"; }
    // Stands in for the download runner that `LaunchSetup` calls. It checks the status text and
    // then downloads for real.
    static int Run(const std::vector<std::string>& urls, const std::vector<std::string>& dests,
                   const std::string& status) {
        EXPECT_EQ(status, "Downloading latest version of PC software..");
        return RunDownloadList(urls, dests, status);
    }
    // Polls every 50 ms for up to 600 rounds, about 30 seconds, because the setup runs as a
    // separate process.
    bool WaitForMarker() const {
        for (int i = 0; i < 600 && !FileExists(Marker()); ++i) {
            std::this_thread::sleep_for(50ms);
        }
        return FileExists(Marker());
    }
    // The folders the setup launch left in the temporary folder.
    std::vector<std::string> LeftInTemp() const {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(temp_.Path())) {
            left.push_back(entry.path().filename().string());
        }
        return left;
    }

    // `temp_` is declared before `tmpdir_`, so the folder exists before `TMPDIR` is pointed at it.
    test::TempDir temp_;
    test::EnvGuard tmpdir_{"TMPDIR", temp_.Path()};
    test::TestSigner signer_;
    // The version the version file offers: newer than this program.
    static constexpr uint32_t kOffered = ProgramVersion + 1;
};

// A correctly signed setup starts from a new folder under `TMPDIR` whose name begins with
// `kobaltrix-setup-`. The folder has mode 0700, belongs to the current user, and the setup is
// never copied next to the program.
TEST_F(SetupLaunchTest, SignedSetupIsStartedFromAPrivateFolder) {
    signer_.PutSigned(env_.Server(), "/setup/KobaltrixSetup.sh", Script(), kOffered);
    SetupLaunchResult result = LaunchSetup(env_.Server().Url("/setup/KobaltrixSetup.sh"),
                                           "KobaltrixSetup.sh", Sha256Hex(Script()), kOffered, Run);
    EXPECT_EQ(result, SetupLaunchResult::Started);
    ASSERT_TRUE(WaitForMarker());
    std::string started = ReadFileOrEmpty(Marker());
    ASSERT_FALSE(started.empty());
    // `echo` ends the path with a line feed, which must be removed before the path is used.
    started.pop_back();  // the line feed
    EXPECT_EQ(started.rfind(temp_.Path() + "kobaltrix-setup-", 0), 0u) << started;
    // The file that ran is byte for byte the script that was signed.
    EXPECT_EQ(ReadFileOrEmpty(started), Script());
    struct stat folder {};
    // The folder is the part of the started path before the last slash.
    ASSERT_EQ(::stat(started.substr(0, started.rfind('/')).c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.st_uid, ::getuid());
    EXPECT_FALSE(FileExists(ProgramDirectory + "KobaltrixSetup.sh"));
    EXPECT_EQ(prompt_.Count(), 0u);
}

// Covers digest, name, signature, comment and version checks. `shows342` says whether prompt 342
// appears, and `requested` whether the server was asked for the file at all.
TEST_F(SetupLaunchTest, RefusedCancelledOrUnstartableSetups) {
    signer_.PutSigned(env_.Server(), "/setup/s.sh", Script(), kOffered);
    signer_.PutSigned(env_.Server(), "/setup/garbage.bin",
                      std::string("\x01\x02\x03 not a program"), kOffered);
    env_.Server().Put("/setup/unsigned.sh", Script());
    env_.Server().Put("/setup/other-key.sh", Script());
    env_.Server().Put(
        "/setup/other-key.sh.minisig",
        MinisignSecretKey::Generate().Sign(Script(), SignedFileComment("other-key.sh", kOffered)));
    env_.Server().Put("/setup/swapped.sh", Script());
    env_.Server().Put("/setup/swapped.sh.minisig",
                      signer_.Sign("#!/bin/sh\necho other\n", "swapped.sh", kOffered));
    // Signed by the maker, but as something else: the signature proves who, the comment what.
    env_.Server().Put("/setup/renamed.sh", Script());
    env_.Server().Put("/setup/renamed.sh.minisig", signer_.Sign(Script(), "tool.sh", kOffered));
    env_.Server().Put("/setup/older.sh", Script());
    env_.Server().Put("/setup/older.sh.minisig",
                      signer_.Sign(Script(), "older.sh", ProgramVersion));
    env_.Server().Put("/setup/plain-comment.sh", Script());
    env_.Server().Put("/setup/plain-comment.sh.minisig",
                      signer_.SignWithComment(Script(), "signed by the maker"));
    env_.Server().Put("/setup/legacy.sh", Script());
    env_.Server().Put(
        "/setup/legacy.sh.minisig",
        signer_.Sign(Script(), "legacy.sh", kOffered, MinisignSecretKey::Hashing::kLegacy));
    signer_.PutSigned(env_.Server(), "/setup/downgrade.sh", Script(), ProgramVersion - 1);
    env_.Server().Put("/setup/garbled.sh", Script());
    env_.Server().Put("/setup/garbled.sh.minisig", "untrusted comment: x\nnot base64\n");
    // `result` is the expected outcome; `shows342` and `requested` are described above.
    struct Case {
        const char* name;
        const char* path;
        const char* fileName;
        std::string digest;
        SetupLaunchResult result;
        bool shows342;
        bool requested;
    } cases[] = {
        {"digest differs", "/setup/s.sh", "s.sh", Sha256Hex("other"), SetupLaunchResult::Failed,
         true, true},
        {"not a program", "/setup/garbage.bin", "g.bin", "", SetupLaunchResult::Failed, true, true},
        {"not found", "/setup/none.sh", "n.sh", "", SetupLaunchResult::Cancelled, false, true},
        {"name leaves the folder", "/setup/s.sh", "../s.sh", "", SetupLaunchResult::Failed, true,
         false},
        {"empty name", "/setup/s.sh", "", "", SetupLaunchResult::Failed, true, false},
        {"no signature", "/setup/unsigned.sh", "u.sh", "", SetupLaunchResult::Failed, true, true},
        {"signed by another key", "/setup/other-key.sh", "o.sh", "", SetupLaunchResult::Failed,
         true, true},
        {"signature of another file", "/setup/swapped.sh", "w.sh", "", SetupLaunchResult::Failed,
         true, true},
        {"signature not readable", "/setup/garbled.sh", "b.sh", "", SetupLaunchResult::Failed, true,
         true},
        {"signed as another file", "/setup/renamed.sh", "r.sh", "", SetupLaunchResult::Failed, true,
         true},
        {"signed as another version", "/setup/older.sh", "v.sh", "", SetupLaunchResult::Failed,
         true, true},
        {"comment names nothing", "/setup/plain-comment.sh", "p.sh", "", SetupLaunchResult::Failed,
         true, true},
        {"signed in the older form", "/setup/legacy.sh", "l.sh", "", SetupLaunchResult::Failed,
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt_.Clear();
        // Requests are counted per path, so the check compares against the count before this case.
        size_t before = env_.Server().RequestCount(c.path);
        EXPECT_EQ(LaunchSetup(env_.Server().Url(c.path), c.fileName, c.digest, kOffered, Run),
                  c.result);
        EXPECT_EQ(prompt_.SawId(342), c.shows342);
        // For "name leaves the folder" and "empty name", the file name is rejected before any
        // request.
        EXPECT_EQ(env_.Server().RequestCount(c.path) > before, c.requested);
        // Where a digest was given and the download was made, a refused setup must not have been
        // placed in the program folder.
        if (c.result == SetupLaunchResult::Failed && c.requested && !c.digest.empty()) {
            EXPECT_FALSE(FileExists(ProgramDirectory + c.fileName));
        }
        // Whatever was fetched is gone with its folder unless the setup was started.
        EXPECT_EQ(LeftInTemp(), std::vector<std::string>{});
    }
    // An offer older than this program is refused before anything is fetched, even when the
    // maker signed that very file: a downgrade needs a setup the user starts from disk.
    prompt_.Clear();
    // Here the offered version itself is `ProgramVersion - 1`, not `kOffered`.
    EXPECT_EQ(
        LaunchSetup(env_.Server().Url("/setup/downgrade.sh"), "d.sh", "", ProgramVersion - 1, Run),
        SetupLaunchResult::Failed);
    EXPECT_TRUE(prompt_.SawId(342));
    // Zero requests shows the version check comes before the fetch.
    EXPECT_EQ(env_.Server().RequestCount("/setup/downgrade.sh"), 0u);
    // The marker is missing, so the setup never ran.
    EXPECT_FALSE(FileExists(Marker()));
}

// The version file names the file the setup is stored under; the user's code database keeps its
// bytes whether the setup is refused or started.
TEST_F(SetupLaunchTest, ASetupNamedLikeTheCodeDatabaseNeverReplacesIt) {
    // A setup named like the code database is stored apart from it. The database keeps its bytes
    // both when an unsigned setup is refused and when a signed one runs.
    const std::string database = ProgramDirectory + "PCDatabase.qbc";
    test::WriteFileOrFail(database, "the user's codes");
    env_.Server().Put("/setup/unsigned.qbc", Script());
    EXPECT_EQ(
        LaunchSetup(env_.Server().Url("/setup/unsigned.qbc"), "PCDatabase.qbc", "", kOffered, Run),
        SetupLaunchResult::Failed);
    EXPECT_EQ(ReadFileOrEmpty(database), "the user's codes");
    signer_.PutSigned(env_.Server(), "/setup/signed.qbc", Script(), kOffered);
    EXPECT_EQ(
        LaunchSetup(env_.Server().Url("/setup/signed.qbc"), "PCDatabase.qbc", "", kOffered, Run),
        SetupLaunchResult::Started);
    // Waits for the setup to run, so any write it could make to the program folder has happened
    // before the check.
    EXPECT_TRUE(WaitForMarker());
    EXPECT_EQ(ReadFileOrEmpty(database), "the user's codes");
}

}  // namespace
}  // namespace kx
