/*
 * Gives the saves view's GUI tests a program directory of their own and mouse clicks on
 * checked-list rows. SavesProgramDir points the global ProgramDirectory at its temporary folder
 * for as long as it lives, creates the SavedGames folder there, and restores the earlier value
 * when destroyed. PutSave writes save files into that folder. The click helpers turn an item index
 * into a point inside the visible row, so the item must be scrolled into view first.
 */
#include "tests/gui/SavesTestSupport.h"

#include <QTest>
#include <QWidget>

#include "platform/AtomicFile.h"
#include "platform/Settings.h"
#include "tests/support/SaveFileBytes.h"
#include "ui/gui/CCheckedList.h"

namespace kx::test {

SavesProgramDir::SavesProgramDir() : old_(ProgramDirectory) {
    ProgramDirectory = dir_.Path();
    MakeDirectories(SavedGamesDirectory());
}

SavesProgramDir::~SavesProgramDir() {
    ProgramDirectory = old_;
}

std::string SavesProgramDir::SavedGames() const {
    return dir_.Path() + "SavedGames/";
}

std::string SavesProgramDir::PutSave(const std::string& file, const std::string& game,
                                     const std::string& save, uint32_t version,
                                     const std::string& notes) const {
    std::string path = SavedGames() + file;
    WriteFileOrFail(path, SaveFileBytes(game, save, notes, 24, version));
    return path;
}

void ClickListItem(QWidget* list, int index, bool onBox) {
    auto* checked = static_cast<CCheckedList*>(list);
    // Rows are counted from the first visible item. With TopIndex 3, index 5 is row 2 and is
    // clicked at y = 2*kItemHeight + kItemHeight/2, the middle of that row.
    int row = index - checked->TopIndex();
    // An x of 5 aims at the check box and 60 at the item's text. Both clicks land on the same row
    // height.
    QPoint at(onBox ? 5 : 60, row * CCheckedList::kItemHeight + CCheckedList::kItemHeight / 2);
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, at);
}

void DoubleClickListItem(QWidget* list, int index) {
    auto* checked = static_cast<CCheckedList*>(list);
    int row = index - checked->TopIndex();
    QPoint at(60, row * CCheckedList::kItemHeight + CCheckedList::kItemHeight / 2);
    QTest::mouseDClick(list, Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace kx::test
