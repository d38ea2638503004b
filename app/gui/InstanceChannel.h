#pragma once
// One copy of the program per user: the first copy listens on a local socket named
// "KobaltrixGBA"; a later copy connects, hands over the 260-byte InstanceRequest (bring the
// window forward, or open a file) and ends. The socket lives in $XDG_RUNTIME_DIR when that is
// set (private to the user), else under the name "KobaltrixGBA-<uid>" in the temporary folder.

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

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    static QString ServerName();

    // The second copy's side: connects and sends the request, waiting until the running copy has
    // acknowledged it.
    static HandOver SendToRunningCopy(const InstanceRequest& request, int timeoutMs = 10000);

    // The first copy's side. False when the socket cannot listen: the program then simply runs
    // as a single copy, without saying so.
    bool Listen();
    bool Listening() const;

    // Called on the GUI thread for every well-formed record; a malformed one is dropped.
    void SetHandler(std::function<void(const InstanceRequest&)> handler) {
        handler_ = std::move(handler);
    }

  private:
    void Accept();
    void ReadFrom(QLocalSocket* socket);

    QLocalServer* server_ = nullptr;
    std::function<void(const InstanceRequest&)> handler_;
};

}  // namespace kx
