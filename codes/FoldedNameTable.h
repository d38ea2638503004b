#pragma once
// Games found by their folded names (FoldName): one flat table of slots and one string holding
// every name, so that a library of tens of thousands of games is indexed with two allocations
// that grow by doubling, instead of a node and a string per game.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

class FoldedNameTable {
  public:
    static constexpr uint32_t kMissing = UINT32_MAX;

    // Room for `count` names without growing.
    void Reserve(size_t count);
    void Clear();
    size_t Size() const { return size_; }

    // The value of a folded name, or kMissing.
    uint32_t Find(std::string_view folded) const;
    // The value the name already has, or `value`, which it takes when it had none (the first
    // of a name is kept).
    uint32_t FindOrAdd(std::string_view folded, uint32_t value);

  private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t at = 0;
        uint32_t length = 0;
        uint32_t value = kMissing;  // kMissing: an empty slot
    };

    static uint32_t Hash(std::string_view text);
    size_t SlotOf(std::string_view folded, uint32_t hash) const;
    void Grow(size_t slots);

    std::vector<Slot> slots_;  // a power of two, at most three quarters full
    std::string names_;
    size_t size_ = 0;
};

}  // namespace kx
