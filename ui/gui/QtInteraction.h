#pragma once
// The Interaction of the program: real dialogs. Every method may be called from a worker thread
// (the update check asks its upgrade questions that way); the call is handed to the GUI thread and
// waits for the answer there.

#include <QString>

#include "platform/Interaction.h"

namespace kx {

class QtInteraction : public Interaction {
  public:
    // Installs one process-wide QtInteraction and the skinned message-box hook.
    static void InstallAdapters();

    std::vector<std::string> OpenFiles(const FileDialogRequest& request) override;
    std::optional<std::string> SaveFile(const FileDialogRequest& request) override;
    std::optional<std::string> BrowseFolder(const std::string& title) override;
    int PopupMenu(const std::vector<std::string>& items) override;
    UpgradeAnswer AskUpgrade(const UpgradeQuestion& question) override;
    std::optional<CodeEntryFields> EditCheat(const CodeEntryFields& fields) override;
    std::optional<std::string> AskGameName(const std::string& current) override;
    std::optional<SaveDetailsFields> EditSaveDetails(const SaveDetailsFields& fields) override;
    void WaitCursorPause(int firstMs, int secondMs) override;

    // "Kobaltrix for GBA Codes (*.qbc)|*.qbc||" -> "Kobaltrix for GBA Codes (*.qbc)".
    // The path a file dialog starts from: the initial path, without a wildcard file name.
    static QString DialogStartPath(const std::string& initialPath);
    static QString QtFilter(const std::string& filter);
};

}  // namespace kx
