// The offered firmware reaches the flash only when the maker signed it; what the user opens from
// disk is checked as before.

#include <gtest/gtest.h>

#include <filesystem>

#include "link/FirmwareFile.h"
#include "online/DownloadList.h"
#include "online/FirmwareDownload.h"
#include "online/SignedDownload.h"
#include "platform/AtomicFile.h"
#include "res/Strings.h"
#include "tests/support/OnlineTestEnv.h"
#include "tests/support/TestSigner.h"

namespace kx {
namespace {

using test::ReadFileOrEmpty;

// Packs an image whose byte i is the low 8 bits of i * 11 + seed, so seed 1 gives 1, 12, 23, ...
// and each seed gives a different but valid firmware file.
std::string PackedImage(uint8_t seed) {
    FirmwareImage image(kFirmwareImageSize);
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<uint8_t>(i * 11 + seed);
    }
    return PackFirmwareFile(image);
}

// Hands the list of URLs and destination paths from Fetch to RunDownloadList unchanged, so the
// tests run the real downloader against the test server.
int FetchAll(const std::vector<std::string>& urls, const std::vector<std::string>& destinations,
             const std::string& status) {
    return RunDownloadList(urls, destinations, status);
}

class FirmwareDownloadTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(env_.Server().Started()); }

    // Counts the entries one level inside each folder under temp_. Because TMPDIR points there,
    // any nonzero count means a download left something behind in a folder it made.
    size_t LeftInTemp() const {
        size_t count = 0;
        for (const auto& folder : std::filesystem::directory_iterator(temp_.Path())) {
            count += std::distance(std::filesystem::directory_iterator(folder.path()),
                                   std::filesystem::directory_iterator());
        }
        return count;
    }

    test::OnlineTestEnv env_;
    test::ScriptedPrompt prompt_;
    test::TempDir temp_;
    // Declared after temp_, so its path exists when the guard is built. While the test runs,
    // TMPDIR names temp_, which is where the checked copy and any leftovers are looked for.
    test::EnvGuard tmpdir_{"TMPDIR", temp_.Path()};
    test::TestSigner signer_;
    // The firmware version the version file offers.
    static constexpr uint32_t kOffered = 0x00010200;
};

TEST_F(FirmwareDownloadTest, ASignedFileIsCopiedToTheChosenPlaceAndFlashedFromItsCheckedCopy) {
    const std::string file = PackedImage(1);
    // Serves the file together with a signature from the test signer for the offered version.
    signer_.PutSigned(env_.Server(), "/fw/KobaltrixROM.kxu", file, kOffered);
    const std::string chosen = env_.Dir() + "Chosen.kxu";
    FirmwareDownload download;
    ASSERT_EQ(download.Fetch(env_.Server().Url("/fw/KobaltrixROM.kxu"), kOffered, chosen, FetchAll),
              FirmwareDownloadResult::kReady);
    EXPECT_EQ(ReadFileOrEmpty(chosen), file);
    // Besides the copy at the chosen place, a second copy must exist at VerifiedPath. Calling
    // rfind with position 0 tests that its name starts with the kobaltrix-firmware- prefix under
    // TMPDIR.
    EXPECT_EQ(ReadFileOrEmpty(download.VerifiedPath()), file);
    EXPECT_EQ(download.VerifiedPath().rfind(temp_.Path() + "kobaltrix-firmware-", 0), 0u);
    // A good download shows no message at all.
    EXPECT_EQ(prompt_.Count(), 0u);
}

TEST_F(FirmwareDownloadTest, UnsignedOrWronglySignedFilesAreRemovedAndNeverReady) {
    const std::string file = PackedImage(2);
    env_.Server().Put("/fw/unsigned.kxu", file);
    env_.Server().Put("/fw/stranger.kxu", file);
    env_.Server().Put(
        "/fw/stranger.kxu.minisig",
        MinisignSecretKey::Generate().Sign(file, SignedFileComment("stranger.kxu", kOffered)));
    env_.Server().Put("/fw/older.kxu", file);
    // The name and version are right, but the signature covers a different image (seed 3), so only
    // the check of the signed bytes can refuse it.
    env_.Server().Put("/fw/older.kxu.minisig", signer_.Sign(PackedImage(3), "older.kxu", kOffered));
    // Files the maker did sign, offered as something they are not: a script as the firmware, an
    // older firmware as the version offered, and a comment that names neither.
    env_.Server().Put("/fw/script.kxu", file);
    env_.Server().Put("/fw/script.kxu.minisig", signer_.Sign(file, "setup.sh", kOffered));
    env_.Server().Put("/fw/downgrade.kxu", file);
    env_.Server().Put("/fw/downgrade.kxu.minisig",
                      signer_.Sign(file, "downgrade.kxu", kOffered - 0x100));
    env_.Server().Put("/fw/plain.kxu", file);
    env_.Server().Put("/fw/plain.kxu.minisig", signer_.SignWithComment(file, "firmware"));
    env_.Server().Put("/fw/legacy.kxu", file);
    // The name and version are right here, so only the older hashing form can get it refused.
    env_.Server().Put("/fw/legacy.kxu.minisig", signer_.Sign(file, "legacy.kxu", kOffered,
                                                             MinisignSecretKey::Hashing::kLegacy));
    struct Case {
        const char* name;
        const char* path;
        bool existed;
        FirmwareDownloadResult result;
    } cases[] = {
        {"no signature", "/fw/unsigned.kxu", false, FirmwareDownloadResult::kRefused},
        {"no signature, over a kept file", "/fw/unsigned.kxu", true,
         FirmwareDownloadResult::kRefused},
        {"another key", "/fw/stranger.kxu", false, FirmwareDownloadResult::kRefused},
        {"the signature of another file", "/fw/older.kxu", true, FirmwareDownloadResult::kRefused},
        {"signed as another file", "/fw/script.kxu", false, FirmwareDownloadResult::kRefused},
        {"signed as an older version", "/fw/downgrade.kxu", true, FirmwareDownloadResult::kRefused},
        {"a comment that names nothing", "/fw/plain.kxu", false, FirmwareDownloadResult::kRefused},
        {"signed in the older form", "/fw/legacy.kxu", false, FirmwareDownloadResult::kRefused},
        {"no file", "/fw/none.kxu", false, FirmwareDownloadResult::kCancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt_.Clear();
        const std::string chosen = env_.Dir() + "Chosen.kxu";
        // Each case starts with no file at the chosen place and writes the user's file again if
        // the case needs one, so one case cannot leave state for the next.
        std::remove(chosen.c_str());
        if (c.existed) {
            test::WriteFileOrFail(chosen, "the user's older file");
        }
        {
            FirmwareDownload download;
            EXPECT_EQ(download.Fetch(env_.Server().Url(c.path), kOffered, chosen, FetchAll),
                      c.result);
            // Refusal and cancellation both leave no checked copy and, while the download object
            // still exists, nothing in TMPDIR.
            EXPECT_EQ(download.VerifiedPath(), "");
            EXPECT_EQ(LeftInTemp(), 0u);
        }
        // The not-signed message comes with exactly the refusals; a missing file ends as
        // kCancelled without it.
        EXPECT_EQ(prompt_.Saw(NamedString("FirmwareNotSigned")),
                  c.result == FirmwareDownloadResult::kRefused);
        // A refused download never touches the user's older file and never creates one where none
        // was.
        if (c.existed) {
            EXPECT_EQ(ReadFileOrEmpty(chosen), "the user's older file");
        } else {
            EXPECT_FALSE(PathTaken(chosen));
        }
    }
}

}  // namespace
}  // namespace kx
