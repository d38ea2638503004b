#pragma once
// Every modal question other than a message box goes through one interface, so that page
// commands can be driven by scripted answers in tests and by real dialogs in the program.
// All texts are Windows-1252 bytes; paths are the file system's bytes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "res/StringIds.h"

namespace kx {

struct FileDialogRequest {
    std::string title;             // empty: the dialog's default
    std::string defaultExtension;  // without the dot, e.g. "qbc"
    std::string filter;            // "Kobaltrix for GBA Codes (*.qbc)|*.qbc||"
    std::string initialPath;       // file or folder to start from
    bool allowMultiple = false;
    bool promptOverwrite = false;
    // An option under the file list (empty: none). Shown unticked; enabled always, or, when
    // checkBoxForSize is given, only while the chosen file's size passes it. Whether it was
    // ticked (and enabled) when the dialog was accepted goes to *checkBoxAnswer.
    std::string checkBoxText;
    std::function<bool(uint64_t)> checkBoxForSize;
    bool* checkBoxAnswer = nullptr;
};

// The dialogs "New Version Available" and "New Firmware Available", named by their titles' ids.
struct UpgradeQuestion {
    int dialogId = Str::NewVersionAvailable;
    std::string title;
    std::string text;
};

struct UpgradeAnswer {
    bool yes = false;
    bool dontAskAgain = false;  // the check box, read only when a button ended the dialog
};

// The fields of the "Manual Code Entry" dialog.
struct CodeEntryFields {
    std::string gameName;
    std::string cheatName;
    std::vector<std::string> codes;  // 8 lower-case hexadecimal digits each
    std::string notes;
    uint32_t flags = 0;  // the cheat's flag bits; an entered or edited cheat comes back with 0
    bool viewOnly = false;
    bool gameNameLocked = false;
};

// The fields of the "Save details" dialog.
struct SaveDetailsFields {
    std::string saveName;
    std::string gameName;
    std::string notes;
};

class Interaction {
  public:
    virtual ~Interaction() = default;

    // Chosen paths in the order the dialog gives them; empty when cancelled.
    virtual std::vector<std::string> OpenFiles(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> SaveFile(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> BrowseFolder(const std::string& title) = 0;
    // Index of the chosen item, or -1 when the menu was dismissed.
    virtual int PopupMenu(const std::vector<std::string>& items) = 0;

    virtual UpgradeAnswer AskUpgrade(const UpgradeQuestion& question) = 0;

    // Empty when cancelled.
    virtual std::optional<CodeEntryFields> EditCheat(const CodeEntryFields& fields) = 0;
    virtual std::optional<std::string> AskGameName(const std::string& current) = 0;
    virtual std::optional<SaveDetailsFields> EditSaveDetails(const SaveDetailsFields& fields) = 0;

    // The hourglass pause of the bulk commands: hourglass for `first` ms, then `second` ms more.
    virtual void WaitCursorPause(int firstMs, int secondMs) = 0;

    // Waits up to `maxMs` for `done` to become true, checking it every few milliseconds; true
    // when it did. The window keeps painting meanwhile where the interface can do that (user
    // input waits until the call returns).
    virtual bool WaitWhileResponsive(const std::function<bool()>& done, int maxMs);
};

// The process-wide implementation; null until the program or a test installs one.
Interaction* CurrentInteraction();
Interaction* SetInteraction(Interaction* interaction);

}  // namespace kx
