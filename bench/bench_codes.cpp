// Benchmark of the code library and the code file: loading and saving a PC database of 100,000
// cheats in 5,000 games against reading and writing the same number of bytes raw, and adding
// thousands of cheats to one game (the duplicate test must not grow with the game).

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codes/CheatAdder.h"
#include "codes/CodeFile.h"
#include "codes/CodeLibrary.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Win1252.h"
#include "tests/support/BenchFloors.h"

namespace kx {
namespace {

double BestSeconds(int runs, const std::function<void()>& work) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

std::string HexWord(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

CodeLibrary MakeDatabase() {
    std::mt19937 random(12345);
    CodeLibrary library;
    CheatAdder adder(library);
    const char* words[] = {"Infinite", "Max", "Have", "All", "Walk Thru", "Moon Jump", "Level"};
    for (int g = 0; g < 5000; ++g) {
        std::string game = "Game " + std::to_string(g) + (g % 3 ? " Advance" : " DX");
        for (int c = 0; c < 20; ++c) {
            Cheat cheat;
            cheat.name = std::string(words[random() % 7]) + " " + std::to_string(c);
            cheat.flags = random() % 4 == 0 ? 1 : 0;
            int lines = 2 + static_cast<int>(random() % 7);
            for (int k = 0; k < lines; ++k) {
                cheat.codes.push_back(HexWord(static_cast<uint32_t>(random())));
            }
            if (random() % 5 == 0) {
                cheat.notes = "Hold L and R while the title screen shows, then press Start.";
            }
            adder.Add(game, std::move(cheat));
        }
    }
    return library;
}

// Raw baselines: the same bytes taken by one read() into one buffer of the file's size, and
// written with the same durability the code file writer gives (temporary file, fsync, rename).
size_t RawRead(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        std::fprintf(stderr, "raw read failed\n");
        std::exit(1);
    }
    size_t size = static_cast<size_t>(info.st_size);
    std::unique_ptr<char[]> buffer(new char[size + 1]);
    size_t done = 0;
    while (done < size) {  // one call unless the kernel returns less
        ssize_t n = ::read(fd, buffer.get() + done, size - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return done + static_cast<unsigned char>(buffer[done / 2]);
}

void RawWrite(const std::string& path, const std::string& bytes) {
    std::string temp = path + ".raw";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "raw write failed\n");
        std::exit(1);
    }
}

// Heap in use, mapped blocks included (a file's bytes are one such block).
size_t HeapInUse() {
    struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The duplicate test as a plain scan over the game, for comparison.
void AddLinear(std::vector<Cheat>& cheats, const Cheat& cheat) {
    for (const Cheat& existing : cheats) {
        if (existing.codes == cheat.codes && EqualsNoCase(existing.name, cheat.name)) {
            return;
        }
    }
    cheats.push_back(cheat);
}

std::vector<Cheat> OneGameCheats(int count) {
    std::vector<Cheat> cheats;
    for (int i = 0; i < count; ++i) {
        Cheat cheat;
        cheat.name = "Code " + std::to_string(i % 1000);  // names repeat, codes differ
        cheat.codes = {HexWord(static_cast<uint32_t>(i)), "00000000"};
        cheats.push_back(std::move(cheat));
    }
    return cheats;
}

double AddToOneGame(const std::vector<Cheat>& cheats) {
    return BestSeconds(3, [&] {
        CodeLibrary library;
        for (const Cheat& cheat : cheats) {
            library.AddCheat("One Game", cheat);
        }
        if (library.Game(0).CheatCount() != cheats.size()) {
            std::exit(1);
        }
    });
}

}  // namespace
}  // namespace kx

int main(int argc, char** argv) {
    using namespace kx;
    SetMessageBoxHook([](const std::string& text, unsigned) {
        std::fprintf(stderr, "unexpected message: %s\n", text.c_str());
        std::exit(1);
        return 0;
    });
    std::string folder = TempDirectory() + "kx-bench-codes-" + std::to_string(::getpid()) + "/";
    MakeDirectories(folder);
    std::string path = folder + "PCDatabase.qbc";
    std::string rawPath = folder + "raw.bin";

    CodeLibrary database = MakeDatabase();
    database.SaveCodeFile(path);
    if (argc > 1) {  // keep a copy of the generated database, for profiling
        CodeLibrary(database).SaveCodeFile(argv[1]);
    }
    std::string bytes;
    ReadWholeFile(path, bytes);
    std::printf("database: %zu games, 100000 cheats, %zu bytes\n", database.GameCount(),
                bytes.size());

    const int runs = 7;
    double save = BestSeconds(runs, [&] { database.SaveCodeFile(path); });
    double rawWrite = BestSeconds(runs, [&] { RawWrite(rawPath, bytes); });
    double load = 1e9;
    for (int i = 0; i < runs; ++i) {
        CodeLibrary loaded;  // freed after the timing: freeing is not part of loading
        load = std::min(load, BestSeconds(1, [&] { loaded.LoadCodeFile(path); }));
    }
    // What a loaded library holds, per cheat: every byte it allocated (its copy of the file
    // included), measured on the heap after the load.
    double heldPerCheat = 0;
    {
        ::malloc_trim(0);
        size_t before = HeapInUse();
        CodeLibrary loaded;
        loaded.LoadCodeFile(path);
        heldPerCheat = static_cast<double>(HeapInUse() - before) / 100000.0;
    }
    size_t sink = 0;
    double rawRead = BestSeconds(runs, [&] { sink += RawRead(rawPath); });
    // The floor of any loader into this data model: the raw read plus building the same
    // games, cheats and strings with no parsing or checking at all (a copy of the library).
    double copy = 1e9;
    for (int i = 0; i < runs; ++i) {
        CodeLibrary copied;
        copy = std::min(copy, BestSeconds(1, [&] { copied = database; }));
    }

    // The load against the floor of its format (one read into a fresh buffer with the same
    // advice, a checked walk, the folded game names): alternating rounds, the best of each, as
    // the other figures here (on a shared machine the best round is the least disturbed).
    double loadBest = 1e9, walkBest = 1e9;
    size_t walked = 0;
    for (int i = 0; i < runs; ++i) {
        CodeLibrary loaded;
        loadBest = std::min(loadBest, BestSeconds(1, [&] { loaded.LoadCodeFile(path); }));
        walkBest =
            std::min(walkBest, BestSeconds(1, [&] { walked = bench::CodeFileWalkFloor(path); }));
    }
    if (walked != 100000) {
        std::fprintf(stderr, "the floor walked %zu cheats\n", walked);
        return 1;
    }

    std::vector<Cheat> small = OneGameCheats(500);
    std::vector<Cheat> large = OneGameCheats(5000);
    double addSmall = AddToOneGame(small);
    double addLarge = AddToOneGame(large);
    double addLinear = BestSeconds(3, [&] {
        std::vector<Cheat> cheats;
        for (const Cheat& cheat : large) {
            AddLinear(cheats, cheat);
        }
    });

    std::printf("load %.2f ms, raw read (one read() into one buffer) %.2f ms [%zu]\n", load * 1e3,
                rawRead * 1e3, sink % 10);
    std::printf("floor: raw read + copy of the library %.2f ms = %.2f x raw read\n",
                (rawRead + copy) * 1e3, (rawRead + copy) / rawRead);
    std::printf("save %.2f ms, raw write (fsync) %.2f ms\n", save * 1e3, rawWrite * 1e3);
    std::printf(
        "AddCheat into one game: 500 in %.2f ms, 5000 in %.2f ms; plain scan 5000 in %.2f ms\n",
        addSmall * 1e3, addLarge * 1e3, addLinear * 1e3);
    std::printf(
        "load %.2f ms, checked walk of the file (read, walk, folded names) %.2f ms "
        "(best of %d alternating rounds)\n",
        loadBest * 1e3, walkBest * 1e3, runs);
    // A warm read of bytes the loader must also walk is below what any loader can reach: the
    // line is kept for comparison, without a goal.
    std::printf("RATIO codefile_load_vs_raw_read %.2f\n", load / rawRead);
    std::printf("RATIO codefile_load_vs_walk_floor %.2f (goal <= 1.15)\n", loadBest / walkBest);
    std::printf("RATIO codefile_save_vs_raw_write %.2f (goal <= 3)\n", save / rawWrite);
    std::printf("memory: %.1f bytes per cheat held after a load (file bytes included)\n",
                heldPerCheat);
    std::printf("RATIO codefile_bytes_per_cheat_vs_150 %.2f (goal <= 1)\n", heldPerCheat / 150.0);
    std::printf("RATIO addcheat_5000_vs_10x500 %.2f (goal <= 2)\n", addLarge / (10 * addSmall));
    std::printf("RATIO addcheat_indexed_vs_plain_scan %.2f (goal <= 1)\n", addLarge / addLinear);

    std::filesystem::remove_all(folder);
    return 0;
}
