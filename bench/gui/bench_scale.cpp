// The program at ten times the usual benchmark size: a PC code database of 1,000,000 cheats in
// 50,000 games and a save store of 20,500 saves. Every figure is measured against its baseline
// in the same run: loading and saving the code file against one read() and one durable write()
// of its bytes, "Delete Checked" with every other cheat checked against a load of the same
// library, the all-matching file search against fetching the file, indexing the saves against
// read() of every byte, list selections against one frame, start-up against loading the data,
// and the bytes the library holds per cheat.
//
// It takes minutes and about 3 GB of disk and memory, so scripts/bench runs it only when asked
// (KX_BENCH_SCALE=1); CI never does.

#include <curl/curl.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/gui/CMainWindow.h"
#include "bench/gui/BenchStartUp.h"
#include "codes/CheatAdder.h"
#include "codes/CodeFile.h"
#include "codes/CodeLibrary.h"
#include "codes/PcCodeDatabase.h"
#include "codes/gui/CodesListPair.h"
#include "online/DatabaseFile.h"
#include "online/OnlineSearch.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "res/Strings.h"
#include "saves/SaveFile.h"
#include "saves/SaveStore.h"
#include "saves/gui/CPropPageSavesOnline.h"
#include "tests/support/BenchFloors.h"
#include "ui/gui/CCheckedList.h"
// The test HTTP server's launcher, built into this program (it needs nothing of the test
// framework).
#include "tests/support/HttpTestServer.cpp"

namespace {

using Clock = std::chrono::steady_clock;

// Every size below is fixed at compile time. The printed labels, the loops and the count checks
// all depend on them.
constexpr int kGames = 50000;
constexpr int kCheatsPerGame = 20;  // 1,000,000 cheats
// The product is made size_t so it compares directly with the size_t counts that CountCheats and
// the floor walks return.
constexpr size_t kCheats = static_cast<size_t>(kGames) * kCheatsPerGame;
constexpr int kSmallSaves = 20000;  // 64 KiB images
constexpr int kLargeSaves = 500;    // 256 KiB images
// This is the frame budget that divides the selection medians. A median of 8 ms gives a ratio of
// 0.5.
constexpr double kFrameMs = 16.0;

// It returns the seconds elapsed on the monotonic clock since `start`.
double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// It sorts a copy and returns the upper middle element. With 5 values that is index 2, and with
// 100 values it is index 50. The vector must not be empty.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// It gives eight lowercase hex digits with leading zeros, so 0x1a2b becomes "00001a2b". The ninth
// char holds the terminator.
std::string HexWord(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// The fixed seed 12345 yields the same library on every run. Each game gets 20 cheats, and the
// cheats are added through CheatAdder.
kx::CodeLibrary MakeLibrary() {
    std::mt19937 random(12345);
    kx::CodeLibrary library;
    kx::CheatAdder adder(library);
    const char* words[] = {"Infinite", "Max", "Have", "All", "Walk Thru", "Moon Jump", "Level"};
    for (int g = 0; g < kGames; ++g) {
        // Games whose index is divisible by 3 end in " DX" and the rest in " Advance". Game 0 is
        // "Game 0 DX" and game 1 is "Game 1 Advance".
        std::string game = "Game " + std::to_string(g) + (g % 3 ? " Advance" : " DX");
        for (int c = 0; c < kCheatsPerGame; ++c) {
            kx::Cheat cheat;
            cheat.name = std::string(words[random() % 7]) + " " + std::to_string(c);
            cheat.flags = random() % 4 == 0 ? 1 : 0;
            // random() % 7 ranges from 0 to 6, so every cheat has 2 to 8 code lines.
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

// One read() of the whole file into one buffer of its size.
size_t RawRead(const std::string& path) {
    // If open or fstat fails, the whole benchmark exits.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        std::exit(1);
    }
    size_t size = static_cast<size_t>(info.st_size);
    // The extra byte keeps buffer[done / 2] in range even for an empty file, where done is 0.
    std::unique_ptr<char[]> buffer(new char[size + 1]);
    size_t done = 0;
    // read may return fewer bytes than asked, so it loops. It stops at end of file or on error, in
    // which case done can end below size.
    while (done < size) {
        ssize_t n = ::read(fd, buffer.get() + done, size - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    // One byte of the data is added to the count, so the result depends on what was read. main
    // folds it into sink and prints sink % 10.
    return done + static_cast<unsigned char>(buffer[done / 2]);
}

// The same durability the code file writer gives: temporary file, fsync, rename.
void RawWrite(const std::string& path, const std::string& bytes) {
    // For rawPath the temporary is "raw.bin.raw". If any step fails, including a short write, the
    // benchmark exits.
    std::string temp = path + ".raw";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "raw write failed\n");
        std::exit(1);
    }
}

// In glibc's mallinfo2, uordblks counts bytes allocated inside the arenas and hblkhd counts bytes
// in blocks mapped on their own. The sum is the heap in use.
size_t HeapInUse() {
    struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Resident set now, and the peak since the last ResetPeak, in bytes.
long StatusKib(const char* field) {
    // It returns the number that follows the label in /proc/self/status, which that file gives in
    // kB. For "VmRSS:   123456 kB", atol skips the spaces and stops at " kB", giving 123456. A
    // missing field gives 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::atol(line.c_str() + std::strlen(field));
        }
    }
    return 0;
}

void ResetPeak() {
    // Writing 5 to /proc/self/clear_refs resets the process's peak resident set, so VmHWM
    // afterwards reports the peak since this call.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// n runs across game boundaries. Every game has an even number of cheats, so each game starts
// checked at cheat 0 and exactly half of all cheats, 500,000, end up checked.
void CheckEveryOther(kx::CodeLibrary& library) {
    size_t n = 0;
    for (size_t g = 0; g < library.GameCount(); ++g) {
        for (size_t c = 0; c < library.Game(g).CheatCount(); ++c) {
            library.SetCheatChecked(g, c, (n++ % 2 == 0) ? 1 : 0);
        }
        library.SetCheckState(g, 2);
    }
}

size_t CountCheats(const kx::CodeLibrary& library) {
    return library.CheatCount();
}

// The record's data is a game header id of kGameHeaderIdSize bytes followed by the image. The
// checksum is computed over that whole data. A failed open or a short write exits the benchmark.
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
        // Each byte is (i * 31 + seed) & 0xFF. With seed 5, byte 1 is 36 and byte 9 is 28, since
        // 284 & 0xFF is 28.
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

// The names are sorted, so every call reads the files in the same order. A file that fails to open
// is skipped.
size_t ReadEveryByte(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().string());
    }
    std::sort(names.begin(), names.end());
    // One static 1 MiB buffer is reused across calls and files. A 256 KiB save is read in one
    // chunk.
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
            // The first byte of each chunk is added on top of the byte count, so the total depends
            // on the contents read.
            total += static_cast<size_t>(n) + static_cast<unsigned char>(buffer[0]);
        }
        ::close(fd);
    }
    return total;
}

// It is the libcurl write callback. Returning size * count reports every byte as consumed, so the
// transfer runs to the end without keeping anything.
size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// Only curl_easy_perform is timed; setup and cleanup are outside the span. Its result code is not
// checked.
double FetchToNothing(const std::string& url) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    auto start = Clock::now();
    curl_easy_perform(curl);
    double seconds = Seconds(start);
    curl_easy_cleanup(curl);
    return seconds;
}

// SearchThreadProc runs synchronously on the calling thread, with a local MessageQueue as the
// notify target. `found` receives the number of cheats left in request.codesResults.
double TimeFileSearch(kx::VersionInfo& info, const std::string& text, size_t* found) {
    kx::SearchRequest request;
    kx::OnlineStatistics statistics;
    kx::MessageQueue window;
    request.text = text;
    request.kind = kx::kSearchCodes;
    request.info = &info;
    request.statistics = &statistics;
    request.notifyWindow = &window;
    auto start = Clock::now();
    kx::SearchThreadProc(request);
    double seconds = Seconds(start);
    *found = CountCheats(request.codesResults);
    return seconds;
}

// It sets `painted` at the first paint event of the watched object and passes every event on
// unchanged.
class PaintWatch : public QObject {
  public:
    bool painted = false;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted = true;
        }
        return QObject::eventFilter(object, event);
    }
};

// It holds one figure with a goal. The final tally counts a goal as met when value <= goal.
struct Ratio {
    std::string name;
    double value;
    double goal;
};
// Only Report adds entries here, so figures printed without a goal never count toward the goals
// missed.
std::vector<Ratio> g_ratios;

// The flush lets each ratio line appear as soon as it is computed, even when stdout is piped.
void Report(const std::string& name, double value, double goal) {
    g_ratios.push_back({name, value, goal});
    std::printf("RATIO %s %.3f (goal <= %g)\n", name.c_str(), value, goal);
    std::fflush(stdout);
}

// A figure kept beside its honest floor for comparison: its baseline is below what any
// program can reach, so it has no goal.
void ReportWithoutGoal(const std::string& name, double value) {
    std::printf("RATIO %s %.3f\n", name.c_str(), value);
    std::fflush(stdout);
}

}  // namespace

// The figures are printed as they come. The process returns 0 unless a count check fails or a step
// exits, so missed goals show only in the printed tally.
int main(int argc, char** argv) {
    using namespace kx;
    // This runs first, so when StartUpFromProcessStart starts this program as a start-up child,
    // the child only starts up and exits, without building any data.
    if (int code = 0; bench::StartUpChildRequested(argc, argv, code)) {
        return code;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Online is on here for the file search phase. The start-up phases switch it off later.
    setenv("KOBALTRIX_ONLINE", "1", 1);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    SetMessageBoxHook([](const std::string& text, unsigned) {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return static_cast<int>(IDOK);
    });
    // The process id in the directory name keeps two concurrent runs from sharing files.
    const std::string root =
        std::string(KX_BINARY_DIR) + "/bench-scale-" + std::to_string(::getpid()) + "/";
    const std::string programDir = root + "program/";
    const std::string savesDir = programDir + "SavedGames/";
    const std::string path = programDir + "PCDatabase.qbc";
    const std::string rawPath = root + "raw.bin";
    MakeDirectories(savesDir);
    MakeDirectories(root + "www");

    std::printf("making %zu cheats in %d games...\n", kCheats, kGames);
    std::fflush(stdout);
    {
        // The generated library lives only in this scope, so its memory is released before any
        // load is measured.
        CodeLibrary made = MakeLibrary();
        if (!made.SaveCodeFile(path)) {
            return 1;
        }
    }
    std::string bytes;
    // These bytes, read back from disk, are the payload of every raw write. The first RawWrite
    // also creates raw.bin for the raw reads.
    ReadWholeFile(path, bytes);
    RawWrite(rawPath, bytes);
    std::printf("code file: %zu bytes\n", bytes.size());

    // Load and save, alternating with their baselines so that a busy machine slows each alike.
    const int rounds = 5;
    std::vector<double> load, rawRead, save, rawWrite, walk;
    size_t sink = 0;
    double heldPerCheat = 0;
    double peakPerCheat = 0;
    for (int r = 0; r < rounds; ++r) {
        {
            ::malloc_trim(0);
            size_t heapBefore = HeapInUse();
            long rssBefore = StatusKib("VmRSS:");
            ResetPeak();
            CodeLibrary loaded;
            auto start = Clock::now();
            loaded.LoadCodeFile(path);
            load.push_back(Seconds(start));
            if (CountCheats(loaded) != kCheats) {
                std::fprintf(stderr, "loaded %zu cheats\n", CountCheats(loaded));
                return 1;
            }
            // This is measured while `loaded` is still alive. For example, 120,000,000 bytes of
            // growth over 1,000,000 cheats gives 120 bytes per cheat. The last round's value is
            // the one reported.
            heldPerCheat = static_cast<double>(HeapInUse() - heapBefore) / kCheats;
            // VmHWM minus the earlier VmRSS is the peak growth in kB. Multiplying by 1024 gives
            // bytes, which are then divided per cheat.
            peakPerCheat = (StatusKib("VmHWM:") - rssBefore) * 1024.0 / kCheats;
            start = Clock::now();
            // The save overwrites the file being measured, so each later load reads a file written
            // by SaveCodeFile.
            loaded.SaveCodeFile(path);
            save.push_back(Seconds(start));
        }
        auto start = Clock::now();
        sink += RawRead(rawPath);
        rawRead.push_back(Seconds(start));
        start = Clock::now();
        // The floor must walk exactly kCheats cheats, or the run stops.
        size_t walked = bench::CodeFileWalkFloor(path);
        walk.push_back(Seconds(start));
        if (walked != kCheats) {
            std::fprintf(stderr, "the floor walked %zu cheats\n", walked);
            return 1;
        }
        start = Clock::now();
        RawWrite(rawPath, bytes);
        rawWrite.push_back(Seconds(start));
    }
    // The copy of the file is no longer needed once the rounds are done, so it is freed before the
    // larger phases that follow.
    bytes.clear();
    bytes.shrink_to_fit();
    std::printf("load %.1f ms, raw read %.1f ms; save %.1f ms, raw write %.1f ms [%zu]\n",
                Median(load) * 1e3, Median(rawRead) * 1e3, Median(save) * 1e3,
                Median(rawWrite) * 1e3, sink % 10);
    std::printf(
        "checked walk of the file (read with the loader's advice, walk, folded names) "
        "%.1f ms\n",
        Median(walk) * 1e3);
    std::printf("memory: %.1f bytes per cheat held after a load, %.1f at the peak of a load\n",
                heldPerCheat, peakPerCheat);

    // Delete Checked with every other cheat checked, against a load of the same library.
    std::vector<double> remove, reload;
    // Each round loads a fresh library, because DeleteCheckedCheats changes it. The load time
    // doubles as the baseline for the delete.
    for (int r = 0; r < 3; ++r) {
        CodeLibrary library;
        auto start = Clock::now();
        library.LoadCodeFile(path);
        reload.push_back(Seconds(start));
        CheckEveryOther(library);
        start = Clock::now();
        DeleteCheckedCheats(library);
        remove.push_back(Seconds(start));
        // With every other cheat checked, exactly 500,000 must remain.
        if (CountCheats(library) != kCheats / 2) {
            std::fprintf(stderr, "delete checked left %zu cheats\n", CountCheats(library));
            return 1;
        }
    }
    std::printf("delete checked (every other cheat): %.1f ms, load %.1f ms\n", Median(remove) * 1e3,
                Median(reload) * 1e3);

    // The raw read pays fresh small-page faults the loader avoids with large pages.
    ReportWithoutGoal("scale_codefile_load_vs_raw_read", Median(load) / Median(rawRead));
    // Load must stay within 1.15 times the checked floor walk of the same file.
    Report("scale_codefile_load_vs_walk_floor", Median(load) / Median(walk), 1.15);
    Report("scale_codefile_save_vs_raw_write", Median(save) / Median(rawWrite), 3);
    Report("scale_delete_checked_vs_load", Median(remove) / Median(reload), 2);
    // Both memory figures have a goal of 150 bytes per cheat.
    Report("scale_bytes_per_cheat_held", heldPerCheat, 150);
    Report("scale_bytes_per_cheat_peak_of_load", peakPerCheat, 150);

    // The all-matching file search over a codes database file of the same size.
    {
        // These games mirror the library's shape: 50,000 games of 20 cheats each. They are
        // serialized once into the database file.
        std::vector<DbCodesGame> games;
        games.reserve(kGames);
        for (int g = 0; g < kGames; ++g) {
            DbCodesGame game{FormatText("Game %d Adventure", g), {}};
            for (int c = 0; c < kCheatsPerGame; ++c) {
                game.cheats.push_back(
                    DbCheat{FormatText("Cheat %d", c),
                            "Press L+R",
                            (c % 2) * 1u,
                            {CodeLineFromWord(static_cast<uint32_t>(g * kCheatsPerGame + c)),
                             CodeLineFromWord(0x12345678u)}});
            }
            games.push_back(std::move(game));
        }
        std::string file = WriteCodesDatabase(games, 1);
        // The in-memory games are released once they have been serialized.
        games.clear();
        games.shrink_to_fit();
        test::HttpTestServer server(root + "www");
        if (!server.Started()) {
            std::fprintf(stderr, "cannot start the HTTP server\n");
            return 1;
        }
        server.Put("/codes.kxd", file);
        std::string url = server.Url("/codes.kxd");
        VersionInfo info;
        // `info` points FILE_CODES_DATABASE at the served file and is marked loaded before the
        // search reads it.
        info.ApplyText("[FILE_CODES_DATABASE]\n" + url + "\n");
        info.loaded = 1;
        // One untimed fetch runs before the rounds, so no round pays for the first request.
        FetchToNothing(url);
        std::vector<double> fetch, everything, walked;
        size_t found = 0;
        for (int r = 0; r < 5; ++r) {
            fetch.push_back(FetchToNothing(url));
            // The empty search text is the all-matching search. `found` is overwritten every
            // round.
            everything.push_back(TimeFileSearch(info, "", &found));
            auto start = Clock::now();
            // The fetch and checked walk must see every cheat, or the run stops.
            if (bench::FetchAndWalk(url, file.size()) != kCheats) {
                std::fprintf(stderr, "the floor did not walk every cheat\n");
                return 1;
            }
            walked.push_back(Seconds(start));
        }
        std::printf(
            "file search '' over %zu bytes: %zu cheats in %.1f ms, fetch %.1f ms, fetch and "
            "checked walk into flat records %.1f ms\n",
            file.size(), found, Median(everything) * 1e3, Median(fetch) * 1e3,
            Median(walked) * 1e3);
        ReportWithoutGoal("scale_file_search_all_vs_fetch", Median(everything) / Median(fetch));
        Report("scale_file_search_all_vs_fetch_walk", Median(everything) / Median(walked), 1.3);
    }

    // The save store of 20,500 saves.
    std::printf("making %d saves...\n", kSmallSaves + kLargeSaves);
    std::fflush(stdout);
    // There are 20,500 saves spread over 3,000 game names. Save 3001 is "Game0001Save03001.qbs".
    // The first 20,000 carry 64 KiB images and the last 500 carry 256 KiB images.
    for (int i = 0; i < kSmallSaves + kLargeSaves; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Game%04dSave%05d.qbs", i % 3000, i);
        size_t image = i < kSmallSaves ? 64 * 1024 : 256 * 1024;
        WriteSaveQuickly(savesDir + name, "Game " + std::to_string(i % 3000),
                         "Save " + std::to_string(i), image, static_cast<unsigned>(i));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // saved long before a start
    {
        const std::string indexPath = programDir + "SavedGames.index";
        std::vector<double> index, cold, raw, statx;
        // One untimed pass over every byte comes before the timed rounds, so the first timed round
        // does not start from a cold cache.
        sink += ReadEveryByte(savesDir);
        size_t opened = 0;
        for (int r = 0; r < 5; ++r) {
            // Each round loads once with the index file and once into a fresh store without it.
            // Both must hold all 20,500 saves with equal totalBytes.
            SaveStore store;
            auto start = Clock::now();
            store.LoadDirectory(savesDir + "*.qbs", indexPath);
            index.push_back(Seconds(start));
            // This value comes from the last round and is printed as the number of files opened
            // despite the index.
            opened = store.filesReadByLastLoad;
            SaveStore fresh;
            start = Clock::now();
            fresh.LoadDirectory(savesDir + "*.qbs");
            cold.push_back(Seconds(start));
            if (store.SaveCount() != kSmallSaves + kLargeSaves ||
                fresh.SaveCount() != store.SaveCount() || fresh.totalBytes != store.totalBytes) {
                std::fprintf(stderr, "store holds %d saves\n", store.SaveCount());
                return 1;
            }
            start = Clock::now();
            sink += ReadEveryByte(savesDir);
            raw.push_back(Seconds(start));
            start = Clock::now();
            sink += bench::SaveFolderStatxFloor(savesDir);
            statx.push_back(Seconds(start));
        }
        std::printf(
            "LoadDirectory of %d saves: %.1f ms with its index file (the last opened %zu "
            "files), %.1f ms without; read() of every byte: %.1f ms [%zu]\n",
            kSmallSaves + kLargeSaves, Median(index) * 1e3, opened, Median(cold) * 1e3,
            Median(raw) * 1e3, sink % 10);
        std::printf("readdir and a statx of every save: %.1f ms\n", Median(statx) * 1e3);
        Report("scale_saves_index_20500_vs_raw_read", Median(index) / Median(raw), 0.25);
        Report("scale_saves_index_vs_statx", Median(index) / Median(statx), 1.3);
    }

    // The QApplication is created only here, after the non-GUI phases. Every widget below requires
    // it.
    QApplication app(argc, argv);

    // Online saves results of 60,000 entries handed to the online saves page, against a plain
    // copy of the same store.
    {
        // There are 60,000 entries in 6,000 games of 10 saves each. Entry 25 is "Save 5" in "Game
        // 2", and every path is unique.
        SaveStore results;
        SaveAdder adder(results);
        for (int i = 0; i < 60000; ++i) {
            SaveEntry entry;
            entry.saveName = "Save " + std::to_string(i % 10);
            entry.path = "http://127.0.0.1/saves/" + std::to_string(i) + ".qbs";
            adder.Add("Game " + std::to_string(i / 10), std::move(entry));
        }
        SaveStore shown;
        CPropPageSavesOnline page(shown, nullptr);
        std::vector<double> hand, copy;
        for (int r = 0; r < 3; ++r) {
            auto start = Clock::now();
            page.SetResults(results);
            hand.push_back(Seconds(start));
            start = Clock::now();
            // Only the copy is timed. Its destruction at the end of the iteration falls outside
            // the span.
            SaveStore copied = results;
            copy.push_back(Seconds(start));
        }
        std::printf("online saves results (60,000): %.1f ms, plain copy %.1f ms\n",
                    Median(hand) * 1e3, Median(copy) * 1e3);
        Report("scale_online_saves_results_vs_copy", Median(hand) / Median(copy), 3);

        // List selections over the 1M-cheat library, each with its repaint.
        CodeLibrary library;
        library.LoadCodeFile(path);
        QWidget codesPage;
        codesPage.resize(640, 480);
        CodesListPair lists(&codesPage, library, 104, 105, QRect(0, 0, 240, 420),
                            QRect(250, 0, 240, 420));
        codesPage.show();
        lists.Refresh();
        // Pending events are flushed before the first timed selection, so the first sample does
        // not carry the initial layout and paint.
        QCoreApplication::processEvents();
        std::mt19937 random(7);
        std::vector<double> gameMs, cheatMs;
        for (int i = 0; i < 100; ++i) {
            QElapsedTimer clock;
            clock.start();
            // The seed 7 makes the 100 game and row picks the same on every run. Each timed span
            // ends after processEvents, so the repaint is included.
            lists.Games()->SetCurSel(static_cast<int>(random() % kGames));
            lists.GamesSelectionChanged();
            QCoreApplication::processEvents();
            gameMs.push_back(clock.nsecsElapsed() / 1e6);
            clock.restart();
            int row = static_cast<int>(random() % kCheatsPerGame);
            lists.Cheats()->SetCurSel(row);
            lists.Cheats()->SetCheck(row, 1);
            lists.CheatsSelectionChanged();
            QCoreApplication::processEvents();
            cheatMs.push_back(clock.nsecsElapsed() / 1e6);
        }
        // The median is the program's own cost; the worst also holds whatever else the machine
        // did meanwhile.
        std::printf(
            "list selections at 1M cheats: games list median %.2f ms (worst %.2f), "
            "cheats list median %.2f ms (worst %.2f)\n",
            Median(gameMs), *std::max_element(gameMs.begin(), gameMs.end()), Median(cheatMs),
            *std::max_element(cheatMs.begin(), cheatMs.end()));
        Report("scale_games_selection_vs_frame", Median(gameMs) / kFrameMs, 1);
        Report("scale_cheats_selection_vs_frame", Median(cheatMs) / kFrameMs, 1);
    }

    // Start-up until the main window has painted, against loading its two data sets alone.
    {
        // Settings go to a file under root, and online is off for the start-up phases and for the
        // children that inherit this environment.
        setenv("KOBALTRIX_ONLINE", "0", 1);
        setenv("KOBALTRIX_REGISTRY", (root + "settings.reg").c_str(), 1);
        // The trailing slash is dropped from the program directory.
        InstallSettings(programDir.substr(0, programDir.size() - 1));
        double dataSeconds = 0;
        {
            // The baseline loads the code file and the save store without its index file, then
            // sorts, with no window created.
            auto start = Clock::now();
            CodeLibrary library;
            library.LoadCodeFile(path);
            SaveStore store;
            store.LoadDirectory(savesDir + "*.qbs");
            store.SortStore();
            dataSeconds = Seconds(start);
        }
        auto start = Clock::now();
        StartPage = ReadSettings();
        LoadPcCodeDatabase();
        PcSaveStore().Clear();
        PcSaveStore().LoadDirectory(PcSaveStorePattern(), PcSaveStoreIndexPath());
        PcSaveStore().SortStore();
        CMainWindow window;
        window.SetStartPage(StartPage);
        PaintWatch watch;
        window.installEventFilter(&watch);
        window.show();
        QElapsedTimer limit;
        limit.start();
        // The loop gives up after 120 s, and `startup` is measured whether or not the window
        // painted.
        while (!watch.painted && limit.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        double startup = Seconds(start);
        std::printf(
            "start-up until the main window painted: %.1f ms; loading the data alone "
            "%.1f ms\n",
            startup * 1e3, dataSeconds * 1e3);
        Report("scale_startup_vs_data_load", startup / dataSeconds, 2);
    }
    {
        // From process start against the data loaded the program's way (the save index), in
        // alternating rounds.
        bench::LoadProgramData();
        std::vector<double> fromStart, indexedLoad;
        for (int r = 0; r < 5; ++r) {
            // The child reports milliseconds, so dividing by 1e3 gives seconds to match Seconds().
            fromStart.push_back(bench::StartUpFromProcessStart(programDir) / 1e3);
            auto loadStart = Clock::now();
            bench::LoadProgramData();
            indexedLoad.push_back(Seconds(loadStart));
        }
        std::printf(
            "start-up from process start until the main window painted: %.1f ms; the data "
            "loaded in-process with the save index: %.1f ms (medians of 5 rounds)\n",
            Median(fromStart) * 1e3, Median(indexedLoad) * 1e3);
        Report("scale_startup_vs_indexed_load", Median(fromStart) / Median(indexedLoad), 1.25);
    }

    // This deletes every file the run generated, including the code file, the saves, the index,
    // the settings and the served files.
    std::filesystem::remove_all(root);
    int missed = 0;
    for (const Ratio& ratio : g_ratios) {
        // A goal counts as missed only when its ratio is above the goal. Figures reported without
        // a goal are not counted.
        missed += ratio.value <= ratio.goal ? 0 : 1;
    }
    std::printf("%d of %zu goals missed\n", missed, g_ratios.size());
    return 0;
}
