/*
 * Checks how code files are read and written in two layouts, the current one with length-prefixed
 * fields and an old one whose layout LayoutForPath picks from the file extension. Small helpers
 * build the exact bytes of each layout, so tests can compare files byte for byte or hand corrupt
 * files to ReadCodeFileBytes and LoadCodeFile. ScriptedPrompt records every message the code
 * shows, and the tests check those texts. The tests also check which loads replace the library and
 * which merge into it, how fileBytes is updated, and that a failed write leaves the existing file
 * alone.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "codes/CheatAdder.h"
#include "codes/CodeFile.h"
#include "codes/CodeLibrary.h"
#include "res/Strings.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::ReadFileOrEmpty;
using test::ScriptedPrompt;
using test::TempDir;
using test::WriteFileOrFail;

// Builds a Cheat value with checked left at its default.
Cheat MakeCheat(std::string name, std::vector<std::string> codes, std::string notes = {},
                uint32_t flags = 0) {
    Cheat cheat;
    cheat.name = std::move(name);
    cheat.codes = std::move(codes);
    cheat.notes = std::move(notes);
    cheat.flags = flags;
    return cheat;
}

// Four bytes, least significant first, regardless of the host's byte order.
std::string U32(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

// A U32 length followed by the bytes, with no terminator; for example, "ab" becomes 02 00 00 00
// 'a' 'b'.
std::string Prefixed(const std::string& text) {
    return U32(static_cast<uint32_t>(text.size())) + text;
}

// Current-layout header: the prefixed magic, a version word and eight zero bytes, 30 bytes in all.
std::string Header(uint32_t version = 0) {
    return Prefixed("QuarnibusCODES") + U32(version) + std::string(8, '\0');
}

// Each int is stored as one byte, so values such as 0xAB go in unsigned.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// The library of the worked example: game "ab", cheat "c", on flag, one line 0123abcd.
CodeLibrary ExampleLibrary() {
    CodeLibrary library;
    library.AddCheat("ab", MakeCheat("c", {"0123abcd"}, "", 1));
    return library;
}

// 30 header + 4 game count + 6 "ab" + 4 cheat count + 5 "c" + 4 notes length 0 + 4 flags + 4 code
// count + 12 code = 73. A cheat is therefore name, notes, flags, code count, then the codes.
const std::string kExampleCurrent = Header() + U32(1) + Prefixed("ab") + U32(1) + Prefixed("c") +
                                    U32(0) + U32(1) + U32(1) + Prefixed("0123abcd");
// The same library in the old layout, 19 bytes.
const std::string kExampleOld =
    "KXCF" + Bytes({1, 0, 0, 0, 'a', 'b', 0, 1, 'c', 0, 0x81, 0x01, 0x23, 0xAB, 0xCD});

class CodeFileTest : public ::testing::Test {
  protected:
    // Records the messages the code under test shows, so tests can assert that none or exactly one
    // appeared.
    ScriptedPrompt prompt_;
    TempDir dir_;
};

TEST_F(CodeFileTest, WorkedExamplesAreWrittenByteForByte) {
    ASSERT_EQ(kExampleCurrent.size(), 73u);
    ASSERT_EQ(kExampleOld.size(), 19u);
    struct Case {
        std::string name;
        // A reference is enough because every Case is built from the two namespace-scope
        // constants.
        const std::string& bytes;
    };
    // The extension is matched without regard to case ("EX.KXC"), and only the extension counts:
    // "kxc.qbc" gets the current layout.
    for (const Case& c : {Case{"ex.qbc", kExampleCurrent}, Case{"ex.kxc", kExampleOld},
                          Case{"EX.KXC", kExampleOld}, Case{"kxc.qbc", kExampleCurrent}}) {
        CodeLibrary library = ExampleLibrary();
        EXPECT_TRUE(library.SaveCodeFile(dir_.File(c.name)));
        EXPECT_EQ(ReadFileOrEmpty(dir_.File(c.name)), c.bytes) << c.name;
        EXPECT_EQ(library.fileBytes, c.bytes.size());

        CodeLibrary loaded;
        EXPECT_TRUE(loaded.LoadCodeFile(dir_.File(c.name)));
        EXPECT_EQ(loaded.Games(), library.Games()) << c.name;
    }
    // A successful save or load shows no message.
    EXPECT_EQ(prompt_.Count(), 0u);
}

TEST_F(CodeFileTest, RoundTripsKeepEverythingTheLayoutStores) {
    CodeLibrary library;
    library.AddCheat("Game \xC9t\xE9", MakeCheat("(m) Master", {"00000001", "deadbeef"}, "", 1));
    library.AddCheat("Game \xC9t\xE9", MakeCheat("With notes", {"12345678"}, "line 1\r\nline 2"));
    library.AddCheat("Game \xC9t\xE9", MakeCheat("No codes", {}));
    library.AddCheat("Second", MakeCheat("Odd count", {"aaaaaaaa", "bbbbbbbb", "cccccccc"}));
    // A ticked cheat is saved; the ticks are reset on the original before comparing, because the
    // loaded copy comes back with all of them cleared.
    library.SetCheatChecked(0, 0, 1);

    CodeLibrary current;
    ASSERT_TRUE(library.SaveCodeFile(dir_.File("a.qbc")));
    ASSERT_TRUE(current.LoadCodeFile(dir_.File("a.qbc")));
    library.SetCheatChecked(0, 0, 0);
    EXPECT_EQ(current.Games(), library.Games());
    EXPECT_EQ(current.fileBytes, library.fileBytes);

    CodeLibrary old;
    ASSERT_TRUE(library.SaveCodeFile(dir_.File("a.kxc")));
    ASSERT_TRUE(old.LoadCodeFile(dir_.File("a.kxc")));
    std::vector<CodeGame> withoutNotes = library.Games();
    withoutNotes[0].cheats[1].notes.clear();  // the old layout has no notes
    EXPECT_EQ(old.Games(), withoutNotes);
    // A fresh library's fileBytes, 0 here, survives an old-layout load, while the current-layout
    // load above set it to the file size.
    EXPECT_EQ(old.fileBytes, 0u);  // reading the old layout leaves it as it was
    EXPECT_EQ(prompt_.Count(), 0u);
}

TEST_F(CodeFileTest, CurrentLayoutReplacesAndOldLayoutMerges) {
    CodeLibrary library;
    library.AddCheat("AB", MakeCheat("Mine", {"11111111"}));
    library.AddCheat("Other", MakeCheat("x", {}));
    // A marker value, used to show that the old-layout load below does not touch fileBytes.
    library.fileBytes = 5;
    WriteFileOrFail(dir_.File("old"), kExampleOld);
    // "ab" from the file joins the existing game "AB" without regard to case, adding its cheat as
    // the second one.
    ASSERT_TRUE(library.LoadCodeFile(dir_.File("old")));
    ASSERT_EQ(library.Games().size(), 2u);
    EXPECT_EQ(library.Games()[0].name, "AB");
    EXPECT_EQ(library.Games()[0].cheats.size(), 2u);
    EXPECT_EQ(library.fileBytes, 5u);
    ASSERT_TRUE(library.LoadCodeFile(dir_.File("old")));  // the same cheats again: skipped
    EXPECT_EQ(library.Games()[0].cheats.size(), 2u);

    WriteFileOrFail(dir_.File("new"), kExampleCurrent);
    // A current-layout load drops everything held before, including "Other", and sets fileBytes to
    // 73.
    ASSERT_TRUE(library.LoadCodeFile(dir_.File("new")));
    EXPECT_EQ(library.Games(), ExampleLibrary().Games());
    EXPECT_EQ(library.fileBytes, 73u);
}

TEST_F(CodeFileTest, ReaderPassesEveryCheatThroughAddCheat) {
    // Game 1 claims 4 cheats. "CHEAT " (trailing space trimmed) repeats "Cheat" with the same code
    // and is dropped. "   " trims to empty and is dropped. Game 2's name matches game 1's after
    // both are cut to 20 bytes, so its one cheat joins game 1, giving 3 cheats.
    std::string file = Header() + U32(2) +
                       // game 1: a long name, a duplicate cheat, notes then a notes length 0,
                       // a flags word with other bits set
                       Prefixed("A very long game name indeed") + U32(4) + Prefixed("Cheat") +
                       Prefixed("notes") + U32(0xFFFFFFFF) + U32(1) + Prefixed("0123ABCD") +
                       Prefixed("CHEAT ") + Prefixed("") + U32(0) + U32(1) + Prefixed("0123ABCD") +
                       Prefixed("Next") + U32(0) + U32(6) + U32(0) + Prefixed("   ") +
                       Prefixed("") + U32(0) + U32(0) +
                       // game 2: same as game 1 ignoring case after the cut
                       Prefixed("a very long game nam") + U32(1) + Prefixed("x") + U32(0) + U32(0) +
                       U32(1) + Prefixed("not a code");
    WriteFileOrFail(dir_.File("f.qbc"), file);
    CodeLibrary library;
    ASSERT_TRUE(library.LoadCodeFile(dir_.File("f.qbc")));
    ASSERT_EQ(library.Games().size(), 1u);
    const CodeGame game = library.Games()[0];
    // The name is cut to 20 bytes.
    EXPECT_EQ(game.name, "A very long game nam");
    ASSERT_EQ(game.cheats.size(), 3u);
    EXPECT_EQ(game.cheats[0].notes, "notes");
    // Flags 0xFFFFFFFF keeps only bit 0, giving 1.
    EXPECT_EQ(game.cheats[0].flags, 1u);
    EXPECT_EQ(game.cheats[0].codes[0], "0123ABCD");  // stored as read, not normalised
    EXPECT_EQ(game.cheats[1].name, "Next");
    EXPECT_EQ(game.cheats[1].notes, "");
    // Flags 6 has bit 0 clear, so it reads as 0.
    EXPECT_EQ(game.cheats[1].flags, 0u);
    EXPECT_EQ(game.cheats[2].codes[0], "not a code");
    EXPECT_EQ(library.fileBytes, file.size());
}

TEST_F(CodeFileTest, LargeGamesWithRepeatsLoadAsAddCheatWouldFillThem) {
    // 40 and 10 cheats per game, every fourth one a repeat of an earlier one in other letter
    // case, and a later game of the same name; the result must be AddCheat's.
    CodeLibrary model;
    std::string games;
    const std::vector<std::pair<std::string, int>> layout = {
        {"Big", 40}, {"Small", 10}, {"BIG", 10}};
    for (const auto& [game, count] : layout) {
        games += Prefixed(game) + U32(static_cast<uint32_t>(count));
        for (int i = 0; i < count; ++i) {
            // Every fourth cheat (i = 3, 7, ...) reuses n = i / 2; for example, i = 3 gives "CHEAT
            // 1" with code "00001001", a case-only repeat of cheat 1. Big keeps 30 of its 40, and
            // BIG's ten cheats all repeat Big's, so the file's three games become two.
            int n = i % 4 == 3 ? i / 2 : i;
            std::string name = (i % 4 == 3 ? "CHEAT " : "cheat ") + std::to_string(n);
            std::string code = "0000" + std::to_string(1000 + n);
            games += Prefixed(name) + Prefixed("") + U32(0) + U32(2) + Prefixed(code) +
                     Prefixed("ffffffff");
            model.AddCheat(game, MakeCheat(name, {code, "ffffffff"}));
        }
    }
    WriteFileOrFail(dir_.File("big.qbc"), Header() + U32(3) + games);
    CodeLibrary library;
    ASSERT_TRUE(library.LoadCodeFile(dir_.File("big.qbc")));
    EXPECT_EQ(library.Games(), model.Games());
    ASSERT_EQ(library.Games().size(), 2u);
    // 50 is 40 + 10, what Big would hold if no repeat were dropped.
    EXPECT_LT(library.Games()[0].cheats.size(), 50u);  // the repeats were dropped
}

TEST_F(CodeFileTest, VersionAndMagicDecideWhatIsRead) {
    struct Case {
        std::string bytes;
        int message;  // 0: accepted
    };
    const std::string body =
        U32(1) + Prefixed("G") + U32(1) + Prefixed("C") + U32(0) + U32(0) + U32(0);
    // Versions up to 0x0000FFFF load, and any with a bit set above that gives message 353. A
    // 15-byte magic with one trailing zero loads. A longer padding, a lower-case letter, a short
    // magic, a three-byte or empty file, or a lower-case old magic give 262.
    const std::vector<Case> cases = {
        {Header(0x0000FFFF) + body, 0},
        {Header(0x00010000) + body, 353},
        {Header(0x80000000) + body, 353},
        {U32(15) + "QuarnibusCODES" + std::string(1, '\0') + U32(0) + std::string(8, '\0') + body,
         0},
        {U32(16) + "QuarnibusCODES" + std::string(2, '\0') + U32(0) + std::string(8, '\0') + body,
         262},
        {U32(14) + "quarnibusCODES" + U32(0) + std::string(8, '\0') + body, 262},
        {U32(13) + "QuarnibusCODE" + U32(0) + std::string(8, '\0') + body, 262},
        {"KXC", 262},
        {"", 262},
        {"kxcf" + U32(0), 262},
    };
    for (const Case& c : cases) {
        prompt_.Clear();
        CodeLibrary library = ExampleLibrary();
        // A marker, so a refused file can be shown to leave fileBytes unchanged.
        library.fileBytes = 9;
        WriteFileOrFail(dir_.File("v.qbc"), c.bytes);
        EXPECT_EQ(library.LoadCodeFile(dir_.File("v.qbc")), c.message == 0);
        if (c.message == 0) {
            EXPECT_EQ(prompt_.Count(), 0u);
            ASSERT_EQ(library.Games().size(), 1u);
            EXPECT_EQ(library.Games()[0].name, "G");
            continue;
        }
        // A refusal shows exactly one message and leaves both the games and fileBytes as they
        // were.
        EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{LoadString(c.message)});
        EXPECT_EQ(library.Games(), ExampleLibrary().Games());
        EXPECT_EQ(library.fileBytes, 9u);
    }
}

TEST_F(CodeFileTest, MissingFileShows261WithThePath) {
    CodeLibrary library = ExampleLibrary();
    EXPECT_FALSE(library.LoadCodeFile(dir_.File("missing.qbc")));
    // A folder fails to open like a missing file, and the message names the path it was given.
    EXPECT_FALSE(library.LoadCodeFile(dir_.Path()));  // a folder cannot be read either
    EXPECT_EQ(prompt_.Texts(),
              (std::vector<std::string>{
                  "Can't open code file '" + dir_.File("missing.qbc") + "' for input",
                  "Can't open code file '" + dir_.Path() + "' for input"}));
    EXPECT_EQ(library.Games(), ExampleLibrary().Games());
}

// Every cut of a valid file, and fields made negative or huge, are refused with 262 and leave
// the library as it was, whatever it held.
TEST_F(CodeFileTest, CorruptFilesAreRefusedAndChangeNothing) {
    std::vector<std::string> bad;
    for (const std::string* whole : {&kExampleCurrent, &kExampleOld}) {
        // Every prefix of both valid examples, from empty up to one byte short, is refused.
        for (size_t cut = 0; cut < whole->size(); ++cut) {
            bad.push_back(whole->substr(0, cut));
        }
    }
    const std::string game = Prefixed("G") + U32(1);
    const std::string cheatHead = Prefixed("C") + Prefixed("");
    bad.insert(
        bad.end(),
        {
            Header() + U32(0xFFFFFFFF),                                  // negative game count
            Header() + U32(0x7FFFFFFF),                                  // huge game count
            Header() + U32(1) + U32(0xFFFFFFF0) + "G" + U32(0),          // negative name length
            Header() + U32(1) + U32(0x7FFFFFFF) + "G" + U32(0),          // name beyond the end
            Header() + U32(1) + Prefixed("G") + U32(0x10000000),         // more cheats than bytes
            Header() + U32(1) + game + Prefixed("C") + U32(0x80000000),  // negative notes length
            Header() + U32(1) + game + cheatHead + U32(0) + U32(0x40000000),  // huge code count
            Header() + U32(1) + game + cheatHead + U32(0) + U32(1) + U32(9) + "0123abcd",
            Header() + U32(2) + game + cheatHead + U32(0) + U32(0),  // second game missing
            "KXCF" + U32(0xFFFFFFFF), "KXCF" + U32(3) + Bytes({'G', 0, 0}),
            "KXCF" + U32(1) + "no terminator",
            "KXCF" + U32(1) + Bytes({'G', 0, 200, 'C', 0, 0}),  // 200 cheats, 1 present
            "KXCF" + U32(1) + Bytes({'G', 0, 1, 'C', 0, 0x7F, 1, 2, 3, 4}),  // 127 words, 1 present
            "KXCF" + U32(2) + Bytes({'G', 0, 1, 'C', 0, 1, 1, 2, 3, 4}),     // second game missing
        });
    for (const std::string& bytes : bad) {
        prompt_.Clear();
        CodeLibrary library = ExampleLibrary();
        // A tick makes the library differ from a fresh ExampleLibrary, so any reset or partial
        // fill would show in the comparison.
        library.SetCheatChecked(0, 0, 1);
        CodeLibrary before = library;
        // The byte-level reader reports NotValid on its own; LoadCodeFile below adds the one 262
        // message.
        EXPECT_EQ(ReadCodeFileBytes(bytes, library), CodeFileStatus::NotValid) << bytes.size();
        EXPECT_EQ(library.Games(), before.Games());
        EXPECT_EQ(library.fileBytes, before.fileBytes);

        WriteFileOrFail(dir_.File("bad.qbc"), bytes);
        EXPECT_FALSE(library.LoadCodeFile(dir_.File("bad.qbc")));
        EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{LoadString(262)});
        EXPECT_EQ(library.Games(), before.Games());
    }
}

TEST_F(CodeFileTest, OldLayoutTruncatesLongListsWithOneMessageEach) {
    CodeLibrary library;
    // 130 codes and 300 cheats exceed the old layout's limits of 127 codes per cheat and 255
    // cheats per game.
    std::vector<std::string> many(130, "12345678");
    library.AddCheat("Long", MakeCheat("Codes", many));
    library.AddCheat("Long", MakeCheat("Short", {"1"}));
    for (int i = 0; i < 300; ++i) {
        library.AddCheat("Crowded", MakeCheat("c" + std::to_string(i), {}));
    }
    ASSERT_TRUE(library.SaveCodeFile(dir_.File("t.KXC")));
    // One message per truncated list, in order of writing, not one per dropped item.
    EXPECT_EQ(prompt_.Texts(), (std::vector<std::string>{
                                   "The number of codes for Long - Codes has been truncated to 127",
                                   "The number of cheats for Crowded has been truncated to 255"}));
    std::string bytes = ReadFileOrEmpty(dir_.File("t.KXC"));
    EXPECT_EQ(library.fileBytes, bytes.size());
    // "Long", 2 cheats, "Codes", 127 words of 12 34 56 78.
    std::string expected = "KXCF" + U32(2) + "Long" + Bytes({0, 2}) + "Codes" + Bytes({0, 127});
    ASSERT_GE(bytes.size(), expected.size() + 127 * 4);
    EXPECT_EQ(bytes.substr(0, expected.size()), expected);
    // Code words are written most significant byte first, the reverse of the U32 fields.
    EXPECT_EQ(bytes.substr(expected.size(), 4), Bytes({0x12, 0x34, 0x56, 0x78}));

    CodeLibrary back;
    ASSERT_TRUE(back.LoadCodeFile(dir_.File("t.KXC")));
    EXPECT_EQ(back.Games()[0].cheats[0].codes.size(), 127u);
    // The line "1" was written as a word and comes back as eight hex digits.
    EXPECT_EQ(back.Games()[0].cheats[1].codes, std::vector<std::string>{"00000001"});
    EXPECT_EQ(back.Games()[1].cheats.size(), 255u);
    // The first 255 cheats (c0 to c254) are kept.
    EXPECT_EQ(back.Games()[1].cheats.back().name, "c254");
}

TEST_F(CodeFileTest, OldLayoutWordsAndFlags) {
    // A word 0x0000ABCD reads as "0000abcd"; the flag is bit 7 of the count byte on the way in
    // and any non-zero flags on the way out.
    WriteFileOrFail(
        dir_.File("w.kxc"),
        "KXCF" + U32(1) + Bytes({'G', 0, 2, 'a', 0, 0x01, 0, 0, 0xAB, 0xCD, 'b', 0, 0x80}));
    CodeLibrary library;
    ASSERT_TRUE(library.LoadCodeFile(dir_.File("w.kxc")));
    ASSERT_EQ(library.Games()[0].cheats.size(), 2u);
    EXPECT_EQ(library.Games()[0].cheats[0].codes, std::vector<std::string>{"0000abcd"});
    EXPECT_EQ(library.Games()[0].cheats[0].flags, 0u);
    EXPECT_EQ(library.Games()[0].cheats[1].flags, 1u);
    EXPECT_TRUE(library.Games()[0].cheats[1].codes.empty());

    Cheat flagged = library.Game(0).CheatAt(0).ToCheat();
    // Flags 2 has bit 0 clear but is non-zero: the old layout still sets the flag bit, while the
    // current layout writes flags 0.
    flagged.flags = 2;
    library.ReplaceCheat(0, 0, flagged);
    std::string out = WriteCodeFileBytes(library, CodeFileLayout::Old);
    EXPECT_EQ(out,
              "KXCF" + U32(1) + Bytes({'G', 0, 2, 'a', 0, 0x81, 0, 0, 0xAB, 0xCD, 'b', 0, 0x80}));
    // The current layout keeps only bit 0.
    std::string current = WriteCodeFileBytes(library, CodeFileLayout::Current);
    // This pattern, the name "a", empty notes, flags 0 and one code, shows that flags 2 was stored
    // as 0.
    EXPECT_NE(current.find(Prefixed("a") + Prefixed("") + U32(0) + U32(1)), std::string::npos);
}

TEST_F(CodeFileTest, CodeWordsAreReadAsStrtoulDoes) {
    struct Case {
        const char* text;
        uint32_t value;
    };
    // Strtoul-style base-16 parsing: leading blanks, an optional sign, and an optional 0x are
    // accepted, and parsing stops at the first non-hex character. Nothing parsed gives 0, a
    // negative value wraps, so -1 gives 0xFFFFFFFF, and too many digits give 0xFFFFFFFF. Leading
    // zeros do not count toward overflow.
    const std::vector<Case> cases = {
        {"12345678", 0x12345678},
        {"DEADbeef", 0xDEADBEEF},
        {"", 0},
        {"xyz", 0},
        {"12 34", 0x12},
        {"  \tff", 0xFF},
        {"0x1A", 0x1A},
        {"0xg", 0},
        {"-1", 0xFFFFFFFF},
        {"-2", 0xFFFFFFFE},
        {"+10", 0x10},
        {"123456789", 0xFFFFFFFF},
        {"000000000012", 0x12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseCodeWord(c.text), c.value) << c.text;
    }
}

TEST_F(CodeFileTest, OldLayoutNameEndsAtAZeroByte) {
    CodeLibrary library;
    // The names contain a zero byte, so the old layout's zero-terminated fields end at it.
    library.AddCheat(std::string("Ga\0me", 5), MakeCheat(std::string("C\0x", 3), {"00000001"}));
    library.AddCheat("Next", MakeCheat("D", {"00000002"}));
    ASSERT_TRUE(library.SaveCodeFile(dir_.File("z.kxc")));
    CodeLibrary back;
    ASSERT_TRUE(back.LoadCodeFile(dir_.File("z.kxc")));
    ASSERT_EQ(back.Games().size(), 2u);
    // The reader resumes after the first zero, so the rest of each name is lost while the
    // following game still reads in step.
    EXPECT_EQ(back.Games()[0].name, "Ga");
    EXPECT_EQ(back.Games()[0].cheats[0].name, "C");
    EXPECT_EQ(back.Games()[1].cheats[0].codes[0], "00000002");
}

TEST_F(CodeFileTest, FailedWriteShows263AndKeepsTheOldFile) {
    CodeLibrary library = ExampleLibrary();
    library.fileBytes = 1;
    // A path under folders that do not exist cannot be opened for output.
    std::string nowhere = dir_.File("no/such/folder/x.qbc");
    EXPECT_FALSE(library.SaveCodeFile(nowhere));
    EXPECT_EQ(prompt_.Texts(),
              std::vector<std::string>{"Can't open code file '" + nowhere + "' for output"});
    EXPECT_EQ(library.fileBytes, 1u);

    // A full disk, made with a file-size limit in a child process: the write fails half way.
    std::string target = dir_.File("db.qbc");
    WriteFileOrFail(target, kExampleCurrent);
    // 2000 games make the file larger than the 1000-byte limit set in the child.
    for (int i = 0; i < 2000; ++i) {
        library.AddCheat("Game " + std::to_string(i), MakeCheat("c", {"00000000"}));
    }
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        prompt_.Clear();
        bool saved = library.SaveCodeFile(target);
        bool told = prompt_.Texts() ==
                    std::vector<std::string>{"Can't open code file '" + target + "' for output"};
        ::_exit(!saved && told && library.fileBytes == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The earlier file is still whole after the failed save.
    EXPECT_EQ(ReadFileOrEmpty(target), kExampleCurrent);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
        ++files;
    }
    // The folder holds only db.qbc, because the first save attempt created nothing.
    EXPECT_EQ(files, 1u);  // no temporary file left beside it
}

// A large library is written a piece at a time; the file is still exactly the bytes of the
// layout, and a disk that fills after the first pieces still leaves the old file whole.
TEST_F(CodeFileTest, LargeLibrariesAreWrittenInPiecesExactly) {
    CodeLibrary library;
    // The CheatAdder fills 6000 games of 20 cheats each, one in four with notes.
    CheatAdder adder(library);
    for (int g = 0; g < 6000; ++g) {
        for (int c = 0; c < 20; ++c) {
            adder.Add("Game " + std::to_string(g),
                      MakeCheat("Cheat " + std::to_string(c), {"0123abcd", "00000001"},
                                c % 4 == 0 ? "Hold L" : ""));
        }
    }
    for (const char* name : {"big.qbc", "big.kxc"}) {
        std::string path = dir_.File(name);
        std::string expected = WriteCodeFileBytes(library, LayoutForPath(path));
        // 2u << 20 is 2 MiB, so the write needs more than two pieces.
        ASSERT_GT(expected.size(), 2u << 20) << name;  // more than two pieces
        ASSERT_TRUE(library.SaveCodeFile(path)) << name;
        EXPECT_TRUE(ReadFileOrEmpty(path) == expected) << name;
        EXPECT_EQ(library.fileBytes, expected.size()) << name;
    }

    std::string target = dir_.File("db.qbc");
    WriteFileOrFail(target, kExampleCurrent);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // A limit of 2.5 MiB lets the first pieces be written, and then the write fails.
        struct rlimit limit = {(5u << 20) / 2, (5u << 20) / 2};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        prompt_.Clear();
        bool saved = library.SaveCodeFile(target);
        ::_exit(!saved && prompt_.Texts().size() == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFileOrEmpty(target), kExampleCurrent);
}

}  // namespace
}  // namespace kx
