// The single-instance hand-over over the local socket, in-process.

#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QTest>
#include <thread>
#include <vector>

#include "app/gui/InstanceChannel.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

class MainWindowInstanceTest : public ::testing::Test {
  protected:
    MainWindowInstanceTest() : runtime_("XDG_RUNTIME_DIR", dir_.Path()) {
        channel_.SetHandler(
            [this](const InstanceRequest& request) { received_.push_back(request); });
    }

    // Sends raw bytes as a foreign program might.
    void SendRaw(const QByteArray& bytes) {
        QLocalSocket socket;
        socket.connectToServer(InstanceChannel::ServerName());
        ASSERT_TRUE(socket.waitForConnected(10000));
        socket.write(bytes);
        socket.waitForBytesWritten(10000);
        QTest::qWait(50);
        socket.disconnectFromServer();
    }

    test::TempDir dir_;
    test::EnvGuard runtime_;
    InstanceChannel channel_;
    std::vector<InstanceRequest> received_;
};

TEST_F(MainWindowInstanceTest, NobodyListensUntilTheFirstCopyDoes) {
    EXPECT_EQ(InstanceChannel::SendToRunningCopy(InstanceRequest{}, 2000),
              InstanceChannel::HandOver::NoRunningCopy);
    EXPECT_TRUE(InstanceChannel::ServerName().startsWith(QString::fromStdString(dir_.Path())));
}

TEST_F(MainWindowInstanceTest, ARecordReachesTheRunningCopyInOrder) {
    ASSERT_TRUE(channel_.Listen());
    // The sender blocks until the answer comes, so the receiver's loop runs on a thread here.
    std::vector<InstanceRequest> sent = {{kInstanceOpenFile, "/home/u/My Codes.qbc"},
                                         {kInstanceBringForward, ""}};
    for (size_t i = 0; i < sent.size(); ++i) {
        InstanceChannel::HandOver result = InstanceChannel::HandOver::NoRunningCopy;
        std::thread sender([&] { result = InstanceChannel::SendToRunningCopy(sent[i]); });
        const bool arrived = QTest::qWaitFor([&] { return received_.size() > i; }, 30000);
        sender.join();
        ASSERT_TRUE(arrived);
        EXPECT_EQ(result, InstanceChannel::HandOver::Delivered);
    }
    ASSERT_EQ(received_.size(), 2u);
    EXPECT_EQ(received_[0].command, kInstanceOpenFile);
    EXPECT_EQ(received_[0].path, "/home/u/My Codes.qbc");
    EXPECT_EQ(received_[1].command, kInstanceBringForward);
}

TEST_F(MainWindowInstanceTest, APathThatDoesNotFitIsRefusedBeforeAnythingIsSent) {
    ASSERT_TRUE(channel_.Listen());
    InstanceRequest request{kInstanceOpenFile, "/" + std::string(255, 'a')};
    EXPECT_EQ(InstanceChannel::SendToRunningCopy(request), InstanceChannel::HandOver::Refused);
    QTest::qWait(100);
    EXPECT_TRUE(received_.empty());
}

TEST_F(MainWindowInstanceTest, BadRecordsAreIgnored) {
    ASSERT_TRUE(channel_.Listen());
    QByteArray noTerminator(260, 'a');
    noTerminator[0] = 2;
    noTerminator[1] = noTerminator[2] = noTerminator[3] = 0;
    QByteArray shortRecord(259, '\0');
    shortRecord[0] = 1;
    QByteArray longRecord(300, '\0');
    longRecord[0] = 1;
    QByteArray unknownCommand(260, '\0');
    unknownCommand[0] = 9;
    for (const QByteArray& bytes : {noTerminator, shortRecord, longRecord, unknownCommand}) {
        SendRaw(bytes);
    }
    QTest::qWait(300);
    EXPECT_TRUE(received_.empty());
    // The channel still serves a good record afterwards.
    std::thread sender([] { InstanceChannel::SendToRunningCopy(InstanceRequest{}); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return received_.size() == 1; }, 30000));
    sender.join();
}

TEST_F(MainWindowInstanceTest, AStaleSocketFileIsTakenOverAndAnUnusableFolderIsTolerated) {
    // A socket file left behind by a copy that died.
    {
        InstanceChannel dead;
        ASSERT_TRUE(dead.Listen());
    }
    test::WriteFileOrFail(dir_.File("KobaltrixGBA"), "");
    EXPECT_TRUE(channel_.Listen());

    test::EnvGuard missing("XDG_RUNTIME_DIR", dir_.File("missing/folder"));
    InstanceChannel fallback;
    // Falls back to a per-user name in the temporary folder; listening may or may not work
    // there, and either way nothing is shown.
    fallback.Listen();
    SUCCEED();
}

}  // namespace
}  // namespace kx
