/*
 * Holds the process-wide HTTP settings and stop signals, and answers whether the machine looks
 * connected. The default time-outs sit behind a mutex, and the abort flag is one atomic that every
 * thread sees. Each thread may register its own stop flag, which TransferShouldStop combines with
 * the abort flag for the transfer callbacks.
 */
#include "online/Internet.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "res/Constants.h"

namespace kx {
namespace {

std::mutex g_timeoutsLock;
HttpTimeouts g_timeouts;
std::atomic<bool> g_transfersAborted{false};
// Kept per thread, so a flag registered by one worker never stops another thread's transfers. The
// flag must outlive the transfers of its thread.
thread_local const std::atomic<int32_t>* t_stopFlag = nullptr;

bool HasUpNonLoopbackInterface() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return false;
    }
    bool found = false;
    for (ifaddrs* it = list; it != nullptr && !found; it = it->ifa_next) {
        found = (it->ifa_flags & IFF_UP) != 0 && (it->ifa_flags & IFF_LOOPBACK) == 0;
    }
    ::freeifaddrs(list);
    return found;
}

bool HasDefaultRoute() {
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line);  // column titles
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string iface, destination;
        // The second column is the destination in hexadecimal, and all zeros marks the default
        // route. A missing or unreadable file gives false.
        if (fields >> iface >> destination && destination == "00000000") {
            return true;
        }
    }
    return false;
}

}  // namespace

HttpTimeouts DefaultHttpTimeouts() {
    std::lock_guard<std::mutex> guard(g_timeoutsLock);
    return g_timeouts;
}

void SetDefaultHttpTimeouts(const HttpTimeouts& timeouts) {
    std::lock_guard<std::mutex> guard(g_timeoutsLock);
    g_timeouts = timeouts;
}

void AbortAllTransfers() {
    g_transfersAborted = true;
}

bool TransfersAborted() {
    return g_transfersAborted.load();
}

void AllowTransfers() {
    g_transfersAborted = false;
}

void SetThreadStopFlag(const std::atomic<int32_t>* flag) {
    t_stopFlag = flag;
}

bool TransferShouldStop() {
    return g_transfersAborted.load() || (t_stopFlag != nullptr && t_stopFlag->load() != 0);
}

bool InternetConnected() {
    // Any value other than "1" or "0" is ignored, and the checks below decide.
    if (const char* forced = std::getenv("KOBALTRIX_ONLINE")) {
        std::string value(forced);
        if (value == "1") {
            return true;
        }
        if (value == "0") {
            return false;
        }
    }
    return HasUpNonLoopbackInterface() || HasDefaultRoute();
}

bool InternetAutodial() {
    return true;
}

std::string VersionServer() {
    const char* server = std::getenv("KOBALTRIX_VERSION_SERVER");
    if (server != nullptr && *server != '\0') {
        return server;
    }
    return kDefaultVersionServer;
}

std::string VersionFileUrl() {
    return "http://" + VersionServer() + kVersionFilePath;
}

void InitHttp() {
    static std::once_flag once;
    // call_once makes concurrent first callers wait until the global initialisation is done.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace kx
