#pragma once
// The program's view of the network: whether a connection exists, the version server's
// address, and the settings every HTTP transfer shares (agent name and the four time-outs).

#include <atomic>
#include <cstdint>
#include <string>

namespace kx {

inline constexpr const char* kHttpAgent = "KobaltrixGBA";

// The send, receive, data-send and data-receive time-outs of an internet session. Fields so that
// tests can shorten them; the program keeps 30000 ms each.
struct HttpTimeouts {
    uint32_t sendMs = 30000;
    uint32_t receiveMs = 30000;
    uint32_t dataSendMs = 30000;
    uint32_t dataReceiveMs = 30000;
};

// The time-outs of every session the program opens from now on.
HttpTimeouts DefaultHttpTimeouts();
void SetDefaultHttpTimeouts(const HttpTimeouts& timeouts);

// Whether an internet connection exists: KOBALTRIX_ONLINE "1" or "0" decides when set; otherwise
// an interface that is up and not loopback, or a default route, counts as connected.
bool InternetConnected();

// Dialling on demand: there is nothing to dial here, so it always succeeds.
bool InternetAutodial();

// host[:port] of the version-information server: KOBALTRIX_VERSION_SERVER, else the build default.
std::string VersionServer();
// "http://" + VersionServer() + "/KobaltrixGBA.txt".
std::string VersionFileUrl();

// Makes libcurl ready for use from any thread; cheap after the first call.
void InitHttp();

// The program is closing: every transfer of the process ends within a moment whatever the
// network does (a server that accepts and never answers would otherwise hold a worker for the
// whole time-out), and every transfer started afterwards fails at once.
void AbortAllTransfers();
bool TransfersAborted();
// Transfers may run again (for the tests, which abort and go on in one process).
void AllowTransfers();

// The calling thread's transfers also end as soon as this flag is raised (the online search's
// stop flag, so that cancelling it does not wait for a silent server); null for none.
void SetThreadStopFlag(const std::atomic<int32_t>* flag);
// A transfer on the calling thread is to end now: every transfer is aborted, or the thread's
// stop flag is raised.
bool TransferShouldStop();

}  // namespace kx
