#pragma once
// One copy of the program per user: the first copy listens on a local socket named
// "KobaltrixGBA"; a later copy connects, hands over the 260-byte InstanceRequest (bring the
// window forward, or open a file) and ends. The socket lives in $XDG_RUNTIME_DIR when that is
// set (private to the user), else in "kobaltrix-<uid>" in the temporary folder, a folder of
// mode 0700 that must belong to the user. Which copy runs is decided by a lock (flock) on
// "KobaltrixGBA.lock" beside the socket, which the system releases when its holder dies, so
// two copies started together never both run and a live copy's socket is never removed. Both
// ends check that the other side runs as the same user.

#include <QObject>
#include <QString>
#include <functional>

#include "app/InstanceRequest.h"

class QLocalServer;
class QLocalSocket;

namespace kx {

class InstanceChannel : public QObject {
    Q_OBJECT
  public:
    enum class HandOver {
        Delivered,      // a running copy took the request: this copy ends
        NoRunningCopy,  // nobody listens: this copy is the first
        Refused,        // the path does not fit the record; nothing was sent
    };

    enum class Claim {
        Claimed,        // this copy holds the lock: it is the running copy
        HeldByAnother,  // another live copy holds it (it may still be starting)
        Unavailable,    // no private place for the socket: every copy runs alone
    };

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // The socket's full path; empty when the private folder is not safe to use.
    static QString ServerName();

    // Takes the running copy's lock without waiting (kept until this object is destroyed).
    Claim ClaimRunningCopy();

    // SendToRunningCopy, tried again until waitMs have passed while nobody listens yet: for a
    // copy that found the lock held by another that is still starting.
    static HandOver SendToStartingCopy(const InstanceRequest& request, int waitMs);

    // The second copy's side: connects and sends the request, waiting until the running copy has
    // acknowledged it.
    static HandOver SendToRunningCopy(const InstanceRequest& request, int timeoutMs = 10000);

    // The first copy's side; claims the lock first when that has not been done. False when
    // another copy holds the lock or the socket cannot listen: the program then simply runs as a
    // single copy, without saying so.
    bool Listen();
    bool Listening() const;

    // Stops listening and lets the lock go, so that a copy started from now on runs itself
    // instead of handing over to this one, which is closing.
    void Release();

    // Called on the GUI thread for every well-formed record; a malformed one is dropped.
    void SetHandler(std::function<void(const InstanceRequest&)> handler) {
        handler_ = std::move(handler);
    }

  private:
    void Accept();
    void ReadFrom(QLocalSocket* socket);

    QLocalServer* server_ = nullptr;
    int lockFd_ = -1;
    std::function<void(const InstanceRequest&)> handler_;
};

}  // namespace kx
