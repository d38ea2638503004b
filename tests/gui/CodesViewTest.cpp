// The codes view's commands on each source, against the virtual cartridge.

#include <QTest>

#include "codes/CodeFile.h"
#include "codes/PcCodeDatabase.h"
#include "codes/gui/CPropPageCodesKobaltrix.h"
#include "codes/gui/CPropPageCodesOnline.h"
#include "codes/gui/CPropPageCodesPCDatabase.h"
#include "link/CodeListTransfer.h"
#include "online/OnlineSearch.h"
#include "online/gui/ProgressDialog.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "res/Strings.h"
#include "tests/gui/CodesViewFixture.h"
#include "tests/support/CartSim.h"
#include "tests/support/FakeMailProgram.h"
#include "tests/support/FileWrites.h"
#include "tests/support/OnlineResults.h"
#include "ui/gui/CCheckedList.h"
#include "ui/gui/CSkinButton.h"
#include "ui/gui/GuiText.h"
#include "ui/gui/WindowMessageEvent.h"

namespace kx {
namespace {

using test::CartSim;
using test::CartWith;
using test::CheatNames;
using test::Checks;
using test::FileWrites;
using test::MakeCheat;
using test::ReadFileOrEmpty;
using test::Rows;

using CodesViewTest = test::CodesViewFixture;

// Builds the fields the scripted entry dialog returns, holding exactly one code.
CodeEntryFields Entered(std::string game, std::string cheat, std::string code) {
    CodeEntryFields fields;
    fields.gameName = std::move(game);
    fields.cheatName = std::move(cheat);
    fields.codes = {std::move(code)};
    return fields;
}

TEST_F(CodesViewTest, EachSourceSetsTheTransferButtonAndWhatIsEnabled) {
    // With no cartridge present, the cartridge source is still shown, and Show still waits for its
    // read to end.
    CartSim sim({"--no-cartridge"});
    struct Case {
        int source;
        const char* caption;
        std::array<int, 3> bitmaps;
        bool othersEnabled;
        int tooltip;
    };
    const Case cases[] = {{2, "Download Checked", {196, 195, 194}, false, 21},
                          {1, "Restore Checked", {209, 208, 215}, true, 20},
                          {0, "Backup Checked", {190, 189, 188}, true, 19}};
    EXPECT_EQ(View().CodesSource(), kCodesSourcePcDatabase);
    for (const Case& c : cases) {
        Show(c.source);
        EXPECT_EQ(View().CodesSource(), c.source);
        // The single transfer button changes caption, bitmaps and tooltip with the source, and
        // stays enabled on every source.
        CSkinButton* transfer = View().Button(CCodesPage::kTransferButton);
        EXPECT_EQ(transfer->text(), c.caption);
        EXPECT_EQ(View().TransferBitmaps(), c.bitmaps);
        EXPECT_EQ(transfer->toolTip(), FromCore(TooltipText(c.tooltip)));
        EXPECT_TRUE(transfer->isEnabled());
        // These four buttons are disabled only for the case whose othersEnabled is false. The
        // website button is enabled on all three sources.
        for (int id : {1018, 1019, 1020, 1021}) {
            EXPECT_EQ(View().Button(id)->isEnabled(), c.othersEnabled) << id;
        }
        EXPECT_TRUE(View().Button(CCodesPage::kWebSiteButton)->isEnabled());
        EXPECT_TRUE(View().CurrentPage()->isVisible());
    }
    EXPECT_EQ(View().Button(1018)->text(), "Delete Checked");
    EXPECT_EQ(View().Button(1021)->toolTip(), "Import codes from a file");
}

TEST_F(CodesViewTest, BackupWritesTheDatabaseEvenWhenEveryCheatWasThere) {
    CartState state = CartWith({{"Alpha", {"Lives", "Ammo"}}});
    CartSim sim({}, &state);
    Show(kCodesSourceCartridge);
    ASSERT_EQ(CheatNames(View().CartridgePage()->CartList()),
              (std::vector<std::string>{"Alpha/Lives", "Alpha/Ammo"}));
    // The database is made equal to the cartridge list, so every cheat the backup copies is
    // already there. The test shows the file is written anyway.
    PcCodeDatabase = View().CartridgePage()->CartList();
    const std::vector<std::string> before = CheatNames(PcCodeDatabase);

    // Nothing checked: nothing happens.
    Press(CCodesPage::kTransferButton);
    EXPECT_FALSE(DatabaseWritten());

    // Ticking the game row ticks its cheats, so the backup writes Alpha's two cheats unchanged.
    ClickBox(View().CartridgePage()->Lists().Games(), 0);
    Press(CCodesPage::kTransferButton);
    ASSERT_TRUE(DatabaseWritten());
    EXPECT_EQ(CheatNames(DatabaseOnDisk()), before);
    // Exactly one pause is recorded by the scripted interaction.
    EXPECT_EQ(interaction_.Pauses(), (std::vector<std::pair<int, int>>{{1000, 0}}));
    EXPECT_FALSE(View().CartridgePage()->Progress());
}

TEST_F(CodesViewTest, RestoreWritesTheCartridgeAndNeverTheDatabase) {
    CartState state = CartWith({{"Alpha", {"Lives"}}});
    CartSim sim({}, &state);
    PcCodeDatabase.AddCheat("Beta", MakeCheat("Time", {"00000003"}));
    PcCodeDatabase.AddCheat("Beta", MakeCheat("Jump", {"00000004"}));
    // Reading the list first lets the restore go ahead without asking, as the zero prompt count at
    // the end confirms.
    Show(kCodesSourceCartridge);  // the list is read
    Show(kCodesSourcePcDatabase);
    ClickBox(View().PcDatabasePage()->Lists().Cheats(), 1);  // Beta/Jump
    Press(CCodesPage::kTransferButton);
    // These are checked right after the press because the write runs in a worker: the window is
    // disabled and the progress window is open until it ends.
    EXPECT_FALSE(mainWindow_.isEnabled());
    ASSERT_NE(View().CartridgePage()->Progress(), nullptr);
    EXPECT_EQ(View().CartridgePage()->Progress()->windowTitle(), "Kobaltrix for GBA");
    ASSERT_TRUE(WaitForWorker());
    EXPECT_FALSE(DatabaseWritten());
    // The simulator is stopped before its state is read, so the games checked are final.
    sim.Stop();
    // Jump is added after what the cartridge held. Time was not ticked, so it is not sent.
    EXPECT_EQ(CheatNames(sim.State().games),
              (std::vector<std::string>{"Alpha/Lives", "Beta/Jump"}));
    EXPECT_EQ(prompt_.Count(), 0u);
}

// "Restore Checked" before the cartridge's list was read: No leaves everything; Yes reads the
// list, shows the cartridge source, then writes the checked codes after what it held.
TEST_F(CodesViewTest, RestoreBeforeTheListWasReadReadsItFirstOnYes) {
    CartState state = CartWith({{"Alpha", {"Lives"}}});
    CartSim sim({}, &state);
    PcCodeDatabase.AddCheat("Beta", MakeCheat("Jump", {"00000004"}));
    View();
    ClickBox(View().PcDatabasePage()->Lists().Cheats(), 0);
    // The queued answer is used by the next message box.
    prompt_.Answer(IDNO);
    Press(CCodesPage::kTransferButton);
    EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{NamedString("ReadCartBeforeRestore")});
    // After No, no worker is started and the view stays on the PC database.
    EXPECT_FALSE(View().CartridgePage()->WorkerStarted());
    EXPECT_EQ(View().CodesSource(), kCodesSourcePcDatabase);

    // The first prompt's text is cleared, so the count after Yes covers only the second press.
    prompt_.Clear();
    prompt_.Answer(IDYES);
    Press(CCodesPage::kTransferButton);
    EXPECT_EQ(View().CodesSource(), kCodesSourceCartridge) << "the read list is shown";
    // The write starts from the read's completion, before the window takes commands again.
    ASSERT_TRUE(WaitForWorker());
    // Alpha comes from the read and Beta from the write that follows it.
    EXPECT_EQ(Rows(View().CartridgePage()->Lists().Games()),
              (std::vector<std::string>{"Alpha", "Beta"}));
    sim.Stop();
    EXPECT_EQ(CheatNames(sim.State().games),
              (std::vector<std::string>{"Alpha/Lives", "Beta/Jump"}));
    EXPECT_EQ(prompt_.Count(), 1u);
    EXPECT_FALSE(DatabaseWritten());
}

TEST_F(CodesViewTest, DownloadWithoutAReadListGoesToTheDatabaseOnly) {
    Show(kCodesSourceOnline);
    std::vector<test::ResultCheat> results(2);
    results[0] = test::ResultCheat{"Golf", "Eagle", 0, 0, {"12345678"}, ""};
    results[1] = test::ResultCheat{"Golf", "Birdie", 0, 0, {"9abcdef0"}, ""};
    View().SetOnlineResults(test::CodesResults(results));
    ASSERT_EQ(Rows(View().OnlinePage()->Lists().Cheats()),
              (std::vector<std::string>{"Eagle", "Birdie"}));
    ClickBox(View().OnlinePage()->Lists().Cheats(), 0);
    Press(CCodesPage::kTransferButton);
    // Only the ticked Eagle is saved, and the database file is written straight away, with no
    // worker.
    EXPECT_EQ(CheatNames(DatabaseOnDisk()), std::vector<std::string>{"Golf/Eagle"});
    // No cartridge list was read, so the download never starts a cartridge worker or disables the
    // window.
    EXPECT_FALSE(View().CartridgePage()->WorkerStarted());
    EXPECT_EQ(View().CartridgePage()->Progress(), nullptr);
    EXPECT_TRUE(mainWindow_.isEnabled());
    EXPECT_TRUE(View().CartridgePage()->CartList().Games().empty());
}

TEST_F(CodesViewTest, DeleteAsksAndActsOnlyOnYes) {
    CartState state = CartWith({{"Alpha", {"Lives", "Ammo"}}});
    CartSim sim({}, &state);
    PcCodeDatabase.AddCheat("Beta", MakeCheat("Time", {"00000003"}));
    PcCodeDatabase.AddCheat("Beta", MakeCheat("Jump", {"00000004"}));

    // The PC database: No, then Yes.
    View();
    ClickBox(View().PcDatabasePage()->Lists().Cheats(), 0);
    prompt_.Answer(IDNO);
    Press(CCodesPage::kDeleteButton);
    // The prompt is the loaded text, a blank line, a count summary, then one indented "Game:
    // Cheat" line for each ticked cheat.
    EXPECT_EQ(prompt_.Texts(),
              std::vector<std::string>{LoadString(265) + "\n\n1 code in 1 game:\n    Beta: Time"});
    EXPECT_EQ(CheatNames(PcCodeDatabase), (std::vector<std::string>{"Beta/Time", "Beta/Jump"}));
    EXPECT_FALSE(DatabaseWritten());
    // The earlier texts are not cleared, so this Yes answers a second prompt appended after the
    // first.
    prompt_.Answer(IDYES);
    Press(CCodesPage::kDeleteButton);
    EXPECT_EQ(CheatNames(DatabaseOnDisk()), std::vector<std::string>{"Beta/Jump"});
    EXPECT_EQ(Rows(View().PcDatabasePage()->Lists().Cheats()), std::vector<std::string>{"Jump"});

    // The cartridge: No, then Yes, which writes the list.
    Show(kCodesSourceCartridge);
    ClickBox(View().CartridgePage()->Lists().Cheats(), 1);
    prompt_.Clear();
    prompt_.Answer(IDNO);
    Press(CCodesPage::kDeleteButton);
    ASSERT_EQ(prompt_.Texts().size(), 1u);
    // rfind(prefix, 0) == 0 checks only that the text starts with the prefix up to "Alpha: ". The
    // cheat name after it is not compared.
    EXPECT_EQ(prompt_.Texts()[0].rfind(LoadString(264) + "\n\n1 code in 1 game:\n    Alpha: ", 0),
              0u);
    // No leaves the cartridge untouched and starts no worker.
    EXPECT_FALSE(View().CartridgePage()->Progress());
    prompt_.Answer(IDYES);
    Press(CCodesPage::kDeleteButton);
    // Yes writes the shortened list through a worker, which must end before the rows are checked.
    ASSERT_TRUE(WaitForWorker());
    EXPECT_EQ(Rows(View().CartridgePage()->Lists().Cheats()), std::vector<std::string>{"Lives"});
    sim.Stop();
    EXPECT_EQ(CheatNames(sim.State().games), std::vector<std::string>{"Alpha/Lives"});
    // The cartridge delete leaves the database file as the first half left it.
    EXPECT_EQ(CheatNames(DatabaseOnDisk()), std::vector<std::string>{"Beta/Jump"});
}

TEST_F(CodesViewTest, DeleteAfterACaseOnlyRenameTakesTheTickedCheatOnBothSources) {
    // "Bee" renamed "APPLE" beside "apple"; "APPLE: Fly" ticked and deleted.
    CartState state = CartWith({{"apple", {"Jump"}}, {"Bee", {"Fly"}}});
    CartSim sim({}, &state);
    PcCodeDatabase.AddCheat("apple", MakeCheat("Jump", {"00000001"}));
    PcCodeDatabase.AddCheat("Bee", MakeCheat("Fly", {"00000002"}));
    CodeLibrary apple;
    apple.AddCheat("apple", MakeCheat("Jump", {"00000001"}));

    View();
    CCheckedList* games = View().PcDatabasePage()->Lists().Games();
    // The queued name answers the rename dialog that the double click on row 1 ("Bee") opens.
    interaction_.AnswerGameName(std::string("APPLE"));
    DoubleClickRow(games, 1);
    // A name that differs only in case stays a separate game beside "apple".
    ASSERT_EQ(Rows(games), (std::vector<std::string>{"apple", "APPLE"}));
    ClickBox(games, 1);
    // Counts writes to the database file from this point on.
    FileWrites writes(DatabaseFile());
    prompt_.Answer(IDYES);
    Press(CCodesPage::kDeleteButton);
    EXPECT_EQ(prompt_.Texts(),
              std::vector<std::string>{LoadString(265) + "\n\n1 code in 1 game:\n    APPLE: Fly"});
    EXPECT_EQ(Rows(games), std::vector<std::string>{"apple"});
    EXPECT_EQ(writes.Count(), 1);
    // The file must match, byte for byte, a library holding only apple/Jump in the current layout.
    EXPECT_EQ(ReadFileOrEmpty(DatabaseFile()), WriteCodeFileBytes(apple, CodeFileLayout::Current));

    // The cartridge: the rename is written, then the delete once more.
    Show(kCodesSourceCartridge);
    games = View().CartridgePage()->Lists().Games();
    interaction_.AnswerGameName(std::string("APPLE"));
    DoubleClickRow(games, 1);
    // On the cartridge the rename itself is written through a worker, so the test waits before
    // ticking.
    ASSERT_TRUE(WaitForWorker());
    ASSERT_EQ(Rows(games), (std::vector<std::string>{"apple", "APPLE"}));
    ClickBox(games, 1);
    prompt_.Clear();
    prompt_.Answer(IDYES);
    Press(CCodesPage::kDeleteButton);
    ASSERT_TRUE(WaitForWorker());
    EXPECT_EQ(prompt_.Texts(),
              std::vector<std::string>{LoadString(264) + "\n\n1 code in 1 game:\n    APPLE: Fly"});
    EXPECT_EQ(Rows(games), std::vector<std::string>{"apple"});
    sim.Stop();
    EXPECT_EQ(CheatNames(sim.State().games), std::vector<std::string>{"apple/Jump"});
    EXPECT_EQ(writes.Count(), 1);  // the cartridge's delete leaves the PC database alone
}

TEST_F(CodesViewTest, ManualEntryOnBothSources) {
    CartState state = CartWith({{"Alpha", {"Lives"}}});
    CartSim sim({}, &state);
    View();
    // The queued fields answer the entry dialog that the press opens.
    interaction_.AnswerEditCheat(Entered("Zeta", "Fly", "0000000a"));
    Press(CCodesPage::kManualEntryButton);
    EXPECT_EQ(CheatNames(DatabaseOnDisk()), std::vector<std::string>{"Zeta/Fly"});
    EXPECT_EQ(Rows(View().PcDatabasePage()->Lists().Games()), std::vector<std::string>{"Zeta"});

    Show(kCodesSourceCartridge);
    interaction_.AnswerEditCheat(Entered("Beta", "Swim", "0000000b"));
    Press(CCodesPage::kManualEntryButton);
    ASSERT_TRUE(WaitForWorker());
    // Entry on the cartridge source also adds the cheat to the database after Zeta/Fly, as well as
    // writing it to the cartridge.
    EXPECT_EQ(CheatNames(DatabaseOnDisk()), (std::vector<std::string>{"Zeta/Fly", "Beta/Swim"}));
    EXPECT_EQ(Rows(View().CartridgePage()->Lists().Games()),
              (std::vector<std::string>{"Alpha", "Beta"}));
    sim.Stop();
    EXPECT_EQ(CheatNames(sim.State().games),
              (std::vector<std::string>{"Alpha/Lives", "Beta/Swim"}));
    // Both asked with every field empty.
    for (const CodeEntryFields& asked : interaction_.CheatRequests()) {
        EXPECT_TRUE(asked.gameName.empty() && asked.cheatName.empty() && asked.codes.empty());
    }
}

TEST_F(CodesViewTest, ImportOnBothSources) {
    CartState state = CartWith({{"Alpha", {"Lives"}}});
    CartSim sim({}, &state);
    CodeLibrary file;
    file.AddCheat("Gamma", MakeCheat("One", {"00000011"}));
    file.AddCheat("Gamma", MakeCheat("Two", {"00000012"}));
    ASSERT_TRUE(file.SaveCodeFile(dir_.File("import.qbc")));

    View();
    // Before any import, the remembered name is KobaltrixCodes.qbc in the documents folder.
    EXPECT_EQ(View().RememberedCodeFileName(), DocumentsDirectory() + "KobaltrixCodes.qbc");
    interaction_.AnswerOpenFiles({dir_.File("import.qbc")});
    Press(CCodesPage::kImportButton);
    EXPECT_EQ(interaction_.FileRequests().back().initialPath,
              DocumentsDirectory() + "KobaltrixCodes.qbc");
    // A successful import makes the imported file the remembered name, so the second import's
    // dialog opens on it.
    EXPECT_EQ(View().RememberedCodeFileName(), dir_.File("import.qbc"));
    EXPECT_EQ(CheatNames(DatabaseOnDisk()), (std::vector<std::string>{"Gamma/One", "Gamma/Two"}));
    EXPECT_EQ(Rows(View().PcDatabasePage()->Lists().Cheats()),
              (std::vector<std::string>{"One", "Two"}));

    Show(kCodesSourceCartridge);
    interaction_.AnswerOpenFiles({dir_.File("import.qbc")});
    Press(CCodesPage::kImportButton);
    EXPECT_EQ(interaction_.FileRequests().back().initialPath, dir_.File("import.qbc"));
    ASSERT_TRUE(WaitForWorker());
    sim.Stop();
    // The imported cheats are written after what the cartridge already held.
    EXPECT_EQ(CheatNames(sim.State().games),
              (std::vector<std::string>{"Alpha/Lives", "Gamma/One", "Gamma/Two"}));
}

TEST_F(CodesViewTest, SendToAFileKeepsTheNameAndMailAlwaysAttachesTheCurrentLayout) {
    // The fake mail program records each call, with its arguments and attachment bytes.
    test::FakeMailProgram mail;
    PcCodeDatabase.AddCheat("Beta", MakeCheat("Time", {"00000003"}));
    PcCodeDatabase.SetCheatChecked(0, 0, 1);
    PcCodeDatabase.SetCheckState(0, 1);
    View();

    interaction_.AnswerPopupMenu(1);  // File
    interaction_.AnswerSaveFile(dir_.File("old.kxc"));
    Press(CCodesPage::kSendButton);
    // The saved file's first four bytes are "KXCF", and its name becomes the remembered one.
    EXPECT_EQ(ReadFileOrEmpty(dir_.File("old.kxc")).substr(0, 4), "KXCF");
    EXPECT_EQ(View().RememberedCodeFileName(), dir_.File("old.kxc"));

    interaction_.AnswerPopupMenu(0);  // Email
    Press(CCodesPage::kSendButton);
    const std::vector<test::MailCall> calls = mail.Calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].attachmentBytes.size(), 1u);
    // The attachment is checked for "QuarnibusCODES" at bytes 4 to 17 and is named Codes.qbc,
    // whatever name is remembered.
    EXPECT_EQ(calls[0].attachmentBytes[0].substr(4, 14), "QuarnibusCODES");
    EXPECT_EQ(FileNameOf(test::OptionValue(calls[0].arguments, "--attach")), "Codes.qbc");
    EXPECT_EQ(View().RememberedCodeFileName(), dir_.File("old.kxc"));
    // Each press showed one menu, and neither press opened a message box.
    EXPECT_EQ(interaction_.Menus().size(), 2u);
    EXPECT_EQ(prompt_.Count(), 0u);
}

TEST_F(CodesViewTest, AnUnknownCompletionShows291AndLeavesTheWindowsAsTheyAre) {
    CartState state = CartWith({{"Alpha", {"Lives"}}});
    CartSim sim({}, &state);
    // ShowSource is called rather than Show, so the read is still running when the stray message
    // arrives.
    View().ShowSource(kCodesSourceCartridge);  // a read starts
    ASSERT_NE(View().CartridgePage()->Progress(), nullptr);
    EXPECT_FALSE(mainWindow_.isEnabled());
    // A worker-done message whose ids the view doesn't take as its read's completion. sendEvent
    // delivers it at once, so the prompt can be checked on the next line.
    WindowMessageEvent stray(WindowMessage{WM_WORKER_DONE, 0x1002, 0, {}});
    QCoreApplication::sendEvent(&View(), &stray);
    EXPECT_EQ(prompt_.Texts(), std::vector<std::string>{LoadString(291)});
    // The stray message leaves the progress window open and the main window disabled.
    EXPECT_NE(View().CartridgePage()->Progress(), nullptr);
    EXPECT_FALSE(mainWindow_.isEnabled());
    // The read's own completion still closes them.
    ASSERT_TRUE(WaitForWorker());
    EXPECT_EQ(Rows(View().CartridgePage()->Lists().Games()), std::vector<std::string>{"Alpha"});
}

}  // namespace
}  // namespace kx
