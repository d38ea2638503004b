// The progress window and the message target that workers post to.

#include <gtest/gtest.h>

#include <QTest>
#include <thread>

#include "online/gui/ProgressDialog.h"
#include "online/gui/TransferPanel.h"
#include "tests/gui/GuiTestSupport.h"
#include "ui/gui/QtMessageTarget.h"
#include "ui/gui/WindowMessageEvent.h"

namespace kx {
namespace {

// Collects, in arrival order, every event that carries a WindowMessage; other custom events are
// ignored.
class Receiver : public QObject {
  public:
    std::vector<WindowMessage> received;

  protected:
    void customEvent(QEvent* event) override {
        if (WindowMessage* message = AsWindowMessage(event)) {
            // The payload is moved out of the event, so the event no longer holds it.
            received.push_back(std::move(*message));
        }
    }
};

TEST(QtMessageTargetTest, WorkerMessagesArriveInOrderWithTheirPayload) {
    Receiver receiver;
    auto target = QtMessageTarget::Create(&receiver);
    std::thread worker([target] {
        for (int i = 0; i < 50; ++i) {
            target->Post(WindowMessage{WM_PROGRESS_POS, static_cast<uint64_t>(i), 100, {}});
        }
        target->Post(WindowMessage{WM_WORKER_DONE, 0x1000, 0, std::string("done")});
    });
    // The worker is joined before waiting, so all 51 posts are already queued; qWaitFor runs the
    // event loop that delivers them.
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.received.size() == 51; }, 20000));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(receiver.received[static_cast<size_t>(i)].wParam, static_cast<uint64_t>(i));
    }
    EXPECT_EQ(receiver.received.back().id, WM_WORKER_DONE);
    EXPECT_EQ(std::any_cast<std::string>(receiver.received.back().payload), "done");
}

TEST(QtMessageTargetTest, PostingAfterTheReceiverIsGoneDoesNothing) {
    auto receiver = std::make_unique<Receiver>();
    auto target = QtMessageTarget::Create(receiver.get());
    target->Post(WindowMessage{WM_PROGRESS_POS, 1, 2, {}});
    // Detach comes before the receiver is freed; the later post and processEvents must then reach
    // nothing.
    target->Detach();
    receiver.reset();
    target->Post(WindowMessage{WM_PROGRESS_POS, 1, 2, std::string("lost")});
    QCoreApplication::processEvents();
    EXPECT_FALSE(target->Attached());
}

TEST(ProgressDialogTest, FollowsPositionAndTextMessages) {
    ProgressDialog dialog("Reading codes");
    EXPECT_EQ(dialog.windowTitle(), "Reading codes");
    // A new dialog is 470 by 190 and runs from 0 to 100.
    EXPECT_EQ(dialog.size(), QSize(470, 190));
    EXPECT_EQ(dialog.Position(), 0);
    EXPECT_EQ(dialog.Maximum(), 100);
    auto target = dialog.Target();
    std::thread worker([target] {
        target->Post(WindowMessage{WM_PROGRESS_TEXT, 0, 0,
                                   std::string("Downloading codelist..\n7 / 12 done..")});
        target->Post(WindowMessage{WM_PROGRESS_POS, 7, 12, {}});
        target->Post(WindowMessage{WM_PROGRESS_POS, 1, 0xFFFF, {}});
    });
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Position() == 7; }, 20000));
    // The wait ends once the second message is applied, so events are processed again to deliver
    // the third before checking.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.Maximum(), 12);  // 0xFFFF left both unchanged
    EXPECT_EQ(dialog.Position(), 7);
    EXPECT_EQ(dialog.StatusText(), "Downloading codelist..\n7 / 12 done..");
    test::SaveScreenshot(&dialog, "progress_dialog");
}

TEST(ProgressDialogTest, AnimationStepsBothWaysAndAutoAdvanceWraps) {
    ProgressDialog dialog("Flash");
    dialog.Tick();
    // One forward Tick moves frame 0 to 1; two backward Ticks go 1 to 0, then wrap to 33.
    EXPECT_EQ(dialog.Frame(), 1);
    dialog.SetForward(false);
    dialog.Tick();
    dialog.Tick();
    EXPECT_EQ(dialog.Frame(), 33);
    dialog.SetAutoAdvance(true);
    dialog.Target()->Post(WindowMessage{WM_PROGRESS_POS, 99, 100, {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Position() == 99; }, 20000));
    // With auto advance at 99 of 100, one Tick wraps the position to 0 and the next Tick gives 2.
    dialog.Tick();
    EXPECT_EQ(dialog.Position(), 0);
    dialog.Tick();
    EXPECT_EQ(dialog.Position(), 2);
}

TEST(TransferPanelTest, LitSegments) {
    // Eleven segments light at full; 50 of 100 gives 5. A zero maximum lights nothing unless the
    // flag is set and the position is not zero, and values near the top of 32 bits must still give
    // 11.
    EXPECT_EQ(LitSegments(0, 100, false), 0);
    EXPECT_EQ(LitSegments(50, 100, false), 5);
    EXPECT_EQ(LitSegments(100, 100, false), 11);
    EXPECT_EQ(LitSegments(5, 0, false), 0);
    EXPECT_EQ(LitSegments(5, 0, true), 11);
    EXPECT_EQ(LitSegments(0, 0, true), 0);
    EXPECT_EQ(LitSegments(4000000000u, 4000000000u, true), 11);
}

}  // namespace
}  // namespace kx
