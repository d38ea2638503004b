// What assistive technology and the keyboard reach: the checked list as a list of items with
// their states and actions, Space on a list, skinned buttons that take the focus and are pressed
// with Space or Enter, and the names of the main window's controls.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/gui/CMainWindow.h"
#include "codes/PcCodeDatabase.h"
#include "codes/gui/CCodesPage.h"
#include "codes/gui/CPropPageCodesPCDatabase.h"
#include "codes/gui/CodeEntryDialog.h"
#include "online/gui/DownloadDialog.h"
#include "online/gui/ProgressDialog.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "saves/SaveStore.h"
#include "tests/support/TestSupport.h"
#include "ui/gui/BusyWindow.h"
#include "ui/gui/CCheckedList.h"
#include "ui/gui/CSkinButton.h"
#include "ui/gui/GameNameDialog.h"
#include "ui/gui/SaveDetailsDialog.h"
#include "ui/gui/SkinMessageBox.h"
#include "ui/gui/UpgradeDialog.h"

namespace kx {
namespace {

// Returns the list's child at `index` and records a non-fatal failure tagged with that index when
// it is null. Callers use the result directly, so the check only tells which index was missing.
QAccessibleInterface* Item(QAccessibleInterface* list, int index) {
    QAccessibleInterface* item = list->child(index);
    EXPECT_NE(item, nullptr) << index;
    return item;
}

// Fixture with three items in a list named "Games" under a shown parent, so items start out not
// invisible.
class CheckedListAccessTest : public ::testing::Test {
  protected:
    // The list gets id 104, which every Command notification in these tests carries as its first
    // argument.
    CheckedListAccessTest() : list_(&parent_, QRect(0, 0, 200, 70), 104, true) {
        list_.setAccessibleName("Games");
        for (const char* text : {"Alpha", "Beta", "Gamma"}) {
            list_.AddString(text);
        }
        parent_.resize(220, 80);
        parent_.show();
    }

    // parent_ is declared before list_, so it is built first and its address can be passed to the
    // list's constructor. Members are destroyed in reverse order, so the child list_ goes before
    // its parent.
    QWidget parent_;
    CCheckedList list_;
};

TEST_F(CheckedListAccessTest, ListAndItemsCarryRoleNameTextAndStates) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&list_);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), "Games");
    ASSERT_EQ(list->childCount(), 3);
    // Item 1 is checked and selected, item 2 is partly checked, and item 0 keeps its defaults. The
    // table below encodes exactly these changes.
    list_.SetCheck(1, CCheckedList::kChecked);
    list_.SetCheck(2, CCheckedList::kPartlyChecked);
    list_.SetCurSel(1);

    // One row per item. A partly checked box reports checkStateMixed and not checked, as the Gamma
    // row shows.
    struct Expected {
        const char* text;
        bool checked, mixed, selected;
    } expected[] = {
        {"Alpha", false, false, false}, {"Beta", true, false, true}, {"Gamma", false, true, false}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* item = Item(list, i);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Name), expected[i].text);
        EXPECT_TRUE(item->state().checkable);
        EXPECT_EQ(bool(item->state().checked), expected[i].checked);
        EXPECT_EQ(bool(item->state().checkStateMixed), expected[i].mixed);
        EXPECT_EQ(bool(item->state().selected), expected[i].selected);
        // Each item must point back to the list and be found again at its own index, so moving up
        // and across the tree agrees.
        EXPECT_EQ(item->parent(), list);
        EXPECT_EQ(list->indexOfChild(item), i);
    }
    // A refill drops the old items: the tree never shows texts the list no longer holds.
    list_.ResetContent();
    // The marker is appended to the stored text, yet the expected name is plain "Delta": the
    // accessible name leaves the marker out.
    list_.AddString(std::string("Delta") + CCheckedList::kOldFormatMarker);
    ASSERT_EQ(list->childCount(), 1);
    EXPECT_EQ(Item(list, 0)->text(QAccessible::Name), "Delta");
    // An index past the end yields null, not an item left over from before the refill.
    EXPECT_EQ(list->child(1), nullptr);
}

// A list on a hidden page (another source, the other view) offers no item as showing.
TEST_F(CheckedListAccessTest, ItemsOfAHiddenListAreNotShowing) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&list_);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(Item(list, 0)->state().invisible);
    // Only the parent is hidden, not the list itself, yet every item must turn invisible. The item
    // state follows the list's effective visibility.
    parent_.hide();
    for (int i = 0; i < list->childCount(); ++i) {
        EXPECT_TRUE(Item(list, i)->state().invisible) << i;
    }
    // Showing the parent again must clear the flag, so the state has to follow the parent back,
    // not stay as it was at hiding.
    parent_.show();
    EXPECT_FALSE(Item(list, 0)->state().invisible);
}

TEST_F(CheckedListAccessTest, ItemActionsSelectAndToggleWithTheClicksNotification) {
    QSignalSpy commands(&list_, &CCheckedList::Command);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&list_);
    // Item 2 ("Gamma") must offer exactly these two actions, in this order.
    QAccessibleActionInterface* actions = Item(list, 2)->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(),
              (QStringList{"Select", QAccessibleActionInterface::toggleAction()}));

    // Toggling an unchecked box checks it and also moves the selection to item 2. The notification
    // is awaited, so it may arrive later than doAction returns.
    actions->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return commands.count() == 1; }, 5000));
    EXPECT_EQ(list_.GetCheck(2), CCheckedList::kChecked);
    EXPECT_EQ(list_.GetCurSel(), 2);
    // The payload is id 104 plus kSelectionChanged, the same pair a mouse click sends.
    EXPECT_EQ(commands[0], (QList<QVariant>{104, CCheckedList::kSelectionChanged}));

    // Select moves only the selection; item 0's box stays unchecked.
    Item(list, 0)->actionInterface()->doAction("Select");
    ASSERT_TRUE(QTest::qWaitFor([&] { return commands.count() == 2; }, 5000));
    EXPECT_EQ(list_.GetCurSel(), 0);
    EXPECT_EQ(list_.GetCheck(0), CCheckedList::kUnchecked);
}

TEST_F(CheckedListAccessTest, SpaceTogglesTheSelectedItemsBoxAsAClickOnItDoes) {
    QSignalSpy commands(&list_, &CCheckedList::Command);
    list_.setFocus();
    // The first AddString already selected item 0, so one Down lands on item 1.
    QTest::keyClick(&list_, Qt::Key_Down);
    ASSERT_EQ(list_.GetCurSel(), 1);
    // Two Spaces on item 1 go checked, then unchecked, so Space toggles rather than only sets.
    QTest::keyClick(&list_, Qt::Key_Space);
    EXPECT_EQ(list_.GetCheck(1), CCheckedList::kChecked);
    QTest::keyClick(&list_, Qt::Key_Space);
    EXPECT_EQ(list_.GetCheck(1), CCheckedList::kUnchecked);
    // The arrow and both toggles, each with the notification a click sends.
    ASSERT_EQ(commands.count(), 3);
    for (const QList<QVariant>& command : commands) {
        EXPECT_EQ(command, (QList<QVariant>{104, CCheckedList::kSelectionChanged}));
    }
    // x = 5 in row 1 hits the box, so this click toggles item 1 back to checked, the same result
    // as the first Space.
    QTest::mouseClick(&list_, Qt::LeftButton, {}, QPoint(5, CCheckedList::kItemHeight + 5));
    EXPECT_EQ(list_.GetCheck(1), CCheckedList::kChecked);
}

TEST(SkinButtonKeysTest, TakesTheFocusAndSpaceOrEnterPressIt) {
    QWidget window;
    auto* button = new CSkinButton(&window, 7);
    button->setText("Backup Checked");
    button->SetBitmaps(190, 189, 188);
    button->SetState(1, false);
    button->setGeometry(10, 10, 95, 22);
    window.show();
    // Focus only lands in an active window, so activation is awaited before setFocus and the key
    // clicks.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The TabFocus bit in the policy is what lets Tab reach the button.
    EXPECT_NE(button->focusPolicy() & Qt::TabFocus, 0);
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    int expected = 0;
    // The running count of 1, 2, 3 means each of Space, Return and keypad Enter must yield exactly
    // one clicked signal. A key that clicked twice or not at all would stall the count and fail.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(button, key);
        ++expected;
        EXPECT_TRUE(QTest::qWaitFor([&] { return clicks.count() == expected; }, 5000)) << key;
    }
    // The accessible name comes from the text set with setText.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name),
              "Backup Checked");

    // The ring is the skin's: the focused button's picture differs from the unfocused one.
    const QImage focused = button->grab().toImage();
    // Grabbing again after clearFocus must give a different picture, so focus changes what is
    // painted.
    button->clearFocus();
    EXPECT_NE(button->grab().toImage(), focused);
}

TEST(SkinMessageBoxAccessTest, TextAndButtonsAreReadableAndEnterGivesTheDefault) {
    SkinMessageBox box("Erase the cartridge?\nThis cannot be undone.", MB_YESNO);
    box.show();
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&box);
    EXPECT_EQ(access->text(QAccessible::Description),
              "Erase the cartridge?\nThis cannot be undone.");
    QStringList texts;
    QStringList buttons;
    // Walks the box's direct children. Static texts are collected by name, and only visible
    // buttons are kept, so buttons hidden in this box do not appear among those compared.
    for (int i = 0; i < access->childCount(); ++i) {
        QAccessibleInterface* child = access->child(i);
        if (child->role() == QAccessible::StaticText) {
            texts << child->text(QAccessible::Name);
        } else if (child->role() == QAccessible::Button && !child->state().invisible) {
            buttons << child->text(QAccessible::Name);
        }
    }
    EXPECT_EQ(texts, QStringList{"Erase the cartridge?\nThis cannot be undone."});
    EXPECT_EQ(buttons, (QStringList{"Yes", "No"}));

    // The keyboard starts on the default button.
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    // Button(1) is the one focused when the box opens. Return on it closes the box with IDYES
    // below, so it is the Yes button.
    ASSERT_EQ(QApplication::focusWidget(), box.Button(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box.isVisible(); }, 5000));
    EXPECT_EQ(box.result(), IDYES);
}

// What assistive technology is shown of a window: "role 'name'" for every control that shows,
// depth first; controls without a name are listed in `unnamed`.
QString RoleName(QAccessible::Role role) {
    // Turns a role into the words used in the printed tree. Any role not listed, ComboBox for one,
    // prints as its enum value in hexadecimal.
    switch (role) {
        case QAccessible::Button:
            return "push button";
        case QAccessible::EditableText:
            return "text";
        case QAccessible::List:
            return "list";
        case QAccessible::ListItem:
            return "list item";
        case QAccessible::CheckBox:
            return "check box";
        case QAccessible::StaticText:
            return "label";
        case QAccessible::Graphic:
            return "image";
        case QAccessible::Grouping:
            return "grouping";
        case QAccessible::ScrollBar:
            return "scroll bar";
        default:
            return QString::number(role, 16);
    }
}

QStringList DescribeTree(QWidget* window, QStringList* unnamed) {
    QStringList lines;
    // A std::function is needed so the lambda can call itself through `walk`.
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node,
                                                               int depth) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            // A null or invisible child is skipped together with its whole subtree.
            if (child == nullptr || child->state().invisible) {
                continue;
            }
            const QAccessible::Role role = child->role();
            const QString name = child->text(QAccessible::Name);
            // Indents two spaces per level and cuts the name to 60 characters with newlines
            // flattened, so each control is one line. For example, a button "OK" at depth 1 gives
            // "  push button 'OK'".
            const QString line = QString(depth * 2, ' ') + RoleName(role) + " '" +
                                 name.left(60).replace('\n', ' ') + "'";
            lines << line;
            // Only these roles must be named. Groupings, scroll bars and other roles may stay
            // nameless without failing.
            const bool control = role == QAccessible::Button || role == QAccessible::EditableText ||
                                 role == QAccessible::List || role == QAccessible::CheckBox ||
                                 role == QAccessible::ComboBox || role == QAccessible::StaticText ||
                                 role == QAccessible::Graphic || role == QAccessible::ListItem;
            // A name made only of whitespace counts as missing.
            if (control && name.trimmed().isEmpty()) {
                *unnamed << line;
            }
            // Lists are not descended into, so their items are neither printed nor checked one by
            // one.
            if (role != QAccessible::List) {
                walk(child, depth + 1);
            }
        }
    };
    // The window itself is the root at depth 0 and gets no line; only its descendants are listed.
    walk(QAccessible::queryAccessibleInterface(window), 0);
    return lines;
}

// Every dialog of the program names each of its controls: fields and lists after their labels,
// buttons and texts after their words.
TEST(DialogAccessTest, EveryDialogNamesEachControl) {
    test::ScriptedPrompt prompt;
    CodeEntryFields cheat;
    cheat.gameName = "Starfall Racer";
    cheat.cheatName = "Max Speed";
    cheat.codes = {"0123abcd", "89abcdef"};
    cheat.notes = "notes";
    // A copy of the same fields with viewOnly set, so one set of data is checked in both modes.
    CodeEntryFields view = cheat;
    view.viewOnly = true;
    SaveDetailsFields details;
    details.saveName = "Slot 1";
    details.gameName = "Dungeon Quest";
    details.notes = "before the dragon";
    UpgradeQuestion upgrade;
    upgrade.title = "New version";
    upgrade.text = "A new version is ready.";

    struct Named {
        const char* what;
        // Each dialog is owned here and destroyed when the vector goes out of scope at the end of
        // the test.
        std::unique_ptr<QWidget> window;
    };
    std::vector<Named> dialogs;
    dialogs.push_back({"Manual Code Entry", std::make_unique<CodeEntryDialog>(cheat)});
    dialogs.push_back({"View Code", std::make_unique<CodeEntryDialog>(view)});
    dialogs.push_back({"Game Name", std::make_unique<GameNameDialog>("Dungeon Quest")});
    dialogs.push_back({"Save Details", std::make_unique<SaveDetailsDialog>(details)});
    dialogs.push_back({"Upgrade", std::make_unique<UpgradeDialog>(upgrade)});
    dialogs.push_back({"Question", std::make_unique<SkinMessageBox>("Delete?", MB_YESNO)});
    dialogs.push_back({"Message", std::make_unique<SkinMessageBox>("Done.", MB_OK)});
    dialogs.push_back(
        {"Download", std::make_unique<DownloadDialog>(std::vector<std::string>{},
                                                      std::vector<std::string>{}, "Downloading")});
    dialogs.push_back({"Progress", std::make_unique<ProgressDialog>("Kobaltrix")});
    dialogs.push_back({"Busy", std::make_unique<BusyWindow>()});
    // Each dialog is shown before the walk, since invisible nodes are skipped, and hidden after,
    // so only one is up at a time.
    for (Named& dialog : dialogs) {
        SCOPED_TRACE(dialog.what);
        dialog.window->show();
        QStringList unnamed;
        const QStringList tree = DescribeTree(dialog.window.get(), &unnamed);
        // The window name and tree are printed for reading only; the test fails only through
        // `unnamed`.
        std::printf("%s: %s\n%s\n", dialog.what,
                    qPrintable(QAccessible::queryAccessibleInterface(dialog.window.get())
                                   ->text(QAccessible::Name)),
                    qPrintable(tree.join("\n")));
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join("; ").toStdString();
        dialog.window->hide();
    }
}

// Points the program at a temporary directory with empty global code and save data for the length
// of a test, then puts everything back.
class MainWindowAccessTest : public ::testing::Test {
  protected:
    // Members are built in declaration order: dir_ exists before cartridge_ uses dir_.File.
    // savedDirectory_ copies ProgramDirectory before the body below changes it.
    MainWindowAccessTest()
        : savedDirectory_(ProgramDirectory),
          cartridge_("KOBALTRIX_CARTRIDGE", "sim:" + dir_.File("no-cartridge")) {
        ProgramDirectory = dir_.Path();
        // This must follow the reassignment above, so the saved-games folder is made inside the
        // temporary directory.
        MakeDirectories(SavedGamesDirectory());
        // Resets the global code database and save store, so each window starts empty and no test
        // sees another's data.
        PcCodeDatabase = CodeLibrary();
        PcSaveStore().Clear();
    }
    // Restores the directory first and clears the globals again, so nothing set up here outlives
    // the test.
    ~MainWindowAccessTest() override {
        ProgramDirectory = savedDirectory_;
        PcCodeDatabase = CodeLibrary();
        PcSaveStore().Clear();
    }

    test::ScriptedPrompt prompt_;
    test::TempDir dir_;
    std::string savedDirectory_;
    test::EnvGuard cartridge_;
};

// Every control reachable by Tab has a name; the lists are named after what they hold and the
// statistics read as text.
TEST_F(MainWindowAccessTest, EveryFocusableControlIsNamedAndTheStatisticsReadAsText) {
    CMainWindow window;
    window.show();
    QStringList names;
    QStringList lists;
    QStringList statistics;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            if (child == nullptr || child->state().invisible) {
                continue;
            }
            const QString name = child->text(QAccessible::Name);
            // Every visible node that can take the focus must have a non-empty name. A failure
            // reports the numeric role.
            if (child->state().focusable) {
                EXPECT_FALSE(name.isEmpty()) << "role " << child->role();
                names << name;
            }
            // A list's name is recorded and its items are skipped, which keeps `lists` to one
            // entry per list, in walk order.
            if (child->role() == QAccessible::List) {
                lists << name;
                continue;
            }
            // Static texts whose name mentions "statistics" are recorded with their value and
            // description appended. This joined string is what the pattern below reads.
            if (child->role() == QAccessible::StaticText && name.contains("statistics")) {
                statistics << name + ": " + child->text(QAccessible::Value) +
                                  child->text(QAccessible::Description);
            }
            walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(&window));
    // Each of these names must belong to some focusable control found in the walk.
    for (const char* expected :
         {"Codes", "Saves", "Kobaltrix", "PC Database", "Online", "Upgrade", "Help!"}) {
        EXPECT_TRUE(names.contains(expected)) << expected << ": " << names.join(", ").toStdString();
    }
    // Exactly two lists, met in this order during the walk.
    EXPECT_EQ(lists, (QStringList{"Cheats", "Games"}));
    EXPECT_EQ(statistics.size(), 3) << statistics.join("; ").toStdString();
    // The name reads the figures, not only the heading.
    const QString pc = statistics.filter("PC Database statistics").value(0);
    // filter().value(0) gives an empty string when no label matched, so a missing label fails the
    // match rather than indexing out of range.
    EXPECT_TRUE(QRegularExpression("^PC Database statistics: Cheats: \\d+, Games: \\d+")
                    .match(pc)
                    .hasMatch())
        << pc.toStdString();
}

// Tab goes from the view buttons down the command column into the lists and on to the sources.
TEST_F(MainWindowAccessTest, TabFollowsTheLayout) {
    CMainWindow window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The Tab walk starts on the Codes view button, which must therefore come first in the order.
    window.Button(CMainWindow::kCodes)->setFocus();
    QStringList order;
    // Records 14 focus stops by sending Tab to whichever widget holds the focus each time.
    for (int i = 0; i < 14; ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // Each stop is labelled by its accessible name, else by the button text, else by its
        // object name.
        order << (focus->accessibleName().isEmpty()
                      ? qobject_cast<QAbstractButton*>(focus) != nullptr
                            ? static_cast<QAbstractButton*>(focus)->text()
                            : focus->objectName()
                      : focus->accessibleName());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    const qsizetype codes = order.indexOf("Codes");
    const qsizetype games = order.indexOf("Games");
    const qsizetype cheats = order.indexOf("Cheats");
    const qsizetype cartridge = order.indexOf("Kobaltrix");
    // Codes and Saves take the first two stops. The remaining checks compare only relative
    // positions: Restore Checked, Games, Cheats, Kobaltrix, PC Database.
    EXPECT_EQ(codes, 0) << order.join(", ").toStdString();
    EXPECT_EQ(order.indexOf("Saves"), 1) << order.join(", ").toStdString();
    EXPECT_LT(order.indexOf("Restore Checked"), games) << order.join(", ").toStdString();
    EXPECT_LT(games, cheats) << order.join(", ").toStdString();
    EXPECT_LT(cheats, cartridge) << order.join(", ").toStdString();
    EXPECT_LT(cartridge, order.indexOf("PC Database")) << order.join(", ").toStdString();
}

}  // namespace
}  // namespace kx
