/*
 * Tests how the app sorts a file handed to it by its name or its first bytes, and how a code file
 * is merged into the global PC code database. The merge tests point ProgramDirectory at a
 * temporary folder so that PCDatabase.qbc is written there, and they empty the global database
 * before and after each test. A ScriptedPrompt counts the messages that would have been shown to
 * the user, so the tests can check when the user is told something.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/OpenedFile.h"
#include "codes/CodeFile.h"
#include "codes/PcCodeDatabase.h"
#include "platform/Settings.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::ReadFileOrEmpty;
using test::ScriptedPrompt;
using test::TempDir;
using test::WriteFileOrFail;

struct KindCase {
    const char* path;
    OpenedFileKind kind;
};

// Only the last characters of the name decide the kind, and case does not matter. A trailing
// ".bak" therefore hides ".qbc", and a name too short for any extension is ignored. The bare name
// "qbs" is also not taken for a save file.
TEST(AppOpenedFileTest, KindFollowsTheEndOfTheNameIgnoringCase) {
    const KindCase cases[] = {
        {"/home/a/KobaltrixROM.kxu", OpenedFileKind::Firmware},
        {"/home/a/UPGRADE.KXU", OpenedFileKind::Firmware},
        {"/home/a/firmwarekxu", OpenedFileKind::Firmware},  // three characters, no dot needed
        {"/home/a/Zelda.qbs", OpenedFileKind::SaveFile},
        {"/home/a/ZELDA.QbS", OpenedFileKind::SaveFile},
        {"/home/a/Codes.qbc", OpenedFileKind::CodeFile},
        {"/home/a/CODES.QBC", OpenedFileKind::CodeFile},
        {"/home/a/old.kxc", OpenedFileKind::CodeFile},
        {"/home/a/OLD.KXC", OpenedFileKind::CodeFile},
        {"/home/a/notes.txt", OpenedFileKind::Ignored},
        {"/home/a/qbs", OpenedFileKind::Ignored},
        {"/home/a/x.qbc.bak", OpenedFileKind::Ignored},
        {"", OpenedFileKind::Ignored},
        {"kx", OpenedFileKind::Ignored},
    };
    for (const KindCase& c : cases) {
        EXPECT_EQ(ClassifyOpenedFile(c.path), c.kind) << c.path;
    }
}

// With the extensions renamed away, only the file's content can mark it as a code file. Both the
// current layout and the older one written for ".kxc" must be recognised. A file that does not
// exist is ignored rather than reported.
TEST(AppOpenedFileTest, ACodeFileOfEitherLayoutIsKnownByItsFirstBytes) {
    TempDir dir;
    CodeLibrary library;
    Cheat cheat;
    cheat.name = "Max Gold";
    cheat.codes = {"8000f100"};
    library.AddCheat("Dungeon Quest", cheat);
    ASSERT_TRUE(library.SaveCodeFile(dir.File("current.qbc")));
    ASSERT_TRUE(library.SaveCodeFile(dir.File("old.kxc")));
    // Removes the extension so that the classification cannot lean on the name.
    ASSERT_EQ(std::rename(dir.File("current.qbc").c_str(), dir.File("current.bin").c_str()), 0);
    ASSERT_EQ(std::rename(dir.File("old.kxc").c_str(), dir.File("old codes").c_str()), 0);
    // These bytes are too short or open differently, so they must not pass for a code file of
    // either layout.
    WriteFileOrFail(dir.File("short.bin"), "\x10\0\0\0Quarnibus");
    WriteFileOrFail(dir.File("save.bin"), std::string("\x0d\0\0\0QuarnibusSave", 17));
    const KindCase cases[] = {
        {"current.bin", OpenedFileKind::CodeFile}, {"old codes", OpenedFileKind::CodeFile},
        {"short.bin", OpenedFileKind::Ignored},    {"save.bin", OpenedFileKind::Ignored},
        {"missing.bin", OpenedFileKind::Ignored},
    };
    for (const KindCase& c : cases) {
        EXPECT_EQ(ClassifyOpenedFile(dir.File(c.path)), c.kind) << c.path;
    }
}

// Swaps ProgramDirectory for the temporary folder and restores it in the destructor. dir_ is
// declared before savedDirectory_, so it already exists when the constructor body reads its path.
class AppMergeCodeFileTest : public ::testing::Test {
  protected:
    AppMergeCodeFileTest() : savedDirectory_(ProgramDirectory) {
        ProgramDirectory = dir_.Path();
        PcCodeDatabase = CodeLibrary();
    }
    ~AppMergeCodeFileTest() override {
        ProgramDirectory = savedDirectory_;
        PcCodeDatabase = CodeLibrary();
    }

    static Cheat MakeCheat(std::string name, std::string code) {
        Cheat cheat;
        cheat.name = std::move(name);
        cheat.codes = {std::move(code)};
        return cheat;
    }

    ScriptedPrompt prompt_;
    TempDir dir_;
    std::string savedDirectory_;
};

// "metroid" joins the existing "Metroid" game regardless of case, and its identical cheat is not
// added again. Metroid therefore ends with 2 cheats, and Golden Sun is appended as the second
// game. The merge also writes the database file and shows no message.
TEST_F(AppMergeCodeFileTest, CheatsAreMergedIntoTheDatabaseAndWritten) {
    PcCodeDatabase.AddCheat("Metroid", MakeCheat("Max Missiles", "12345678"));
    CodeLibrary file;
    file.AddCheat("metroid", MakeCheat("Max Missiles", "12345678"));  // already there
    file.AddCheat("Metroid", MakeCheat("Infinite Health", "0000ffff"));
    file.AddCheat("Golden Sun", MakeCheat("Max Coins", "deadbeef"));
    ASSERT_TRUE(file.SaveCodeFile(dir_.File("In.qbc")));

    ASSERT_TRUE(MergeCodeFileIntoPcDatabase(dir_.File("In.qbc")));
    ASSERT_EQ(PcCodeDatabase.Games().size(), 2u);
    EXPECT_EQ(PcCodeDatabase.Games()[0].cheats.size(), 2u);
    EXPECT_EQ(PcCodeDatabase.Games()[1].name, "Golden Sun");

    CodeLibrary onDisk;
    ASSERT_EQ(ReadCodeFileBytes(ReadFileOrEmpty(dir_.File("PCDatabase.qbc")), onDisk),
              CodeFileStatus::Ok);
    EXPECT_EQ(onDisk.Games().size(), 2u);
    EXPECT_EQ(prompt_.Count(), 0u);
}

// Saving under ".kxc" produces the old layout, which starts with "KXCF". After the merge, the
// database file is in the current layout, with "QuarnibusCODES" at byte 4.
TEST_F(AppMergeCodeFileTest, AnOldLayoutFileIsMergedAndTheDatabaseWrittenInTheCurrentOne) {
    CodeLibrary file;
    file.AddCheat("Metroid", MakeCheat("Infinite Health", "0000ffff"));
    ASSERT_TRUE(file.SaveCodeFile(dir_.File("Old.kxc")));
    ASSERT_EQ(ReadFileOrEmpty(dir_.File("Old.kxc")).substr(0, 4), "KXCF");

    ASSERT_TRUE(MergeCodeFileIntoPcDatabase(dir_.File("Old.kxc")));
    ASSERT_EQ(PcCodeDatabase.Games().size(), 1u);
    EXPECT_EQ(PcCodeDatabase.Games()[0].cheats[0].name, "Infinite Health");
    EXPECT_EQ(ReadFileOrEmpty(dir_.File("PCDatabase.qbc")).substr(4, 14), "QuarnibusCODES");
    EXPECT_EQ(prompt_.Count(), 0u);
}

// A truncated header makes the merge fail. The database in memory keeps its one game, no database
// file is written (it reads as empty), and the user is told at least once.
TEST_F(AppMergeCodeFileTest, ARefusedFileLeavesTheDatabaseFileAlone) {
    PcCodeDatabase.AddCheat("Metroid", MakeCheat("Max Missiles", "12345678"));
    WriteFileOrFail(dir_.File("Broken.qbc"), "QuarnibusCODES\x01");
    EXPECT_FALSE(MergeCodeFileIntoPcDatabase(dir_.File("Broken.qbc")));
    EXPECT_EQ(PcCodeDatabase.Games().size(), 1u);
    EXPECT_EQ(ReadFileOrEmpty(dir_.File("PCDatabase.qbc")), "");
    EXPECT_GE(prompt_.Count(), 1u);
}

}  // namespace
}  // namespace kx
