/*
 * Tests the codes page commands (transfer, delete, send, manual entry, import, rename, edit) on
 * three sources: the cartridge list, the global PC database and an online list. Each Run* command
 * takes a source index and the CodesLibraries bundle. It returns CodesCommandEffects, which says
 * what the caller must do next (refresh a page, start a cartridge write, raise the main window)
 * along with an outcome, and tests compare it whole. ScriptedPrompt and ScriptedInteraction queue
 * dialog answers and record what was shown. The fixture points ProgramDirectory and TMPDIR at
 * temporary folders, so database saves and mail files land there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "codes/CodeFile.h"
#include "codes/CodesCommands.h"
#include "codes/PcCodeDatabase.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "res/Strings.h"
#include "tests/support/FakeMailProgram.h"
#include "tests/support/FileWrites.h"
#include "tests/support/ScriptedInteraction.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::EnvGuard;
using test::FakeMailProgram;
using test::FileWrites;
using test::OptionValue;
using test::OptionValues;
using test::ReadFileOrEmpty;
using test::ScriptedInteraction;
using test::ScriptedPrompt;
using test::TempDir;
using test::WriteFileOrFail;

// Builds a cheat with one code line and the given tick.
Cheat MakeCheat(std::string name, std::string code, int checked = 0) {
    Cheat cheat;
    cheat.name = std::move(name);
    cheat.codes = {std::move(code)};
    cheat.checked = checked;
    return cheat;
}

// A library with two games; the checked cheats are "Lives" of Alpha and "Time" of Beta.
CodeLibrary SampleLibrary() {
    // Alpha has one of two cheats ticked and is given state 2; Beta has its only cheat ticked and
    // is given state 1, matching the states UpdateGameCheckState derives.
    CodeLibrary library;
    library.AddCheat("Alpha", MakeCheat("Lives", "00000001"));
    library.AddCheat("Alpha", MakeCheat("Ammo", "00000002"));
    library.AddCheat("Beta", MakeCheat("Time", "00000003"));
    library.SetCheatChecked(0, 0, 1);
    library.SetCheckState(0, 2);
    library.SetCheatChecked(1, 0, 1);
    library.SetCheckState(1, 1);
    return library;
}

std::vector<std::string> Names(const CodeLibrary& library) {
    std::vector<std::string> names;
    for (const CodeGame& game : library.Games()) {
        for (const Cheat& cheat : game.cheats) {
            names.push_back(game.name + "/" + cheat.name);
        }
    }
    return names;
}

// Fills only the name and code fields typed in the entry dialog; notes and everything else keep
// their defaults.
CodeEntryFields Entered(std::string game, std::string cheat, std::string code) {
    CodeEntryFields fields;
    fields.gameName = std::move(game);
    fields.cheatName = std::move(cheat);
    fields.codes = {std::move(code)};
    return fields;
}

class CodesCommandsTest : public ::testing::Test {
  protected:
    // tmp_ is declared before tmpdir_, so it already exists when its path is passed here. TMPDIR
    // points at it for the whole test.
    CodesCommandsTest() : savedDirectory_(ProgramDirectory), tmpdir_("TMPDIR", tmp_.Path()) {
        ProgramDirectory = dir_.Path();
        PcCodeDatabase = CodeLibrary();
    }
    ~CodesCommandsTest() override {
        ProgramDirectory = savedDirectory_;
        PcCodeDatabase = CodeLibrary();
    }

    std::string DatabaseFile() const { return dir_.File("PCDatabase.qbc"); }
    // Tests remove the file, or never create it, before acting, so its existence shows whether a
    // save happened.
    bool DatabaseWritten() const { return FileExists(DatabaseFile()); }
    CodeLibrary OnDisk() const {
        CodeLibrary library;
        EXPECT_EQ(ReadCodeFileBytes(ReadFileOrEmpty(DatabaseFile()), library), CodeFileStatus::Ok);
        return library;
    }

    ScriptedPrompt prompt_;
    ScriptedInteraction interaction_;
    TempDir dir_;
    TempDir tmp_;
    std::string savedDirectory_;
    EnvGuard tmpdir_;
    CodeLibrary cartridge_;
    CodeLibrary online_;
    // libraries_ is declared after the two libraries it is built from. Tests reassign cartridge_
    // and online_ in place instead of rebuilding it.
    CodesLibraries libraries_{cartridge_, false, online_};
};

// A done outcome with the string table's words for a count.
Outcome DoneWords(const char* key, unsigned count) {
    return DoneOutcome(FormatText(NamedString(key).c_str(), count));
}

// With every tick cleared in all three libraries, each command on each source must return empty
// effects. It must also not save, prompt, show a menu or pause.
TEST_F(CodesCommandsTest, NothingCheckedDoesNothingOnAnySource) {
    cartridge_ = SampleLibrary();
    PcCodeDatabase = SampleLibrary();
    online_ = SampleLibrary();
    for (CodeLibrary* library : {&cartridge_, &PcCodeDatabase, &online_}) {
        for (size_t g = 0; g < library->GameCount(); ++g) {
            // Setting a game's state to 0 clears every cheat in it, as CodesCheckStatesTest shows.
            SetGameCheckState(*library, g, 0);
        }
        ASSERT_EQ(library->CountChecked(), 0);
    }
    // Marking the list as read keeps the restore path from stopping to ask about reading the
    // cartridge.
    libraries_.cartListRead = true;
    std::string remembered = "r.qbc";
    for (int source : {0, 1, 2}) {
        EXPECT_EQ(RunTransferChecked(source, libraries_), CodesCommandEffects{});
        EXPECT_EQ(RunDeleteChecked(source, libraries_), CodesCommandEffects{});
        EXPECT_EQ(RunSendChecked(source, libraries_, remembered), CodesCommandEffects{});
    }
    EXPECT_FALSE(DatabaseWritten());
    EXPECT_EQ(prompt_.Count(), 0u);
    EXPECT_TRUE(interaction_.Menus().empty());
    EXPECT_TRUE(interaction_.Pauses().empty());
}

// A backup reports the number of ticked cheats and saves the database even when AddCheat skipped
// every one of them as a duplicate.
TEST_F(CodesCommandsTest, BackupWritesTheDatabaseEvenWhenEverythingWasThere) {
    cartridge_ = SampleLibrary();
    PcCodeDatabase = SampleLibrary();
    const std::vector<std::string> before = Names(PcCodeDatabase);

    CodesCommandEffects expected;
    expected.outcome =
        DoneWords("CodesBackedUpNotice", static_cast<unsigned>(cartridge_.CountChecked()));
    EXPECT_EQ(RunTransferChecked(kCodesSourceCartridge, libraries_), expected);
    EXPECT_EQ(Names(PcCodeDatabase), before);
    ASSERT_TRUE(DatabaseWritten());
    EXPECT_EQ(Names(OnDisk()), before);
    EXPECT_EQ(interaction_.Pauses(), (std::vector<std::pair<int, int>>{{1000, 0}}));
}

TEST_F(CodesCommandsTest, RestoreCopiesIntoTheCartridgeListAndNeverWritesTheDatabase) {
    PcCodeDatabase = SampleLibrary();
    cartridge_.AddCheat("Gamma", MakeCheat("Old", "00000009"));
    libraries_.cartListRead = true;

    CodesCommandEffects expected;
    // A restore copies into the cartridge list and leaves the writing to the caller through
    // startCartWrite.
    expected.startCartWrite = true;
    expected.outcome = DoneOutcome();  // the write says what the cartridge holds
    EXPECT_EQ(RunTransferChecked(kCodesSourcePcDatabase, libraries_), expected);
    // Copied cheats are appended after the cheats the cartridge already held.
    EXPECT_EQ(Names(cartridge_),
              (std::vector<std::string>{"Gamma/Old", "Alpha/Lives", "Beta/Time"}));
    EXPECT_FALSE(DatabaseWritten());
}

// A list never read is never written: the restore offers to read it first, and goes on only
// once it has been read.
TEST_F(CodesCommandsTest, RestoreBeforeTheCartridgeWasReadAsksToReadItFirst) {
    struct Case {
        int answer;
        bool readThenRestore;
    };
    // No ends with empty effects. Yes sets readCartThenRestore, so the caller reads the cartridge
    // and then calls RunRestoreAfterRead. Either way, nothing is copied yet.
    for (Case c : {Case{IDNO, false}, Case{IDYES, true}}) {
        SCOPED_TRACE(c.answer);
        PcCodeDatabase = SampleLibrary();
        cartridge_ = CodeLibrary();
        libraries_.cartListRead = false;
        prompt_.Clear();
        prompt_.Answer(c.answer);

        CodesCommandEffects expected;
        expected.readCartThenRestore = c.readThenRestore;
        EXPECT_EQ(RunTransferChecked(kCodesSourcePcDatabase, libraries_), expected);
        ASSERT_EQ(prompt_.Count(), 1u);
        EXPECT_EQ(prompt_.Texts()[0], NamedString("ReadCartBeforeRestore"));
        // The low four bits of the message type hold the button set.
        EXPECT_EQ(prompt_.Shown()[0].type & 0xF, static_cast<unsigned>(MB_YESNO));
        EXPECT_EQ(cartridge_.GameCount(), 0u) << "nothing is copied before the list is read";
        EXPECT_FALSE(DatabaseWritten());
    }

    // The read failed: the restore ends with a word and writes nothing.
    prompt_.Clear();
    CodesCommandEffects refused;
    refused.outcome = ToldOutcome(Ending::Refused);
    // cartListRead is still false here, so the deferred restore refuses with its own message.
    EXPECT_EQ(RunRestoreAfterRead(libraries_), refused);
    EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{NamedString("RestoreNotDoneUnread")});
    EXPECT_EQ(cartridge_.GameCount(), 0u);

    // The list has been read: the restore goes on as it would have.
    prompt_.Clear();
    cartridge_.AddCheat("Gamma", MakeCheat("Old", "00000009"));
    libraries_.cartListRead = true;
    CodesCommandEffects write;
    write.startCartWrite = true;
    write.outcome = DoneOutcome();  // the write says what the cartridge holds
    EXPECT_EQ(RunRestoreAfterRead(libraries_), write);
    EXPECT_EQ(prompt_.Count(), 0u);
    EXPECT_EQ(Names(cartridge_),
              (std::vector<std::string>{"Gamma/Old", "Alpha/Lives", "Beta/Time"}));
}

// A download always goes into the PC database and onto disk. It reaches the cartridge list, and
// starts a write, only when that list has been read. The notice counts the two ticked online
// cheats.
TEST_F(CodesCommandsTest, DownloadGoesToTheCartridgeOnlyWhenItsListWasRead) {
    for (bool read : {false, true}) {
        SCOPED_TRACE(read);
        PcCodeDatabase = CodeLibrary();
        cartridge_ = CodeLibrary();
        online_ = SampleLibrary();
        libraries_.cartListRead = read;

        CodesCommandEffects expected;
        expected.startCartWrite = read;
        expected.outcome = DoneWords("CodesDownloadedNotice", 2);
        EXPECT_EQ(RunTransferChecked(kCodesSourceOnline, libraries_), expected);
        const std::vector<std::string> checked = {"Alpha/Lives", "Beta/Time"};
        EXPECT_EQ(Names(PcCodeDatabase), checked);
        EXPECT_EQ(Names(OnDisk()), checked);
        EXPECT_EQ(Names(cartridge_), read ? checked : std::vector<std::string>{});
    }
}

TEST_F(CodesCommandsTest, DeleteQuestionCountsEveryCheckedCheatAndNamesTheFirstFew) {
    // Ticks left in games that are not on screen are counted and named too.
    PcCodeDatabase = CodeLibrary();
    // Eight cheats in four games are all ticked, then three are cleared. That leaves five ticks in
    // three games, of which the question names the first three and sums up the other two.
    for (const char* game : {"Alpha", "Beta", "Gamma", "Delta"}) {
        for (const char* cheat : {"One", "Two"}) {
            PcCodeDatabase.AddCheat(game, MakeCheat(cheat, "00000001"));
        }
    }
    for (size_t g = 0; g < PcCodeDatabase.GameCount(); ++g) {
        for (size_t c = 0; c < PcCodeDatabase.Game(g).CheatCount(); ++c) {
            PcCodeDatabase.SetCheatChecked(g, c, 1);
        }
    }
    PcCodeDatabase.SetCheatChecked(1, 1, 0);
    PcCodeDatabase.SetCheatChecked(3, 0, 0);
    PcCodeDatabase.SetCheatChecked(3, 1, 0);
    // The expectations read this local prompt, so it is the one expected to receive the question.
    ScriptedPrompt prompt;
    prompt.Answer(IDNO);
    RunDeleteChecked(kCodesSourcePcDatabase, libraries_);
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.Shown()[0].text, LoadString(265) +
                                          "\n\n5 codes in 3 games:\n"
                                          "    Alpha: One\n    Alpha: Two\n    Beta: One\n"
                                          "    and 2 more");
    EXPECT_EQ(Names(PcCodeDatabase).size(), 8u);  // No deletes nothing
}

// Each source asks its own question from the string table, and only Yes acts. On the PC database,
// Yes deletes, saves the file and refreshes that page. On the cartridge, Yes deletes from the list
// and starts a cartridge write, leaving the file alone.
TEST_F(CodesCommandsTest, DeleteAsksAndActsOnlyOnYes) {
    struct Case {
        int source;
        int question;
        int answer;
    };
    const std::vector<Case> cases = {
        {1, 265, IDNO}, {1, 265, IDYES}, {0, 264, IDNO}, {0, 264, IDYES}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source * 100 + c.answer);
        PcCodeDatabase = SampleLibrary();
        cartridge_ = SampleLibrary();
        ScriptedPrompt prompt;
        prompt.Answer(c.answer);
        // Removing the file first lets DatabaseWritten show whether this row saved.
        std::remove(DatabaseFile().c_str());

        const CodesCommandEffects effects = RunDeleteChecked(c.source, libraries_);
        ASSERT_EQ(prompt.Count(), 1u);
        // The table's question, then what will go.
        EXPECT_EQ(prompt.Shown()[0].text, LoadString(c.question) +
                                              "\n\n2 codes in 2 games:\n    Alpha: Lives\n"
                                              "    Beta: Time");
        EXPECT_EQ(prompt.Shown()[0].type & 0xF, static_cast<unsigned>(MB_YESNO));
        EXPECT_NE(prompt.Shown()[0].type & MB_DEFBUTTON2, 0u) << "Enter answers No";

        const bool yes = c.answer == IDYES;
        CodeLibrary& target = c.source == 1 ? PcCodeDatabase : cartridge_;
        CodeLibrary& other = c.source == 1 ? cartridge_ : PcCodeDatabase;
        EXPECT_EQ(Names(target),
                  yes ? std::vector<std::string>{"Alpha/Ammo"} : Names(SampleLibrary()));
        EXPECT_EQ(Names(other), Names(SampleLibrary()));
        EXPECT_EQ(DatabaseWritten(), yes && c.source == 1);
        CodesCommandEffects expected;
        expected.refreshPcDatabasePage = yes && c.source == 1;
        expected.refreshCartridgePage = yes && c.source == 0;
        expected.startCartWrite = yes && c.source == 0;
        // No gives CancelledOutcome, Yes on the database reports the count, and Yes on the
        // cartridge gives a plain done outcome.
        expected.outcome = !yes            ? CancelledOutcome()
                           : c.source == 1 ? DoneWords("CodesDeletedNotice", 2)
                                           : DoneOutcome();
        EXPECT_EQ(effects, expected);
    }
    // The online source has nothing to delete.
    online_ = SampleLibrary();
    EXPECT_EQ(RunDeleteChecked(kCodesSourceOnline, libraries_), CodesCommandEffects{});
    EXPECT_EQ(Names(online_), Names(SampleLibrary()));
}

TEST_F(CodesCommandsTest, DeleteAfterACaseOnlyRenameTakesExactlyTheTickedCheat) {
    // "Bee" renamed "APPLE" beside "apple": both names fold alike. Whether "apple" holds no "Fly"
    // or a "Fly" of its own, only the ticked "APPLE: Fly" goes.
    struct Case {
        int source;
        bool appleHasFly;
    };
    const std::vector<Case> cases = {{kCodesSourcePcDatabase, false},
                                     {kCodesSourcePcDatabase, true},
                                     {kCodesSourceCartridge, false},
                                     {kCodesSourceCartridge, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source * 10 + (c.appleHasFly ? 1 : 0));
        CodeLibrary apple;  // what must be left: "apple" as it was
        apple.AddCheat("apple", MakeCheat("Jump", "00000001"));
        if (c.appleHasFly) {
            apple.AddCheat("apple", MakeCheat("Fly", "00000002"));
        }
        PcCodeDatabase = CodeLibrary();
        cartridge_ = CodeLibrary();
        CodeLibrary& target = c.source == kCodesSourcePcDatabase ? PcCodeDatabase : cartridge_;
        target = apple;
        target.AddCheat("Bee", MakeCheat("Fly", "00000003"));
        // The rename keeps "APPLE" as typed and does not merge it into "apple", so two games fold
        // alike.
        interaction_.AnswerGameName(std::string("APPLE"));
        ASSERT_TRUE(AskRenameGame(target, 1));
        target.SortGames();  // the page's refresh: "apple", then "APPLE"
        ASSERT_EQ(target.Game(1).Name(), "APPLE");
        // Ticking "APPLE" ticks its single "Fly". When "apple" holds a "Fly" of its own, the
        // deletion must still go by the tick and leave that one.
        SetGameCheckState(target, 1, 1);
        std::remove(DatabaseFile().c_str());
        // FileWrites counts writes to the database file, so the database source must save exactly
        // once and the cartridge source not at all.
        FileWrites writes(DatabaseFile());
        ScriptedPrompt prompt;
        prompt.Answer(IDYES);

        const CodesCommandEffects effects = RunDeleteChecked(c.source, libraries_);
        ASSERT_EQ(prompt.Count(), 1u);
        EXPECT_NE(prompt.Shown()[0].text.find("1 code in 1 game:\n    APPLE: Fly"),
                  std::string::npos);
        EXPECT_EQ(target.Games(), apple.Games());
        if (c.source == kCodesSourcePcDatabase) {
            EXPECT_EQ(writes.Count(), 1);
            // The saved bytes must equal a fresh current-layout write of the library expected to
            // remain.
            EXPECT_EQ(ReadFileOrEmpty(DatabaseFile()),
                      WriteCodeFileBytes(apple, CodeFileLayout::Current));
            EXPECT_TRUE(effects.refreshPcDatabasePage);
        } else {
            EXPECT_EQ(writes.Count(), 0);  // the cartridge's list goes to the cartridge alone
            EXPECT_TRUE(effects.refreshCartridgePage && effects.startCartWrite);
        }
    }
}

// Menu item 0 sends by mail. FakeMailProgram records each call's arguments and attached bytes.
// remembered names a .kxc file, yet the attachment is Codes.qbc in the current layout and
// remembered is left untouched.
TEST_F(CodesCommandsTest, SendByMailAttachesTheCurrentLayoutWhateverTheRememberedName) {
    FakeMailProgram mail;
    PcCodeDatabase = SampleLibrary();
    WriteFileOrFail(dir_.File("victim"), "not yours");
    // A symlink already sits at Temp.qbc in the temporary folder and points at a file outside it.
    // The checks below require that file to be left unchanged.
    ASSERT_EQ(::symlink(dir_.File("victim").c_str(), tmp_.File("Temp.qbc").c_str()), 0);
    std::string remembered = dir_.File("mine.kxc");
    interaction_.AnswerPopupMenu(0);

    CodesCommandEffects expected;
    expected.raiseMainWindow = true;
    expected.outcome = DoneOutcome();
    EXPECT_EQ(RunSendChecked(kCodesSourcePcDatabase, libraries_, remembered), expected);
    EXPECT_EQ(remembered, dir_.File("mine.kxc"));
    EXPECT_EQ(prompt_.Count(), 0u);

    const std::vector<test::MailCall> calls = mail.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(OptionValue(calls[0].arguments, "--subject"), LoadString(348));
    EXPECT_EQ(OptionValue(calls[0].arguments, "--body"), LoadString(349));
    const std::vector<std::string> attached = OptionValues(calls[0].arguments, "--attach");
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_EQ(FileNameOf(attached[0]), "Codes.qbc");
    ASSERT_EQ(calls[0].attachmentBytes.size(), 1u);
    CodeLibrary sent;
    ASSERT_EQ(ReadCodeFileBytes(calls[0].attachmentBytes[0], sent), CodeFileStatus::Ok);
    EXPECT_EQ(calls[0].attachmentBytes[0].substr(4, 14), "QuarnibusCODES");
    EXPECT_EQ(Names(sent), (std::vector<std::string>{"Alpha/Lives", "Beta/Time"}));
    // The temporary file stays where it was written: in a folder made for this message alone,
    // not under a fixed name in the shared temporary folder (where a planted link waits).
    EXPECT_EQ(attached[0].rfind(tmp_.Path() + "kobaltrix-mail-", 0), 0u) << attached[0];
    // lstat does not follow links, so this checks that the attachment's own folder is a real
    // directory with owner-only mode 0700.
    struct stat folder {};
    ASSERT_EQ(::lstat(attached[0].substr(0, attached[0].rfind('/')).c_str(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(ReadFileOrEmpty(attached[0]), calls[0].attachmentBytes[0]);
    EXPECT_EQ(ReadFileOrEmpty(dir_.File("victim")), "not yours");
    // Two calls give two different paths, so each message gets a folder of its own.
    EXPECT_NE(MailCodesTempPath(), MailCodesTempPath());

    // A composer that fails gives 266.
    mail.SetExitCode(1);
    interaction_.AnswerPopupMenu(0);
    expected.outcome = ToldOutcome(Ending::Failed);
    EXPECT_EQ(RunSendChecked(kCodesSourcePcDatabase, libraries_, remembered), expected);
    EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{LoadString(266)});
}

// Menu item 1 writes to a file chosen in the save dialog. The layout follows the chosen extension,
// as the two marker strings show, and the chosen path becomes the remembered name.
TEST_F(CodesCommandsTest, SendToFileFollowsTheChosenNameAndRemembersIt) {
    cartridge_ = SampleLibrary();
    std::string remembered = DefaultCodeFileName();
    EXPECT_EQ(remembered, DocumentsDirectory() + "KobaltrixCodes.qbc");

    struct Case {
        std::string name;
        std::string magic;
    };
    for (const Case& c : {Case{"old.kxc", "KXCF"}, Case{"new.qbc", "QuarnibusCODES"}}) {
        const std::string before = remembered;
        interaction_.AnswerPopupMenu(1);
        interaction_.AnswerSaveFile(dir_.File(c.name));
        CodesCommandEffects expected;
        expected.outcome = DoneOutcome(
            FormatText(NamedString("CodesSentNotice").c_str(), 2u, dir_.File(c.name).c_str()));
        EXPECT_EQ(RunSendChecked(kCodesSourceCartridge, libraries_, remembered), expected);
        EXPECT_EQ(remembered, dir_.File(c.name));
        const FileDialogRequest request = interaction_.FileRequests().back();
        // The dialog opens at the name remembered before this send.
        EXPECT_EQ(request.initialPath, before);
        EXPECT_EQ(request.defaultExtension, "qbc");
        EXPECT_EQ(request.filter, "Kobaltrix for GBA Codes (*.qbc)|*.qbc||");
        EXPECT_TRUE(request.promptOverwrite);
        const std::string bytes = ReadFileOrEmpty(dir_.File(c.name));
        EXPECT_NE(bytes.find(c.magic), std::string::npos) << c.name;
        CodeLibrary written;
        ASSERT_EQ(ReadCodeFileBytes(bytes, written), CodeFileStatus::Ok);
        EXPECT_EQ(Names(written), (std::vector<std::string>{"Alpha/Lives", "Beta/Time"}));
    }

    // A dismissed menu or a cancelled dialog writes nothing and keeps the name.
    interaction_.AnswerPopupMenu(-1);
    interaction_.AnswerPopupMenu(1);
    interaction_.AnswerSaveFile(std::nullopt);
    // Of the next two sends, only the second reaches the dialog, so exactly one more file request
    // is expected.
    const size_t requests = interaction_.FileRequests().size();
    RunSendChecked(kCodesSourceCartridge, libraries_, remembered);
    RunSendChecked(kCodesSourceCartridge, libraries_, remembered);
    EXPECT_EQ(interaction_.FileRequests().size(), requests + 1);
    EXPECT_EQ(remembered, dir_.File("new.qbc"));
    // The online source sends nothing.
    online_ = SampleLibrary();
    // Counting menus shows the online source does not even offer the choice.
    const size_t menus = interaction_.Menus().size();
    RunSendChecked(kCodesSourceOnline, libraries_, remembered);
    EXPECT_EQ(interaction_.Menus().size(), menus);
}

// With no answer queued, the entry dialog counts as cancelled. The first request shows an empty
// game name that is not locked. Entering on the database source saves and refreshes its page. On
// the cartridge source, the cheat goes both into the database file and into the cartridge list,
// with a cartridge write.
TEST_F(CodesCommandsTest, ManualEntryOnBothSources) {
    // Cancelled: nothing at all.
    EXPECT_EQ(RunManualEntry(kCodesSourcePcDatabase, libraries_), CodesCommandEffects{});
    EXPECT_FALSE(DatabaseWritten());
    ASSERT_EQ(interaction_.CheatRequests().size(), 1u);
    EXPECT_EQ(interaction_.CheatRequests()[0].gameName, "");
    EXPECT_FALSE(interaction_.CheatRequests()[0].gameNameLocked);

    interaction_.AnswerEditCheat(Entered("Zeta", "Fly", "0000000a"));
    CodesCommandEffects pcEffects;
    pcEffects.refreshPcDatabasePage = true;
    pcEffects.outcome = DoneOutcome("The code \"Fly\" of Zeta is added to your PC Database.");
    EXPECT_EQ(RunManualEntry(kCodesSourcePcDatabase, libraries_), pcEffects);
    EXPECT_EQ(Names(OnDisk()), std::vector<std::string>{"Zeta/Fly"});
    EXPECT_TRUE(cartridge_.Games().empty());
    EXPECT_EQ(interaction_.Pauses(), (std::vector<std::pair<int, int>>{{200, 0}}));

    interaction_.AnswerEditCheat(Entered("Zeta", "Swim", "0000000b"));
    CodesCommandEffects cartEffects;
    cartEffects.refreshCartridgePage = true;
    cartEffects.startCartWrite = true;
    cartEffects.outcome = DoneOutcome("The code \"Swim\" of Zeta is added to your PC Database.");
    EXPECT_EQ(RunManualEntry(kCodesSourceCartridge, libraries_), cartEffects);
    EXPECT_EQ(Names(OnDisk()), (std::vector<std::string>{"Zeta/Fly", "Zeta/Swim"}));
    EXPECT_EQ(Names(cartridge_), std::vector<std::string>{"Zeta/Swim"});
    // The online source takes no manual entry and returns empty effects.
    EXPECT_EQ(RunManualEntry(kCodesSourceOnline, libraries_), CodesCommandEffects{});
}

// Import takes every cheat of the chosen file, ticked or not. A cancelled dialog keeps the
// remembered path. A chosen file replaces it, even when the read is refused.
TEST_F(CodesCommandsTest, ImportOnBothSources) {
    CodeLibrary file = SampleLibrary();
    // The sample is saved with its ticks, which the import must ignore.
    ASSERT_TRUE(file.SaveCodeFile(dir_.File("in.qbc")));
    WriteFileOrFail(dir_.File("bad.qbc"), "not a code file");
    std::string remembered = "start.qbc";

    // Cancelled.
    EXPECT_EQ(RunImportCodes(kCodesSourcePcDatabase, libraries_, remembered),
              CodesCommandEffects{});
    EXPECT_EQ(interaction_.FileRequests()[0].initialPath, "start.qbc");
    EXPECT_EQ(remembered, "start.qbc");

    // A refused file: the reader's message and nothing else.
    interaction_.AnswerOpenFiles({dir_.File("bad.qbc")});
    CodesCommandEffects refused;
    refused.outcome = ToldOutcome(Ending::Refused);
    EXPECT_EQ(RunImportCodes(kCodesSourceCartridge, libraries_, remembered), refused);
    EXPECT_EQ(prompt_.Count(), 1u);
    EXPECT_FALSE(DatabaseWritten());
    // The path is remembered even though the read was refused.
    EXPECT_EQ(remembered, dir_.File("bad.qbc"));

    // Every cheat of the file is taken, checked or not.
    const std::vector<std::string> all = {"Alpha/Lives", "Alpha/Ammo", "Beta/Time"};
    interaction_.AnswerOpenFiles({dir_.File("in.qbc")});
    CodesCommandEffects pcEffects;
    pcEffects.refreshPcDatabasePage = true;
    pcEffects.outcome = DoneOutcome("Codes imported into your PC Database: 3, of 2 games.");
    EXPECT_EQ(RunImportCodes(kCodesSourcePcDatabase, libraries_, remembered), pcEffects);
    EXPECT_EQ(Names(OnDisk()), all);
    EXPECT_TRUE(cartridge_.Games().empty());
    EXPECT_EQ(interaction_.Pauses(), (std::vector<std::pair<int, int>>{{1000, 0}}));
    EXPECT_EQ(remembered, dir_.File("in.qbc"));

    PcCodeDatabase = CodeLibrary();
    interaction_.AnswerOpenFiles({dir_.File("in.qbc")});
    CodesCommandEffects cartEffects;
    cartEffects.refreshCartridgePage = true;
    cartEffects.startCartWrite = true;
    // The wording matches the database import because the imported cheats also land in the
    // database.
    cartEffects.outcome = pcEffects.outcome;
    EXPECT_EQ(RunImportCodes(kCodesSourceCartridge, libraries_, remembered), cartEffects);
    EXPECT_EQ(Names(OnDisk()), all);
    EXPECT_EQ(Names(cartridge_), all);
}

// An empty answer and a cancel both leave the library as it was. "alpha " is stored verbatim
// beside "Alpha", with no trim and no merge. Each dialog is seeded with the current name "Beta".
TEST_F(CodesCommandsTest, RenameTakesTheNameAsEnteredAndIgnoresAnEmptyOne) {
    CodeLibrary library = SampleLibrary();
    interaction_.AnswerGameName(std::string());
    EXPECT_FALSE(AskRenameGame(library, 1));
    EXPECT_FALSE(AskRenameGame(library, 1));  // cancelled
    EXPECT_EQ(library.Games(), SampleLibrary().Games());
    interaction_.AnswerGameName(std::string("alpha "));
    EXPECT_TRUE(AskRenameGame(library, 1));
    EXPECT_EQ(library.Games()[1].name, "alpha ");  // not trimmed, not merged
    EXPECT_EQ(library.Games().size(), 2u);
    EXPECT_EQ(interaction_.GameNameRequests(), (std::vector<std::string>{"Beta", "Beta", "Beta"}));
    // Index 2 is past the last game and is refused.
    EXPECT_FALSE(AskRenameGame(library, 2));
}

// The dialog is seeded with the cheat's current fields, notes included. Answering with a new game
// name moves the cheat there, and Beta, now empty, is removed. Flags set before the edit end as 0,
// since the entered fields set none.
TEST_F(CodesCommandsTest, EditingMovesTheCheatAndDropsTheEmptiedGame) {
    CodeLibrary library = SampleLibrary();
    Cheat time = library.Game(1).CheatAt(0).ToCheat();
    time.flags = 1;
    time.notes = "n";
    library.ReplaceCheat(1, 0, time);
    EXPECT_FALSE(AskEditCheat(library, 1, 0));  // cancelled
    EXPECT_EQ(library.Games().size(), 2u);
    const CodeEntryFields shown = interaction_.CheatRequests()[0];
    EXPECT_EQ(shown.gameName, "Beta");
    EXPECT_EQ(shown.cheatName, "Time");
    EXPECT_EQ(shown.codes, std::vector<std::string>{"00000003"});
    EXPECT_EQ(shown.notes, "n");
    EXPECT_FALSE(shown.viewOnly || shown.gameNameLocked);

    interaction_.AnswerEditCheat(Entered("Aardvark", "Time", "00000004"));
    EXPECT_TRUE(AskEditCheat(library, 1, 0));
    // Sorting puts "Aardvark" first so the comparison has a fixed order.
    library.SortGames();
    EXPECT_EQ(Names(library),
              (std::vector<std::string>{"Aardvark/Time", "Alpha/Lives", "Alpha/Ammo"}));
    EXPECT_EQ(library.Games()[0].cheats[0].flags, 0u);
}

// The edit removes the cheat at the given index, not the first one with its name, and the edited
// cheat is then found at the end.
TEST_F(CodesCommandsTest, EditingTakesOutTheCheatShownEvenWithAnotherOfTheSameName) {
    CodeLibrary library;
    library.AddCheat("Game", MakeCheat("Same", "00000001"));
    library.AddCheat("Game", MakeCheat("Same", "00000002"));
    interaction_.AnswerEditCheat(Entered("Game", "Same", "00000003"));
    EXPECT_TRUE(AskEditCheat(library, 0, 0));
    ASSERT_EQ(library.Games()[0].cheats.size(), 2u);
    EXPECT_EQ(library.Games()[0].cheats[0].codes, std::vector<std::string>{"00000002"});
    EXPECT_EQ(library.Games()[0].cheats[1].codes, std::vector<std::string>{"00000003"});
}

// The first call has no queued answer and is cancelled. AskNewCheat locks the game name to the
// chosen game and starts with empty cheat fields. The edited cheat is appended to that game.
// ShowCheatReadOnly opens the same dialog as view-only and adds nothing.
TEST_F(CodesCommandsTest, NewCheatLocksTheGameAndOnlineCheatsAreViewOnly) {
    CodeLibrary library = SampleLibrary();
    EXPECT_FALSE(AskNewCheat(library, 0));
    interaction_.AnswerEditCheat(Entered("Alpha", "Jump", "00000005"));
    EXPECT_TRUE(AskNewCheat(library, 0));
    EXPECT_EQ(Names(library),
              (std::vector<std::string>{"Alpha/Lives", "Alpha/Ammo", "Alpha/Jump", "Beta/Time"}));
    ShowCheatReadOnly(library, 1, 0);

    const std::vector<CodeEntryFields> requests = interaction_.CheatRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].gameName, "Alpha");
    EXPECT_TRUE(requests[0].gameNameLocked);
    EXPECT_TRUE(requests[0].cheatName.empty() && requests[0].codes.empty());
    EXPECT_TRUE(requests[2].viewOnly);
    EXPECT_EQ(requests[2].cheatName, "Time");
    EXPECT_EQ(requests[2].codes, std::vector<std::string>{"00000003"});
}

// UpdateGameCheckState derives 0, 2 or 1 for none, some or all cheats ticked, stores it and
// returns it. SetGameCheckState pushes a state down to every cheat. A game with no cheats comes
// out 0 even though it was set to 1.
TEST(CodesCheckStatesTest, GameStateFollowsItsCheatsAndTheOtherWay) {
    CodeGame three;
    three.name = "Game";
    three.cheats.resize(3);
    CodeGame empty;
    empty.name = "Empty";
    empty.checkState = 1;
    CodeLibrary library({three, empty});
    struct Case {
        std::vector<int> checks;
        int state;
    };
    for (const Case& c : {Case{{0, 0, 0}, 0}, Case{{1, 0, 0}, 2}, Case{{1, 1, 1}, 1}}) {
        for (size_t i = 0; i < 3; ++i) {
            library.SetCheatChecked(0, i, c.checks[i]);
        }
        EXPECT_EQ(UpdateGameCheckState(library, 0), c.state);
        EXPECT_EQ(library.Game(0).CheckState(), c.state);
    }
    SetGameCheckState(library, 0, 0);
    const std::vector<CodeGame> games = library.Games();
    for (const Cheat& cheat : games[0].cheats) {
        EXPECT_EQ(cheat.checked, 0);
    }
    EXPECT_EQ(UpdateGameCheckState(library, 1), 0);
}

}  // namespace
}  // namespace kx
