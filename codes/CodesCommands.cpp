/*
 * The commands of the codes pages. Each Run function takes a source (cartridge, PC database or
 * online) and the libraries, asks the user through message boxes or the current Interaction,
 * changes libraries only through AddCheat, the copy helpers and DeleteCheckedCheats, and returns a
 * CodesCommandEffects telling the caller what to do next: refresh a page, start a cartridge write,
 * raise the main window or read the cartridge before restoring. The global PcCodeDatabase is saved
 * to disk by the command itself through PcDatabaseWritten, while the cartridge library is only
 * changed in memory and its write is left to the caller through startCartWrite. The Ask helpers
 * edit any library by index and check int indices before touching it.
 */
#include "codes/CodesCommands.h"

#include <stdlib.h>

#include <optional>

#include "codes/ChtFile.h"
#include "codes/CodeFile.h"
#include "codes/PcCodeDatabase.h"
#include "platform/CheckedSummary.h"
#include "platform/MailSession.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Win1252.h"
#include "res/Strings.h"

namespace kx {
namespace {

// Asks the current interaction for a wait-cursor pause of firstMs milliseconds; with no
// interaction it does nothing.
void Pause(int firstMs) {
    if (Interaction* interaction = CurrentInteraction()) {
        interaction->WaitCursorPause(firstMs, 0);
    }
}

// True when at least one cheat has checked == 1, the same test CountChecked and the copy and
// delete helpers use.
bool HasChecked(const CodeLibrary& library) {
    return !library.Empty() && library.CountChecked() > 0;
}

// The question before deleting the checked cheats of a library, with what will go.
std::string DeleteCheatsQuestion(int questionId, const CodeLibrary& library) {
    // AddCheckedGame is called for every game, including one with no checked cheats, which gets an
    // empty list; names is cleared and reused for each game.
    CheckedSummary summary;
    std::vector<std::string> names;
    for (size_t g = 0; g < library.GameCount(); ++g) {
        GameView game = library.Game(g);
        names.clear();
        for (size_t c = 0; c < game.CheatCount(); ++c) {
            CheatView cheat = game.CheatAt(c);
            if (cheat.Checked() == 1) {
                names.emplace_back(cheat.Name());
            }
        }
        AddCheckedGame(summary, std::string(game.Name()), names);
    }
    return DeleteQuestionText(LoadString(questionId), summary, NamedString("DeleteOneCode"),
                              NamedString("DeleteManyCodes"));
}

// Indices come from the UI as int, so negatives are refused before the cast, and the game is
// checked before Game() is called because Game indexes without a bounds check.
bool ValidCheat(const CodeLibrary& library, int gameIndex, int cheatIndex) {
    if (gameIndex < 0 || static_cast<size_t>(gameIndex) >= library.GameCount()) {
        return false;
    }
    GameView game = library.Game(static_cast<size_t>(gameIndex));
    return cheatIndex >= 0 && static_cast<size_t>(cheatIndex) < game.CheatCount();
}

// Indices must already be valid (see ValidCheat). The cheat's checked state is not carried into
// the fields.
CodeEntryFields FieldsOf(const CodeLibrary& library, size_t gameIndex, size_t cheatIndex) {
    GameView game = library.Game(gameIndex);
    Cheat cheat = game.CheatAt(cheatIndex).ToCheat();
    CodeEntryFields fields;
    fields.gameName = game.Name();
    fields.cheatName = std::move(cheat.name);
    fields.codes = std::move(cheat.codes);
    fields.notes = std::move(cheat.notes);
    fields.flags = cheat.flags;
    return fields;
}

// The returned cheat keeps checked at 0; AddCheat enters its copy unchecked anyway.
Cheat CheatOf(const CodeEntryFields& fields) {
    Cheat cheat;
    cheat.name = fields.cheatName;
    cheat.codes = fields.codes;
    cheat.notes = fields.notes;
    cheat.flags = fields.flags;
    return cheat;
}

// With no current interaction this returns nullopt, which the callers treat exactly like an empty
// result from EditCheat.
std::optional<CodeEntryFields> AskCheat(const CodeEntryFields& fields) {
    Interaction* interaction = CurrentInteraction();
    if (interaction == nullptr) {
        return std::nullopt;
    }
    return interaction->EditCheat(fields);
}

// Only the cartridge and the PC database can be sent from; any other source, online included,
// gives nullptr and RunSendChecked does nothing.
CodeLibrary* SendSource(int source, CodesLibraries& libraries) {
    switch (source) {
        case kCodesSourceCartridge:
            return &libraries.cartridge;
        case kCodesSourcePcDatabase:
            return &PcCodeDatabase;
        default:
            return nullptr;
    }
}

// The end of a command that wrote the PC database: done with its words, or failed (the writer
// has told why).
Outcome PcDatabaseWritten(std::string notice) {
    return SavePcCodeDatabase() ? DoneOutcome(std::move(notice)) : ToldOutcome(Ending::Failed);
}

// FormatText takes the count as unsigned, so it is narrowed here.
std::string CountText(const char* key, size_t count) {
    return FormatText(NamedString(key).c_str(), static_cast<unsigned>(count));
}

// The checked cheats are written to a fresh temporary folder and attached under kMailedCodesName,
// whatever the temporary file is called.
bool MailCodes(CodeLibrary& codes) {
    const std::string path = MailCodesTempPath();
    // A failed write has already been reported; mailing would hand on an earlier send's file.
    if (!codes.SaveCodeFile(path)) {
        return false;
    }
    MailMessage message;
    message.subject = LoadString(Str::CodesMailSubject);
    message.body = LoadString(Str::CodesMailBody);
    message.attachments.push_back({path, kMailedCodesName});
    return SendMailWithAttachments(message, Str::CantSendMessage, MB_OK);
}

}  // namespace

std::string DefaultCodeFileName() {
    return DocumentsDirectory() + "KobaltrixCodes.qbc";
}

FileDialogRequest CodeFileDialogRequest(const std::string& rememberedName) {
    FileDialogRequest request;
    request.defaultExtension = "qbc";
    request.filter = NamedString("CodesFileFilter");
    request.initialPath = rememberedName;
    request.promptOverwrite = true;
    return request;
}

std::string MailCodesTempPath() {
    // A fixed name in the shared temporary folder could be taken first by another user.
    std::string folder = TempDirectory() + "kobaltrix-mail-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, which is why the string's own writable buffer is
    // passed.
    if (::mkdtemp(folder.data()) == nullptr) {
        return TempDirectory();  // no file name: the write fails and says so
    }
    return JoinPath(folder, kMailedCodesName);
}

// The count in each notice is taken before copying and is the number of checked cheats, not the
// number AddCheat actually added: with 3 checked and 1 already in the PC database, the notice
// still says 3. A restore from the PC database needs the cartridge list read first; otherwise only
// the user's yes or no is recorded in readCartThenRestore and nothing is copied.
CodesCommandEffects RunTransferChecked(int source, CodesLibraries& libraries) {
    CodesCommandEffects effects;
    switch (source) {
        case kCodesSourceCartridge:
            if (HasChecked(libraries.cartridge)) {
                Pause(1000);
                const size_t count = static_cast<size_t>(libraries.cartridge.CountChecked());
                CopyCheckedCheats(libraries.cartridge, PcCodeDatabase);
                effects.outcome = PcDatabaseWritten(CountText("CodesBackedUpNotice", count));
            }
            break;
        case kCodesSourcePcDatabase:
            if (HasChecked(PcCodeDatabase)) {
                if (!libraries.cartListRead) {
                    effects.readCartThenRestore = ShowMessage(NamedString("ReadCartBeforeRestore"),
                                                              MB_YESNO | MB_ICONQUESTION) == IDYES;
                    break;
                }
                CopyCheckedCheats(PcCodeDatabase, libraries.cartridge);
                effects.startCartWrite = true;
                effects.outcome = DoneOutcome();
            }
            break;
        case kCodesSourceOnline:
            if (HasChecked(libraries.online)) {
                // Online codes go to the cartridge only when its list has been read, but they
                // always go to the PC database.
                if (libraries.cartListRead) {
                    CopyCheckedCheats(libraries.online, libraries.cartridge);
                    effects.startCartWrite = true;
                }
                // CopyCheckedCheats reads from a const library, so the online checks are unchanged
                // by the cartridge copy and the count still matches.
                const size_t count = static_cast<size_t>(libraries.online.CountChecked());
                CopyCheckedCheats(libraries.online, PcCodeDatabase);
                effects.outcome = PcDatabaseWritten(CountText("CodesDownloadedNotice", count));
            }
            break;
        default:
            break;
    }
    return effects;
}

// Called after a cartridge read. If the list is still unread the restore is refused with its own
// message rather than asking to read again, which would loop.
CodesCommandEffects RunRestoreAfterRead(CodesLibraries& libraries) {
    if (!libraries.cartListRead) {
        ShowMessage(NamedString("RestoreNotDoneUnread"), MB_OK | MB_ICONEXCLAMATION);
        CodesCommandEffects effects;
        effects.outcome = ToldOutcome(Ending::Refused);
        return effects;
    }
    return RunTransferChecked(kCodesSourcePcDatabase, libraries);
}

// No is the default button. The count is taken before DeleteCheckedCheats removes those cheats and
// clears the games' check states. The PC database is saved at once; the cartridge is only changed
// in memory and its write is started by the caller.
CodesCommandEffects RunDeleteChecked(int source, CodesLibraries& libraries) {
    CodesCommandEffects effects;
    if (source == kCodesSourcePcDatabase && HasChecked(PcCodeDatabase)) {
        if (ShowMessage(DeleteCheatsQuestion(Str::DeletePcCodesQuestion, PcCodeDatabase),
                        MB_YESNO | MB_DEFBUTTON2) == IDYES) {
            Pause(100);
            const size_t count = static_cast<size_t>(PcCodeDatabase.CountChecked());
            DeleteCheckedCheats(PcCodeDatabase);
            effects.outcome = PcDatabaseWritten(CountText("CodesDeletedNotice", count));
            effects.refreshPcDatabasePage = true;
        }
    } else if (source == kCodesSourceCartridge && HasChecked(libraries.cartridge)) {
        if (ShowMessage(DeleteCheatsQuestion(Str::DeleteCartCodesQuestion, libraries.cartridge),
                        MB_YESNO | MB_DEFBUTTON2) == IDYES) {
            DeleteCheckedCheats(libraries.cartridge);
            effects.refreshCartridgePage = true;
            effects.startCartWrite = true;
            effects.outcome = DoneOutcome();
        }
    }
    return effects;
}

// The checked cheats go through AddCheat into a fresh library, so the saved or mailed file holds
// only them, merged by game and free of duplicates. When nothing is checked the command ends
// without a message.
CodesCommandEffects RunSendChecked(int source, CodesLibraries& libraries,
                                   std::string& rememberedName) {
    CodesCommandEffects effects;
    CodeLibrary* from = SendSource(source, libraries);
    if (from == nullptr) {
        return effects;
    }
    CodeLibrary checked;
    CopyCheckedCheats(*from, checked);
    if (checked.Empty()) {
        return effects;
    }
    switch (ShowSendMenu()) {
        case kSendByEmail:
            // Nothing of the program's changes; a failure has shown its message.
            effects.outcome = MailCodes(checked) ? DoneOutcome() : ToldOutcome(Ending::Failed);
            effects.raiseMainWindow = true;
            break;
        case kSendToFile: {
            Interaction* interaction = CurrentInteraction();
            std::optional<std::string> path =
                interaction ? interaction->SaveFile(CodeFileDialogRequest(rememberedName))
                            : std::nullopt;
            if (path) {
                // The path is remembered even when the save then fails.
                rememberedName = *path;
                effects.outcome =
                    checked.SaveCodeFile(*path)
                        ? DoneOutcome(FormatText(NamedString("CodesSentNotice").c_str(),
                                                 static_cast<unsigned>(checked.CheatCount()),
                                                 Utf8To1252(*path).value_or(*path).c_str()))
                        : ToldOutcome(Ending::Failed);
            }
            break;
        }
        default:
            break;
    }
    return effects;
}

// A cheat entered for the cartridge also goes into the PC database, which is saved in both cases.
// The notice uses the names as typed, not cut and trimmed as AddCheat stores them, and AddCheat's
// outcome is not read.
CodesCommandEffects RunManualEntry(int source, CodesLibraries& libraries) {
    CodesCommandEffects effects;
    if (source != kCodesSourceCartridge && source != kCodesSourcePcDatabase) {
        return effects;
    }
    std::optional<CodeEntryFields> entered = AskCheat(CodeEntryFields{});
    if (!entered) {
        return effects;
    }
    const Cheat cheat = CheatOf(*entered);
    if (source == kCodesSourcePcDatabase) {
        Pause(200);
        PcCodeDatabase.AddCheat(entered->gameName, cheat);
        effects.refreshPcDatabasePage = true;
    } else {
        PcCodeDatabase.AddCheat(entered->gameName, cheat);
        libraries.cartridge.AddCheat(entered->gameName, cheat);
        effects.refreshCartridgePage = true;
        effects.startCartWrite = true;
    }
    effects.outcome = PcDatabaseWritten(FormatText(NamedString("CodeAddedNotice").c_str(),
                                                   cheat.name.c_str(), entered->gameName.c_str()));
    return effects;
}

// Only the first chosen file is imported. Its cheats always go into the PC database, and also into
// the cartridge when that is the source; the notice counts the imported library's cheats and
// games, not what the targets gained.
CodesCommandEffects RunImportCodes(int source, CodesLibraries& libraries,
                                   std::string& rememberedName) {
    CodesCommandEffects effects;
    Interaction* interaction = CurrentInteraction();
    if ((source != kCodesSourceCartridge && source != kCodesSourcePcDatabase) ||
        interaction == nullptr) {
        return effects;
    }
    FileDialogRequest request = CodeFileDialogRequest(rememberedName);
    request.filter = NamedString("CodesAndChtFileFilter");
    const std::vector<std::string> chosen = interaction->OpenFiles(request);
    if (chosen.empty()) {
        return effects;
    }
    rememberedName = chosen.front();
    CodeLibrary imported;
    std::vector<ChtLeftOut> leftOut;
    // The reader has said why the file was refused; nothing is left to copy or write.
    if (IsChtPath(rememberedName)
            ? !LoadChtFile(imported, rememberedName, ChtGameNameOf(rememberedName), leftOut)
            : !imported.LoadCodeFile(rememberedName)) {
        effects.outcome = ToldOutcome(Ending::Refused);
        return effects;
    }
    // Lines the .cht reader left out are only warned about; the rest of the import goes ahead.
    if (!leftOut.empty()) {
        ShowMessage(ChtLeftOutText(rememberedName, leftOut), MB_ICONEXCLAMATION);
    }
    CopyAllCheats(imported, PcCodeDatabase);
    if (source == kCodesSourcePcDatabase) {
        Pause(1000);
        effects.refreshPcDatabasePage = true;
    } else {
        CopyAllCheats(imported, libraries.cartridge);
        effects.refreshCartridgePage = true;
        effects.startCartWrite = true;
    }
    effects.outcome = PcDatabaseWritten(FormatText(NamedString("CodesImportedNotice").c_str(),
                                                   static_cast<unsigned>(imported.CheatCount()),
                                                   static_cast<unsigned>(imported.GameCount())));
    return effects;
}

// An empty name is refused. RenameGame applies no AddCheat rules, so the new name is not cut to 20
// bytes and may equal another game's name.
bool AskRenameGame(CodeLibrary& library, int gameIndex) {
    Interaction* interaction = CurrentInteraction();
    if (interaction == nullptr || gameIndex < 0 ||
        static_cast<size_t>(gameIndex) >= library.GameCount()) {
        return false;
    }
    const size_t g = static_cast<size_t>(gameIndex);
    std::optional<std::string> name = interaction->AskGameName(std::string(library.Game(g).Name()));
    if (!name || name->empty()) {
        return false;
    }
    library.RenameGame(g, *name);
    return true;
}

bool AskEditCheat(CodeLibrary& library, int gameIndex, int cheatIndex) {
    if (!ValidCheat(library, gameIndex, cheatIndex)) {
        return false;
    }
    const size_t g = static_cast<size_t>(gameIndex);
    const size_t c = static_cast<size_t>(cheatIndex);
    std::optional<CodeEntryFields> edited = AskCheat(FieldsOf(library, g, c));
    if (!edited) {
        return false;
    }
    // The cheat shown is the one taken out, even when the game holds another of the same name.
    library.RemoveCheatAt(g, c);
    if (library.Game(g).CheatCount() == 0) {
        library.EraseGame(g);
    }
    // Re-adding through AddCheat means the edited cheat goes to the end of the first game matching
    // its name ignoring case, enters unchecked, and is skipped if it now equals another cheat
    // there.
    library.AddCheat(edited->gameName, CheatOf(*edited));
    return true;
}

// The game name is locked to the chosen game, but AddCheat still picks the first game of that name
// ignoring case, which can be an earlier game than gameIndex.
bool AskNewCheat(CodeLibrary& library, int gameIndex) {
    if (gameIndex < 0 || static_cast<size_t>(gameIndex) >= library.GameCount()) {
        return false;
    }
    CodeEntryFields fields;
    fields.gameName = library.Game(static_cast<size_t>(gameIndex)).Name();
    fields.gameNameLocked = true;
    std::optional<CodeEntryFields> entered = AskCheat(fields);
    if (!entered) {
        return false;
    }
    library.AddCheat(entered->gameName, CheatOf(*entered));
    return true;
}

void ShowCheatReadOnly(const CodeLibrary& library, int gameIndex, int cheatIndex) {
    if (!ValidCheat(library, gameIndex, cheatIndex)) {
        return;
    }
    CodeEntryFields fields =
        FieldsOf(library, static_cast<size_t>(gameIndex), static_cast<size_t>(cheatIndex));
    fields.viewOnly = true;
    // The fields are view-only, so the dialog's result is not used.
    AskCheat(fields);
}

// The game's box and each of its cheats get the same state value.
void SetGameCheckState(CodeLibrary& library, size_t gameIndex, int state) {
    library.SetCheckState(gameIndex, state);
    for (size_t c = 0; c < library.Game(gameIndex).CheatCount(); ++c) {
        library.SetCheatChecked(gameIndex, c, state);
    }
}

// Derives the game's box from its cheats: with 3 cheats of which 2 are checked, checked is 2, not
// 0 and not 3, so the state is 2 (some). A game without cheats gives 0, because the zero test
// comes before the comparison with CheatCount.
int UpdateGameCheckState(CodeLibrary& library, size_t gameIndex) {
    GameView game = library.Game(gameIndex);
    size_t checked = 0;
    for (size_t c = 0; c < game.CheatCount(); ++c) {
        if (game.CheatAt(c).Checked() == 1) {
            ++checked;
        }
    }
    int state = checked == 0 ? 0 : checked == game.CheatCount() ? 1 : 2;
    library.SetCheckState(gameIndex, state);
    return state;
}

}  // namespace kx
