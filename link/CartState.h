#pragma once
// What the virtual cartridge holds: its code list, the game cartridge behind it, its firmware.
// Kept in a small text file between runs of kobaltrix-cartsim; tests build and inspect it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kx {

inline constexpr uint32_t kCartCodeAreaBytes = 126976;
inline constexpr uint32_t kCartMaxSaveBytes = 262144;
inline constexpr uint32_t kCartFirmwareBytes = 131072;

struct CartCheat {
    uint32_t header = 0;          // bits 0-15 the word count (kept in step with words), 30, 31
    std::string name;             // up to 20 bytes as the host sent them
    std::vector<uint32_t> words;  // code words
};

struct CartGame {
    std::string name;  // up to 20 bytes
    std::vector<CartCheat> cheats;
};

enum class CartSaveKind { Normal, None, Unsupported };

struct CartState {
    uint32_t firmwareVersion = 0x00010000;
    std::vector<CartGame> games;

    bool gameInserted = true;
    std::array<uint8_t, 20> gameHeader{};  // bytes 0-11 the title
    CartSaveKind saveKind = CartSaveKind::Normal;
    std::string save;  // the game cartridge's save memory (its size is the save size)
    bool pretendRestore = false;

    std::string firmware;  // the last image flashed (empty: the factory image)
};

// A cartridge as kobaltrix-cartsim creates it when its state file is missing: no codes, a game
// cartridge titled "KX DEMO GAME" with an 8192-byte save.
CartState DefaultCartState();

// Code-space figure of a list: the bytes it takes in the cartridge's code area.
uint32_t CodeSpaceUsage(const std::vector<CartGame>& games);

// The text form. Reading refuses a malformed file (error says why) and leaves state unchanged.
std::string CartStateToText(const CartState& state);
bool CartStateFromText(const std::string& text, CartState& state, std::string* error = nullptr);
bool ReadCartState(const std::string& path, CartState& state, std::string* error = nullptr);
bool WriteCartState(const std::string& path, const CartState& state);

// The header of a 12-character title, 8 more identification bytes after it.
std::array<uint8_t, 20> MakeGameHeader(const std::string& title, uint64_t id);

}  // namespace kx
