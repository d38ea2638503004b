/*
 * Presents the saves stored on the PC as a games list and a saves list over the shared SaveStore,
 * with currentGame_ indexing its sorted games. A full refresh sorts the store, rebuilds both lists
 * and restores both selections. A selection only rebuilds the saves list, and the tick boxes feed
 * back into the store through the SaveChecks helpers. A double click renames the game or edits the
 * selected save through SavesCommands, and the context menu deselects, exports raw saves or
 * imports a raw save, after which the page refreshes.
 */
#include "saves/gui/CPropPageSavesPCDatabase.h"

#include <QContextMenuEvent>

#include "platform/Win1252.h"

#include "link/SaveTransfer.h"
#include "platform/Interaction.h"
#include "res/BitmapIds.h"
#include "res/Strings.h"
#include "saves/RawSave.h"
#include "saves/SaveFile.h"
#include "saves/SaveStore.h"
#include "saves/SavesCommands.h"
#include "saves/gui/SaveChecks.h"
#include "saves/gui/SavesLayout.h"
#include "ui/gui/CCheckedList.h"

namespace kx {

CPropPageSavesPCDatabase::CPropPageSavesPCDatabase(SaveStore& store, QWidget* parent)
    : QWidget(parent), store_(store) {
    resize(SavesLayout::kFrame.size());
    // The page paints no styled background of its own.
    setAttribute(Qt::WA_StyledBackground, false);
    games_ = new CCheckedList(this, SavesLayout::kPcGamesList, kGamesListId, true);
    games_->LoadBitmaps(Bmp::GamesListGround, Bmp::GamesListTrack, Bmp::BoxUnchecked,
                        Bmp::BoxPartlyChecked, Bmp::BoxChecked);
    saves_ = new CCheckedList(this, SavesLayout::kPcSavesList, kSavesListId, true);
    saves_->LoadBitmaps(Bmp::ItemsListGround, Bmp::ItemsListTrack, Bmp::BoxUnchecked,
                        Bmp::BoxPartlyChecked, Bmp::BoxChecked);
    games_->setAccessibleName(QStringLiteral("Games"));
    saves_->setAccessibleName(QStringLiteral("Saves"));
    games_->rightNeighbour = saves_;
    saves_->leftNeighbour = games_;
    connect(games_, &CCheckedList::Command, this, &CPropPageSavesPCDatabase::OnListCommand);
    connect(saves_, &CCheckedList::Command, this, &CPropPageSavesPCDatabase::OnListCommand);
}

void CPropPageSavesPCDatabase::OnShow() {
    // A freshly created window: nothing selected in the saves list yet.
    saves_->ResetContent();
    games_->SetCurSel(currentGame_);
    RefreshSaves();
}

void CPropPageSavesPCDatabase::RefreshSaves() {
    int savesSelection = saves_->GetCurSel();
    store_.SortStore();
    int gameCount = static_cast<int>(store_.games.size());
    // The index is clamped after the sort, because the store can have fewer games than when the
    // index was set.
    if (currentGame_ >= gameCount) {
        currentGame_ = 0;
    }
    if (gameCount == 0) {
        games_->ResetContent();
        saves_->ResetContent();
        return;
    }
    games_->SetRedraw(false);
    saves_->SetRedraw(false);
    games_->ResetContent();
    saves_->ResetContent();
    if (currentGame_ < 0) {
        currentGame_ = 0;
    }
    for (const SaveGame& game : store_.games) {
        games_->AddString(game.gameName);
        games_->SetCheck(games_->GetCount() - 1, game.checkState);
    }
    FillSavesList();
    // The list was just filled from the store, so this only writes the same checks back. It keeps
    // the selected game's saves matching what the list shows.
    CopySaveChecksToStore();
    games_->SetCurSel(currentGame_);
    SelectSave(savesSelection);
    games_->SetRedraw(true);
    saves_->SetRedraw(true);
}

void CPropPageSavesPCDatabase::FillSavesList() {
    // The saves list is appended to and never cleared here: each caller empties it first, or rows
    // would be listed twice.
    if (currentGame_ < 0 || currentGame_ >= static_cast<int>(store_.games.size())) {
        return;
    }
    for (const SaveEntry& save : store_.games[static_cast<size_t>(currentGame_)].saves) {
        std::string text = save.saveName;
        // Old-format saves are recognised by a bit of their version here, not by their file name.
        if ((save.version & kSaveVersionOldFormatBit) != 0) {
            text += CCheckedList::kOldFormatMarker;
        }
        saves_->AddString(text);
        saves_->SetCheck(saves_->GetCount() - 1, save.checked);
    }
}

void CPropPageSavesPCDatabase::SelectSave(int index) {
    if (saves_->GetCount() == 0) {
        return;
    }
    if (index < 0 || index >= saves_->GetCount()) {
        index = 0;
    }
    saves_->SetCurSel(index);
}

void CPropPageSavesPCDatabase::RebuildSavesList() {
    int savesSelection = saves_->GetCurSel();
    saves_->SetRedraw(false);
    saves_->ResetContent();
    // Only a selection leads here, and a selection renames nothing: the store is still in the
    // order the games list shows, so it is not walked again per click.
    if (currentGame_ >= static_cast<int>(store_.games.size())) {
        currentGame_ = 0;
    }
    FillSavesList();
    SelectSave(savesSelection);
    saves_->SetRedraw(true);
}

void CPropPageSavesPCDatabase::CopySaveChecksToStore() {
    if (currentGame_ < 0 || currentGame_ >= static_cast<int>(store_.games.size())) {
        return;
    }
    TakeSaveChecks(store_.games[static_cast<size_t>(currentGame_)], *saves_);
}

void CPropPageSavesPCDatabase::OnListCommand(int controlId, int code) {
    if (code == CCheckedList::kSelectionChanged) {
        if (controlId == kGamesListId) {
            OnGameSelectionChanged();
        } else {
            OnSaveSelectionChanged();
        }
    } else if (code == CCheckedList::kDoubleClicked) {
        if (controlId == kGamesListId) {
            RenameCurrentGame();
        } else {
            EditCurrentSaveDetails();
        }
    }
}

void CPropPageSavesPCDatabase::OnGameSelectionChanged() {
    int oldGame = currentGame_;
    int selection = games_->GetCurSel();
    if (selection < 0 || selection >= static_cast<int>(store_.games.size())) {
        return;
    }
    currentGame_ = selection;
    // The selection is read before any rebuild, because a rebuild empties the list.
    int savesSelection = saves_->GetCurSel();
    if (FollowGameBox(store_.games[static_cast<size_t>(currentGame_)], *games_, currentGame_)) {
        RebuildSavesList();
    }
    // A newly chosen game shows its first save. A repeated click on the same game keeps the
    // earlier save selected, even after a refill.
    if (currentGame_ != oldGame) {
        RebuildSavesList();
        savesSelection = 0;
    }
    SelectSave(savesSelection);
}

void CPropPageSavesPCDatabase::OnSaveSelectionChanged() {
    if (currentGame_ < 0 || currentGame_ >= static_cast<int>(store_.games.size())) {
        return;
    }
    int selection = saves_->GetCurSel();
    TakeSaveChecksIntoGame(store_.games[static_cast<size_t>(currentGame_)], *saves_, *games_,
                           currentGame_);
    // The same save is selected again after the ticks are taken over.
    SelectSave(selection);
}

void CPropPageSavesPCDatabase::contextMenuEvent(QContextMenuEvent* event) {
    CCheckedList* list = CheckedListAt(this, event->pos(), games_, saves_);
    if (list == nullptr) {
        // A click away from both lists is ignored so that it reaches the parent widget.
        event->ignore();
        return;
    }
    event->accept();
    Interaction* interaction = CurrentInteraction();
    if (interaction == nullptr) {
        return;
    }
    // The enum values follow the order of items. kImportLike is offered only when a save is
    // selected, so only then can the menu return it. Any other result, such as no choice, does
    // nothing.
    enum Item { kSelectAll, kExportRaw, kImportFromCart, kImportLike };
    std::vector<std::string> items = {NamedString("DeselectAll"), NamedString("ExportRawSaves"),
                                      NamedString("ImportRawSaveFromCart")};
    if (SelectedSave() != nullptr) {
        items.push_back(NamedString("ImportRawSaveLike"));
    }
    switch (interaction->PopupMenu(items)) {
        case kSelectAll:
            SelectAllOver(list);
            break;
        case kExportRaw:
            ExportRawSaves();
            break;
        case kImportFromCart:
            ImportRawSave(false);
            break;
        case kImportLike:
            ImportRawSave(true);
            break;
        default:
            break;
    }
}

const SaveEntry* CPropPageSavesPCDatabase::SelectedSave() const {
    if (currentGame_ < 0 || currentGame_ >= static_cast<int>(store_.games.size())) {
        return nullptr;
    }
    const std::vector<SaveEntry>& saves = store_.games[static_cast<size_t>(currentGame_)].saves;
    int selection = saves_->GetCurSel();
    if (selection < 0 || selection >= static_cast<int>(saves.size())) {
        return nullptr;
    }
    // The pointer points into the store's vector, so it holds only until the store is sorted or
    // changed.
    return &saves[static_cast<size_t>(selection)];
}

void CPropPageSavesPCDatabase::SelectGameNamed(const std::string& gameName) {
    store_.SortStore();
    for (size_t g = 0; g < store_.games.size(); ++g) {
        // The match ignores case. When no game matches, currentGame_ is left as it was and the
        // refresh still runs.
        if (EqualsNoCase(store_.games[g].gameName, gameName)) {
            currentGame_ = static_cast<int>(g);
            break;
        }
    }
    RefreshSaves();
}

void CPropPageSavesPCDatabase::ExportRawSaves() {
    Interaction* interaction = CurrentInteraction();
    if (interaction == nullptr) {
        return;
    }
    // The list's ticks are copied into the store first, so the count and the search below see what
    // the user ticked.
    CopySaveChecksToStore();
    if (store_.CheckedSaveCount() > 1) {
        if (std::optional<std::string> folder =
                interaction->BrowseFolder(NamedString("ExportRawSavesTitle"))) {
            ExportCheckedRawSaves(store_, *folder);
        }
        return;
    }
    // One checked save, or else the selected one, goes to a file the user names.
    const SaveEntry* save = SelectedSave();
    std::string gameName;
    for (const SaveGame& game : store_.games) {
        for (const SaveEntry& entry : game.saves) {
            if (entry.checked == 1) {
                save = &entry;
                gameName = game.gameName;
            }
        }
    }
    if (save == nullptr) {
        return;
    }
    // An empty gameName means save came from SelectedSave, which returns a save only for a valid
    // currentGame_, so the index below is in range.
    if (gameName.empty()) {
        gameName = store_.games[static_cast<size_t>(currentGame_)].gameName;
    }
    FileDialogRequest request;
    request.defaultExtension = "sav";
    request.filter = NamedString("RawSaveFileFilter");
    request.initialPath = RawSaveFileName(gameName, save->saveName);
    request.promptOverwrite = true;
    RawSaveOptions options;
    std::optional<uint32_t> size = StoredImageSize(save->path);
    // The byte-swap box is offered only when the stored image has an EEPROM size. The dialog
    // writes the answer through the pointer into options.
    if (size && IsEepromSize(*size)) {
        request.checkBoxText = NamedString("RawSaveSwapOption");
        request.checkBoxAnswer = &options.eepromSwap;
    }
    if (std::optional<std::string> path = interaction->SaveFile(request)) {
        ExportRawSave(save->path, *path, options);
    }
}

void CPropPageSavesPCDatabase::ImportRawSave(bool likeSelectedSave) {
    Interaction* interaction = CurrentInteraction();
    if (interaction == nullptr) {
        return;
    }
    RawSaveOrigin origin;
    if (likeSelectedSave) {
        const SaveEntry* save = SelectedSave();
        // Importing like the selected save needs that save's origin. When there is none, or it
        // cannot be read, no file dialog opens.
        if (save == nullptr || !RawSaveOriginFromSave(save->path, origin)) {
            return;
        }
    }
    FileDialogRequest request;
    request.defaultExtension = "sav";
    request.filter = NamedString("RawSaveFileFilter");
    RawSaveOptions options;
    request.checkBoxText = NamedString("RawSaveSwapOption");
    // The dialog shows the swap box only for files whose size passes IsEepromRawFileSize.
    request.checkBoxForSize = IsEepromRawFileSize;
    request.checkBoxAnswer = &options.eepromSwap;
    std::vector<std::string> paths = interaction->OpenFiles(request);
    if (paths.empty()) {
        return;
    }
    if (!likeSelectedSave) {
        // Four packets: short enough to read here, and the questions and messages of the
        // exchange then need no other thread.
        bool read = false;
        GameHeaderReadParams params;
        params.header = &origin.header;
        params.read = &read;
        GameHeaderReadWorker(params);
        if (!read) {
            return;
        }
        origin.fromCartridge = true;
    }
    std::string stored;
    // Only the first chosen file is imported.
    if (kx::ImportRawSave(store_, paths.front(), origin, std::string(), &stored, options)) {
        // On success the page selects the game the save was filed under and refreshes: the
        // like-save's game name when it has one, else the name from the cartridge header.
        SelectGameNamed(likeSelectedSave && !origin.likeGameName.empty()
                            ? origin.likeGameName
                            : GameNameOfHeader(origin.header));
    }
}

void CPropPageSavesPCDatabase::SelectAllOver(CCheckedList* list) {
    if (list == games_) {
        store_.ToggleAllSaveChecks();
    } else if (currentGame_ >= 0 && currentGame_ < static_cast<int>(store_.games.size())) {
        ToggleGameSaveChecks(store_.games[static_cast<size_t>(currentGame_)]);
    }
    RefreshSaves();
}

void CPropPageSavesPCDatabase::RenameCurrentGame() {
    Interaction* interaction = CurrentInteraction();
    if (interaction == nullptr || currentGame_ < 0 ||
        currentGame_ >= static_cast<int>(store_.games.size())) {
        return;
    }
    std::string oldName = store_.games[static_cast<size_t>(currentGame_)].gameName;
    std::optional<std::string> name = interaction->AskGameName(oldName);
    // A cancelled dialog and a refused rename leave the store and the lists untouched.
    if (!name || !RenameSaveGame(store_, static_cast<size_t>(currentGame_), *name)) {
        return;
    }
    // The renamed game keeps the selection wherever the sort puts it.
    store_.SortStore();
    for (size_t g = 0; g < store_.games.size(); ++g) {
        // The name is compared exactly, with case, to the name passed to RenameSaveGame. When
        // nothing matches, the index stays.
        if (store_.games[g].gameName == *name) {
            currentGame_ = static_cast<int>(g);
            break;
        }
    }
    RefreshSaves();
}

void CPropPageSavesPCDatabase::EditCurrentSaveDetails() {
    Interaction* interaction = CurrentInteraction();
    int save = saves_->GetCurSel();
    if (interaction == nullptr || currentGame_ < 0 ||
        currentGame_ >= static_cast<int>(store_.games.size()) || save < 0 ||
        save >= static_cast<int>(store_.games[static_cast<size_t>(currentGame_)].saves.size())) {
        return;
    }
    const SaveGame& game = store_.games[static_cast<size_t>(currentGame_)];
    const SaveEntry& entry = game.saves[static_cast<size_t>(save)];
    // The dialog starts from the save's current names and notes. game and entry are read only
    // before EditSaveDetails changes the store, which is why they are not used after it.
    std::optional<SaveDetailsFields> fields =
        interaction->EditSaveDetails(SaveDetailsFields{entry.saveName, game.gameName, entry.notes});
    if (!fields || !EditSaveDetails(store_, static_cast<size_t>(currentGame_),
                                    static_cast<size_t>(save), *fields)) {
        return;
    }
    // The edited save may have moved to another game, but currentGame_ keeps its index and the
    // lists are rebuilt around it.
    RefreshSaves();
}

}  // namespace kx
