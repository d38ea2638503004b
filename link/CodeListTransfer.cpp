/*
 * Reads the cartridge's code list into a library and writes a library back, each as an exchange
 * run through RunDeviceOperation. A read polls a list header, then each game's three-packet name,
 * then for each cheat a header and name followed by its code words two to a packet. While reading,
 * the running word total is checked against the code area's size. A write sends the same layout.
 * Both directions then refresh the shared game, cheat and code-space figures. A write is refused
 * until a read has set listRead, and a USB failure in either direction clears that flag again.
 */
#include "link/CodeListTransfer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "codes/CodeFile.h"
#include "link/DeviceWorker.h"
#include "link/LinkExchange.h"
#include "link/LinkNames.h"
#include "platform/MessageBox.h"
#include "res/Strings.h"

namespace kx {

// These are shared figures for the statistics. A code-space usage of -1 marks the figure as
// unknown; it is set when a read starts and when a write breaks off.
std::atomic<uint32_t> CartridgeGameCount{0};
std::atomic<uint32_t> CartridgeCheatCount{0};
std::atomic<int32_t> CartridgeCodeSpaceUsage{-1};

namespace {

// Progress is posted for every second cheat.
void PostCheatProgress(MessageTarget* progress, const char* key, uint32_t done, uint32_t total) {
    // Only even indices post, starting with the first cheat at index 0, so a list of 5 cheats
    // posts at 0, 2 and 4.
    if (done % 2 != 0) {
        return;
    }
    PostProgress(
        progress,
        FormatText(NamedString(key).c_str(), static_cast<int>(done), static_cast<int>(total)), done,
        total);
}

// Fetches the figure the statistics show beside the counts; a refusal leaves it as it was.
void QueryCodeSpaceUsage(DeviceLink& link) {
    if (!StartCartCommand(link, CartCommand::GetCodeSpaceUsage)) {
        return;
    }
    CartridgeCodeSpaceUsage = static_cast<int32_t>(PollCartridge(link).Word0());
}

// The room the counts received so far take in the code area, in 32-bit words.
class ListRoom {
  public:
    // used_ counts one word per game, one per cheat and one per code word. It is kept in 64 bits,
    // so adding counts of up to 0xFFFFFFFF cannot wrap before the comparison.
    void Take(uint64_t words) {
        used_ += words;
        if (used_ > kMaxCodeListWords) {
            // More than the code area can hold: the cartridge is not answering sensibly.
            throw CUsbException(kUsbDataOverrun);
        }
    }

  private:
    uint64_t used_ = 0;
};

std::string ReceiveName(DeviceLink& link, const Packet& first) {
    std::string name;
    TakeWireName(first, 0, name);
    // A name spans three packets. The caller has already polled the first one, whose first word
    // carries the game's cheat count or the cheat's header; the other two are polled here.
    TakeWireName(PollCartridge(link), 1, name);
    TakeWireName(PollCartridge(link), 2, name);
    return CutAtNul(std::move(name));
}

Cheat ReceiveCheat(DeviceLink& link, const CodeTransferParams& params, uint32_t index,
                   uint32_t total, ListRoom& room) {
    Packet first = PollCartridge(link);
    PostCheatProgress(params.progress, "ReadingCodeList", index, total);
    uint32_t header = first.Word0();
    Cheat cheat;
    cheat.name = ReceiveName(link, first);
    cheat.flags = (header & kCheatFlagBit) ? 1 : 0;
    uint32_t words = header & kCheatWordCountMask;
    // The word count is charged to the room before the reserve, so a count the cartridge invents
    // cannot make the reserve ask for more than the code area holds.
    room.Take(words);
    cheat.codes.reserve(words);
    // Codes arrive two to a packet: 3 words take the packets for j = 0 and j = 2, and the second
    // word of that last packet is dropped.
    for (uint32_t j = 0; j < words; j += 2) {
        Packet codes = PollCartridge(link);
        uint32_t word = codes.Word0();
        // The flag can also be carried on the first code word; it is stripped from the code before
        // the text is made.
        if (j == 0 && (word & kFirstCodeFlagBit)) {
            cheat.flags = 1;
            word &= ~kFirstCodeFlagBit;
        }
        cheat.codes.push_back(CodeTextOfWord(word));
        if (j + 1 < words) {
            cheat.codes.push_back(CodeTextOfWord(codes.Word1()));
        }
    }
    return cheat;
}

// What the library could not keep of the counts the cartridge sent.
void NoteShortfall(const CodeTransferParams& params, uint32_t games, uint32_t cheats) {
    if (!params.shortfall) {
        return;
    }
    // The library was cleared before the read, so its counts cover only what this read kept. A
    // shortfall is floored at zero rather than wrapping.
    uint32_t keptGames = static_cast<uint32_t>(params.library->GameCount());
    uint32_t keptCheats = static_cast<uint32_t>(params.library->CheatCount());
    params.shortfall->games = games > keptGames ? games - keptGames : 0;
    params.shortfall->cheats = cheats > keptCheats ? cheats - keptCheats : 0;
}

void ReadList(DeviceLink& link, const CodeTransferParams& params, CodeListOutcome& outcome) {
    if (!StartCartCommand(link, CartCommand::ReadCodeList)) {
        EndAs(outcome, RefusedOutcome(NamedString("CodeListReadRefused")));
        return;
    }
    Packet listHeader = PollCartridge(link);
    // The total cheat count only scales the progress messages, and it is checked against the code
    // area separately from the room.
    uint32_t games = listHeader.Word0();
    uint32_t total = listHeader.Word1();
    ListRoom room;
    room.Take(games);
    if (total > kMaxCodeListWords) {
        throw CUsbException(kUsbDataOverrun);
    }
    uint32_t index = 0;
    uint32_t cheatSum = 0;
    for (uint32_t g = 0; g < games; ++g) {
        Packet first = PollCartridge(link);
        uint32_t cheats = first.Word0();
        room.Take(cheats);
        std::string gameName = ReceiveName(link, first);
        cheatSum += cheats;
        for (uint32_t c = 0; c < cheats; ++c) {
            params.library->AddCheat(gameName, ReceiveCheat(link, params, index, total, room));
            ++index;
        }
    }
    *params.listRead = 1;
    // listRead and the shared figures change only after the last cheat has arrived, so a list cut
    // short never allows a write to go over the cartridge's codes.
    CartridgeGameCount = games;
    CartridgeCheatCount = cheatSum;
    NoteShortfall(params, games, cheatSum);
    outcome.games = games;
    outcome.cheats = cheatSum;
    EndAs(outcome, DoneOutcome());  // the list shown is the word
    // The outcome is already marked done at this point; if this query breaks the exchange,
    // Finished still replaces it with the broken-exchange outcome.
    QueryCodeSpaceUsage(link);
}

void SendName(DeviceLink& link, const std::string& name, uint32_t word0) {
    for (int part = 0; part < 3; ++part) {
        // Only the first of the three packets carries word0; the other two carry only their part
        // of the name.
        Packet packet = Packet::FromWords(part == 0 ? word0 : 0, 0);
        PutWireName(name, part, packet);
        ExchangePacket(link, packet);
    }
}

void SendCheat(DeviceLink& link, const CheatView& cheat) {
    uint32_t header = CheatHeaderWord(cheat.Name(), cheat.CodeCount(), cheat.Flags());
    SendName(link, std::string(cheat.Name()), header);
    // The count is read back from the header, which caps it at 0xFFFF, so a cheat with more codes
    // sends only its first 0xFFFF. Three codes go out as (c0, c1) then (c2, 0).
    size_t words = header & kCheatWordCountMask;
    CodeLines::iterator line = cheat.Codes().begin();
    for (size_t j = 0; j < words; j += 2) {
        uint32_t first = ParseCodeWord(*line++);
        uint32_t second = j + 1 < words ? ParseCodeWord(*line++) : 0;
        ExchangePacket(link, Packet::FromWords(first, second));
    }
}

void WriteList(DeviceLink& link, const CodeTransferParams& params, uint32_t total,
               CodeListOutcome& outcome) {
    if (!StartCartCommand(link, CartCommand::WriteCodeList)) {
        EndAs(outcome, RefusedOutcome(NamedString("CodeListWriteRefused")));
        return;
    }
    const CodeLibrary& library = *params.library;
    uint32_t games = static_cast<uint32_t>(library.GameCount());
    // The game count goes first, then each game's name packets with its cheat count in the first
    // word, then its cheats. This is the same order ReadList consumes.
    ExchangePacket(link, Packet::FromWords(games, 0));
    uint32_t index = 0;
    uint32_t cheatSum = 0;
    for (size_t g = 0; g < library.GameCount(); ++g) {
        GameView game = library.Game(g);
        uint32_t cheats = static_cast<uint32_t>(game.CheatCount());
        SendName(link, std::string(game.Name()), cheats);
        cheatSum += cheats;
        for (size_t c = 0; c < game.CheatCount(); ++c) {
            PostCheatProgress(params.progress, "WritingCodeList", index, total);
            SendCheat(link, game.CheatAt(c));
            ++index;
        }
    }
    CartridgeCheatCount = cheatSum;
    CartridgeGameCount = games;
    if (params.written) {
        *params.written = true;
    }
    if (params.shortfall) {
        *params.shortfall = CartListShortfall();  // the cartridge now holds the list as it is
    }
    outcome.games = games;
    outcome.cheats = cheatSum;
    EndAs(outcome,
          DoneOutcome(FormatText(NamedString("CodesWrittenNotice").c_str(),
                                 static_cast<unsigned>(games), static_cast<unsigned>(cheatSum))));
    QueryCodeSpaceUsage(link);
}

// The outcome once the exchange is over: a broken exchange overrides what it had set.
CodeListOutcome Finished(CodeListOutcome outcome, ExchangeEnd end) {
    if (end != ExchangeEnd::Completed) {
        EndAs(outcome, BrokenExchangeOutcome(end));
    }
    return outcome;
}

DeviceOperation CodeListOperation(const CodeTransferParams& params, uint64_t completion) {
    DeviceOperation operation;
    operation.link = params.link;
    operation.notify = params.notify;
    operation.completionCode = completion;
    // The failure message needs a link even when params carries none, hence the fallback. The
    // handler captures the listRead pointer, which must stay valid while the operation runs.
    // Clearing it forces a new read before the next write.
    DeviceLink* link = params.link ? params.link : &TheDeviceLink();
    int32_t* listRead = params.listRead;
    operation.onUsbFailure = [link, listRead](const CUsbException&) {
        *listRead = 0;
        ShowUsbFailure(Str::CantConnectToYourHardware, *link);
    };
    return operation;
}

}  // namespace

uint32_t CodeWordOfText(const std::string& text) {
    return ParseCodeWord(text);
}

std::string ShortfallNote(const CartListShortfall& shortfall) {
    return FormatText(NamedString("CartListShortfall").c_str(), static_cast<int>(shortfall.games),
                      static_cast<int>(shortfall.cheats));
}

std::string ShortfallQuestion(const CartListShortfall& shortfall) {
    return FormatText(NamedString("CartListShortfallWrite").c_str(),
                      static_cast<int>(shortfall.games), static_cast<int>(shortfall.cheats));
}

std::string CodeTextOfWord(uint32_t word) {
    char text[16];
    // Produces eight lowercase hex digits with leading zeros: 0x1A gives "0000001a".
    std::snprintf(text, sizeof text, "%8.8lx", static_cast<unsigned long>(word));
    return text;
}

uint32_t CheatHeaderWord(std::string_view name, size_t codeCount, uint32_t flags) {
    // More code words than the header can count are left off, so that what is sent always
    // matches the count the cartridge expects.
    uint32_t header = static_cast<uint32_t>(std::min<size_t>(codeCount, 0xFFFF));
    // A name starting "(m)" or "(M)" marks a master code. For example, "(M) X" with 70000 codes
    // and flags 0 gives 0xFFFF with kCheatMasterCodeBit set.
    if (name.size() >= 3 && name[0] == '(' && (name[1] == 'm' || name[1] == 'M') &&
        name[2] == ')') {
        header |= kCheatMasterCodeBit;
    }
    if (flags != 0) {
        header |= kCheatFlagBit;
    }
    return header;
}

uint32_t CheatHeaderWord(const Cheat& cheat) {
    return CheatHeaderWord(cheat.name, cheat.codes.size(), cheat.flags);
}

CodeListOutcome ReadCodeListWorker(const CodeTransferParams& params) {
    // The figures are reset and the library cleared before any exchange, so a failed read leaves
    // an empty library, listRead at 0 and the usage unknown.
    CartridgeCodeSpaceUsage = -1;
    *params.listRead = 0;
    *params.linkStatus = -1;
    params.library->Clear();
    CodeListOutcome outcome;
    // The outcome starts as failed, so an exchange that stops before ReadList sets an outcome
    // keeps this result.
    EndAs(outcome, FailedOutcome(NamedString("OperationBrokeOff")));
    DeviceOperation operation = CodeListOperation(params, kCodeListReadDone);
    operation.exchange = [&params, &outcome](DeviceLink& link) { ReadList(link, params, outcome); };
    return Finished(outcome, RunDeviceOperation(operation));
}

CodeListOutcome WriteCodeListWorker(const CodeTransferParams& params) {
    // total is taken before anything changes, and it only scales the progress messages.
    uint32_t total = static_cast<uint32_t>(params.library->CheatCount());
    if (params.written) {
        *params.written = false;
    }
    CodeListOutcome outcome;
    // FinishDeviceOperation is still called with the write's completion code on each path that
    // sends nothing.
    if (*params.listRead == 0) {
        // Writing over a list that was never read would lose the cartridge's codes.
        ShowMessageId(Str::CodesNotReadYet);
        params.library->Clear();
        FinishDeviceOperation(CodeListOperation(params, kCodeListWriteDone));
        return EndAs(outcome, ToldOutcome(Ending::Refused));
    }
    // Any answer other than Yes cancels, including the default button, No.
    if (params.shortfall && params.shortfall->Any() &&
        ShowMessage(ShortfallQuestion(*params.shortfall),
                    MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION) != IDYES) {
        // Nothing is sent: the cartridge keeps what this list cannot show.
        FinishDeviceOperation(CodeListOperation(params, kCodeListWriteDone));
        return EndAs(outcome, CancelledOutcome());
    }
    EndAs(outcome, FailedOutcome(NamedString("OperationBrokeOff")));
    DeviceOperation operation = CodeListOperation(params, kCodeListWriteDone);
    operation.exchange = [&params, total, &outcome](DeviceLink& link) {
        WriteList(link, params, total, outcome);
    };
    const ExchangeEnd end = RunDeviceOperation(operation);
    if (end != ExchangeEnd::Completed) {
        // A write broken off leaves the cartridge's code space unknown: the statistics must not
        // go on showing the figure of the list it held before.
        CartridgeCodeSpaceUsage = -1;
    }
    return Finished(outcome, end);
}

std::thread StartCodeListRead(CodeTransferParams params) {
    // params is copied into the thread, but the library, counters and link it points to must
    // outlive the thread. The returned std::thread must be joined or detached before it is
    // destroyed.
    return std::thread([params] { ReadCodeListWorker(params); });
}

std::thread StartCodeListWrite(CodeTransferParams params) {
    return std::thread([params] { WriteCodeListWorker(params); });
}

}  // namespace kx
