#include "codes/RepeatedCheats.h"

#include <algorithm>
#include <cstring>

#include "platform/Win1252.h"

namespace kx {
namespace {

uint64_t Mix(uint64_t key, uint64_t value) {
    key ^= value + 0x9E3779B97F4A7C15ull + (key << 6) + (key >> 2);
    return key * 0xFF51AFD7ED558CCDull;
}

uint64_t Head8(std::string_view bytes) {
    uint64_t value = 0;
    std::memcpy(&value, bytes.data(), std::min<size_t>(8, bytes.size()));
    return value;
}

// A few numbers that two cheats the duplicate test calls equal always share: the name's length
// (folding keeps lengths), the number and stored bytes of the code lines, and their first and
// last bytes. Different keys prove two cheats different; equal keys send them to the full test.
uint64_t QuickKey(size_t nameLength, uint32_t codeCount, std::string_view codeBytes) {
    uint64_t key = Mix(nameLength, codeCount);
    key = Mix(key, codeBytes.size());
    if (codeBytes.size() > 4) {
        key = Mix(key, Head8(codeBytes.substr(4)));
        key = Mix(
            key, Head8(codeBytes.substr(codeBytes.size() - std::min<size_t>(8, codeBytes.size()))));
    }
    return key;
}

// Up to this many cheats, comparing every pair of keys is cheaper than sorting them.
constexpr size_t kPairwiseKeyLimit = 32;

// Written without an early exit so that the compiler can compare several keys at once.
bool AnyKeyShared(const std::vector<uint64_t>& keys) {
    bool shared = false;
    for (size_t i = 1; i < keys.size(); ++i) {
        uint64_t key = keys[i];
        for (size_t j = 0; j < i; ++j) {
            shared |= keys[j] == key;
        }
    }
    return shared;
}

bool SameCheat(const CodeLibrary& library, const CheatRecord& a, const CheatRecord& b) {
    if (a.codeCount != b.codeCount || a.name.length != b.name.length) {
        return false;
    }
    CheatView first(library, a);
    CheatView second(library, b);
    return first.CodeBytes() == second.CodeBytes() && EqualsNoCase(first.Name(), second.Name());
}

}  // namespace

void RepeatedCheats::Note(size_t nameLength, uint32_t codeCount, std::string_view codeBytes) {
    keys_.push_back(QuickKey(nameLength, codeCount, codeBytes));
}

void RepeatedCheats::Drop(const CodeLibrary& library, std::vector<CheatRecord>& cheats) {
    if (cheats.size() <= kPairwiseKeyLimit && !AnyKeyShared(keys_)) {
        return;
    }
    sorted_.clear();
    for (size_t i = 0; i < cheats.size(); ++i) {
        sorted_.emplace_back(keys_[i], static_cast<uint32_t>(i));
    }
    // Sorted by key, then by position: cheats that may be equal end up side by side, in the
    // order they were added.
    std::sort(sorted_.begin(), sorted_.end());
    auto sharesKey = [](const auto& a, const auto& b) { return a.first == b.first; };
    if (std::adjacent_find(sorted_.begin(), sorted_.end(), sharesKey) == sorted_.end()) {
        return;
    }
    // AddCheat skips a cheat equal to one already kept; equal cheats share a key, so only the
    // earlier cheats of the same key need asking.
    std::vector<bool> dropped(cheats.size(), false);
    for (size_t run = 0; run < sorted_.size();) {
        size_t end = run + 1;
        while (end < sorted_.size() && sorted_[end].first == sorted_[run].first) {
            ++end;
        }
        for (size_t i = run + 1; i < end; ++i) {
            for (size_t j = run; j < i; ++j) {
                uint32_t earlier = sorted_[j].second;
                if (!dropped[earlier] &&
                    SameCheat(library, cheats[earlier], cheats[sorted_[i].second])) {
                    dropped[sorted_[i].second] = true;
                    break;
                }
            }
        }
        run = end;
    }
    size_t kept = 0;
    for (size_t i = 0; i < cheats.size(); ++i) {
        if (!dropped[i]) {
            cheats[kept++] = cheats[i];
        }
    }
    cheats.erase(cheats.begin() + static_cast<std::ptrdiff_t>(kept), cheats.end());
}

}  // namespace kx
