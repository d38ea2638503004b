// The text form of the virtual cartridge's state.

#include <gtest/gtest.h>

#include "link/CartState.h"

namespace kx {
namespace {

TEST(SimCartState, TextKeepsEveryField) {
    // Every field is given a non-default value. The save holds NUL and 0xFF bytes, a name has
    // spaces and a byte above 0x7F, one cheat has an empty description, and the last game is
    // empty, so the text form must carry all of these.
    CartState state = DefaultCartState();
    state.firmwareVersion = 0x01020304;
    state.gameInserted = false;
    state.saveKind = CartSaveKind::Unsupported;
    state.pretendRestore = true;
    state.save = std::string("\0\xff ab", 5);
    state.firmware.assign(kCartFirmwareBytes, '\x11');
    state.games.push_back(CartGame{"Name with spaces\x80", {CartCheat{0xC0000002, "", {1, 2}}}});
    state.games.push_back(CartGame{"", {}});

    CartState back;
    std::string error;
    ASSERT_TRUE(CartStateFromText(CartStateToText(state), back, &error)) << error;
    // Comparing the two texts checks every field at once; the checks after it spot-check a few
    // directly.
    EXPECT_EQ(CartStateToText(back), CartStateToText(state));
    EXPECT_EQ(back.save, state.save);
    EXPECT_EQ(back.games[0].name, state.games[0].name);
    EXPECT_EQ(back.games[0].cheats[0].words, (std::vector<uint32_t>{1, 2}));
    EXPECT_FALSE(back.gameInserted);
}

TEST(SimCartState, RefusesMalformedTextAndLeavesTheStateAlone) {
    const char* bad[] = {
        "",
        "Something else\n",
        "KobaltrixCartState 1\nsave 0\n",
        "KobaltrixCartState 1\nsave zz\n",
        "KobaltrixCartState 1\ngame-header 00\n",
        "KobaltrixCartState 1\nfirmware 0000\n",
        "KobaltrixCartState 1\ncheat 00000000 -\n",
        "KobaltrixCartState 1\ngame 41\ncheat 00000000 - 123456789\n",
        "KobaltrixCartState 1\ngame 4142434445464748494a4b4c4d4e4f505152535455\n",
        "KobaltrixCartState 1\ngame-inserted 2\n",
        "KobaltrixCartState 1\nunknown 1\n",
    };
    // Each malformed text must be refused, and the target state must still equal the default
    // afterwards, so a half-read text changes nothing.
    for (const char* text : bad) {
        CartState state = DefaultCartState();
        EXPECT_FALSE(CartStateFromText(text, state)) << text;
        EXPECT_EQ(CartStateToText(state), CartStateToText(DefaultCartState()));
    }
}

// One more word in a cheat adds exactly 4 to the code space used.
TEST(SimCartState, CodeSpaceFollowsTheList) {
    std::vector<CartGame> games;
    uint32_t empty = CodeSpaceUsage(games);
    games.push_back(CartGame{"G", {CartCheat{1, "C", {5}}}});
    uint32_t one = CodeSpaceUsage(games);
    games[0].cheats[0].words.push_back(6);
    EXPECT_LT(empty, one);
    EXPECT_EQ(CodeSpaceUsage(games), one + 4);
}

}  // namespace
}  // namespace kx
