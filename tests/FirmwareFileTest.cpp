// The firmware upgrade file: CRC-32, TEA, the key, and the checks that refuse a file before
// anything reaches the cartridge.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "link/FirmwareFile.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::TempDir;
using test::WriteFileOrFail;

// Seeding mt19937 makes each image the same on every run; every byte is the low 8 bits of one
// draw.
FirmwareImage SampleImage(uint32_t seed) {
    std::mt19937 random(seed);
    FirmwareImage image(kFirmwareImageSize);
    for (uint8_t& byte : image) {
        byte = static_cast<uint8_t>(random());
    }
    return image;
}

TEST(FirmwareFile, Crc32IsTheOneOfIeee8023) {
    const char* text = "123456789";
    // 0xCBF43926 is the standard CRC-32 check value for the nine digits, and no bytes give 0.
    EXPECT_EQ(FirmwareCrc32(reinterpret_cast<const uint8_t*>(text), 9), 0xCBF43926u);
    EXPECT_EQ(FirmwareCrc32(nullptr, 0), 0u);
}

TEST(FirmwareFile, TeaMatchesTheKnownVectorAndDeciphersWhatItEnciphers) {
    uint8_t block[8] = {};
    TeaEncipher(block, 8, FirmwareKey{0, 0, 0, 0});
    uint8_t expected[8] = {0x0a, 0x3a, 0xea, 0x41, 0x40, 0xa9, 0xba, 0x94};
    EXPECT_EQ(std::memcmp(block, expected, 8), 0);

    FirmwareImage image = SampleImage(1);
    FirmwareImage copy = image;
    // Enciphering the whole image with a key built from a CRC-like value must change it, and
    // deciphering must give back every byte.
    FirmwareKey key = MakeFirmwareKey(0x12345678);
    TeaEncipher(copy.data(), copy.size(), key);
    EXPECT_NE(copy, image);
    TeaDecipher(copy.data(), copy.size(), key);
    EXPECT_EQ(copy, image);
}

// Word 0 of the key is the given value, and words 1 to 3 are that value XORed with the three masks
// in order.
TEST(FirmwareFile, TheKeyIsTheCrcFieldAndItsThreeMaskedForms) {
    FirmwareKey key = MakeFirmwareKey(0xA5A5A5A5u);
    EXPECT_EQ(key[0], 0xA5A5A5A5u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(key[i + 1], 0xA5A5A5A5u ^ kFirmwareKeyMasks[i]);
    }
}

TEST(FirmwareFile, APackedFileHasItsLayoutAndReadsBack) {
    FirmwareImage image = SampleImage(2);
    std::string file = PackFirmwareFile(image);
    // The 131080 bytes are the 4-byte magic, the 131072-byte image and a 4-byte CRC, which is read
    // back little-endian from offset 131076.
    ASSERT_EQ(file.size(), 131080u);
    EXPECT_EQ(file.substr(0, 4), "KXAU");
    uint32_t crc = FirmwareCrc32(image.data(), image.size());
    uint32_t field = 0;
    for (int i = 0; i < 4; ++i) {
        field |= static_cast<uint32_t>(static_cast<uint8_t>(file[131076 + i])) << (8 * i);
    }
    EXPECT_EQ(field, crc);
    // The first 8 stored bytes must differ from those of the plain image, so the image is not
    // stored as is.
    EXPECT_NE(file.compare(4, 8, reinterpret_cast<const char*>(image.data()), 8), 0)
        << "the image is stored enciphered";

    FirmwareImage read;
    ASSERT_EQ(ParseFirmwareFile(file, read), FirmwareFileStatus::kOk);
    EXPECT_EQ(read, image);
    // An image of the wrong size packs to an empty string.
    EXPECT_TRUE(PackFirmwareFile(FirmwareImage(100)).empty());
}

TEST(FirmwareFile, BadFilesAreRefusedByLengthMagicOrCrc) {
    std::string good = PackFirmwareFile(SampleImage(3));
    struct Case {
        const char* what;
        std::string bytes;
        FirmwareFileStatus status;
    };
    std::string flippedImage = good;
    // Offset 4 + 70000 lies inside the stored image; 131079 is the last byte of the CRC field,
    // which is its top byte when read little-endian.
    flippedImage[4 + 70000] ^= 0x01;
    std::string flippedCrc = good;
    flippedCrc[131079] ^= 0x80;
    std::string wrongMagic = good;
    // Changes the last letter of the magic, turning KXAU into KXAV.
    wrongMagic[3] = 'V';
    std::vector<Case> cases = {
        {"one byte more", good + "x", FirmwareFileStatus::kWrongLength},
        {"one byte less", good.substr(0, good.size() - 1), FirmwareFileStatus::kWrongLength},
        {"empty", "", FirmwareFileStatus::kWrongLength},
        {"wrong magic", wrongMagic, FirmwareFileStatus::kNotFirmware},
        {"flipped image byte", flippedImage, FirmwareFileStatus::kCorrupted},
        {"flipped CRC bit", flippedCrc, FirmwareFileStatus::kCorrupted},
    };
    for (const Case& c : cases) {
        // The output starts as {1, 2, 3}, so any refused parse that wrote to it shows up.
        FirmwareImage image = {1, 2, 3};
        EXPECT_EQ(ParseFirmwareFile(c.bytes, image), c.status) << c.what;
        EXPECT_EQ(image, (FirmwareImage{1, 2, 3})) << c.what << ": nothing handed out";
    }
}

TEST(FirmwareFile, ReadingAFileChecksOpenAndLengthFirst) {
    TempDir dir;
    FirmwareImage image = SampleImage(4);
    WriteFileOrFail(dir.File("good.kxu"), PackFirmwareFile(image));
    WriteFileOrFail(dir.File("long.kxu"), PackFirmwareFile(image) + "\n");
    FirmwareImage read;
    EXPECT_EQ(ReadFirmwareFile(dir.File("good.kxu"), read), FirmwareFileStatus::kOk);
    EXPECT_EQ(read, image);
    // One trailing newline is enough for kWrongLength, and a folder cannot be opened as a file.
    EXPECT_EQ(ReadFirmwareFile(dir.File("long.kxu"), read), FirmwareFileStatus::kWrongLength);
    EXPECT_EQ(ReadFirmwareFile(dir.File("missing.kxu"), read), FirmwareFileStatus::kCannotOpen);
    EXPECT_EQ(ReadFirmwareFile(dir.Path(), read), FirmwareFileStatus::kCannotOpen);
}

}  // namespace
}  // namespace kx
