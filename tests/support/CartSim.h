#pragma once
// Starts a kobaltrix-cartsim process on a fresh socket in its own temporary folder, points
// KOBALTRIX_CARTRIDGE at it for the object's lifetime, and stops it at the end. Its state,
// trace and events files live in the same folder.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "link/CartState.h"
#include "tests/support/TestSupport.h"

namespace kx::test {

class CartSim {
  public:
    // Extra flags go to the program as given (e.g. {"--foreign", "2"}). With a state, the
    // state file is written before the start. Fails the test when it does not come up.
    explicit CartSim(std::vector<std::string> flags = {}, const CartState* state = nullptr);
    ~CartSim();
    CartSim(const CartSim&) = delete;
    CartSim& operator=(const CartSim&) = delete;

    bool Running();
    pid_t Pid() const { return pid_; }
    // SIGTERM and wait: the state is kept. Returns the exit status (-1 when killed by a signal).
    int Stop();
    // SIGKILL and wait: nothing is tidied up.
    void Kill();

    const std::string& SocketPath() const { return socket_; }
    std::string StatePath() const { return dir_.File("state.txt"); }
    std::string TracePath() const { return dir_.File("trace.txt"); }
    std::string EventsPath() const { return dir_.File("events.txt"); }
    std::string CartridgeSetting() const { return "sim:" + socket_; }

    std::vector<std::string> Trace() const;   // lines without newlines
    std::vector<std::string> Events() const;  // lines without newlines
    // The events once every opened instance has been closed again, as the program sees it
    // (closes reach it a little after the host's call returns); waits up to 30 s.
    std::vector<std::string> EventsWhenAllClosed() const;
    // The kept state as the file holds it now (Stop() first for the latest).
    CartState State() const;

  private:
    TempDir dir_;
    std::string socket_;
    pid_t pid_ = -1;
    std::unique_ptr<EnvGuard> env_;
};

// Lines of a text file, without their newlines.
std::vector<std::string> ReadLines(const std::string& path);

}  // namespace kx::test
