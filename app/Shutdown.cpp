#include "app/Shutdown.h"

#include "app/Settings.h"
#include "ui/MailSession.h"

namespace kx {

void ShutDownProgram(int shownPage) {
    WriteStartPage(shownPage);
    AppClosing = 1;
    StopMailReports();
    WaitForOnlineWorker();
}

}  // namespace kx
