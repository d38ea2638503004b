#pragma once
// kobaltrix-cartsim's driver side: the listening socket, one connection per opened instance,
// the driver's control requests, and the cartridge's bulk pipes. One thread, poll-driven; all
// buffers are fixed, so a long run does not grow.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/Packet.h"
#include "link/SimWire.h"
#include "link/UsbStatus.h"
#include "sim/Cartridge.h"
#include "sim/SimOptions.h"

namespace kx {

class SimServer {
  public:
    explicit SimServer(SimOptions options);
    ~SimServer();

    // Loads or creates the state, opens the trace and listens; false (error says why) on failure.
    bool Start(std::string& error);
    // Serves until SIGTERM, SIGINT or SIGHUP; keeps the state on the way out.
    void Run();

  private:
    using Clock = std::chrono::steady_clock;

    struct Connection {
        int fd = -1;
        int instance = -1;  // -1 until opened
        uint8_t endpoint = 0;
    };

    struct Device {
        bool cartridge = false;
        bool configured = false;
    };

    struct Delayed {
        Clock::time_point due;
        Packet packet;
    };

    void Accept();
    void Serve(Connection& connection);
    void Drop(Connection& connection);
    void Answer(Connection& connection, uint32_t status, uint32_t value, const void* payload,
                uint32_t size);
    void Control(Connection& connection, const SimHeader& header, const uint8_t* payload,
                 uint32_t size);
    UsbStatus ControlRequest(Connection& connection, uint32_t code, const uint8_t* in,
                             uint32_t inSize, uint8_t* out, uint32_t outSize, uint32_t& returned);
    void HostPacket(const Packet& packet);
    void Deliver(const Packet& packet);
    void FlushHeld(Connection& connection);
    void DeliverDue();
    int PollTimeout() const;
    void ResetCartridge();
    void KeepState();
    void Trace(const char* prefix, const Packet& packet);
    void Event(const std::string& line);
    int CartridgeInstance() const;

    SimOptions options_;
    std::unique_ptr<Cartridge> cartridge_;
    std::vector<Device> devices_;
    std::array<Connection, 64> connections_{};
    int listenFd_ = -1;
    int traceFd_ = -1;
    int eventsFd_ = -1;
    int64_t answered_ = 0;

    // Answers waiting for an IN reader, and answers waiting out the --delay.
    std::array<Packet, 16> held_{};
    size_t heldHead_ = 0;
    size_t heldCount_ = 0;
    std::array<Delayed, 16> delayed_{};
    size_t delayedHead_ = 0;
    size_t delayedCount_ = 0;
};

}  // namespace kx
