/*
 * Checks the record one running instance sends another: encoding yields 260 bytes, a four-byte
 * little-endian command followed by a 256-byte NUL-terminated path field, and decoding returns
 * nothing for any record of another size, an unterminated path or a command it does not accept.
 */
#include <gtest/gtest.h>

#include "app/InstanceRequest.h"

namespace kx {
namespace {

TEST(InstanceRequestTest, OpenFileRoundTripsWithLittleEndianCommand) {
    auto bytes = EncodeInstanceRequest({kInstanceOpenFile, "/home/me/Codes.qbc"});
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 260u);
    EXPECT_EQ(bytes->substr(0, 4), std::string("\x02\0\0\0", 4));
    EXPECT_EQ(bytes->substr(4, 19), std::string("/home/me/Codes.qbc\0", 19));
    auto back = DecodeInstanceRequest(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->command, kInstanceOpenFile);
    EXPECT_EQ(back->path, "/home/me/Codes.qbc");
}

TEST(InstanceRequestTest, PathThatDoesNotFitIsRefusedNotCut) {
    EXPECT_TRUE(EncodeInstanceRequest({kInstanceOpenFile, std::string(255, 'a')}));
    // 256 characters leave no byte for the terminator, and an embedded NUL would cut the path
    // short, so both are refused.
    EXPECT_FALSE(EncodeInstanceRequest({kInstanceOpenFile, std::string(256, 'a')}));
    EXPECT_FALSE(EncodeInstanceRequest({kInstanceOpenFile, std::string("a\0b", 3)}));
}

TEST(InstanceRequestTest, BadRecordsAreIgnored) {
    std::string good = *EncodeInstanceRequest({kInstanceBringForward, ""});
    std::string unterminated = good;
    unterminated.replace(4, 256, std::string(256, 'x'));
    std::string unknownCommand = good;
    unknownCommand[0] = 3;
    std::string openNothing = good;
    // Command 2 is the open-file command, as the first test shows; with an empty path the record
    // is rejected.
    openNothing[0] = 2;
    for (const std::string& bad : {good.substr(0, 259), good + "x", unterminated, unknownCommand,
                                   openNothing, std::string()}) {
        EXPECT_FALSE(DecodeInstanceRequest(bad));
    }
    EXPECT_TRUE(DecodeInstanceRequest(good));
}

}  // namespace
}  // namespace kx
