#include "tests/gui/SavesTestSupport.h"

#include <QTest>
#include <QWidget>

#include "app/Settings.h"
#include "platform/AtomicFile.h"
#include "tests/support/SaveFileBytes.h"
#include "ui/gui/CCheckedList.h"

namespace kx::test {
namespace {

template <typename T>
T Next(std::deque<T>& answers, T fallback) {
    if (answers.empty()) {
        return fallback;
    }
    T answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

}  // namespace

SavesScriptedInteraction::SavesScriptedInteraction() : previous_(SetInteraction(this)) {}

SavesScriptedInteraction::~SavesScriptedInteraction() {
    SetInteraction(previous_);
}

std::vector<std::string> SavesScriptedInteraction::OpenFiles(const FileDialogRequest& request) {
    fileRequests.push_back(request);
    return Next(openFiles, std::vector<std::string>{});
}

std::optional<std::string> SavesScriptedInteraction::SaveFile(const FileDialogRequest& request) {
    fileRequests.push_back(request);
    return std::nullopt;
}

std::optional<std::string> SavesScriptedInteraction::BrowseFolder(const std::string&) {
    ++folderRequests;
    return Next(folders, std::optional<std::string>{});
}

int SavesScriptedInteraction::PopupMenu(const std::vector<std::string>& items) {
    menuRequests.push_back(items);
    return Next(menus, -1);
}

UpgradeAnswer SavesScriptedInteraction::AskUpgrade(const UpgradeQuestion&) {
    return {};
}

std::optional<CodeEntryFields> SavesScriptedInteraction::EditCheat(const CodeEntryFields&) {
    return std::nullopt;
}

std::optional<std::string> SavesScriptedInteraction::AskGameName(const std::string& current) {
    gameNameRequests.push_back(current);
    return Next(gameNames, std::optional<std::string>{});
}

std::optional<SaveDetailsFields> SavesScriptedInteraction::EditSaveDetails(
    const SaveDetailsFields& fields) {
    saveDetailsRequests.push_back(fields);
    return Next(saveDetails, std::optional<SaveDetailsFields>{});
}

void SavesScriptedInteraction::WaitCursorPause(int firstMs, int secondMs) {
    pauses.emplace_back(firstMs, secondMs);
}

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
    int row = index - checked->TopIndex();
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
