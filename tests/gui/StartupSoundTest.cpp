// The start-up sound: played once, as the main window comes up, where an audio output exists;
// silent and without a word where none does (as on the test displays).

#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>
#include <memory>
#include <mutex>
#include <vector>

#include "app/gui/CMainWindow.h"
#include "codes/PcCodeDatabase.h"
#include "online/OnlineSearch.h"
#include "platform/AtomicFile.h"
#include "platform/Settings.h"
#include "res/SoundIds.h"
#include "saves/SaveStore.h"
#include "tests/support/TestSupport.h"
#include "ui/gui/QtSoundOutput.h"

namespace kx {
namespace {

using test::EnvGuard;
using test::ScriptedPrompt;
using test::TempDir;

// An audio output that is there or not, and remembers what it was asked to play.
class RecordedOutput : public SoundOutput {
  public:
    RecordedOutput(bool device, std::vector<QString>* started)
        : device_(device), started_(started) {}
    bool HasDevice() override { return device_; }
    void Start(const QString& resource) override { started_->push_back(resource); }

  private:
    bool device_;
    std::vector<QString>* started_;
};

// Every Qt message (warnings included) while it lives.
class QtMessages {
  public:
    QtMessages() {
        seen_ = &texts_;
        previous_ = qInstallMessageHandler(Keep);
    }
    ~QtMessages() {
        qInstallMessageHandler(previous_);
        seen_ = nullptr;
    }
    std::vector<QString> Texts() const {
        std::lock_guard<std::mutex> hold(lock_);
        return texts_;
    }

  private:
    static void Keep(QtMsgType, const QMessageLogContext&, const QString& text) {
        std::lock_guard<std::mutex> hold(lock_);
        if (seen_ != nullptr) {
            seen_->push_back(text);
        }
    }

    static inline std::mutex lock_;
    static inline std::vector<QString>* seen_ = nullptr;
    std::vector<QString> texts_;
    QtMessageHandler previous_ = nullptr;
};

class StartupSoundTest : public ::testing::Test {
  protected:
    StartupSoundTest()
        : savedDirectory_(ProgramDirectory),
          cartridge_("KOBALTRIX_CARTRIDGE", "sim:" + dir_.File("no-cartridge")) {
        ProgramDirectory = dir_.Path();
        MakeDirectories(SavedGamesDirectory());
        PcCodeDatabase = CodeLibrary();
        PcSaveStore().Clear();
        SearchRunning = 0;
    }
    ~StartupSoundTest() override {
        ProgramDirectory = savedDirectory_;
        PcCodeDatabase = CodeLibrary();
        PcSaveStore().Clear();
    }

    // A main window on this output, shown (which starts it), then switched about and shown
    // again as a user might.
    void StartWindow(std::unique_ptr<SoundOutput> output) {
        CMainWindow window;
        window.SetConnectivityCheck([] { return false; });
        if (output) {
            window.SetSoundOutput(std::move(output));
        }
        window.show();
        ASSERT_TRUE(window.Initialised());
        window.ShowView(2);
        window.ShowView(1);
        window.hide();
        window.show();
    }

    ScriptedPrompt prompt_;
    TempDir dir_;
    std::string savedDirectory_;
    EnvGuard cartridge_;
};

TEST_F(StartupSoundTest, PlaysOnceAtTheStartWhereAnAudioOutputExists) {
    std::vector<QString> started;
    StartWindow(std::make_unique<RecordedOutput>(true, &started));
    EXPECT_EQ(started, std::vector<QString>{":/sounds/254.wav"});
    EXPECT_EQ(prompt_.Count(), 0u);
}

TEST_F(StartupSoundTest, WithoutAnAudioOutputNothingPlaysAndNothingIsSaid) {
    std::vector<QString> started;
    StartWindow(std::make_unique<RecordedOutput>(false, &started));
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(prompt_.Count(), 0u);
}

TEST_F(StartupSoundTest, TheComputersOutputKeepsQuietWhereThereIsNoDevice) {
    QtMessages messages;
    QtSoundOutput output;
    if (output.HasDevice()) {
        GTEST_SKIP() << "this machine has an audio output";
    }
    PlaySound(output, Snd::StartUp);
    EXPECT_EQ(messages.Texts(), std::vector<QString>{});
    // The program's own window, on its own output, says nothing either.
    StartWindow(nullptr);
    EXPECT_EQ(prompt_.Count(), 0u);
}

TEST(StartupSoundFileTest, IsAShortPcmWaveInTheResources) {
    QFile file(SoundResource(Snd::StartUp));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GE(bytes.size(), 44);
    EXPECT_EQ(bytes.left(4), "RIFF");
    EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
    auto u16 = [&](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    auto u32 = [&](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    EXPECT_EQ(u16(20), 1);  // PCM, which every sound output plays
    EXPECT_EQ(u32(4), static_cast<quint32>(bytes.size() - 8));
    EXPECT_EQ(bytes.mid(36, 4), "data");
    const double seconds = static_cast<double>(u32(40)) / u32(28);
    EXPECT_GT(seconds, 0.3);
    EXPECT_LT(seconds, 2.0);  // a greeting, not a tune
}

}  // namespace
}  // namespace kx
