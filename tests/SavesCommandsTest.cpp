/*
 * Runs the save commands against real files in a temporary folder: checking saves and working out
 * each game's check state, deleting, sending to a folder, importing, planning and adding online
 * downloads, renaming a game, and editing a save's details, including conversion of old-format
 * saves. The fixture points the global ProgramDirectory at the temp folder, so SavedGamesDirectory
 * lands inside it, and restores the old value afterwards. Put writes a save and registers it in
 * the fixture's store, and Check marks saves and recomputes game states. prompt_ records the
 * message boxes the commands show and supplies scripted answers, so tests can check both the files
 * and what the user was told.
 */
#include "saves/SavesCommands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "res/Strings.h"
#include "saves/SaveFile.h"
#include "saves/SaveStore.h"
#include "tests/support/SaveFileBytes.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::ReadFileOrEmpty;
using test::SaveFileBytes;
using test::ScriptedPrompt;
using test::TempDir;
using test::WriteFileOrFail;

// Version word for the ".xpo" saves that rename and edit convert. The tests expect the converted
// files to keep it unchanged.
constexpr uint32_t kOldFormat = 0x000F0001;

// Flattens the store into "game/save" strings in store order, so one comparison checks both the
// grouping into games and the order.
std::vector<std::string> Names(const SaveStore& store) {
    std::vector<std::string> names;
    for (const SaveGame& game : store.games) {
        for (const SaveEntry& save : game.saves) {
            names.push_back(game.gameName + "/" + save.saveName);
        }
    }
    return names;
}

// A failed read is a non-fatal failure naming the path. The default record is then returned, so
// the expectations that follow fail too instead of aborting the test.
SaveRecord ReadBack(const std::string& path) {
    SaveRecord record;
    EXPECT_TRUE(ReadSaveFile(path, record)) << path;
    return record;
}

class SavesCommandsTest : public ::testing::Test {
  protected:
    // oldProgramDirectory_ is captured in the initializer list. The body runs after dir_ exists,
    // so the temp path is valid. The saved-games folder is created up front because import and
    // download tests write straight into it.
    SavesCommandsTest() : oldProgramDirectory_(ProgramDirectory) {
        ProgramDirectory = dir_.Path();
        MakeDirectories(SavedGamesDirectory());
    }
    // Runs before the members are destroyed, so ProgramDirectory is restored while the TempDir
    // still exists.
    ~SavesCommandsTest() override { ProgramDirectory = oldProgramDirectory_; }

    // Writes a save file under the test folder and adds it to the store.
    std::string Put(const std::string& file, const std::string& game, const std::string& save,
                    uint32_t version = 0x000F0000, const std::string& notes = "") {
        std::string path = dir_.File(file);
        // Nested names such as "in/a.qbs" need their folder created first.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // 24 is the data length; the rename test reads it back as dataLength 24.
        WriteFileOrFail(path, SaveFileBytes(game, save, notes, 24, version));
        // Games appear in the store in the order their first save is added, which the tests below
        // rely on for indexes such as games[0].
        store_.AddSaveFile(path);
        return path;
    }

    // Marks every save matching both names. RecomputeGameCheckStates then derives each game's
    // state, which the tests show as 0 for none checked, 1 for all checked and 2 for some.
    void Check(const std::string& game, const std::string& save) {
        for (SaveGame& g : store_.games) {
            for (SaveEntry& s : g.saves) {
                if (g.gameName == game && s.saveName == save) {
                    s.checked = 1;
                }
            }
        }
        RecomputeGameCheckStates(store_);
    }

    TempDir dir_;
    ScriptedPrompt prompt_;
    SaveStore store_;
    std::string oldProgramDirectory_;
};

TEST_F(SavesCommandsTest, CheckedPathsAndGameStatesFollowTheSaves) {
    std::string a = Put("a.qbs", "Alpha", "One");
    Put("b.qbs", "Alpha", "Two");
    std::string c = Put("c.qbs", "Beta", "One");
    // Nothing is checked yet, so there are no paths and Alpha's state is 0.
    EXPECT_TRUE(CheckedSavePaths(store_).empty());
    EXPECT_EQ(GameCheckStateOf(store_.games[0]), 0);

    Check("Beta", "One");
    Check("Alpha", "One");
    // Beta was checked first, yet a precedes c: the paths follow store order, not check order.
    EXPECT_EQ(CheckedSavePaths(store_), (std::vector<std::string>{a, c})) << "store order";
    // Alpha has one of two saves checked (state 2). Beta has its only save checked (state 1).
    EXPECT_EQ(store_.games[0].checkState, 2);
    EXPECT_EQ(store_.games[1].checkState, 1);
    Check("Alpha", "Two");
    EXPECT_EQ(store_.games[0].checkState, 1);
    // GameCheckStateOf works from the saves alone. A game with no saves gives 0 even though its
    // stored checkState is 1.
    EXPECT_EQ(GameCheckStateOf(SaveGame{"Empty", {}, 1}), 0);
}

TEST_F(SavesCommandsTest, SelectAllOverAGameChecksAllUnlessAllWereChecked) {
    Put("a.qbs", "Alpha", "One");
    Put("b.qbs", "Alpha", "Two");
    SaveGame& game = store_.games[0];
    // ToggleGameSaveChecks checks every save unless all were already checked, in which case it
    // clears them all. The game's state ends equal to that same value.
    struct Case {
        const char* name;
        int first, second;  // the saves' checks before
        int after;          // every save's check (and the game's state) after
    } cases[] = {
        {"none checked", 0, 0, 1},
        {"some checked", 1, 0, 1},
        {"all checked", 1, 1, 0},
    };
    // All cases share one game. Each case sets both checks first, so no case depends on the one
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.saves[0].checked = c.first;
        game.saves[1].checked = c.second;
        ToggleGameSaveChecks(game);
        EXPECT_EQ(game.saves[0].checked, c.after);
        EXPECT_EQ(game.saves[1].checked, c.after);
        EXPECT_EQ(game.checkState, c.after);
    }
}

TEST_F(SavesCommandsTest, DeleteAsksOnlyWhenSomethingIsCheckedAndObeysTheAnswer) {
    std::string keep = Put("keep.qbs", "Alpha", "Keep");
    std::string gone = Put("gone.qbs", "Alpha", "Gone");

    // With nothing checked the command ends Cancelled without asking.
    EXPECT_EQ(DeleteCheckedSavesAsked(store_).ending, Ending::Cancelled);
    EXPECT_EQ(prompt_.Count(), 0u) << "no checked save: no question";

    Check("Alpha", "Gone");
    // The next prompt will be answered No.
    prompt_.Answer(IDNO);
    const SavesCommandOutcome no = DeleteCheckedSavesAsked(store_);
    EXPECT_EQ(no.ending, Ending::Cancelled);
    EXPECT_TRUE(no.notice.empty()) << "the user's No needs no word";
    ASSERT_EQ(prompt_.Count(), 1u);
    // The question is string 273, then a blank line, a count of saves and games, and one indented
    // "game: save" line per game.
    EXPECT_EQ(prompt_.Shown()[0].text,
              LoadString(273) + "\n\n1 game-save in 1 game:\n    Alpha: Gone");
    // The low four bits of a message box type select the button set, here Yes and No.
    EXPECT_EQ(prompt_.Shown()[0].type & 0xF, static_cast<unsigned>(MB_YESNO));
    // MB_DEFBUTTON2 makes the second button, No, the default.
    EXPECT_NE(prompt_.Shown()[0].type & MB_DEFBUTTON2, 0u) << "Enter answers No";
    EXPECT_TRUE(FileExists(gone));

    prompt_.Answer(IDYES);
    // After sorting, "Gone" comes before "Keep". Deletion must go by the checked entry's own path,
    // not its former position, or "keep.qbs" would be removed.
    store_.SortStore();  // "Gone" now comes first: the entry still deletes its own file
    const SavesCommandOutcome yes = DeleteCheckedSavesAsked(store_);
    EXPECT_TRUE(yes.Done());
    EXPECT_EQ(yes.count, 1);
    EXPECT_EQ(yes.notice, "Game-saves deleted from your PC Database: 1.");
    EXPECT_FALSE(FileExists(gone));
    EXPECT_TRUE(FileExists(keep));
    EXPECT_EQ(Names(store_), (std::vector<std::string>{"Alpha/Keep"}));
    // Alpha's only remaining save is unchecked, so its state is recomputed to 0.
    EXPECT_EQ(store_.games[0].checkState, 0);
}

// The source's file name is joined to the folder with exactly one "/". A trailing "/" is not
// doubled, and the root "/" gives "/s.qbs".
TEST_F(SavesCommandsTest, DestinationInFolderHasExactlyOneSeparator) {
    struct Case {
        std::string folder, expected;
    } cases[] = {
        {"/out", "/out/s.qbs"},
        {"/out/", "/out/s.qbs"},
        {"/", "/s.qbs"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DestinationInFolder(c.folder, "/saves/dir/s.qbs"), c.expected) << c.folder;
    }
}

TEST_F(SavesCommandsTest, SendToFolderCopiesInStoreOrderAndStopsAtAnUnreadableSave) {
    std::string a = Put("in/a.qbs", "Alpha", "One");
    std::string b = Put("in/b.qbs", "Beta", "One");
    std::string c = Put("in/c.qbs", "Gamma", "One");
    for (const char* game : {"Alpha", "Beta", "Gamma"}) {
        Check(game, "One");
    }
    // The trailing "/" lets the assertions build paths as out + "a.qbs".
    std::string out = dir_.File("out/");
    ASSERT_TRUE(MakeDirectories(out));

    const SavesCommandOutcome sent = SendCheckedSavesToFolder(store_, out);
    EXPECT_EQ(sent.count, 3);
    EXPECT_TRUE(sent.Done());
    // The notice formats the named string with the count, 3, and the folder as given.
    EXPECT_EQ(sent.notice, FormatText(NamedString("SavesSentNotice").c_str(), 3, out.c_str()));
    EXPECT_EQ(ReadFileOrEmpty(out + "a.qbs"), ReadFileOrEmpty(a)) << "folder ending in / kept";
    EXPECT_EQ(ReadFileOrEmpty(out + "c.qbs"), ReadFileOrEmpty(c));
    EXPECT_EQ(prompt_.Count(), 0u);

    std::string second = dir_.File("second");
    ASSERT_TRUE(MakeDirectories(second));
    // With b gone, the second run copies a, fails on b and never reaches c. It returns count 1 and
    // shows one message.
    std::filesystem::remove(b);
    const SavesCommandOutcome broken = SendCheckedSavesToFolder(store_, second);
    EXPECT_EQ(broken.count, 1);
    EXPECT_EQ(broken.ending, Ending::Failed);
    // told means the user has already seen the reason, so the caller shows nothing more.
    EXPECT_TRUE(broken.told) << "257 has said why";
    EXPECT_TRUE(FileExists(second + "/a.qbs")) << "copied before the failure: stays";
    EXPECT_FALSE(FileExists(second + "/c.qbs")) << "the command stopped at the missing file";
    ASSERT_EQ(prompt_.Count(), 1u);
    EXPECT_EQ(prompt_.Shown()[0].text, FormatText(LoadString(257).c_str(), b.c_str()));
    // The type is exactly MB_ICONEXCLAMATION, with no button flags, so the box has only an OK
    // button.
    EXPECT_EQ(prompt_.Shown()[0].type, static_cast<unsigned>(MB_ICONEXCLAMATION));
}

TEST_F(SavesCommandsTest, SendToAFolderThatCannotTakeTheCopyStopsWith256) {
    Put("in/a.qbs", "Alpha", "One");
    Put("in/b.qbs", "Beta", "One");
    Check("Alpha", "One");
    Check("Beta", "One");
    std::string gone = dir_.File("no-such-folder");
    // The folder does not exist, so the very first copy fails. The run stops there with count 0,
    // and b is never tried.
    const SavesCommandOutcome outcome = SendCheckedSavesToFolder(store_, gone);
    EXPECT_EQ(outcome.count, 0);
    EXPECT_EQ(outcome.ending, Ending::Failed);
    EXPECT_TRUE(outcome.told);
    ASSERT_EQ(prompt_.Count(), 1u);
    EXPECT_EQ(prompt_.Shown()[0].text,
              FormatText(LoadString(256).c_str(), (gone + "/a.qbs").c_str()));
    EXPECT_FALSE(FileExists(gone));
}

TEST_F(SavesCommandsTest, SendIntoTheSavesOwnFolderLeavesItWhole) {
    std::string a = Put("in/a.qbs", "Alpha", "One");
    std::string before = ReadFileOrEmpty(a);
    Check("Alpha", "One");
    // Copying a save onto its own path still counts as one sent, and its bytes must survive
    // unchanged.
    EXPECT_EQ(SendCheckedSavesToFolder(store_, dir_.File("in")).count, 1);
    EXPECT_EQ(ReadFileOrEmpty(a), before);
}

TEST_F(SavesCommandsTest, ImportTakesTheFilesInTheOrderGivenAndSkipsBadOnes) {
    std::string src = dir_.File("src/");
    ASSERT_TRUE(MakeDirectories(src));
    WriteFileOrFail(src + "z.qbs", SaveFileBytes("Zelda", "Late"));
    WriteFileOrFail(src + "bad.qbs", "not a save");
    WriteFileOrFail(src + "a.qbs", SaveFileBytes("Advance Wars", "Early"));

    // Of four paths, one is missing and one is not a save. Each of those two is reported (257 and
    // 258) and skipped, and the other two are imported.
    const SavesCommandOutcome imported = ImportSaveFiles(
        store_, {src + "z.qbs", src + "missing.qbs", src + "bad.qbs", src + "a.qbs"});
    EXPECT_EQ(imported.count, 2);
    EXPECT_TRUE(imported.Done());
    // The notice gives the number imported and the number offered: 2 of 4.
    EXPECT_EQ(imported.notice, "Game-save files imported into your PC Database: 2 of 4.");
    EXPECT_EQ(Names(store_), (std::vector<std::string>{"Zelda/Late", "Advance Wars/Early"}))
        << "appended in the order given, not sorted";
    // Imported files are copied into the saved-games folder under their own names.
    EXPECT_TRUE(FileExists(SavedGamesDirectory() + "z.qbs"));
    EXPECT_TRUE(FileExists(SavedGamesDirectory() + "a.qbs"));
    EXPECT_EQ(prompt_.Count(), 2u) << "257 for the missing file, 258 for the bad one";
}

TEST_F(SavesCommandsTest, LocalNameOfSaveUrlLeavesOutUnsafeNames) {
    // The local name is the URL's last segment. ".qbs" is kept in any letter case, and any other
    // name gets ".qbs" appended. An empty segment, "." or "..", a name with backslashes, or one
    // with an embedded NUL yields "". A string with no "/" is returned whole. The NUL case passes
    // length 24 so the string keeps the NUL and the text after it.
    struct Case {
        std::string url, name;
    } cases[] = {
        {"http://127.0.0.1/saves/Golden.qbs", "Golden.qbs"},
        {"http://127.0.0.1/saves/OLD.QBS", "OLD.QBS"},
        {"http://127.0.0.1/saves/old.xpo", "old.xpo.qbs"},
        {"http://127.0.0.1/saves/", ""},
        {"http://127.0.0.1/saves/.", ""},
        {"http://127.0.0.1/saves/..", ""},
        {"http://127.0.0.1/saves/a\\..\\b.qbs", ""},
        {std::string("http://127.0.0.1/a\0b.qbs", 24), ""},
        {"plain.qbs", "plain.qbs"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocalNameOfSaveUrl(c.url), c.name) << c.url;
    }
}

TEST_F(SavesCommandsTest, DownloadPlanTakesCheckedSavesAndNeverATakenName) {
    SaveStore online;
    // Online entries keep the download URL in path.
    auto add = [&online](const std::string& game, const std::string& save, const std::string& url,
                         int checked) {
        SaveEntry entry;
        entry.saveName = save;
        entry.path = url;
        entry.checked = checked;
        online.AddEntry(game, entry);
    };
    add("Alpha", "New", "http://127.0.0.1/a/new.qbs", 1);
    add("Alpha", "Skipped", "http://127.0.0.1/a/skipped.qbs", 0);
    add("Alpha", "Folder", "http://127.0.0.1/a/", 1);
    add("Beta", "Taken", "http://127.0.0.1/b/taken.qbs", 1);
    add("Beta", "Twice", "http://127.0.0.1/c/new.qbs", 1);
    std::string folder = SavedGamesDirectory();
    WriteFileOrFail(folder + "taken.qbs", SaveFileBytes("Other", "Existing"));

    // checkedCount is 4 because it counts every checked entry, including "Folder", whose URL has
    // no usable name and so gets no download. The unchecked entry is left out.
    SaveDownloadPlan plan = PlanOnlineSaveDownloads(online, folder);
    EXPECT_EQ(plan.checkedCount, 4);
    EXPECT_EQ(plan.urls, (std::vector<std::string>{"http://127.0.0.1/a/new.qbs",
                                                   "http://127.0.0.1/b/taken.qbs",
                                                   "http://127.0.0.1/c/new.qbs"}));
    // A name already on disk ("taken.qbs") or already planned earlier in the same plan ("new.qbs")
    // gets "_1" before the extension.
    EXPECT_EQ(plan.destinations,
              (std::vector<std::string>{folder + "new.qbs", folder + "taken_1.qbs",
                                        folder + "new_1.qbs"}));
    // displaced holds, for each download, the file whose name it could not take, or "" when the
    // name was free.
    EXPECT_EQ(plan.displaced,
              (std::vector<std::string>{"", folder + "taken.qbs", folder + "new.qbs"}));
}

TEST_F(SavesCommandsTest, DownloadedSavesAreAddedAndIdenticalCopiesDropped) {
    std::string folder = SavedGamesDirectory();
    std::string existing = folder + "same.qbs";
    WriteFileOrFail(existing, SaveFileBytes("Alpha", "Same"));
    store_.AddSaveFile(existing);
    // What the download dialog leaves behind: one new file, one copy of a save already there,
    // one different save whose name was taken.
    WriteFileOrFail(folder + "fresh.qbs", SaveFileBytes("Beta", "Fresh"));
    // Same game and save written with the same bytes as "same.qbs", so it is a copy of the save it
    // displaced.
    WriteFileOrFail(folder + "same_1.qbs", SaveFileBytes("Alpha", "Same"));
    WriteFileOrFail(folder + "other.qbs", SaveFileBytes("Gamma", "Old"));
    WriteFileOrFail(folder + "other_1.qbs", SaveFileBytes("Gamma", "New"));
    SaveDownloadPlan plan;
    plan.urls = {"u1", "u2", "u3"};
    plan.destinations = {folder + "fresh.qbs", folder + "same_1.qbs", folder + "other_1.qbs"};
    // Parallel to destinations: "" for the free name, the existing copy, and the different
    // "other.qbs".
    plan.displaced = {"", existing, folder + "other.qbs"};

    const SavesCommandOutcome added = AddDownloadedSaves(store_, plan);
    // Of three downloads, the copy of an existing save is deleted and not added. The two others
    // count.
    EXPECT_EQ(added.count, 2);
    EXPECT_EQ(added.notice, "Game-saves downloaded to your PC Database: 2.");
    EXPECT_FALSE(FileExists(folder + "same_1.qbs"));
    // A displaced file holding a different save is left on disk. Only the download that took
    // "other_1.qbs" enters the store.
    EXPECT_TRUE(FileExists(folder + "other.qbs"));
    EXPECT_EQ(Names(store_), (std::vector<std::string>{"Alpha/Same", "Beta/Fresh", "Gamma/New"}));
    EXPECT_EQ(store_.games[2].saves[0].path, folder + "other_1.qbs");
}

// A download cut short (Cancel, or a file that failed): the files that came in whole are listed,
// and a cancel says how many came in.
TEST_F(SavesCommandsTest, ACutShortDownloadListsTheWholeFilesAndACancelSaysHowMany) {
    std::string folder = SavedGamesDirectory();
    WriteFileOrFail(folder + "one.qbs", SaveFileBytes("Alpha", "One"));
    WriteFileOrFail(folder + "two.qbs", SaveFileBytes("Beta", "Two"));
    // three.qbs is never written, as if its download never finished.
    SaveDownloadPlan plan;
    plan.urls = {"u1", "u2", "u3"};
    plan.destinations = {folder + "one.qbs", folder + "two.qbs", folder + "three.qbs"};
    plan.displaced = {"", "", ""};
    struct Case {
        size_t completed;
        bool cancelled;
        int added;
        size_t messages;
    };
    // completed is how many leading destinations came in whole. A failure after one file adds that
    // file silently. A cancel after two adds both and shows the cancel notice with 2 of 3.
    for (Case c : {Case{0, false, 0, 0}, Case{1, false, 1, 0}, Case{2, true, 2, 1}}) {
        SCOPED_TRACE(c.completed);
        // Each case gets a fresh store and cleared prompts, so counts do not carry over.
        SaveStore store;
        prompt_.Clear();
        EXPECT_EQ(AddCompletedDownloads(store, plan, c.completed, c.cancelled), c.added);
        EXPECT_EQ(store.SaveCount(), c.added);
        ASSERT_EQ(prompt_.Count(), c.messages);
        if (c.messages > 0) {
            EXPECT_EQ(prompt_.Texts()[0],
                      FormatText(NamedString("DownloadCancelledNotice").c_str(), 2, 3));
        }
    }
}

// Only the file name changes: a folder named with ".xpo" or "x.po" is left alone. The ".xpo" match
// is case-sensitive, ".qbs" stays as is, an empty stem becomes "Save", and a name ending in a bare
// "." also gets ".qbs".
TEST_F(SavesCommandsTest, OldFormatConvertedPathStripsOnlyInsideTheFileName) {
    struct Case {
        std::string path, converted;
    } cases[] = {
        {"/d/save.xpo", "/d/save.qbs"},
        {"/d/box.xpo", "/d/b.qbs"},  // the stem's own trailing x, p, o go as well
        {"/d/save.XPO", "/d/save.XPO"},
        {"/d/save.qbs", "/d/save.qbs"},
        {"/d/x.po/oxo.xpo", "/d/x.po/oxo.qbs"},
        {"/d/.xpo", "/d/Save.qbs"},
        {"/d.xpo/name", "/d.xpo/name"},
        {"/d/file.", "/d/file.qbs"},
        {"rel.xpo", "rel.qbs"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OldFormatConvertedPath(c.path), c.converted) << c.path;
    }
}

TEST_F(SavesCommandsTest, RenameToTheSameOrAnEmptyNameChangesNothing) {
    std::string a = Put("a.qbs", "Alpha", "One");
    std::string before = ReadFileOrEmpty(a);
    // Renaming to the same name, to an empty name, or for game index 1 when only index 0 exists
    // returns false and leaves the name and file untouched.
    EXPECT_FALSE(RenameSaveGame(store_, 0, "Alpha"));
    EXPECT_FALSE(RenameSaveGame(store_, 0, ""));
    EXPECT_FALSE(RenameSaveGame(store_, 1, "Other"));
    EXPECT_EQ(store_.games[0].gameName, "Alpha");
    EXPECT_EQ(ReadFileOrEmpty(a), before);
}

TEST_F(SavesCommandsTest, RenameRewritesEverySaveAndGoesOnPastAnUnreadableOne) {
    std::string a = Put("a.qbs", "Alpha", "One", 0x000F0000, "notes kept");
    std::string b = Put("b.qbs", "Alpha", "Two");
    std::string c = Put("c.qbs", "Alpha", "Three");
    // b's entry stays in the store, but its file is gone.
    std::filesystem::remove(b);

    // The rename still returns true: each readable save is rewritten with the new game name and
    // keeps its notes. The missing one is reported with 257 and not recreated.
    EXPECT_TRUE(RenameSaveGame(store_, 0, "alpha: the sequel"));
    EXPECT_EQ(store_.games[0].gameName, "alpha: the sequel");
    EXPECT_EQ(ReadBack(a).gameName, "alpha: the sequel");
    EXPECT_EQ(ReadBack(a).notes, "notes kept");
    EXPECT_EQ(ReadBack(c).gameName, "alpha: the sequel");
    EXPECT_FALSE(FileExists(b)) << "an unreadable save is not written";
    EXPECT_TRUE(prompt_.Saw(FormatText(LoadString(257).c_str(), b.c_str())));
}

TEST_F(SavesCommandsTest, RenameConvertsOldFormatSavesAndTheStoreFollowsThem) {
    std::string old = Put("box.xpo", "Alpha", "Old", kOldFormat);
    // blocker is written directly, not through Put, so it is on disk but not in the store.
    std::string blocker = dir_.File("b.qbs");  // where "box.xpo" converts to: a different save
    WriteFileOrFail(blocker, SaveFileBytes("Zeta", "Other"));
    std::string plain = Put("save.xpo", "Alpha", "Plain", kOldFormat);
    std::string blockerBytes = ReadFileOrEmpty(blocker);

    // Renaming also converts each old-format save. "box.xpo" would become "b.qbs", which holds a
    // different save, so it goes to "b_1.qbs". "save.xpo" becomes "save.qbs", and both old files
    // are removed.
    ASSERT_TRUE(RenameSaveGame(store_, 0, "Beta"));
    EXPECT_FALSE(FileExists(old));
    EXPECT_FALSE(FileExists(plain));
    EXPECT_EQ(ReadFileOrEmpty(blocker), blockerBytes) << "a different save is never replaced";
    const SaveGame& game = store_.games[0];
    // The store entries follow the files to their new paths, in the same order.
    EXPECT_EQ(game.saves[0].path, dir_.File("b_1.qbs"));
    EXPECT_EQ(game.saves[1].path, dir_.File("save.qbs"));
    for (const SaveEntry& save : game.saves) {
        SaveRecord record = ReadBack(save.path);
        EXPECT_EQ(record.gameName, "Beta");
        EXPECT_EQ(record.saveName, save.saveName);
        EXPECT_EQ(record.version, kOldFormat) << "the version word is kept";
        EXPECT_EQ(record.dataLength, 24u);
    }
}

TEST_F(SavesCommandsTest, EditDetailsRefusesEmptyNamesAndUnreadableFiles) {
    std::string a = Put("a.qbs", "Alpha", "One");
    std::string before = ReadFileOrEmpty(a);
    // The braces give save name, game name, notes. An empty save name, an empty game name, or save
    // index 1 of a one-save game is refused and the file is untouched.
    EXPECT_FALSE(EditSaveDetails(store_, 0, 0, {"", "Alpha", "n"}));
    EXPECT_FALSE(EditSaveDetails(store_, 0, 0, {"One", "", "n"}));
    EXPECT_FALSE(EditSaveDetails(store_, 0, 1, {"One", "Alpha", "n"}));
    EXPECT_EQ(ReadFileOrEmpty(a), before);
    std::filesystem::remove(a);
    // With the file gone the edit fails and the store keeps the entry unchanged.
    EXPECT_FALSE(EditSaveDetails(store_, 0, 0, {"Two", "Alpha", "n"}));
    EXPECT_EQ(Names(store_), (std::vector<std::string>{"Alpha/One"}));
}

TEST_F(SavesCommandsTest, EditDetailsMovesTheSaveAndConvertsTheOldFormat) {
    Put("a.qbs", "Alpha", "Stays");
    std::string old = Put("moved.xpo", "Alpha", "Moves", kOldFormat);
    Put("c.qbs", "Beta", "Other");
    Check("Alpha", "Stays");
    Check("Alpha", "Moves");

    std::string written;
    // Moves the second Alpha save into Beta. Its ".xpo" file is converted, and the path written is
    // returned through the last argument.
    ASSERT_TRUE(EditSaveDetails(store_, 0, 1, {"Renamed", "Beta", "new notes"}, &written));
    EXPECT_EQ(written, dir_.File("moved.qbs"));
    EXPECT_FALSE(FileExists(old));
    SaveRecord record = ReadBack(written);
    EXPECT_EQ(record.gameName, "Beta");
    EXPECT_EQ(record.saveName, "Renamed");
    EXPECT_EQ(record.notes, "new notes");
    EXPECT_EQ(record.version, kOldFormat);
    // The moved save is appended to the end of the existing Beta game.
    EXPECT_EQ(Names(store_),
              (std::vector<std::string>{"Alpha/Stays", "Beta/Other", "Beta/Renamed"}));
    EXPECT_EQ(store_.games[1].saves[1].path, written);
    EXPECT_EQ(store_.games[0].checkState, 1) << "the one save left is checked";
    // Beta's state is 0: had the moved save kept its check, Beta would be partly checked (2), so
    // it arrives unchecked.
    EXPECT_EQ(store_.games[1].checkState, 0);
}

TEST_F(SavesCommandsTest, EditDetailsOfTheLastSaveRemovesItsGame) {
    Put("a.qbs", "Alpha", "Only");
    std::string b = Put("b.qbs", "Beta", "Other");
    // Moving Alpha's only save into Beta, with empty notes, leaves Alpha with no saves, so the
    // game is removed. Beta's own save file still names Beta.
    ASSERT_TRUE(EditSaveDetails(store_, 0, 0, {"Only", "Beta", ""}));
    EXPECT_EQ(Names(store_), (std::vector<std::string>{"Beta/Other", "Beta/Only"}));
    EXPECT_EQ(ReadBack(b).gameName, "Beta");
}

}  // namespace
}  // namespace kx
