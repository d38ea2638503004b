/*
 * Stores the start page, raises the closing flag and aborts transfers, stops mail reports, then
 * waits for the online worker.
 */
#include "app/Shutdown.h"

#include "online/Internet.h"
#include "platform/MailSession.h"
#include "platform/Settings.h"

namespace kx {

void BeginShutdown() {
    AppClosing = 1;
    AbortAllTransfers();
}

void ShutDownProgram(int shownPage) {
    WriteStartPage(shownPage);
    BeginShutdown();
    StopMailReports();
    WaitForOnlineWorker();
}

}  // namespace kx
