/*
 * A hash table with open addressing and linear probing that maps folded names to 32-bit values.
 * FindOrAdd grows the slot array before it inserts, hashes the name, and lets SlotOf probe from
 * hash & mask to either the matching slot or the first empty one. A new name is appended to
 * names_, and its slot records the name's offset, length and value. Find runs the same probe but
 * never inserts. Grow moves only the slots, so the offsets into names_ stay valid.
 */
#include "codes/FoldedNameTable.h"

namespace kx {

uint32_t FoldedNameTable::Hash(std::string_view text) {
    // FNV-1a: names are short, and their bytes differ mostly near the end ("Game 1234").
    uint32_t hash = 2166136261u;
    for (char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

void FoldedNameTable::Reserve(size_t count) {
    size_t slots = 16;
    // slots / 4 * 3 is the most names the table may hold; e.g. count 13: 16 slots allow 12, so it
    // doubles to 32, which allow 24.
    while (slots / 4 * 3 < count) {
        slots *= 2;
    }
    // Reserve only grows the table and never shrinks it.
    if (slots > slots_.size()) {
        Grow(slots);
    }
}

void FoldedNameTable::Clear() {
    slots_.clear();
    names_.clear();
    size_ = 0;
}

size_t FoldedNameTable::SlotOf(std::string_view folded, uint32_t hash) const {
    size_t mask = slots_.size() - 1;
    // The probe always ends, because the table is at most three quarters full and so always has an
    // empty slot.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.value == kMissing || (slot.hash == hash && std::string_view(names_).substr(
                                                                slot.at, slot.length) == folded)) {
            return i;
        }
    }
}

uint32_t FoldedNameTable::Find(std::string_view folded) const {
    // With no names the slot array may be empty, and mask would then wrap to SIZE_MAX.
    if (size_ == 0) {
        return kMissing;
    }
    return slots_[SlotOf(folded, Hash(folded))].value;
}

uint32_t FoldedNameTable::FindOrAdd(std::string_view folded, uint32_t value) {
    // The table grows before the probe so that the slot found belongs to the final array; the
    // first array has 16 slots.
    if ((size_ + 1) > slots_.size() / 4 * 3) {
        Grow(slots_.empty() ? 16 : slots_.size() * 2);
    }
    uint32_t hash = Hash(folded);
    Slot& slot = slots_[SlotOf(folded, hash)];
    if (slot.value != kMissing) {
        return slot.value;
    }
    slot = Slot{hash, static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(folded.size()),
                value};
    names_.append(folded);
    ++size_;
    return value;
}

void FoldedNameTable::Grow(size_t slots) {
    // The stored hash places each slot anew without reading its text, and no names are compared,
    // since the old slots hold distinct names.
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(slots, Slot{});
    size_t mask = slots - 1;
    for (const Slot& slot : old) {
        if (slot.value == kMissing) {
            continue;
        }
        size_t i = slot.hash & mask;
        while (slots_[i].value != kMissing) {
            i = (i + 1) & mask;
        }
        slots_[i] = slot;
    }
}

}  // namespace kx
