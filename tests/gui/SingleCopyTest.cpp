// One running copy per user, decided safely: the socket's private folder, the lock that picks
// the running copy, and requests accepted only from the same user.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/gui/InstanceChannel.h"
#include "platform/AtomicFile.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

// One minute bounds every wait for a process, a socket file or a handler call, so a slow machine
// is not taken for a failure.
constexpr int kWaitMs = 60000;
// The uid and gid that the root-only cases give a folder or a child process to, so that it belongs
// to another user.
constexpr uid_t kNobody = 65534;

TEST(SingleCopyTest, WithoutARuntimeFolderTheSocketLivesInAPrivateFolder) {
    test::TempDir tmp;
    // With XDG_RUNTIME_DIR unset, ServerName falls back to a kobaltrix-<euid> folder under TMPDIR.
    // For example, euid 1000 gives <tmp>/kobaltrix-1000/KobaltrixGBA.
    test::EnvGuard runtime("XDG_RUNTIME_DIR", std::nullopt);
    test::EnvGuard tmpdir("TMPDIR", tmp.Path());
    const std::string folder = tmp.File("kobaltrix-" + std::to_string(::geteuid()));
    // ServerName runs before the lstat below, so it is ServerName that creates the folder with
    // mode 0700.
    const QString name = InstanceChannel::ServerName();
    EXPECT_EQ(name.toStdString(), folder + "/KobaltrixGBA");
    struct stat info {};
    // lstat rather than stat, so a symbolic link in that place would fail S_ISDIR instead of being
    // followed.
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    std::vector<InstanceRequest> received;
    InstanceChannel channel;
    channel.SetHandler([&](const InstanceRequest& r) { received.push_back(r); });
    ASSERT_TRUE(channel.Listen());
    InstanceChannel::HandOver result = InstanceChannel::HandOver::NoRunningCopy;
    // SendToRunningCopy blocks, so it runs on its own thread. Meanwhile qWaitFor keeps the event
    // loop turning, so the listening channel can accept and call the handler.
    std::thread sender([&] {
        result = InstanceChannel::SendToRunningCopy({kInstanceOpenFile, "/home/u/a.qbc"});
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, kWaitMs));
    // The join comes before result is read, because the sender thread writes it.
    sender.join();
    EXPECT_EQ(result, InstanceChannel::HandOver::Delivered);
}

TEST(SingleCopyTest, AFolderOthersCouldHavePlantedIsNotUsed) {
    struct Case {
        const char* what;
        bool needsRoot;
    };
    // The third case needs root to chown the folder to another user and is skipped otherwise.
    for (const Case& c :
         {Case{"open to all", false}, Case{"a link", false}, Case{"another user's", true}}) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0) {
            continue;
        }
        test::TempDir tmp;
        test::EnvGuard runtime("XDG_RUNTIME_DIR", std::nullopt);
        test::EnvGuard tmpdir("TMPDIR", tmp.Path());
        const std::string folder = tmp.File("kobaltrix-" + std::to_string(::geteuid()));
        // The link's target is a private folder the test owns, so only the link itself can make
        // the path unacceptable.
        if (std::string(c.what) == "a link") {
            ASSERT_TRUE(MakeDirectories(tmp.File("elsewhere")));
            ::chmod(tmp.File("elsewhere").c_str(), 0700);
            ASSERT_EQ(::symlink(tmp.File("elsewhere").c_str(), folder.c_str()), 0);
        } else {
            // The other cases make a real 0700 folder, then either hand it to kNobody or open it
            // to everyone with 0777.
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            if (c.needsRoot) {
                ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
            } else {
                ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
            }
        }
        // For each planted folder, ServerName is empty and every operation refuses: no claim, no
        // listen, and a send that reports NoRunningCopy.
        EXPECT_TRUE(InstanceChannel::ServerName().isEmpty());
        InstanceChannel channel;
        EXPECT_EQ(channel.ClaimRunningCopy(), InstanceChannel::Claim::Unavailable);
        EXPECT_FALSE(channel.Listen());
        EXPECT_EQ(InstanceChannel::SendToRunningCopy(InstanceRequest{}, 2000),
                  InstanceChannel::HandOver::NoRunningCopy);
    }
}

// A child process of another user connects and sends a record: it gets no answer and the
// running copy acts on nothing.
TEST(SingleCopyTest, ARequestFromAnotherUserIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a process as another user";
    }
    // The other user must reach the socket whatever folder the checkout (and so the build tree)
    // lies in, a home folder of mode 0700 included: the runtime folder is one of the test's own
    // under /tmp.
    char made[] = "/tmp/kx-single-copy-XXXXXX";
    // mkdtemp fills in the XXXXXX and creates the folder with mode 0700. The chmod calls below
    // then open it up.
    ASSERT_NE(::mkdtemp(made), nullptr);
    const std::string runtimePath = std::string(made) + "/";
    // RemovedAtEnd deletes the folder and the socket in it on every way out, a failed ASSERT
    // included. The error_code overload keeps remove_all from throwing in a destructor.
    struct RemovedAtEnd {
        std::string path;
        ~RemovedAtEnd() {
            std::error_code error;
            std::filesystem::remove_all(path, error);
        }
    } removed{runtimePath};
    test::EnvGuard runtime("XDG_RUNTIME_DIR", runtimePath);
    std::vector<InstanceRequest> received;
    InstanceChannel channel;
    channel.SetHandler([&](const InstanceRequest& r) { received.push_back(r); });
    ASSERT_TRUE(channel.Listen());
    const std::string socketPath = InstanceChannel::ServerName().toStdString();
    // As if the folder's protection had failed.
    ::chmod(runtimePath.c_str(), 0755);
    ::chmod(socketPath.c_str(), 0777);
    // The record is encoded before the fork, so the child only needs plain system calls.
    std::optional<std::string> record = EncodeInstanceRequest({kInstanceOpenFile, "/tmp/x.qbc"});
    ASSERT_TRUE(record.has_value());

    pid_t child = ::fork();
    if (child == 0) {
        // setgid must come before setuid, because once setuid drops root the process can no longer
        // change its group. The exit codes tell the child's steps apart: 3 means it could not
        // switch user, 2 that connect failed, 1 a short write or no answer, and 0 that a byte came
        // back.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(3);
        }
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // address is zero-filled and at most size-1 bytes are copied, so sun_path stays
        // NUL-terminated.
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::_exit(2);
        }
        if (::write(fd, record->data(), record->size()) != static_cast<ssize_t>(record->size())) {
            ::_exit(1);
        }
        pollfd wait{fd, POLLIN, 0};
        char answer = 0;
        // read runs only if poll reports data within 3000 ms.
        bool answered = ::poll(&wait, 1, 3000) == 1 && ::read(fd, &answer, 1) == 1;
        ::_exit(answered ? 0 : 1);
    }
    int status = -1;
    // Polling waitpid with WNOHANG inside qWaitFor lets the event loop serve the channel while the
    // child runs. A blocking waitpid would stall it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, kWaitMs));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);  // connected, sent, and got no answer
    // The 200 ms wait gives the channel time to hand on anything it accepted before received is
    // checked.
    QTest::qWait(200);
    EXPECT_TRUE(received.empty());
}

// ---- The real program.

class SingleCopyProgramTest : public ::testing::Test {
  protected:
    // Each test gets its own settings file, runtime folder and missing cartridge, with an
    // offscreen display and online turned off. The program's --install into dir_/program runs
    // first, and both tests start copies with this same environment.
    SingleCopyProgramTest() {
        MakeDirectories(dir_.File("run"));
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        env_.insert("KOBALTRIX_REGISTRY", QString::fromStdString(dir_.File("settings.reg")));
        env_.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir_.File("run")));
        env_.insert("KOBALTRIX_ONLINE", "0");
        env_.insert("KOBALTRIX_CARTRIDGE", QString::fromStdString("sim:" + dir_.File("none")));
        QProcess install;
        install.setProcessEnvironment(env_);
        install.start(Program(), {"--install", QString::fromStdString(dir_.File("program"))});
        EXPECT_TRUE(install.waitForFinished(kWaitMs));
        EXPECT_EQ(install.exitCode(), 0);
    }

    QString Program() const { return QString::fromStdString(test::BuiltProgram("kobaltrix")); }
    // This matches what ServerName builds from the run folder that env_ gives as XDG_RUNTIME_DIR.
    QString SocketPath() const { return QString::fromStdString(dir_.File("run/KobaltrixGBA")); }

    // Stop kills and waits only if the process is still running, so it can be called on one that
    // has already ended.
    static void Stop(QProcess& process) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kWaitMs);
        }
    }

    test::TempDir dir_;
    QProcessEnvironment env_;
};

TEST_F(SingleCopyProgramTest, ALiveCopysSocketIsNeverTakenOver) {
    QProcess first;
    first.setProcessEnvironment(env_);
    first.start(Program(), {"--nologo"});
    ASSERT_TRUE(first.waitForStarted(kWaitMs));
    // The socket file's appearance is taken as the sign that the first copy is listening.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(SocketPath()); }, kWaitMs));
    {
        // A later copy that found nobody answering yet and tries to listen itself.
        test::EnvGuard runtime("XDG_RUNTIME_DIR", dir_.File("run"));
        // This process uses the same run folder, so its channel meets the first copy's socket.
        InstanceChannel later;
        EXPECT_EQ(later.ClaimRunningCopy(), InstanceChannel::Claim::HeldByAnother);
        EXPECT_FALSE(later.Listen());
        // The socket still exists after the refused claim and listen, so the later copy did not
        // remove it. A send then still reaches the first copy.
        EXPECT_TRUE(QFileInfo::exists(SocketPath()));
        EXPECT_EQ(InstanceChannel::SendToRunningCopy(InstanceRequest{}),
                  InstanceChannel::HandOver::Delivered);
    }
    EXPECT_EQ(first.state(), QProcess::Running);
    Stop(first);
}

TEST_F(SingleCopyProgramTest, OfTwoCopiesStartedTogetherOneRuns) {
    // Several rounds, because which of two copies started together wins can differ from run to
    // run.
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        QProcess a;
        QProcess b;
        for (QProcess* p : {&a, &b}) {
            p->setProcessEnvironment(env_);
        }
        a.start(Program(), {"--nologo"});
        b.start(Program(), {"--nologo"});
        ASSERT_TRUE(a.waitForStarted(kWaitMs));
        ASSERT_TRUE(b.waitForStarted(kWaitMs));
        // The later copy hands over and ends; the other keeps running.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return a.state() == QProcess::NotRunning || b.state() == QProcess::NotRunning; },
            kWaitMs));
        // The extra second gives the winner a chance to end wrongly too, before the check that it
        // is still running.
        QTest::qWait(1000);
        // If both have ended, a is taken as the one that ended, and the Running check on b fails.
        QProcess& ended = a.state() == QProcess::NotRunning ? a : b;
        QProcess& running = &ended == &a ? b : a;
        EXPECT_EQ(ended.exitStatus(), QProcess::NormalExit);
        // The ended copy's stderr is printed with a failure.
        EXPECT_EQ(ended.exitCode(), 0) << ended.readAllStandardError().toStdString();
        EXPECT_EQ(running.state(), QProcess::Running);
        EXPECT_TRUE(QFileInfo::exists(SocketPath()));
        Stop(running);
        Stop(ended);
    }
}

}  // namespace
}  // namespace kx
