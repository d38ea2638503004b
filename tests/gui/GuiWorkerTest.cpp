// Jobs off the GUI thread: the completion comes on the GUI thread after what the job posted, is
// dropped when its receiver is gone, and the owner going away waits for the job.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "platform/Outcome.h"
#include "ui/gui/GuiThread.h"
#include "ui/gui/GuiWorker.h"
#include "ui/gui/QtMessageTarget.h"
#include "ui/gui/WindowMessageEvent.h"

namespace kx {
namespace {

// Upper bound for every wait in this file; a job that never finishes makes `qWaitFor` return false
// after this long, so the test fails instead of hanging.
constexpr int kWaitMs = 20000;

// Counts only the events that `AsWindowMessage` recognises. A completion can then read how many
// posted messages had already been delivered when it ran.
class Receiver : public QObject {
  public:
    int messages = 0;

  protected:
    void customEvent(QEvent* event) override {
        if (AsWindowMessage(event) != nullptr) {
            ++messages;
        }
    }
};

// The job posts one message and returns. The completion copies the receiver's count, so
// `messagesAtDone == 1` shows the posted message was handled before the completion ran. The
// starting -1 means the completion has not run yet, and the wait polls for that to change.
TEST(GuiWorkerTest, TheCompletionRunsOnTheGuiThreadAfterWhatTheJobPosted) {
    Receiver receiver;
    auto target = QtMessageTarget::Create(&receiver);
    GuiWorker worker(&receiver);
    // Atomic because the job writes it on the worker thread while this thread reads it. It starts
    // true so the check fails if the job never wrote it.
    std::atomic<bool> workOnGuiThread{true};
    bool doneOnGuiThread = false;
    int messagesAtDone = -1;
    worker.Start(
        [&] {
            workOnGuiThread = OnGuiThread();
            target->Post(WindowMessage{WM_WORKER_DONE, 0, 0, {}});
        },
        [&] {
            doneOnGuiThread = OnGuiThread();
            messagesAtDone = receiver.messages;
        });
    EXPECT_TRUE(worker.Running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return messagesAtDone >= 0; }, kWaitMs));
    EXPECT_FALSE(workOnGuiThread.load());
    EXPECT_TRUE(doneOnGuiThread);
    EXPECT_EQ(messagesAtDone, 1);
    EXPECT_FALSE(worker.Running()) << "joined when its completion arrived";
    target->Detach();
}

// A job that returns how it ended hands that outcome to its completion, on the GUI thread: the
// one way a page learns what its work did.
TEST(GuiWorkerTest, AJobsOutcomeReachesItsCompletionOnTheGuiThread) {
    Receiver receiver;
    GuiWorker worker(&receiver);
    std::optional<Outcome> received;
    bool doneOnGuiThread = false;
    worker.Run([] { return RefusedOutcome("No game cartridge is inserted."); },
               [&](const Outcome& outcome) {
                   doneOnGuiThread = OnGuiThread();
                   received = outcome;
               });
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.has_value(); }, kWaitMs));
    EXPECT_TRUE(doneOnGuiThread);
    EXPECT_EQ(received->ending, Ending::Refused);
    EXPECT_EQ(received->notice, "No game cartridge is inserted.");
    EXPECT_FALSE(worker.Running());
}

// The job spins until `release` is set, so the receiver is destroyed while the job is still
// running. `Join` waits for the job, and the 50 ms `qWait` lets any queued completion be
// delivered; `done` staying false shows it was dropped.
TEST(GuiWorkerTest, TheCompletionIsDroppedWhenTheReceiverIsGone) {
    auto receiver = std::make_unique<Receiver>();
    GuiWorker worker(receiver.get());
    std::atomic<bool> release{false};
    bool done = false;
    worker.Start(
        [&] {
            while (!release.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        },
        [&] { done = true; });
    receiver.reset();
    release = true;
    worker.Join();
    QTest::qWait(50);
    EXPECT_FALSE(done);

    // A finished job whose completion is still queued when the receiver goes: dropped as well.
    receiver = std::make_unique<Receiver>();
    GuiWorker second(receiver.get());
    second.Start([] {}, [&] { done = true; });
    second.Join();
    receiver.reset();
    QTest::qWait(50);
    EXPECT_FALSE(done);
}

// The job sleeps 200 ms before setting `finished`. The `reset` right after `Start` must therefore
// block in the worker's destructor, or the check on `finished` fails.
TEST(GuiWorkerTest, TheOwnerGoingAwayWaitsForTheJobAndDropsItsCompletion) {
    Receiver receiver;
    auto worker = std::make_unique<GuiWorker>(&receiver);
    std::atomic<bool> finished{false};
    bool done = false;
    worker->Start(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            finished = true;
        },
        [&] { done = true; });
    worker.reset();
    EXPECT_TRUE(finished.load());
    QTest::qWait(50);
    EXPECT_FALSE(done);
}

// The second `Start` is called at once, while the first job may still run. The second job writes 2
// only if it sees `ran == 1` and -1 otherwise, so `ran == 2` shows it began after the first had
// finished.
TEST(GuiWorkerTest, ANewJobWaitsForThePreviousOneAndEveryCompletionComesInOrder) {
    Receiver receiver;
    GuiWorker worker(&receiver);
    std::vector<int> order;
    std::atomic<int> ran{0};
    worker.Start([&] { ran = 1; }, [&] { order.push_back(1); });
    worker.Start([&] { ran = ran.load() == 1 ? 2 : -1; }, [&] { order.push_back(2); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }, kWaitMs));
    EXPECT_EQ(ran.load(), 2);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(worker.Running());
}

}  // namespace
}  // namespace kx
