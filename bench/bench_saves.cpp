// The save store is filled at every start, so indexing a folder must not cost what reading
// every save image would. This fills a folder with 2,000 saves of 64 KiB and 50 of 256 KiB,
// lets them settle, then times LoadDirectory with its index file (as the program starts)
// against plain read() of every byte of the same files into one reused buffer (the ratio), and
// prints, for scale, LoadDirectory without an index file and ReadSaveFile of every save.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "saves/SaveFile.h"
#include "saves/SaveStore.h"
#include "tests/support/BenchFloors.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void WriteSaveQuickly(const std::string& path, const std::string& game, const std::string& save,
                      size_t imageSize, unsigned seed) {
    kx::SaveRecord record;
    record.magic = kx::kSaveMagic;
    record.version = kx::kSaveVersionBackup;
    record.gameName = game;
    record.saveName = save;
    record.notes = "benchmark save";
    record.data.resize(kx::kGameHeaderIdSize + imageSize);
    for (size_t i = 0; i < record.data.size(); ++i) {
        record.data[i] = static_cast<uint8_t>((i * 31 + seed) & 0xFF);
    }
    record.checksum = kx::SaveChecksum(record.data.data(), record.data.size());
    std::string bytes = kx::SerializeSaveFile(record);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fclose(file);
}

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// For scale: the store filled the plain way, reading every byte of every file with the save file
// reader.
size_t ReadEverySave(const std::string& folder) {
    size_t total = 0;
    for (const std::string& name : ListFolder(folder)) {
        kx::SaveRecord record;
        if (kx::ReadSaveFile(name, record)) {
            total += record.data.size() + record.data[100];
        }
    }
    return total;
}

// The baseline: every byte read into one reused buffer, nothing kept.
size_t ReadEveryByte(const std::string& folder) {
    std::vector<std::string> names = ListFolder(folder);
    static std::vector<char> buffer(1 << 20);
    size_t total = 0;
    for (const std::string& name : names) {
        int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        for (;;) {
            ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n <= 0) {
                break;
            }
            total += static_cast<size_t>(n) + static_cast<unsigned char>(buffer[0]);
        }
        ::close(fd);
    }
    return total;
}

}  // namespace

int main() {
    kx::SetMessageBoxHook([](const std::string& text, unsigned) {
        std::fprintf(stderr, "unexpected message: %s\n", text.c_str());
        return 1;
    });
    std::string folder = std::string(KX_BINARY_DIR) + "/bench-tmp/saves/";
    std::filesystem::remove_all(folder);
    kx::MakeDirectories(folder);
    for (int i = 0; i < 2050; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Game%03dSave%04d.qbs", i % 300, i);
        size_t image = i < 2000 ? 64 * 1024 : 256 * 1024;
        WriteSaveQuickly(folder + name, "Game " + std::to_string(i % 300),
                         "Save " + std::to_string(i), image, static_cast<unsigned>(i));
    }

    // Saves are written long before a start reads them; the index file trusts only files that
    // have been left alone for a while, so these are let settle first.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const std::string indexPath = folder.substr(0, folder.size() - 1) + ".index";
    std::filesystem::remove(indexPath);
    auto check = [](const kx::SaveStore& store) {
        if (store.SaveCount() != 2050 || store.totalBytes != 2000u * 65556 + 50u * 262164) {
            std::fprintf(stderr, "store incomplete: %d saves, %u bytes\n", store.SaveCount(),
                         store.totalBytes);
            std::exit(1);
        }
    };

    // Rounds alternate between the four, so a busy machine slows each alike.
    const int rounds = 7;
    std::vector<double> index;
    std::vector<double> cold;
    std::vector<double> read;
    std::vector<double> raw;
    std::vector<double> statx;
    size_t sink = ReadEveryByte(folder);  // warm the page cache for all
    size_t opened = 0;
    for (int r = 0; r < rounds; ++r) {
        kx::SaveStore store;
        auto start = Clock::now();
        store.LoadDirectory(folder + "*.qbs", indexPath);
        index.push_back(Seconds(start));
        check(store);
        opened = store.filesReadByLastLoad;
        kx::SaveStore fresh;
        start = Clock::now();
        fresh.LoadDirectory(folder + "*.qbs");
        cold.push_back(Seconds(start));
        check(fresh);
        start = Clock::now();
        sink += ReadEverySave(folder);
        read.push_back(Seconds(start));
        start = Clock::now();
        sink += ReadEveryByte(folder);
        raw.push_back(Seconds(start));
        start = Clock::now();
        sink += kx::bench::SaveFolderStatxFloor(folder);
        statx.push_back(Seconds(start));
    }
    std::sort(statx.begin(), statx.end());
    double statxMedian = statx[rounds / 2];
    std::sort(index.begin(), index.end());
    std::sort(cold.begin(), cold.end());
    std::sort(read.begin(), read.end());
    std::sort(raw.begin(), raw.end());
    double indexMedian = index[rounds / 2];
    double readMedian = read[rounds / 2];
    double rawMedian = raw[rounds / 2];
    double coldMedian = cold[rounds / 2];
    std::printf(
        "LoadDirectory of 2050 saves with its index file: %.2f ms (median of %d; the last "
        "opened %zu files)\n",
        indexMedian * 1e3, rounds, opened);
    std::printf(
        "LoadDirectory of 2050 saves without an index file: %.2f ms = %.3f of the raw "
        "read\n",
        coldMedian * 1e3, coldMedian / raw[rounds / 2]);
    std::printf("ReadSaveFile of every one of them: %.2f ms [%zu]\n", readMedian * 1e3, sink % 10);
    std::printf("read() of every byte into one buffer: %.2f ms; LoadDirectory / that: %.3f\n",
                rawMedian * 1e3, indexMedian / rawMedian);
    if (!std::getenv("KX_BENCH_KEEP")) {
        std::filesystem::remove_all(folder);
        std::filesystem::remove(indexPath);
    }
    std::printf("readdir and a statx of every file: %.2f ms\n", statxMedian * 1e3);
    std::printf("RATIO saves_load_directory_vs_raw_read %.3f (goal <= 0.25)\n",
                indexMedian / rawMedian);
    // With its index the store never reads those bytes; what it cannot skip is listing the
    // folder and asking each file whether it changed.
    std::printf("RATIO saves_index_vs_statx %.3f (goal <= 1.3)\n", indexMedian / statxMedian);
    return 0;
}
