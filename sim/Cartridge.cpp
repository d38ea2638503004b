/*
 * Simulates the cartridge end of the packet protocol as a state machine driven one host packet at
 * a time. Answer dispatches on phase_. StartCommand either queues a whole reply into outgoing_ for
 * later polls to drain, or switches into a receive phase for a code list, a save or a firmware
 * image. A received code list is built in staged_ and swapped into the state only when it is
 * complete and fits the code area; save bytes are written in place; firmware is kept only when its
 * CRC matches. Each change to the kept state sets changed_, which the owner reads and clears with
 * TakeChanged.
 */
#include "sim/Cartridge.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kx {
namespace {

// Bit 31 of a cheat header. FinishCheat keeps this bit and bit 30 and replaces everything else
// with the word count.
constexpr uint32_t kCheatFlagBit = 0x80000000u;

// An acknowledgement is whatever a default-built Packet holds. A refusal carries 1 in the first
// word and 0 in the second.
Packet Accepted() {
    return Packet();
}

Packet Refused() {
    return Packet::FromWords(1, 0);
}

// The cartridge checks the firmware it is sent with a CRC-32 of its own, written here apart from
// the host's (link/FirmwareFile.cpp) on purpose: sharing one would let a wrong CRC on the host
// side pass unnoticed, as both ends would agree on it.
uint32_t Crc32(const std::string& bytes) {
    // The 256-entry lookup table is built once, on the first call, by the initializing lambda.
    // Each entry is the byte value run through eight shift-and-xor steps with the reflected
    // standard CRC-32 polynomial.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> made{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            made[i] = c;
        }
        return made;
    }();
    // Standard CRC-32: start from all ones, fold in one byte per table lookup, and invert at the
    // end. An empty string therefore yields 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (char byte : bytes) {
        crc = table[(crc ^ static_cast<uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

// The 20 name bytes split over three packets: 4 in the first (bytes 4-7), 8 and 8.
void PutName(const std::string& name, int part, Packet& packet) {
    // Maps a name part to its source offset, its length and its place in the packet. Part 0 takes
    // name bytes 0-3 into packet bytes 4-7, leaving bytes 0-3 for the count or header word. Part 1
    // takes bytes 4-11 and part 2 takes bytes 12-19, each filling the whole packet.
    int from = part == 0 ? 0 : part == 1 ? 4 : 12;
    int at = part == 0 ? 4 : 0;
    int count = part == 0 ? 4 : 8;
    for (int i = 0; i < count; ++i) {
        size_t index = static_cast<size_t>(from + i);
        // Names shorter than 20 bytes are padded with zeros; bytes past the twentieth are never
        // sent.
        packet.bytes[at + i] = index < name.size() ? static_cast<uint8_t>(name[index]) : 0;
    }
}

void TakeName(const Packet& packet, int part, std::string& name) {
    int at = part == 0 ? 4 : 0;
    int count = part == 0 ? 4 : 8;
    // Appends the raw bytes of the part, padding included, so a name built from all three parts is
    // always exactly 20 bytes long.
    name.append(reinterpret_cast<const char*>(packet.bytes.data()) + at, count);
}

// The version a flashed image reports: the word after a "KXFV" mark at the end of the image.
std::optional<uint32_t> ImageVersion(const std::string& image) {
    // Only an image of exactly the firmware size whose last 8 bytes start with the mark reports a
    // version. Anything else yields nullopt.
    if (image.size() != kCartFirmwareBytes ||
        image.compare(kCartFirmwareBytes - 8, 4, "KXFV") != 0) {
        return std::nullopt;
    }
    Packet last;
    // The last 8 bytes go through a Packet so that the version word is read with the same byte
    // order as any packet's second word.
    std::memcpy(last.bytes.data(), image.data() + kCartFirmwareBytes - 8, 8);
    return last.Word1();
}

}  // namespace

Cartridge::Cartridge(CartState state, CartFaults faults)
    : state_(std::move(state)), faults_(std::move(faults)) {
    // Room for the largest reply, a save backup: one size packet plus one packet per 8 bytes of
    // the largest save. The image buffer likewise holds a whole firmware.
    outgoing_.reserve(1 + kCartMaxSaveBytes / 8);
    image_.reserve(kCartFirmwareBytes);
}

// Read-and-clear, so each change is reported once and the caller writes the state once per change.
bool Cartridge::TakeChanged() {
    bool changed = changed_;
    changed_ = false;
    return changed;
}

CartSaveKind Cartridge::SaveKind() const {
    // A forced unsupported save wins over a forced missing save, and both win over the kept kind.
    if (faults_.unsupportedSave) {
        return CartSaveKind::Unsupported;
    }
    if (faults_.noSave) {
        return CartSaveKind::None;
    }
    return state_.saveKind;
}

uint32_t Cartridge::FirmwareVersion() const {
    // A forced version is only reported. The stored version changes only through a firmware write.
    return faults_.firmwareVersion.value_or(state_.firmwareVersion);
}

void Cartridge::Reset() {
    // Only a real restore that got at least one packet in before the interruption counts as a
    // change; a pretended restore wrote nothing.
    if (phase_ == Phase::SaveData && saveOffset_ > 0 && !pretending_) {
        changed_ = true;  // what arrived of an interrupted restore is on the game cartridge
    }
    phase_ = Phase::Idle;
    next_ = 0;
    outgoing_.clear();
    staged_.clear();
    image_.clear();
}

Packet Cartridge::Answer(const Packet& host) {
    uint8_t code = 0;
    switch (phase_) {
        case Phase::Idle:
            if (IsCommandPacket(host, &code)) {
                return StartCommand(code);
            }
            // This is also what a host receives when it keeps polling after the last packet of a
            // reply, because the phase is then back to Idle.
            return Packet::FromWords(0xFF, 0);  // nothing asked for: not a command
        case Phase::Sending:
            // A command packet interrupts a reply still being fetched: the rest of the queue is
            // dropped and the new command starts.
            if (IsCommandPacket(host, &code)) {
                // The host gave up on the data it was fetching and starts over.
                Reset();
                return StartCommand(code);
            }
            if (next_ < outgoing_.size()) {
                Packet reply = outgoing_[next_++];
                // Switching to Idle on the last queued packet makes the host's next packet be read
                // as a new command.
                if (next_ == outgoing_.size()) {
                    phase_ = Phase::Idle;
                }
                return reply;
            }
            // An exhausted queue in the Sending phase ends the reply with a default packet.
            phase_ = Phase::Idle;
            return Packet();
        default:
            return Receive(host);
    }
}

Packet Cartridge::StartCommand(uint8_t code) {
    // A refused command changes nothing: the refusal is checked before the queue is cleared or the
    // phase moves.
    if (faults_.refused.count(code)) {
        return Refused();
    }
    outgoing_.clear();
    next_ = 0;
    switch (static_cast<CartCommand>(code)) {
        case CartCommand::ReadCodeList:
            QueueCodeList();
            break;
        case CartCommand::WriteCodeList:
            staged_.clear();
            // The byte count starts at 8 for the list header. Each game and cheat adds its own
            // size as its packets complete, and overflow_ is cleared only here.
            stagedBytes_ = 8;
            overflow_ = false;
            phase_ = Phase::ListHeader;
            return Accepted();
        case CartCommand::WriteFirmware:
            image_.clear();
            phase_ = Phase::FirmwareData;
            return Accepted();
        case CartCommand::GetGameHeader: {
            // Commands that touch the game cartridge are refused when none is inserted, whether
            // the absence is real or forced.
            if (!GameInserted()) {
                return Refused();
            }
            // The 20-byte game header goes out in three packets: bytes 0-7, then bytes 8-11 in the
            // first half of the second packet, then bytes 12-19.
            for (int i = 0; i < 3; ++i) {
                Packet packet;
                int from = i == 0 ? 0 : i == 1 ? 8 : 12;
                int count = i == 1 ? 4 : 8;
                std::memcpy(packet.bytes.data(), state_.gameHeader.data() + from, count);
                outgoing_.push_back(packet);
            }
            break;
        }
        case CartCommand::ReadSave:
            if (!GameInserted()) {
                return Refused();
            }
            QueueSave();
            break;
        case CartCommand::WriteSave:
            if (!GameInserted()) {
                return Refused();
            }
            phase_ = Phase::SaveSize;
            return Accepted();
        case CartCommand::GetCodeSpaceUsage:
            // Single-packet replies carry the value in the first word and 0 in the second.
            outgoing_.push_back(Packet::FromWords(CodeSpaceUsage(state_.games), 0));
            break;
        case CartCommand::GetFirmwareVersion:
            outgoing_.push_back(Packet::FromWords(FirmwareVersion(), 0));
            break;
        default:
            return Packet::FromWords(0xFF, 0);
    }
    // The command packet itself gets the acknowledgement. Queued data is handed out one packet per
    // following host packet, and a command that queued nothing stays Idle.
    phase_ = outgoing_.empty() ? Phase::Idle : Phase::Sending;
    return Accepted();
}

void Cartridge::QueueCodeList() {
    // The first packet carries the game count, which the claim fault may forge, and the true total
    // of cheats, which no claim fault alters.
    uint32_t totalCheats = 0;
    for (const CartGame& game : state_.games) {
        totalCheats += static_cast<uint32_t>(game.cheats.size());
    }
    uint32_t games = faults_.claimGames.value_or(static_cast<uint32_t>(state_.games.size()));
    outgoing_.push_back(Packet::FromWords(games, totalCheats));
    for (const CartGame& game : state_.games) {
        // A forged cheat count goes into every game's first name packet, but the cheats actually
        // queued are still the kept ones.
        uint32_t cheats = faults_.claimCheats.value_or(static_cast<uint32_t>(game.cheats.size()));
        for (int part = 0; part < 3; ++part) {
            Packet packet = Packet::FromWords(part == 0 ? cheats : 0, 0);
            PutName(game.name, part, packet);
            outgoing_.push_back(packet);
        }
        for (const CartCheat& cheat : game.cheats) {
            for (int part = 0; part < 3; ++part) {
                uint32_t words =
                    faults_.claimWords.value_or(static_cast<uint16_t>(cheat.words.size()));
                // The header keeps its upper 16 bits and takes the word count in the lower 16. For
                // example, header 0x80000003 with 5 words becomes 0x80000005.
                uint32_t header = (cheat.header & ~0xFFFFu) | words;
                Packet packet = Packet::FromWords(part == 0 ? header : 0, 0);
                PutName(cheat.name, part, packet);
                outgoing_.push_back(packet);
            }
            // Code words go two per packet, and an odd count leaves 0 in the last packet's second
            // word. For example, 5 words take 3 packets, the last holding word 4 and 0.
            for (size_t j = 0; j < cheat.words.size(); j += 2) {
                uint32_t second = j + 1 < cheat.words.size() ? cheat.words[j + 1] : 0;
                outgoing_.push_back(Packet::FromWords(cheat.words[j], second));
            }
        }
    }
}

void Cartridge::QueueSave() {
    switch (SaveKind()) {
        case CartSaveKind::Unsupported:
            // With no save to back up, the reply is a single packet whose second word gives the
            // reason: all ones for an unsupported save, all ones but the lowest bit for no save.
            outgoing_.push_back(Packet::FromWords(0, 0xFFFFFFFFu));
            return;
        case CartSaveKind::None:
            outgoing_.push_back(Packet::FromWords(0, 0xFFFFFFFEu));
            return;
        default:
            break;
    }
    const std::string& save = state_.save;
    // A forged size changes only the size packet; the data packets that follow still cover the
    // kept save.
    uint32_t size = faults_.claimSaveSize.value_or(static_cast<uint32_t>(save.size()));
    outgoing_.push_back(Packet::FromWords(size, 0));
    // One packet goes out per started 8 bytes. For example, a 10-byte save gives the size packet
    // and two data packets, the second holding bytes 8-9 followed by padding.
    for (size_t i = 0; i < save.size(); i += 8) {
        Packet packet;
        packet.bytes.fill(0xFF);  // an image that ends inside a packet is padded as erased memory
        std::memcpy(packet.bytes.data(), save.data() + i, std::min<size_t>(8, save.size() - i));
        outgoing_.push_back(packet);
    }
}

Packet Cartridge::Receive(const Packet& host) {
    switch (phase_) {
        case Phase::ListHeader:
        case Phase::GamePacket:
        case Phase::CheatPacket:
        case Phase::CodePacket:
            ReceiveListPacket(host);
            return Accepted();
        case Phase::SaveSize: {
            // The first word after a save-write command is the length. The reply's second word is
            // all ones when the write will only be pretended, and 0 otherwise. A length of 0 ends
            // the command at once without marking a change.
            saveLength_ = host.Word0();
            saveOffset_ = 0;
            pretending_ = state_.pretendRestore || faults_.pretendRestore;
            phase_ = saveLength_ == 0 ? Phase::Idle : Phase::SaveData;
            return Packet::FromWords(0, pretending_ ? 0xFFFFFFFFu : 0);
        }
        case Phase::SaveData:
            ReceiveSavePacket(host);
            return Accepted();
        case Phase::FirmwareData:
        case Phase::FirmwareFinal:
            return ReceiveFirmwarePacket(host);
        // Only receive phases are expected here; anything else drops back to Idle.
        default:
            phase_ = Phase::Idle;
            return Packet();
    }
}

void Cartridge::StageBytes(uint64_t bytes) {
    // Counts the bytes the list would take in the code area. Once overflow_ is set it stays set
    // until the next code-list command, so later games and cheats are still counted and read. For
    // example, one game with one cheat of 4 words stages 8 + 24 + 24 + 16 = 72 bytes.
    stagedBytes_ += bytes;
    if (stagedBytes_ > kCartCodeAreaBytes) {
        // More than the code area holds: the rest is taken in and forgotten, and the list
        // already stored stays as it was.
        overflow_ = true;
        staged_.clear();
        staged_.shrink_to_fit();
    }
}

void Cartridge::ReceiveListPacket(const Packet& host) {
    switch (phase_) {
        case Phase::ListHeader:
            // A list of zero games is complete at once and replaces the stored list with an empty
            // one.
            gamesLeft_ = host.Word0();
            if (gamesLeft_ == 0) {
                CommitList();
                return;
            }
            phase_ = Phase::GamePacket;
            part_ = 0;
            return;
        case Phase::GamePacket:
            // The first of the three name packets also carries the game's cheat count in its first
            // word.
            if (part_ == 0) {
                game_ = CartGame();
                cheatsLeft_ = host.Word0();
            }
            TakeName(host, part_, game_.name);
            if (++part_ < 3) {
                return;
            }
            // A game costs 24 bytes, counted once all three of its name packets are in.
            StageBytes(24);
            part_ = 0;
            if (cheatsLeft_ == 0) {
                FinishGame();
            } else {
                phase_ = Phase::CheatPacket;
            }
            return;
        case Phase::CheatPacket:
            if (part_ == 0) {
                cheat_ = CartCheat();
                cheat_.header = host.Word0();
                // The low 16 bits of the header give the number of code words that follow.
                wordsLeft_ = cheat_.header & 0xFFFF;
            }
            TakeName(host, part_, cheat_.name);
            if (++part_ < 3) {
                return;
            }
            // A cheat costs 24 bytes plus 4 per code word. It is counted before its words arrive,
            // so an overflow is known while they are still coming.
            StageBytes(24 + 4ull * wordsLeft_);
            part_ = 0;
            if (wordsLeft_ == 0) {
                FinishCheat();
            } else {
                phase_ = Phase::CodePacket;
            }
            return;
        case Phase::CodePacket: {
            // Each code packet carries up to two words; when only one word is left, only the first
            // is taken. After an overflow, words are read but not kept, so the count of remaining
            // packets stays in step.
            uint32_t take = std::min<uint32_t>(wordsLeft_, 2);
            if (!overflow_) {
                cheat_.words.push_back(host.Word0());
                if (take == 2) {
                    cheat_.words.push_back(host.Word1());
                }
            }
            wordsLeft_ -= take;
            if (wordsLeft_ == 0) {
                FinishCheat();
            }
            return;
        }
        default:
            return;
    }
}

void Cartridge::FinishCheat() {
    if (!overflow_) {
        // Only the word count and the two flag bits mean anything to the cartridge.
        cheat_.header = (cheat_.header & (kCheatFlagBit | 0x40000000u)) |
                        static_cast<uint32_t>(cheat_.words.size());
        game_.cheats.push_back(std::move(cheat_));
    }
    cheat_ = CartCheat();
    // cheatsLeft_ counts down once per finished cheat, and the last cheat of a game closes the
    // game.
    if (--cheatsLeft_ > 0) {
        phase_ = Phase::CheatPacket;
        part_ = 0;
    } else {
        FinishGame();
    }
}

void Cartridge::FinishGame() {
    if (!overflow_) {
        staged_.push_back(std::move(game_));
    }
    game_ = CartGame();
    // gamesLeft_ counts down the same way, and the last game commits the list.
    if (--gamesLeft_ > 0) {
        phase_ = Phase::GamePacket;
        part_ = 0;
    } else {
        CommitList();
    }
}

void Cartridge::CommitList() {
    if (!overflow_) {
        // Swapping puts the new list into the state and leaves the old one in staged_, which is
        // then cleared. On overflow the kept list stays as it was and nothing is marked changed.
        state_.games.swap(staged_);
        changed_ = true;
    }
    staged_.clear();
    phase_ = Phase::Idle;
}

void Cartridge::ReceiveSavePacket(const Packet& host) {
    if (!pretending_) {
        std::string& save = state_.save;
        for (uint32_t i = 0; i < 8; ++i) {
            uint64_t at = static_cast<uint64_t>(saveOffset_) + i;
            // Bytes are written only inside both the announced length and the kept save's current
            // size. The save is never grown, and bytes beyond it are dropped.
            if (at < saveLength_ && at < save.size()) {
                save[at] = static_cast<char>(host.bytes[i]);
            }
        }
    }
    // Every packet moves the offset by 8, so a 20-byte restore ends on the third packet, at offset
    // 24.
    saveOffset_ += 8;
    if (saveOffset_ >= saveLength_) {
        if (!pretending_) {
            changed_ = true;
        }
        phase_ = Phase::Idle;
    }
}

Packet Cartridge::ReceiveFirmwarePacket(const Packet& host) {
    // Each packet appends 8 bytes until the image reaches the firmware size; the one packet after
    // that is the check.
    if (image_.size() < kCartFirmwareBytes) {
        image_.append(reinterpret_cast<const char*>(host.bytes.data()), 8);
        if (image_.size() == kCartFirmwareBytes) {
            phase_ = Phase::FirmwareFinal;
        }
        return Accepted();
    }
    phase_ = Phase::Idle;
    // The packet after the image carries the CRC-32 of the whole image in its first word. The
    // command ends whether it matches or not.
    if (host.Word0() != Crc32(image_)) {
        image_.clear();
        return Refused();  // the image is not taken; the old firmware stays
    }
    state_.firmware = image_;
    // The stored version follows the image only if the image carries the version mark; otherwise
    // it keeps its old value.
    if (std::optional<uint32_t> version = ImageVersion(image_)) {
        state_.firmwareVersion = *version;
    }
    image_.clear();
    changed_ = true;
    return Accepted();
}

}  // namespace kx
