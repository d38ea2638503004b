/*
 * Checks the fetched version file in two places. A background thread offers a firmware upgrade,
 * then a program upgrade, and ends by posting WM_UPGRADE_CHECK_DONE on every path. A gate on the
 * search thread looks only at program versions. Both fetch through FetchLocked, so the shared
 * VersionInfo is locked during the fetch. After the first success, later fetches return at once.
 */
#include "online/UpdateCheck.h"

#include <thread>

#include "online/UpgradeNotice.h"
#include "platform/MessageBox.h"
#include "res/Constants.h"
#include "res/StringIds.h"

namespace kx {
namespace {

void PostTo(MessageTarget* window, uint32_t id, uint64_t wParam = 0) {
    if (window != nullptr) {
        window->Post(WindowMessage{id, wParam, 0, {}});
    }
}

// The record's mutex is held only for the fetch; the fields are compared afterwards without it.
int FetchLocked(VersionInfo& info) {
    std::lock_guard<VersionInfo> guard(info);
    return info.Fetch();
}

}  // namespace

void UpdateCheckThread(UpdateCheckRequest request) {
    VersionInfo& info = request.info != nullptr ? *request.info : TheVersionInfo();
    std::this_thread::sleep_for(request.initialDelay);
    UpdateCheckOutcome outcome = kUpdateCheckUnreachable;
    if (FetchLocked(info)) {
        outcome = kUpdateCheckHandled;
        uint32_t firmware =
            request.firmwareVersion ? request.firmwareVersion() : kFirmwareVersionError;
        // An unreadable cartridge reports 0xFFFFFFFF, which is never below any uint32 version, so
        // it can never start a firmware offer and falls through to the error message below.
        if (firmware < info.currentFirmwareVersion &&
            UpgradeNotice(kValueNotifyAboutFirmware, kNewFirmwareDialog,
                          info.currentFirmwareVersion)) {
            if (request.reenable != nullptr) {
                *request.reenable = 0;
            }
            // Firmware takes precedence: the program checks are skipped and WM_UPGRADE_CHECK_DONE
            // goes out with wParam 0 (handled).
            PostTo(request.window, WM_FLASH_FIRMWARE);
            PostTo(request.window, WM_UPGRADE_CHECK_DONE);
            return;
        }
        if (ProgramVersion < info.requiredProgramVersion) {
            PostTo(request.window, WM_PROGRAM_TOO_OLD);
        } else if (ProgramVersion < info.currentProgramVersion) {
            if (UpgradeNotice(kValueNotifyAboutUpgrades, kNewVersionDialog,
                              info.currentProgramVersion)) {
                PostTo(request.window, WM_START_SETUP_DOWNLOAD);
            }
        } else if (firmware == kFirmwareVersionError) {
            ShowMessageId(Str::CantConnectToHardware);
        } else if (firmware >= info.currentFirmwareVersion) {
            outcome = kUpdateCheckUpToDate;
        }
    }
    PostTo(request.window, WM_UPGRADE_CHECK_DONE, outcome);
}

bool ProgramCheckBeforeSearch(VersionInfo& info, MessageTarget* window) {
    if (!FetchLocked(info)) {
        return false;
    }
    if (ProgramVersion < info.requiredProgramVersion) {
        PostTo(window, WM_PROGRAM_TOO_OLD);
        return false;
    }
    if (ProgramVersion < info.currentProgramVersion &&
        UpgradeNotice(kValueNotifyAboutUpgrades, kNewVersionDialog, info.currentProgramVersion)) {
        PostTo(window, WM_START_SETUP_DOWNLOAD);
        return false;
    }
    return true;
}

}  // namespace kx
