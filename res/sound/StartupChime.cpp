// Writes the program's start-up sound (sound number 254): a short rising chime of four soft
// bell notes, C E G C, as a 16-bit mono PCM WAV file. It is synthesised here at build time, so
// the program carries no recorded sample of anyone else's.
//
// Usage: StartupChime OUTPUT.wav

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kLength = 1.15;   // seconds
constexpr double kPeak = 0.42;     // of full scale: a quiet greeting, never a blare
constexpr double kAttack = 0.006;  // seconds of rise, so that no note starts with a click
constexpr double kFadeOut = 0.06;  // seconds at the end that fall to silence

struct Note {
    double start;  // seconds
    double frequency;
    double decay;  // seconds for the note to fall to 1/e
    double level;
};

// A bell-like note: the fundamental with two quieter overtones that die away sooner.
double NoteAt(const Note& note, double t) {
    if (t < note.start) {
        return 0.0;
    }
    const double age = t - note.start;
    const double rise = age < kAttack ? 0.5 - 0.5 * std::cos(std::numbers::pi * age / kAttack) : 1;
    const double w = 2 * std::numbers::pi * note.frequency * age;
    const double sound = std::sin(w) * std::exp(-age / note.decay) +
                         0.28 * std::sin(2 * w) * std::exp(-age / (note.decay * 0.45)) +
                         0.08 * std::sin(3 * w) * std::exp(-age / (note.decay * 0.25));
    return note.level * rise * sound;
}

void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

std::string Wav(const std::vector<int16_t>& samples) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    PutLe(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);         // format block size
    PutLe(out, 1, 2);          // PCM
    PutLe(out, 1, 2);          // mono
    PutLe(out, kRate, 4);      // samples per second
    PutLe(out, kRate * 2, 4);  // bytes per second
    PutLe(out, 2, 2);          // bytes per sample frame
    PutLe(out, 16, 2);         // bits per sample
    out += "data";
    PutLe(out, dataBytes, 4);
    for (int16_t sample : samples) {
        PutLe(out, static_cast<uint16_t>(sample), 2);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
        return 2;
    }
    const std::vector<Note> notes = {
        {0.00, 523.25, 0.30, 0.80},   // C5
        {0.09, 659.26, 0.30, 0.75},   // E5
        {0.18, 783.99, 0.32, 0.70},   // G5
        {0.27, 1046.50, 0.45, 0.65},  // C6, left to ring
    };
    const size_t count = static_cast<size_t>(kLength * kRate);
    std::vector<double> mix(count);
    double loudest = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        for (const Note& note : notes) {
            mix[i] += NoteAt(note, t);
        }
        const double left = kLength - t;
        if (left < kFadeOut) {
            mix[i] *= left / kFadeOut;
        }
        loudest = std::max(loudest, std::abs(mix[i]));
    }
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<int16_t>(std::lround(mix[i] / loudest * kPeak * 32767));
    }
    const std::string bytes = Wav(samples);
    FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
