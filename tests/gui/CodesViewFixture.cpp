#include "tests/gui/CodesViewFixture.h"

#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QTest>

#include "codes/CodeFile.h"
#include "codes/PcCodeDatabase.h"
#include "codes/gui/CPropPageCodesKobaltrix.h"
#include "platform/AtomicFile.h"
#include "platform/Settings.h"
#include "ui/gui/CCheckedList.h"
#include "ui/gui/CSkinButton.h"
#include "ui/gui/Skin.h"

namespace kx::test {

Cheat MakeCheat(std::string name, std::vector<std::string> codes, int checked) {
    Cheat cheat;
    cheat.name = std::move(name);
    cheat.codes = std::move(codes);
    cheat.checked = checked;
    return cheat;
}

std::vector<std::string> CheatNames(const CodeLibrary& library) {
    std::vector<std::string> names;
    for (const CodeGame& game : library.Games()) {
        for (const Cheat& cheat : game.cheats) {
            names.push_back(game.name + "/" + cheat.name);
        }
    }
    return names;
}

std::vector<std::string> CheatNames(const std::vector<CartGame>& games) {
    // The cartridge keeps names as they were sent: padded with spaces to 20 bytes.
    const auto trimmed = [](std::string name) {
        // An all-space name has find_last_not_of return npos, and npos + 1 wraps to 0, so the
        // whole name is erased. "Alpha" followed by 15 spaces becomes "Alpha".
        name.erase(name.find_last_not_of(' ') + 1);
        return name;
    };
    std::vector<std::string> names;
    for (const CartGame& game : games) {
        for (const CartCheat& cheat : game.cheats) {
            names.push_back(trimmed(game.name) + "/" + trimmed(cheat.name));
        }
    }
    return names;
}

std::vector<std::string> Rows(const CCheckedList* list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list->GetCount(); ++i) {
        rows.push_back(list->GetText(i));
    }
    return rows;
}

std::vector<int> Checks(const CCheckedList* list) {
    std::vector<int> checks;
    for (int i = 0; i < list->GetCount(); ++i) {
        checks.push_back(list->GetCheck(i));
    }
    return checks;
}

CartState CartWith(const std::vector<std::pair<std::string, std::vector<std::string>>>& games) {
    CartState state = DefaultCartState();
    // One counter runs across every game, so no two cheats share a code word. {{"Alpha", {"Lives",
    // "Ammo"}}} gives Lives 1 and Ammo 2.
    uint32_t word = 1;
    for (const auto& [name, cheats] : games) {
        CartGame game{name, {}};
        for (const std::string& cheat : cheats) {
            game.cheats.push_back(CartCheat{1, cheat, {word++}});
        }
        state.games.push_back(game);
    }
    return state;
}

CodesViewFixture::CodesViewFixture()
    : tmpdir_("TMPDIR", tmp_.Path()), savedDirectory_(ProgramDirectory) {
    ProgramDirectory = dir_.Path();
    // The global database is emptied so that no test sees cheats left by an earlier one.
    PcCodeDatabase = CodeLibrary();
    mainWindow_.setAutoFillBackground(true);
    QPalette palette = mainWindow_.palette();
    palette.setColor(QPalette::Window, Skin::WindowColor());
    mainWindow_.setPalette(palette);
    mainWindow_.resize(760, 440);
    link_.readTimeoutMs = link_.writeTimeoutMs = 10000;
}

CodesViewFixture::~CodesViewFixture() {
    // The page is destroyed first, while ProgramDirectory and the database still refer to this
    // test's folder and contents.
    view_.reset();
    ProgramDirectory = savedDirectory_;
    PcCodeDatabase = CodeLibrary();
}

CCodesPage& CodesViewFixture::View() {
    // The page is built lazily, so a test can fill PcCodeDatabase before the page first reads it.
    if (!view_) {
        view_ = std::make_unique<CCodesPage>(&mainWindow_);
        view_->SetMainWindow(&mainWindow_, &searchMessages_);
        view_->SetDeviceLink(&link_);
        mainWindow_.show();
    }
    return *view_;
}

void CodesViewFixture::Show(int source) {
    View().ShowSource(source);
    if (source == kCodesSourceCartridge) {
        EXPECT_TRUE(WaitForWorker());
    }
}

bool CodesViewFixture::WaitForWorker() {
    // Waits at most 60 s, checking every 10 ms. QTest::qWait processes events, so the worker's
    // completion message gets delivered between checks.
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        // Both conditions must hold: the progress window is gone and the main window takes input
        // again.
        if (View().CartridgePage()->Progress() == nullptr && mainWindow_.isEnabled()) {
            return true;
        }
        QTest::qWait(10);
    }
    return false;
}

void CodesViewFixture::ClickBox(CCheckedList* list, int row) {
    // x = 4 lands in the check box column, and y is the middle of the row. Row 2 is clicked at 2·h
    // + h/2, where h is kItemHeight.
    QTest::mouseClick(list, Qt::LeftButton, {},
                      QPoint(4, row * CCheckedList::kItemHeight + CCheckedList::kItemHeight / 2));
}

void CodesViewFixture::ClickRow(CCheckedList* list, int row) {
    QTest::mouseClick(list, Qt::LeftButton, {},
                      QPoint(60, row * CCheckedList::kItemHeight + CCheckedList::kItemHeight / 2));
}

void CodesViewFixture::DoubleClickRow(CCheckedList* list, int row) {
    QTest::mouseDClick(list, Qt::LeftButton, {},
                       QPoint(60, row * CCheckedList::kItemHeight + CCheckedList::kItemHeight / 2));
}

void CodesViewFixture::ContextMenu(CCheckedList* list) {
    QWidget* page = list->parentWidget();
    // geometry() is in the parent's coordinates, so the event goes to the parent page at the
    // list's centre, and the global point is mapped from there.
    const QPoint inPage = list->geometry().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, inPage, page->mapToGlobal(inPage));
    QCoreApplication::sendEvent(page, &event);
}

void CodesViewFixture::Press(int buttonId) {
    CSkinButton* button = View().Button(buttonId);
    // A fatal ASSERT inside this void helper ends only Press. The test goes on and reports the
    // failure.
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << buttonId;
    QTest::mouseClick(button, Qt::LeftButton);
}

bool CodesViewFixture::DatabaseWritten() const {
    return FileExists(DatabaseFile());
}

CodeLibrary CodesViewFixture::DatabaseOnDisk() const {
    CodeLibrary library;
    // A file that can't be read records a failure but still returns whatever was read, possibly an
    // empty library.
    EXPECT_EQ(ReadCodeFileBytes(ReadFileOrEmpty(DatabaseFile()), library), CodeFileStatus::Ok);
    return library;
}

}  // namespace kx::test
