/*
 * Decides whether to ask about an offered version by comparing it with a DWORD kept under the
 * settings key, and writes the user's choice back to that same value.
 */
#include "online/UpgradeNotice.h"

#include "platform/Interaction.h"
#include "platform/Paths.h"
#include "platform/RegistryFile.h"
#include "res/Constants.h"
#include "res/Strings.h"

namespace kx {

bool UpgradeNotice(const std::string& valueName, int dialogId, uint32_t offeredVersion) {
    uint32_t stored = 0;
    auto key = RegistryKey::Open(RegistryFilePath(), kRegistryKeyPath);
    if (key) {
        const RegValue* value = key->Query(valueName);
        if (value != nullptr && value->type == RegType::Dword) {
            stored = value->dword;
        }
    }
    // Stored 5 and offered 5 asks nothing. A missing, non-DWORD or unopenable value counts as 0,
    // so any nonzero offer is asked.
    if (offeredVersion <= stored) {
        return false;
    }
    Interaction* interaction = CurrentInteraction();
    if (interaction == nullptr) {
        // Nobody to ask: no answer, and nothing the user did not say is stored.
        return false;
    }
    UpgradeQuestion question;
    question.dialogId = dialogId;
    question.title = LoadString(dialogId);
    question.text =
        NamedString(dialogId == kNewFirmwareDialog ? "UpgradeFirmwareText" : "UpgradeProgramText");
    UpgradeAnswer answer = interaction->AskUpgrade(question);
    if (key) {
        // An unticked box stores 0, so the same version is asked about again on the next check.
        key->SetDword(valueName, answer.dontAskAgain ? offeredVersion : 0);
        key->Flush();
    }
    return answer.yes;
}

}  // namespace kx
