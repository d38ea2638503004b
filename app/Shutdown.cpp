#include "app/Shutdown.h"

#include "platform/MailSession.h"
#include "platform/Settings.h"

namespace kx {

void ShutDownProgram(int shownPage) {
    WriteStartPage(shownPage);
    AppClosing = 1;
    StopMailReports();
    WaitForOnlineWorker();
}

}  // namespace kx
