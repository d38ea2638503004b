#pragma once
// Reading the cartridge's whole code list into a CodeLibrary and writing a library back over
// it, each as a device worker. At the end of each transfer the cartridge's code-space figure is
// fetched for the main window's statistics.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <thread>

#include "codes/CodeLibrary.h"
#include "link/DeviceLink.h"
#include "platform/MessageTarget.h"
#include "platform/Outcome.h"

namespace kx {

// Completion codes (wParam of WM_WORKER_DONE).
inline constexpr uint64_t kCodeListReadDone = 0x1000;
inline constexpr uint64_t kCodeListWriteDone = 0x1001;

// Bits of a cheat's header word on the wire.
inline constexpr uint32_t kCheatWordCountMask = 0x0000FFFFu;
inline constexpr uint32_t kCheatMasterCodeBit = 0x40000000u;  // name begins with "(m)"
inline constexpr uint32_t kCheatFlagBit = 0x80000000u;        // the cheat's flags
// Set in a cheat's first code word as read: the flag too; the bit is cleared before storing.
inline constexpr uint32_t kFirstCodeFlagBit = 0x02000000u;

// The cartridge's code area; the statistics show CartridgeCodeSpaceUsage as a share of it.
inline constexpr uint32_t kCartridgeCodeAreaBytes = 126976;
// The most a list read from the cartridge can hold: whatever the cartridge's own layout, every
// game and every cheat takes at least a 32-bit count or header word of the code area and every
// code word its 4 bytes. A read whose counts go past it is broken off as a failed link (384),
// so a cartridge that reports more than it can hold never keeps the read going.
inline constexpr uint32_t kMaxCodeListWords = kCartridgeCodeAreaBytes / 4;

// What a read found on the cartridge but could not keep in the library (empty games, cheats
// without a name, repeated cheats, games merged by name): the cartridge's counts less the
// library's. A write of the list removes these from the cartridge.
struct CartListShortfall {
    uint32_t games = 0;
    uint32_t cheats = 0;
    bool Any() const { return games != 0 || cheats != 0; }
};

// Figures of the cartridge's list, set by each successful transfer and read by the main window
// when it repaints.
extern std::atomic<uint32_t> CartridgeGameCount;
extern std::atomic<uint32_t> CartridgeCheatCount;
extern std::atomic<int32_t> CartridgeCodeSpaceUsage;  // -1 while unknown

// Filled by the cartridge codes page. The page leaves the library and both flags alone until
// the completion message arrives.
struct CodeTransferParams {
    MessageTarget* notify = nullptr;    // WM_WORKER_DONE 0x1000 / 0x1001
    MessageTarget* progress = nullptr;  // WM_PROGRESS_TEXT, WM_PROGRESS_POS
    CodeLibrary* library = nullptr;     // the cartridge list
    int32_t* listRead = nullptr;        // the page's CartListRead: 1 once a whole list was read
    int32_t* linkStatus = nullptr;      // the page's CartLinkStatus: -1 from the start of a read
    DeviceLink* link = nullptr;         // null: the process's link
    // Optional, for callers that need the outcome (the command-line companion): set to true
    // when a write has sent the whole list, false otherwise.
    bool* written = nullptr;
    // Optional, kept by the owner of the list beside the read flag: set by a read; a write while
    // it holds anything first asks (No by default) whether to remove those entries from the
    // cartridge, and clears it once the list is written.
    CartListShortfall* shortfall = nullptr;
};

// How a read or write of the list ended, and the list's counts it moved.
struct CodeListOutcome : Outcome {
    uint32_t games = 0;  // read or written
    uint32_t cheats = 0;
};

// The workers on the calling thread; each returns how it ended. A command the cartridge refuses
// ends refused with a sentence that says so (the cartridge keeps its list).
CodeListOutcome ReadCodeListWorker(const CodeTransferParams& params);
CodeListOutcome WriteCodeListWorker(const CodeTransferParams& params);
// The same on a new thread; the caller detaches or joins it.
std::thread StartCodeListRead(CodeTransferParams params);
std::thread StartCodeListWrite(CodeTransferParams params);

// The value a code line is sent as: its leading hexadecimal digits, read as the old code-file
// layout reads them (ParseCodeWord: a line of more than 32 bits gives 0xFFFFFFFF), so that the
// cartridge and a file always hold the same word for one line.
uint32_t CodeWordOfText(const std::string& text);
// The texts of a shortfall: the cartridge page's note and the question before a write.
std::string ShortfallNote(const CartListShortfall& shortfall);
std::string ShortfallQuestion(const CartListShortfall& shortfall);
// The text a code word is stored as: 8 lower-case hexadecimal digits.
std::string CodeTextOfWord(uint32_t word);
// The header word written for a cheat: word count, the master bit, the flag bit.
uint32_t CheatHeaderWord(const Cheat& cheat);
uint32_t CheatHeaderWord(std::string_view name, size_t codeCount, uint32_t flags);

}  // namespace kx
