/*
 * Serves simulated USB devices over a Unix seqpacket socket, with each connected client standing
 * for one open device handle. Run's ppoll loop accepts clients, reads one message per wake-up and
 * dispatches list, open, control and write requests. Control requests configure a device and bind
 * each connection to one endpoint. An 8-byte write to the cartridge's OUT endpoint goes through
 * Cartridge::Answer; the reply goes to the connection bound to the IN endpoint, waits in a small
 * ring when none is bound, or is queued with a due time when a delay is set. The cartridge state
 * is written to the state file after every change and on exit.
 */
#include "sim/SimServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/AtomicFile.h"
#include "res/Constants.h"

namespace kx {
namespace {

// Set only by the signal handler and read by Run's loop; sig_atomic_t keeps access from a handler
// valid.
volatile sig_atomic_t gStopRequested = 0;

void OnStopSignal(int) {
    gStopRequested = 1;
}

void WriteLine(int fd, const std::string& line) {
    // A log that was not asked for has fd -1, so logging without a file does nothing.
    if (fd < 0) {
        return;
    }
    // One write per line, straight to the file: the line is there even if we are killed next.
    ssize_t unused = ::write(fd, line.data(), line.size());
    (void)unused;
}

int OpenLog(const std::string& path) {
    if (path.empty()) {
        return -1;
    }
    // Each run starts the log empty, and O_APPEND keeps every write at the end.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
}

void DeviceDescriptor(bool cartridge, const UsbId& id, uint8_t out[kDeviceDescriptorSize]) {
    // The cartridge reports the configured USB id and every foreign device the fixed simulator
    // ids. The ids go in little-endian at bytes 8-11, and one earlier byte also differs between
    // the two kinds.
    uint16_t vendor = cartridge ? id.vendor : kSimForeignVendorId;
    uint16_t product = cartridge ? id.product : kSimForeignProductId;
    uint8_t descriptor[kDeviceDescriptorSize] = {18,
                                                 1,
                                                 0x00,
                                                 0x02,
                                                 static_cast<uint8_t>(cartridge ? 0xFF : 0x03),
                                                 0,
                                                 0,
                                                 64,
                                                 static_cast<uint8_t>(vendor),
                                                 static_cast<uint8_t>(vendor >> 8),
                                                 static_cast<uint8_t>(product),
                                                 static_cast<uint8_t>(product >> 8),
                                                 0x01,
                                                 0x01,
                                                 1,
                                                 2,
                                                 0,
                                                 1};
    std::memcpy(out, descriptor, kDeviceDescriptorSize);
}

std::string Hex32(uint32_t value) {
    char text[12];
    // Eight lowercase hex digits, zero-padded, as used in the events log.
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

}  // namespace

SimServer::SimServer(SimOptions options) : options_(std::move(options)) {}

SimServer::~SimServer() {
    for (Connection& connection : connections_) {
        // Free slots hold a negative fd and are skipped.
        if (connection.fd >= 0) {
            ::close(connection.fd);
        }
    }
    // The socket file is removed only if Start got as far as creating the listening socket.
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(options_.socketPath.c_str());
    }
    for (int fd : {traceFd_, eventsFd_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool SimServer::Start(std::string& error) {
    // Without --state, the built-in default state is used and never written. A missing state file
    // is created from the defaults so that later runs find it.
    CartState state = DefaultCartState();
    if (!options_.statePath.empty()) {
        if (FileExists(options_.statePath)) {
            if (!ReadCartState(options_.statePath, state, &error)) {
                error = options_.statePath + ": " + error;
                return false;
            }
        } else if (!WriteCartState(options_.statePath, state)) {
            error = "cannot create " + options_.statePath;
            return false;
        }
    }
    // Faults are copied into the cartridge, which applies them on top of the loaded state.
    cartridge_ = std::make_unique<Cartridge>(std::move(state), options_.faults);

    // Foreign devices come first and the cartridge, if present, comes last; CartridgeInstance
    // relies on this order.
    devices_.assign(static_cast<size_t>(std::max(0, options_.foreignDevices)), Device{});
    if (options_.cartridgePresent) {
        devices_.push_back(Device{true, false});
    }

    traceFd_ = OpenLog(options_.tracePath);
    eventsFd_ = OpenLog(options_.eventsPath);
    // A log that was asked for but cannot be opened stops the start; an unset path leaves the fd
    // at -1.
    if ((!options_.tracePath.empty() && traceFd_ < 0) ||
        (!options_.eventsPath.empty() && eventsFd_ < 0)) {
        error = "cannot open the trace or events file";
        return false;
    }

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit in sun_path with room for the terminating zero, which the zero-initialized
    // address supplies.
    if (options_.socketPath.empty() || options_.socketPath.size() >= sizeof address.sun_path) {
        error = "the socket path is empty or too long";
        return false;
    }
    std::memcpy(address.sun_path, options_.socketPath.data(), options_.socketPath.size());
    // Seqpacket keeps message boundaries, so each recv returns one whole message. The socket is
    // non-blocking so that Accept can drain the backlog.
    listenFd_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::unlink(options_.socketPath.c_str());  // a socket left by a run that was killed
    if (listenFd_ < 0 ||
        ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 16) != 0) {
        error = "cannot listen on " + options_.socketPath + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void SimServer::Run() {
    // Stop signals are blocked for the whole loop and let through only while ppoll waits. A signal
    // that arrives between the flag check and the wait is therefore not lost: it makes ppoll
    // return at once.
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
        sigaddset(&stopSignals, signal);
    }
    ::signal(SIGPIPE, SIG_IGN);
    // running receives the mask as it was before blocking; waiting is that mask without the stop
    // signals and is the one ppoll installs.
    sigset_t running;
    ::sigprocmask(SIG_BLOCK, &stopSignals, &running);  // taken only inside ppoll
    sigset_t waiting = running;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigdelset(&waiting, signal);
    }

    // One slot for the listening socket plus one per possible connection.
    std::array<pollfd, 1 + std::tuple_size_v<decltype(connections_)>> watch;
    while (!gStopRequested) {
        size_t count = 0;
        watch[count++] = pollfd{listenFd_, POLLIN, 0};
        for (Connection& connection : connections_) {
            if (connection.fd >= 0) {
                watch[count++] = pollfd{connection.fd, POLLIN, 0};
            }
        }
        // The wait has no timeout when there are no delayed answers; otherwise it ends when the
        // earliest one falls due.
        int timeoutMs = PollTimeout();
        timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
        int ready = ::ppoll(watch.data(), count, timeoutMs < 0 ? nullptr : &timeout, &waiting);
        if (ready < 0) {
            continue;  // a signal: the loop condition decides
        }
        // Due delayed answers go out on every wake-up, whether a socket or the timeout woke the
        // loop.
        DeliverDue();
        if (watch[0].revents & POLLIN) {
            Accept();
        }
        for (size_t i = 1; i < count; ++i) {
            if (!watch[i].revents) {
                continue;
            }
            // Each ready fd is matched back to its connection slot; a slot dropped earlier in this
            // pass no longer matches.
            for (Connection& connection : connections_) {
                if (connection.fd == watch[i].fd) {
                    Serve(connection);
                    break;
                }
            }
        }
    }
    // The state is written once more on the way out.
    KeepState();
}

void SimServer::Accept() {
    for (;;) {
        // Takes every pending connection until accept reports none, since the listening socket is
        // non-blocking.
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            return;
        }
        auto free = std::find_if(connections_.begin(), connections_.end(),
                                 [](const Connection& c) { return c.fd < 0; });
        // The number of connection slots is fixed; extra clients are accepted and closed at once.
        if (free == connections_.end()) {
            ::close(fd);  // as many handles as a device driver would allow at once
            continue;
        }
        *free = Connection{fd, -1, 0};
    }
}

void SimServer::Serve(Connection& connection) {
    // One message per wake-up: poll reports the connection again while more are waiting, and
    // the common case saves a receive that would only find nothing.
    std::array<uint8_t, kSimMaxMessage> message;
    ssize_t got = ::recv(connection.fd, message.data(), message.size(), MSG_DONTWAIT);
    // A spurious wake-up or an interruption is not a disconnect.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return;
    }
    // 0 means the peer closed; any other receive error is treated the same way.
    if (got <= 0) {
        Drop(connection);  // the host went away, perhaps in the middle of a transfer
        return;
    }
    // A message shorter than the header is ignored without an answer.
    if (got < static_cast<ssize_t>(sizeof(SimHeader))) {
        return;
    }
    SimHeader header;
    std::memcpy(&header, message.data(), sizeof header);
    const uint8_t* payload = message.data() + sizeof header;
    // The payload size is whatever came after the header, up to the size of the message buffer.
    uint32_t size = static_cast<uint32_t>(got) - sizeof header;
    switch (header.type) {
        case kSimList:
            Event("list");
            // A list answer carries the device count in its value.
            Answer(connection, kUsbOk, static_cast<uint32_t>(devices_.size()), nullptr, 0);
            break;
        case kSimOpen:
            // A connection opens at most one instance, chosen by the header value as an index into
            // devices_. A second open, or an index past the end, is answered as not found.
            if (connection.instance >= 0 || header.value >= devices_.size()) {
                Answer(connection, kUsbDeviceNotFound, 0, nullptr, 0);
            } else {
                connection.instance = static_cast<int>(header.value);
                Event("open " + std::to_string(connection.instance));
                Answer(connection, kUsbOk, 0, nullptr, 0);
            }
            break;
        case kSimIoctl:
            Control(connection, header, payload, size);
            break;
        case kSimWrite:
            // Only an exactly 8-byte write on a connection bound to the cartridge's OUT endpoint
            // is a host packet. Other writes are dropped, and no write gets an answer message.
            if (connection.instance >= 0 && connection.endpoint == kCartridgeOutEndpoint &&
                devices_[connection.instance].cartridge && size == 8) {
                Packet packet;
                std::memcpy(packet.bytes.data(), payload, 8);
                HostPacket(packet);
            }
            break;
        default:
            break;
    }
}

void SimServer::Drop(Connection& connection) {
    // The instance is saved before the slot is cleared, for the close event and the check below.
    int instance = connection.instance;
    ::close(connection.fd);
    connection = Connection{};
    if (instance < 0) {
        return;
    }
    Event("close " + std::to_string(instance));
    // Several connections may open the same instance; the cartridge is reset only when the last of
    // them goes.
    bool stillOpen =
        std::any_of(connections_.begin(), connections_.end(),
                    [instance](const Connection& c) { return c.instance == instance; });
    if (!stillOpen && devices_[instance].cartridge) {
        // Nobody holds the cartridge any more: whatever was under way is over.
        ResetCartridge();
    }
}

void SimServer::Answer(Connection& connection, uint32_t status, uint32_t value, const void* payload,
                       uint32_t size) {
    std::array<uint8_t, kSimMaxMessage> message;
    SimHeader header{kSimAnswer, 0, status, value};
    std::memcpy(message.data(), &header, sizeof header);
    // The payload is clipped to the largest size the protocol carries, and the header is always
    // sent.
    size = std::min(size, kSimMaxPayload);
    if (size > 0) {
        std::memcpy(message.data() + sizeof header, payload, size);
    }
    // A failed send, including one that would block, drops the connection.
    if (::send(connection.fd, message.data(), sizeof header + size, MSG_NOSIGNAL | MSG_DONTWAIT) <
        0) {
        Drop(connection);
    }
}

void SimServer::Control(Connection& connection, const SimHeader& header, const uint8_t* payload,
                        uint32_t size) {
    std::array<uint8_t, kSimMaxPayload> out{};
    // The request's value gives the size of the caller's output buffer, limited to what one answer
    // can carry.
    uint32_t outSize = std::min(header.value, kSimMaxPayload);
    uint32_t returned = 0;
    UsbStatus status =
        ControlRequest(connection, header.code, payload, size, out.data(), outSize, returned);
    // Every control request is logged with its instance, its code and the resulting status, in
    // hex.
    Event("ioctl " + std::to_string(connection.instance) + " " + Hex32(header.code) + " " +
          Hex32(status));
    // The answer's value is the number of output bytes.
    Answer(connection, status, returned, out.data(), returned);
}

UsbStatus SimServer::ControlRequest(Connection& connection, uint32_t code, const uint8_t* in,
                                    uint32_t inSize, uint8_t* out, uint32_t outSize,
                                    uint32_t& returned) {
    // Every control request needs an opened instance.
    if (connection.instance < 0) {
        return kUsbDeviceNotOpen;
    }
    Device& device = devices_[connection.instance];
    // --deny-access refuses only configuration, reset and pipe binding, and only on the cartridge.
    bool denied = device.cartridge && options_.denyAccess;
    switch (code) {
        case kIoctlGetDriverInfo:
            if (outSize < kDriverInfoSize) {
                return 0xE0001002;
            }
            std::memset(out, 0, kDriverInfoSize);
            // The API version goes in the first two bytes, little-endian; the rest of the info
            // block is zero.
            out[0] = static_cast<uint8_t>(options_.apiVersion);
            out[1] = static_cast<uint8_t>(options_.apiVersion >> 8);
            returned = kDriverInfoSize;
            return kUsbOk;
        case kIoctlGetDescriptor: {
            if (inSize < 8) {
                return 0xE0001001;
            }
            if (in[4] != 1) {
                return 0xE0000500;  // only the device descriptor is served
            }
            uint8_t descriptor[kDeviceDescriptorSize];
            DeviceDescriptor(device.cartridge, options_.usbId, descriptor);
            // A shorter output buffer gets only the first outSize bytes of the descriptor.
            returned = std::min(outSize, kDeviceDescriptorSize);
            std::memcpy(out, descriptor, returned);
            return kUsbOk;
        }
        case kIoctlSetConfiguration: {
            if (inSize < kSetConfigurationSize) {
                return 0xE0001001;
            }
            if (denied) {
                return kUsbAccessDenied;
            }
            // Input bytes 2-3 hold a little-endian count, which must be 1.
            uint16_t interfaces = static_cast<uint16_t>(in[2] | in[3] << 8);
            if (interfaces != 1) {
                return kUsbSetConfigurationFailed;
            }
            device.configured = true;
            return kUsbOk;
        }
        case kIoctlResetDevice:
            if (denied) {
                return kUsbAccessDenied;
            }
            // A device reset unconfigures the device, so further pipe binds fail until it is
            // configured again. On the cartridge it also ends any running command.
            device.configured = false;
            if (device.cartridge) {
                ResetCartridge();
            }
            return kUsbOk;
        case kIoctlBindPipe:
            if (inSize < 1) {
                return 0xE0001001;
            }
            if (denied) {
                return kUsbAccessDenied;
            }
            if (!device.configured) {
                return kUsbNotConfigured;
            }
            // Each connection binds at most one endpoint at a time and must unbind before binding
            // another.
            if (connection.endpoint != 0) {
                return kUsbPipeAlreadyBound;
            }
            if (in[0] != kCartridgeOutEndpoint && in[0] != kCartridgeInEndpoint) {
                return 0xE0001013;  // pipe not found
            }
            connection.endpoint = in[0];
            // Binding the cartridge's IN endpoint releases the answers that were waiting for a
            // reader.
            if (in[0] == kCartridgeInEndpoint && device.cartridge) {
                FlushHeld(connection);
            }
            return kUsbOk;
        case kIoctlUnbindPipe:
            if (connection.endpoint == 0) {
                return kUsbNotBound;
            }
            connection.endpoint = 0;
            return kUsbOk;
        case kIoctlResetPipe:
            if (connection.endpoint == 0) {
                return kUsbNotBound;
            }
            if (connection.endpoint == kCartridgeInEndpoint && device.cartridge) {
                // Resetting the cartridge's IN pipe throws away held answers; delayed ones still
                // come.
                heldCount_ = 0;
            }
            return kUsbOk;
        default:
            return kUsbControlNotSupported;
    }
}

void SimServer::HostPacket(const Packet& packet) {
    Trace("H> ", packet);
    // The packet is traced even after the cartridge has fallen silent; stopAfter -1 means it never
    // falls silent.
    if (options_.stopAfter >= 0 && answered_ >= options_.stopAfter) {
        return;  // fallen silent
    }
    ++answered_;
    Packet reply = cartridge_->Answer(packet);
    // The state file is written as soon as a packet changes the state, before the answer goes out.
    if (cartridge_->TakeChanged()) {
        KeepState();
    }
    if (options_.delayMs > 0) {
        // The delay queue is a fixed ring; when it is full, its oldest answer is dropped to make
        // room. Answers keep their order because each one gets the same delay.
        if (delayedCount_ == delayed_.size()) {
            delayedHead_ = (delayedHead_ + 1) % delayed_.size();
            --delayedCount_;
        }
        delayed_[(delayedHead_ + delayedCount_) % delayed_.size()] =
            Delayed{Clock::now() + std::chrono::milliseconds(options_.delayMs), reply};
        ++delayedCount_;
        return;
    }
    Deliver(reply);
}

void SimServer::Deliver(const Packet& packet) {
    // Only the first connection on the cartridge instance with the IN endpoint bound receives the
    // answer.
    int instance = CartridgeInstance();
    for (Connection& connection : connections_) {
        if (connection.fd >= 0 && connection.instance == instance &&
            connection.endpoint == kCartridgeInEndpoint) {
            std::array<uint8_t, sizeof(SimHeader) + 8> message;
            SimHeader header{kSimData, 0, 0, 8};
            std::memcpy(message.data(), &header, sizeof header);
            std::memcpy(message.data() + sizeof header, packet.bytes.data(), 8);
            Trace("C> ", packet);
            // A send that would block is not treated as a disconnect; any other send error drops
            // the connection.
            if (::send(connection.fd, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT) <
                    0 &&
                errno != EAGAIN) {
                Drop(connection);
            }
            return;
        }
    }
    // No IN reader bound yet: the answer waits in the endpoint.
    if (heldCount_ == held_.size()) {
        // The held ring keeps the newest answers: when it is full, the oldest is overwritten.
        heldHead_ = (heldHead_ + 1) % held_.size();
        --heldCount_;
    }
    held_[(heldHead_ + heldCount_) % held_.size()] = packet;
    ++heldCount_;
}

void SimServer::FlushHeld(Connection& connection) {
    (void)connection;
    // The count is cleared before re-delivering, so the ring is empty while its entries go out
    // through Deliver. heldHead_ is set back to 0 afterwards for the next fill.
    size_t count = heldCount_;
    heldCount_ = 0;
    for (size_t i = 0; i < count; ++i) {
        Deliver(held_[(heldHead_ + i) % held_.size()]);
    }
    heldHead_ = 0;
}

void SimServer::DeliverDue() {
    Clock::time_point now = Clock::now();
    // The head is always the earliest due, so delivery stops at the first answer not yet due.
    while (delayedCount_ > 0 && delayed_[delayedHead_].due <= now) {
        Packet packet = delayed_[delayedHead_].packet;
        delayedHead_ = (delayedHead_ + 1) % delayed_.size();
        --delayedCount_;
        Deliver(packet);
    }
}

int SimServer::PollTimeout() const {
    // -1 makes Run wait with no timeout.
    if (delayedCount_ == 0) {
        return -1;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(delayed_[delayedHead_].due -
                                                                      Clock::now())
                    .count();
    // One millisecond is added because the cast truncates. For example, 2.5 ms left becomes 2, and
    // waking after 3 ms finds the answer due rather than just short of it. An overdue answer gives
    // 0.
    return left < 0 ? 0 : static_cast<int>(left) + 1;
}

void SimServer::ResetCartridge() {
    cartridge_->Reset();
    // A cartridge reset discards every answer not yet delivered, whether held or delayed.
    heldCount_ = 0;
    delayedCount_ = 0;
    // An interrupted real restore marks a change in Reset, so the state is saved here too.
    if (cartridge_->TakeChanged()) {
        KeepState();
    }
}

void SimServer::KeepState() {
    // A failed write is reported, and the simulator keeps running.
    if (!options_.statePath.empty() && !WriteCartState(options_.statePath, cartridge_->State())) {
        std::fprintf(stderr, "kobaltrix-cartsim: cannot write %s\n", options_.statePath.c_str());
    }
}

void SimServer::Trace(const char* prefix, const Packet& packet) {
    if (traceFd_ < 0) {
        return;
    }
    static const char kDigits[] = "0123456789abcdef";
    // The 3 prefix characters, 16 hex digits and a newline make up the fixed 20-byte line.
    char line[20];
    std::memcpy(line, prefix, 3);
    for (int i = 0; i < 8; ++i) {
        line[3 + 2 * i] = kDigits[packet.bytes[i] >> 4];
        line[4 + 2 * i] = kDigits[packet.bytes[i] & 0xF];
    }
    line[19] = '\n';
    ssize_t unused = ::write(traceFd_, line, 20);
    (void)unused;
}

void SimServer::Event(const std::string& line) {
    WriteLine(eventsFd_, line + "\n");
}

int SimServer::CartridgeInstance() const {
    // Start pushes the cartridge last, so its instance is the last index; the result is -1 when
    // there is no cartridge.
    return options_.cartridgePresent ? static_cast<int>(devices_.size()) - 1 : -1;
}

}  // namespace kx
