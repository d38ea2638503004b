#pragma once
// The cartridge's side of the packet protocol: for every 8-byte packet from the host exactly
// one 8-byte answer, worked out from the position in the running command, over real state.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "link/CartState.h"
#include "link/Packet.h"

namespace kx {

// Conditions forced from the command line on top of the kept state; never written back.
struct CartFaults {
    bool noGame = false;
    bool noSave = false;
    bool unsupportedSave = false;
    bool pretendRestore = false;
    std::optional<uint32_t> firmwareVersion;
    std::set<uint8_t> refused;  // command codes answered as refused
    // A cartridge that lies: counts it reports in place of the true ones, whatever follows.
    std::optional<uint32_t> claimGames;     // the code list's game count
    std::optional<uint32_t> claimCheats;    // every game's cheat count
    std::optional<uint16_t> claimWords;     // every cheat's code word count
    std::optional<uint32_t> claimSaveSize;  // the save size of a backup
};

class Cartridge {
  public:
    Cartridge(CartState state, CartFaults faults);

    // The answer to one packet from the host.
    Packet Answer(const Packet& host);
    // Back to waiting for a command; an unfinished transfer ends where it stands (a code list
    // is only taken when complete; save bytes that arrived stay written).
    void Reset();

    const CartState& State() const { return state_; }
    // True once per change of the kept state.
    bool TakeChanged();

  private:
    enum class Phase {
        Idle,
        Sending,     // answering polls from outgoing_
        ListHeader,  // receiving a code list
        GamePacket,
        CheatPacket,
        CodePacket,
        SaveSize,  // receiving a save
        SaveData,
        FirmwareData,  // receiving a firmware image
        FirmwareFinal,
    };

    Packet StartCommand(uint8_t code);
    Packet Receive(const Packet& host);
    void ReceiveListPacket(const Packet& host);
    void FinishCheat();
    void FinishGame();
    void CommitList();
    void ReceiveSavePacket(const Packet& host);
    Packet ReceiveFirmwarePacket(const Packet& host);
    void QueueCodeList();
    void QueueSave();
    void StageBytes(uint64_t bytes);
    bool GameInserted() const { return state_.gameInserted && !faults_.noGame; }
    CartSaveKind SaveKind() const;
    uint32_t FirmwareVersion() const;

    CartState state_;
    CartFaults faults_;
    bool changed_ = false;

    Phase phase_ = Phase::Idle;
    std::vector<Packet> outgoing_;  // kept between commands, so its storage is reused
    size_t next_ = 0;

    // Code list being received.
    std::vector<CartGame> staged_;
    uint64_t stagedBytes_ = 0;
    bool overflow_ = false;
    uint32_t gamesLeft_ = 0;
    uint32_t cheatsLeft_ = 0;
    uint32_t wordsLeft_ = 0;
    int part_ = 0;  // which of the three name packets comes next
    CartGame game_;
    CartCheat cheat_;

    // Save being received.
    uint32_t saveLength_ = 0;
    uint32_t saveOffset_ = 0;
    bool pretending_ = false;

    // Firmware being received.
    std::string image_;
};

}  // namespace kx
