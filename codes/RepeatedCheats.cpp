#include "codes/RepeatedCheats.h"

#include <algorithm>

#include "platform/Win1252.h"

namespace kx {
namespace {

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
