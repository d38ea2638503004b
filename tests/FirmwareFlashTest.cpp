// The firmware check and flash end to end against kobaltrix-cartsim, and the kxu-pack tool
// that makes the files.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "link/DeviceWorker.h"
#include "link/FirmwareUpgrade.h"
#include "res/Strings.h"
#include "tests/support/CartSim.h"

namespace kx {
namespace {

using test::BuiltProgram;
using test::CartSim;
using test::ReadFileOrEmpty;
using test::ScriptedPrompt;
using test::TempDir;
using test::WriteFileOrFail;

// Flashing sends 16386 packets to the simulator, so the wait for the done message is long.
constexpr std::chrono::seconds kWait{120};

FirmwareImage SampleImage(uint32_t seed) {
    std::mt19937 random(seed);
    FirmwareImage image(kFirmwareImageSize);
    for (uint8_t& byte : image) {
        byte = static_cast<uint8_t>(random());
    }
    return image;
}

// Keeps only the trace lines sent by the host, those starting with "H> ", and cuts off that
// prefix.
std::vector<std::string> HostLines(const std::vector<std::string>& trace) {
    std::vector<std::string> lines;
    for (const std::string& line : trace) {
        if (line.rfind("H> ", 0) == 0) {
            lines.push_back(line.substr(3));
        }
    }
    return lines;
}

class FirmwareFlash : public ::testing::Test {
  protected:
    // Every call writes the same firmware.kxu, replacing what was there.
    std::string PutFile(const std::string& bytes) {
        std::string path = dir_.File("firmware.kxu");
        WriteFileOrFail(path, bytes);
        return path;
    }

    // ReadAndFlashFirmware as the main window runs it; waits for 0x810A when a flash started.
    bool Flash(const std::string& path) {
        FirmwareFlashStart start;
        start.notify = &notify_;
        // Counts how often the progress window is opened, so tests can tell whether a flash got
        // that far.
        start.openProgress = [this] {
            ++progressOpened_;
            return &progress_;
        };
        start.link = &link_;
        start.programmed = &programmed_;
        std::thread worker;
        bool started = ReadAndFlashFirmware(path, start, worker);
        // ReadAndFlashFirmware must start the worker thread exactly when it returns true.
        EXPECT_EQ(started, worker.joinable());
        if (!started) {
            return false;
        }
        // Waits for the done message first and joins the worker afterwards, so the link must be
        // closed by the time the thread has ended.
        std::optional<WindowMessage> done = notify_.WaitFor(WM_FIRMWARE_DONE, kWait);
        worker.join();
        EXPECT_TRUE(done.has_value());
        EXPECT_FALSE(link_.IsOpen());
        return true;
    }

    TempDir dir_;
    ScriptedPrompt prompt_;
    DeviceLink link_;
    MessageQueue notify_;
    MessageQueue progress_;
    int progressOpened_ = 0;
    bool programmed_ = false;
};

TEST_F(FirmwareFlash, ABadFileIsRefusedAndNothingIsSent) {
    CartSim sim;
    std::string good = PackFirmwareFile(SampleImage(1));
    std::string flipped = good;
    flipped[5000] ^= 0x10;
    std::string foreign = good;
    foreign[0] = 'Q';
    struct Case {
        const char* what;
        std::string path;
        std::string message;  // empty: none
    };
    std::vector<Case> cases = {
        {"131081 bytes", dir_.File("long.kxu"), ""},
        {"flipped image byte", dir_.File("flipped.kxu"), LoadString(378)},
        {"wrong magic", dir_.File("foreign.kxu"), LoadString(379)},
        {"missing", dir_.File("missing.kxu"), "Can't open file '" + dir_.File("missing.kxu") + "'"},
    };
    WriteFileOrFail(dir_.File("long.kxu"), good + "!");
    WriteFileOrFail(dir_.File("flipped.kxu"), flipped);
    WriteFileOrFail(dir_.File("foreign.kxu"), foreign);
    for (const Case& c : cases) {
        prompt_.Clear();
        EXPECT_FALSE(Flash(c.path)) << c.what;
        std::vector<std::string> expected;
        if (!c.message.empty()) {
            expected.push_back(c.message);
        }
        EXPECT_EQ(prompt_.Texts(), expected) << c.what;
    }
    // No case may open progress, send a packet, or even make the simulator see an event.
    EXPECT_EQ(progressOpened_, 0);
    EXPECT_TRUE(sim.Trace().empty());
    EXPECT_TRUE(sim.Events().empty()) << "the cartridge is not even looked for";
}

TEST_F(FirmwareFlash, YesProgramsTheNewImage) {
    CartSim sim;
    FirmwareImage image = SampleImage(2);
    std::string path = PutFile(PackFirmwareFile(image));
    prompt_.Answer(IDYES);
    ASSERT_TRUE(Flash(path));
    EXPECT_TRUE(programmed_);
    EXPECT_EQ(progressOpened_, 1);
    EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{LoadString(374)});
    // The question's default button is the second one, so Enter answers No.
    EXPECT_NE(prompt_.Shown()[0].type & MB_DEFBUTTON2, 0u) << "Enter answers No";

    std::vector<std::string> host = HostLines(sim.Trace());
    // One opening packet, then 16384 data packets of 8 bytes each (131072 / 8), then one closing
    // packet.
    ASSERT_EQ(host.size(), 1u + 16384 + 1);
    EXPECT_EQ(host[0], "4342571400000000");
    // With Yes, the closing packet is FinalFirmwarePacket of the image with true.
    EXPECT_EQ(host[16385], FinalFirmwarePacket(image.data(), true).Hex());
    // The simulator is stopped before its kept state is read.
    sim.Stop();
    CartState kept = sim.State();
    EXPECT_EQ(kept.firmware, std::string(image.begin(), image.end()));

    std::vector<std::string> texts;
    for (const WindowMessage& message : progress_.History()) {
        if (message.id == WM_PROGRESS_TEXT) {
            texts.push_back(std::any_cast<std::string>(message.payload));
        }
    }
    // One text per data packet shows the whole kilobytes already sent: packet n shows n / 128, so
    // the last packet, 16383, shows 127.
    ASSERT_EQ(texts.size(), 16384u) << "progress for every packet";
    EXPECT_EQ(texts.front(), "Writing to flash..\n0 / 128K done..");
    EXPECT_EQ(texts.back(), "Writing to flash..\n127 / 128K done..");
}

TEST_F(FirmwareFlash, NoStillSendsTheImageButWithTheCrcComplemented) {
    CartSim sim;
    FirmwareImage image = SampleImage(3);
    std::string path = PutFile(PackFirmwareFile(image));
    prompt_.Answer(IDNO);
    ASSERT_TRUE(Flash(path));
    EXPECT_FALSE(programmed_);

    std::vector<std::string> host = HostLines(sim.Trace());
    ASSERT_EQ(host.size(), 1u + 16384 + 1);
    uint32_t crc = FirmwareCrc32(image.data(), image.size());
    // With No, the closing packet carries the complemented CRC as its first word and the image's
    // last 4 bytes after it, and the cartridge keeps no new image.
    Packet final = Packet::FromWords(~crc, 0);
    std::copy(image.end() - 4, image.end(), final.bytes.begin() + 4);
    EXPECT_EQ(host.back(), final.Hex());
    sim.Stop();
    EXPECT_TRUE(sim.State().firmware.empty()) << "the old image stays";
}

TEST_F(FirmwareFlash, ARefusalShows381AndAFailureNothingButBothEnd) {
    FirmwareImage image = SampleImage(4);
    std::string path = PutFile(PackFirmwareFile(image));
    {
        // A refusing simulator stops the flash after the host's first packet, and the user sees
        // message 381.
        CartSim sim({"--refuse", "14"});
        ASSERT_TRUE(Flash(path));
        EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{LoadString(381)});
        EXPECT_EQ(HostLines(sim.Trace()).size(), 1u);
    }
    prompt_.Clear();
    {
        CartSim sim({"--stop-after", "500"});
        // With the simulator stopping partway, the 300 ms read timeout makes the flash fail soon;
        // it still ends with the done message, shows no message and programs nothing.
        link_.readTimeoutMs = 300;
        ASSERT_TRUE(Flash(path));
        EXPECT_EQ(prompt_.Count(), 0u);
        EXPECT_FALSE(programmed_);
    }
}

// Runs the built kxu-pack through the shell with each word in single quotes and stderr discarded.
// Returns its exit code, or -1 when it did not exit normally.
int RunPacker(const std::vector<std::string>& words) {
    std::string command = BuiltProgram("kxu-pack");
    for (const std::string& word : words) {
        command += " '" + word + "'";
    }
    int raw = std::system((command + " 2>/dev/null").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(KxuPack, MakesAFileTheProgramAcceptsAndMarksTheVersion) {
    TempDir dir;
    FirmwareImage image = SampleImage(5);
    WriteFileOrFail(dir.File("image.bin"), std::string(image.begin(), image.end()));
    ASSERT_EQ(RunPacker({dir.File("image.bin"), dir.File("plain.kxu")}), 0);
    FirmwareImage read;
    ASSERT_EQ(ParseFirmwareFile(ReadFileOrEmpty(dir.File("plain.kxu")), read),
              FirmwareFileStatus::kOk);
    EXPECT_EQ(read, image);

    ASSERT_EQ(
        RunPacker({"--firmware-version", "00020003", dir.File("image.bin"), dir.File("v.kxu")}), 0);
    ASSERT_EQ(ParseFirmwareFile(ReadFileOrEmpty(dir.File("v.kxu")), read), FirmwareFileStatus::kOk);
    // The version 00020003 ends up in the last 8 bytes of the image as KXFV followed by 0x00020003
    // little-endian, which is 03 00 02 00.
    EXPECT_EQ(std::string(read.end() - 8, read.end()), std::string("KXFV\x03\x00\x02\x00", 8));

    WriteFileOrFail(dir.File("short.bin"), std::string(1000, 'x'));
    // A 1000-byte input fails with exit code 1, and a missing output path gives 2.
    EXPECT_EQ(RunPacker({dir.File("short.bin"), dir.File("short.kxu")}), 1);
    EXPECT_EQ(RunPacker({dir.File("image.bin")}), 2);
}

TEST_F(FirmwareFlash, APackedVersionIsWhatTheCartridgeReportsAfterwards) {
    CartSim sim;
    FirmwareImage image = SampleImage(6);
    WriteFileOrFail(dir_.File("image.bin"), std::string(image.begin(), image.end()));
    ASSERT_EQ(
        RunPacker({"--firmware-version", "00010203", dir_.File("image.bin"), dir_.File("v.kxu")}),
        0);
    prompt_.Answer(IDYES);
    ASSERT_TRUE(Flash(dir_.File("v.kxu")));
    // The version packed into the image is what the cartridge reports once it has been flashed.
    EXPECT_EQ(GetFirmwareVersion(link_), 0x00010203u);
}

}  // namespace
}  // namespace kx
