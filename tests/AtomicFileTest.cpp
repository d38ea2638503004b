// Writing files so that nothing is lost: long names, links, leftovers of killed writers, names
// taken by two writers at once, files that could not be read, and input that is not a file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "codes/CodeFile.h"
#include "codes/PcCodeDatabase.h"
#include "link/CartState.h"
#include "link/FirmwareFile.h"
#include "platform/AtomicFile.h"
#include "platform/RegistryFile.h"
#include "platform/Settings.h"
#include "platform/UnreadableFile.h"
#include "res/Strings.h"
#include "saves/SaveFile.h"
#include "tests/support/SaveFileBytes.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::ReadFileOrEmpty;
using test::ScriptedPrompt;
using test::TempDir;
using test::WriteFileOrFail;

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The pid of a process that has ended.
pid_t DeadProcess() {
    pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(AtomicFileTest, NamesUpToTheFileSystemsLimitCanBeWritten) {
    TempDir dir;
    for (size_t length : {244u, 250u, 255u}) {
        std::string path = dir.File(std::string(length - 4, 'n') + ".qbc");
        ASSERT_TRUE(WriteFileAtomically(path, "first")) << length;
        ASSERT_TRUE(WriteFileAtomically(path, "second")) << length;
        EXPECT_EQ(ReadFileOrEmpty(path), "second");
    }
    EXPECT_EQ(NamesIn(dir.Path()).size(), 3u);  // no temporary file left
}

TEST(AtomicFileTest, ALinkIsWrittenThroughAndStaysALink) {
    TempDir dir;
    ASSERT_TRUE(MakeDirectories(dir.File("real")));
    WriteFileOrFail(dir.File("real/target.qbc"), "old");
    ::chmod(dir.File("real/target.qbc").c_str(), 0600);
    ASSERT_EQ(::symlink("real/target.qbc", dir.File("link.qbc").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("link.qbc").c_str(), dir.File("chain.qbc").c_str()), 0);
    ASSERT_EQ(::symlink("real/absent.qbc", dir.File("dangling.qbc").c_str()), 0);

    ASSERT_TRUE(WriteFileAtomically(dir.File("chain.qbc"), "new"));
    ASSERT_TRUE(WriteFileAtomically(dir.File("dangling.qbc"), "made"));

    struct stat info {};
    ASSERT_EQ(::lstat(dir.File("link.qbc").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::lstat(dir.File("chain.qbc").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadFileOrEmpty(dir.File("real/target.qbc")), "new");
    ASSERT_EQ(::stat(dir.File("real/target.qbc").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFileOrEmpty(dir.File("real/absent.qbc")), "made");
    EXPECT_EQ(NamesIn(dir.File("real")), (std::vector<std::string>{"absent.qbc", "target.qbc"}));
}

TEST(AtomicFileTest, LeftoversOfDeadWritersGoWhenTheFolderIsNextWritten) {
    TempDir dir;
    pid_t dead = DeadProcess();
    const std::string ours = ".kxtmp-" + std::to_string(dead) + "-0123abcd";
    const std::string live = ".kxtmp-" + std::to_string(::getppid()) + "-89abcdef";
    const std::string oldStyle = "PCDatabase.qbc.tmp0badf00d";
    const std::string oldStyleFresh = "Other.qbc.tmp00c0ffee";
    for (const std::string& name : {ours, live, oldStyle, oldStyleFresh, std::string("notes.tmp"),
                                    std::string(".kxtmp-x"), std::string("PCDatabase.qbc")}) {
        WriteFileOrFail(dir.File(name), "x");
    }
    // A name of the older pattern is not this program's to judge, however old it is.
    const timespec longAgo[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 7200, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.File(oldStyle).c_str(), longAgo, 0), 0);

    // The next program to write there: the companion writing its settings into the folder.
    test::EnvGuard registry("KOBALTRIX_REGISTRY", dir.File("settings.reg"));
    std::string command = "'" + test::BuiltProgram("kobaltrix-cli") + "' install '" +
                          dir.File("program") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(NamesIn(dir.Path()),
              (std::vector<std::string>{live, ".kxtmp-x", oldStyleFresh, "PCDatabase.qbc", oldStyle,
                                        "notes.tmp", "program", "settings.reg"}));
}

// The sweep removes only names this program makes, of a writer that is gone (whatever their
// age: a process number alone tells), and only in the program's own folders: a folder the user
// names for an output keeps everything, even a leftover of ours.
TEST(AtomicFileTest, OnlyOwnLeftoversOfDeadWritersGoAndOnlyFromTheProgramsFolders) {
    TempDir own;
    TempDir users;
    const std::string dead = ".kxtmp-" + std::to_string(DeadProcess()) + "-0123abcd";
    const std::string live = ".kxtmp-" + std::to_string(::getppid()) + "-89abcdef";
    struct Case {
        const TempDir& folder;
        std::string name;
        bool removed;
    } cases[] = {
        {own, dead, true},
        {own, live, false},  // an hour old, but its writer may still be at work
        {own, "thesis.tmpdeadbeef", false},
        {own, "PCDatabase.qbc.tmp0badf00d", false},
        {users, dead, false},
        {users, "thesis.tmpdeadbeef", false},
        {users, "notes.tmp", false},
    };
    const timespec longAgo[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 7200, 0}};
    for (const Case& c : cases) {
        WriteFileOrFail(c.folder.File(c.name), "the user's");
        ASSERT_EQ(::utimensat(AT_FDCWD, c.folder.File(c.name).c_str(), longAgo, 0), 0);
    }
    SetOwnFolders({own.Path()});
    // The first writes of this run into each folder: the program's database, the user's output.
    ASSERT_TRUE(WriteFileAtomically(own.File("PCDatabase.qbc"), "codes"));
    ASSERT_TRUE(WriteFileAtomically(users.File("out.kxc"), "codes"));
    SetOwnFolders({});
    for (const Case& c : cases) {
        EXPECT_EQ(PathTaken(c.folder.File(c.name)), !c.removed)
            << c.name << (&c.folder == &own ? " in the program's folder" : " in the user's");
    }
}

// Makes a node of the kind named in folder; false when this system will not let it be made.
bool MakeNode(const std::string& kind, const std::string& path) {
    if (kind == "named pipe") {
        return ::mkfifo(path.c_str(), 0644) == 0;
    }
    if (kind == "folder") {
        return ::mkdir(path.c_str(), 0755) == 0;
    }
    if (kind == "device") {
        return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;  // as /dev/null
    }
    if (kind == "socket") {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || path.size() >= sizeof address.sun_path) {
            return false;
        }
        std::copy(path.begin(), path.end(), address.sun_path);
        bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return made;
    }
    return false;
}

// An output that exists and is no regular file is refused, by the writer and by each command
// that writes a file the user names (exit 1, with a word): the node stays what it was and no file
// is made beside it. A link to such a node is no way around it.
TEST(AtomicFileTest, OutputsThatAreNoRegularFileAreRefused) {
    TempDir dir;
    CodeLibrary empty;
    ASSERT_TRUE(SaveCodeFile(empty, dir.File("codes.qbc")));
    WriteFileOrFail(dir.File("in.qbs"), test::SaveFileBytes("Game", "Save"));
    for (const std::string kind : {"named pipe", "folder", "device", "socket"}) {
        SCOPED_TRACE(kind);
        const std::string node = dir.File(kind + ".out");
        if (!MakeNode(kind, node)) {
            continue;  // this system does not let a test make it
        }
        ASSERT_EQ(::symlink(node.c_str(), dir.File(kind + ".link").c_str()), 0);
        struct stat before {};
        ASSERT_EQ(::lstat(node.c_str(), &before), 0);
        for (const std::string& path : {node, dir.File(kind + ".link")}) {
            std::string target;
            EXPECT_EQ(ResolveOutput(path, target), OutputCheck::kNotRegular) << path;
            EXPECT_FALSE(WriteFileAtomically(path, "bytes")) << path;
            for (const std::vector<std::string>& command :
                 {std::vector<std::string>{"codes", "convert", dir.File("codes.qbc"), path},
                  {"saves", "export-raw", dir.File("in.qbs"), path}}) {
                std::string line = "'" + test::BuiltProgram("kobaltrix-cli") + "'";
                for (const std::string& word : command) {
                    line += " '" + word + "'";
                }
                line += " </dev/null >/dev/null 2>'" + dir.File("err.txt") + "'";
                int status = std::system(line.c_str());
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << command[1] << path;
                EXPECT_NE(ReadFileOrEmpty(dir.File("err.txt")).find("not a regular file"),
                          std::string::npos)
                    << command[1];
            }
        }
        struct stat after {};
        ASSERT_EQ(::lstat(node.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    for (const std::string& name : NamesIn(dir.Path())) {
        EXPECT_FALSE(IsOwnTemporaryName(name)) << name;
    }
}

// A link in a shared sticky folder (such as /tmp) is followed only where the kernel would follow
// it: when the user made it, or the folder's owner did. Another user's planted link never
// redirects a write, neither of the program's own files nor of an output the user names.
TEST(AtomicFileTest, LinksAreFollowedOnlyWhereTheKernelWouldFollowThem) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making a link of another user's needs root";
    }
    constexpr uid_t kOther = 65534;
    TempDir dir;
    CodeLibrary empty;
    ASSERT_TRUE(SaveCodeFile(empty, dir.File("codes.qbc")));
    WriteFileOrFail(dir.File("victim"), "root's file");
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    } cases[] = {
        {"another's link in a shared sticky folder", 01777, 0, kOther, false},
        {"another's link in a sticky folder of theirs", 01777, kOther, kOther, true},
        {"my own link in a shared sticky folder", 01777, 0, 0, true},
        {"another's link in a folder only its owner writes", 0755, 0, kOther, true},
        {"another's link in a folder others write, not sticky", 0777, 0, kOther, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.File("shared" + std::to_string(n++));
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        const std::string link = folder + "/out.kxc";
        ASSERT_EQ(::symlink(dir.File("victim").c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        std::string target;
        EXPECT_EQ(ResolveOutput(link, target),
                  c.followed ? OutputCheck::kOk : OutputCheck::kUnsafeLink);
        EXPECT_EQ(WriteFileAtomically(link, "written"), c.followed);
        EXPECT_EQ(ReadFileOrEmpty(dir.File("victim")), c.followed ? "written" : "root's file");
        struct stat info {};
        ASSERT_EQ(::lstat(link.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        if (!c.followed) {
            std::string line = "'" + test::BuiltProgram("kobaltrix-cli") + "' codes convert '" +
                               dir.File("codes.qbc") + "' '" + link + "' >/dev/null 2>&1";
            int status = std::system(line.c_str());
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
        }
        WriteFileOrFail(dir.File("victim"), "root's file");
    }
}

TEST(AtomicFileTest, TheFolderIsSyncedAfterTheRename) {
    // A real process under strace: the sync of the folder must follow the rename.
    if (std::system("command -v strace >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "strace is not installed";
    }
    TempDir dir;
    test::EnvGuard registry("KOBALTRIX_REGISTRY", dir.File("settings.reg"));
    const std::string log = dir.File("trace.txt");
    std::string command = "strace -f -y -e trace=rename,renameat,renameat2,fsync -o '" + log +
                          "' '" + test::BuiltProgram("kobaltrix-cli") + "' install '" +
                          dir.File("program") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string trace = ReadFileOrEmpty(log);
    size_t renamed = trace.find("settings.reg\"");
    ASSERT_NE(renamed, std::string::npos) << trace;
    std::string folder = dir.Path().substr(0, dir.Path().size() - 1);
    EXPECT_NE(trace.find("fsync(", renamed), std::string::npos) << trace;
    EXPECT_NE(trace.find("<" + folder + ">) = 0", renamed), std::string::npos) << trace;
}

TEST(AtomicFileTest, ANewFileNeverReplacesOneThatIsThere) {
    TempDir dir;
    EXPECT_EQ(WriteNewFileAtomically(dir.File("a.qbs"), "first"), NewFileResult::kWritten);
    EXPECT_EQ(WriteNewFileAtomically(dir.File("a.qbs"), "second"), NewFileResult::kTaken);
    ASSERT_EQ(::symlink("nowhere", dir.File("b.qbs").c_str()), 0);
    EXPECT_EQ(WriteNewFileAtomically(dir.File("b.qbs"), "x"), NewFileResult::kTaken);
    EXPECT_EQ(ReadFileOrEmpty(dir.File("a.qbs")), "first");
    EXPECT_FALSE(FileExists(dir.File("nowhere")));
    EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"a.qbs", "b.qbs"}));
}

TEST(AtomicFileTest, OfWritersRacingForOneNameExactlyOneWins) {
    TempDir dir;
    constexpr int kRounds = 20;
    constexpr int kWriters = 4;
    for (int round = 0; round < kRounds; ++round) {
        const std::string path = dir.File("race" + std::to_string(round) + ".qbs");
        std::vector<pid_t> writers;
        for (int w = 0; w < kWriters; ++w) {
            pid_t child = ::fork();
            if (child == 0) {
                NewFileResult result = WriteNewFileAtomically(path, "writer" + std::to_string(w));
                ::_exit(result == NewFileResult::kWritten ? 10 + w : 1);
            }
            writers.push_back(child);
        }
        int winners = 0;
        int winner = -1;
        for (pid_t child : writers) {
            int status = 0;
            ::waitpid(child, &status, 0);
            if (WIFEXITED(status) && WEXITSTATUS(status) >= 10) {
                ++winners;
                winner = WEXITSTATUS(status) - 10;
            }
        }
        ASSERT_EQ(winners, 1) << round;
        EXPECT_EQ(ReadFileOrEmpty(path), "writer" + std::to_string(winner));
    }
}

// ---- Files that could not be read are kept before they are written over.

class UnreadableFileTest : public ::testing::Test {
  protected:
    UnreadableFileTest() : oldProgramDirectory_(ProgramDirectory) {
        ProgramDirectory = dir_.Path();
    }
    ~UnreadableFileTest() override { ProgramDirectory = oldProgramDirectory_; }

    std::vector<std::string> KeptCopies() const {
        std::vector<std::string> kept;
        for (const std::string& name : NamesIn(dir_.Path())) {
            if (name.find(".unreadable-") != std::string::npos) {
                kept.push_back(name);
            }
        }
        return kept;
    }

    TempDir dir_;
    ScriptedPrompt prompt_;
    std::string oldProgramDirectory_;
};

TEST_F(UnreadableFileTest, ADamagedCodeDatabaseIsKeptBeforeTheFirstSave) {
    const std::string damaged = "QuarnibusCODES? not quite: every cheat of the user is in here";
    WriteFileOrFail(PcCodeDatabasePath(), damaged);
    PcCodeDatabase = CodeLibrary();
    EXPECT_FALSE(LoadPcCodeDatabase());
    EXPECT_TRUE(prompt_.SawId(262));

    PcCodeDatabase.AddCheat("Golden Sun", Cheat{"Max Coins", 0, 0, {"0a1b2c3d"}, ""});
    prompt_.Clear();
    ASSERT_TRUE(SavePcCodeDatabase());
    std::vector<std::string> kept = KeptCopies();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].rfind("PCDatabase.qbc.unreadable-", 0), 0u) << kept[0];
    EXPECT_EQ(ReadFileOrEmpty(dir_.File(kept[0])), damaged);
    ASSERT_EQ(prompt_.Count(), 1u);  // told once, with the place
    EXPECT_NE(prompt_.Texts()[0].find(dir_.File(kept[0])), std::string::npos) << prompt_.Texts()[0];

    // Later saves write over what this run wrote: nothing more is kept or said.
    ASSERT_TRUE(SavePcCodeDatabase());
    EXPECT_EQ(KeptCopies().size(), 1u);
    EXPECT_EQ(prompt_.Count(), 1u);

    // A second damaged file (perhaps in the same second) never replaces the earlier copy.
    WriteFileOrFail(PcCodeDatabasePath(), "damaged again");
    PcCodeDatabase = CodeLibrary();
    EXPECT_FALSE(LoadPcCodeDatabase());
    ASSERT_TRUE(SavePcCodeDatabase());
    kept = KeptCopies();
    ASSERT_GE(kept.size(), 2u);
    bool againKept = false;
    for (const std::string& name : kept) {
        againKept = againKept || ReadFileOrEmpty(dir_.File(name)) == "damaged again";
    }
    EXPECT_TRUE(againKept);
    EXPECT_EQ(ReadFileOrEmpty(dir_.File(KeptCopies()[0])), damaged);
    PcCodeDatabase = CodeLibrary();
}

TEST_F(UnreadableFileTest, AMissingDatabaseOrAGoodOneIsSimplyWritten) {
    PcCodeDatabase = CodeLibrary();
    EXPECT_FALSE(LoadPcCodeDatabase());  // missing
    ASSERT_TRUE(SavePcCodeDatabase());
    EXPECT_TRUE(LoadPcCodeDatabase());
    ASSERT_TRUE(SavePcCodeDatabase());
    EXPECT_TRUE(KeptCopies().empty());
    PcCodeDatabase = CodeLibrary();
}

TEST_F(UnreadableFileTest, ADamagedSaveFileOrSettingsFileIsKeptToo) {
    const std::string save = dir_.File("Slot.qbs");
    WriteFileOrFail(save, "QuarnibusSave but cut short");
    SaveRecord record;
    EXPECT_FALSE(ReadSaveFile(save, record));
    record = SaveRecord();
    record.version = 0x000F0000;
    record.gameName = "Game";
    record.saveName = "Slot";
    record.data.assign(24, 1);
    ASSERT_TRUE(WriteSaveFile(save, record));

    const std::string settings = dir_.File("settings.reg");
    WriteFileOrFail(settings, "REGEDIT4 is not the header\n");
    RegistryFile file;
    EXPECT_EQ(file.Load(settings), RegistryFile::LoadResult::Malformed);
    file.CreateKey("HKEY_LOCAL_MACHINE\\Software\\Test");
    ASSERT_TRUE(file.Save(settings));

    std::vector<std::string> kept = KeptCopies();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].rfind("Slot.qbs.unreadable-", 0), 0u);
    EXPECT_EQ(ReadFileOrEmpty(dir_.File(kept[0])), "QuarnibusSave but cut short");
    EXPECT_EQ(kept[1].rfind("settings.reg.unreadable-", 0), 0u);
    EXPECT_EQ(ReadFileOrEmpty(dir_.File(kept[1])), "REGEDIT4 is not the header\n");
}

// ---- Input that is not a file.

// Runs a reader against a named pipe. A reader that waits for a writer is let go after a while
// by opening the pipe's other end, so the test ends either way; waited tells whether it had to.
template <typename Reader>
bool ReaderWaitedOnPipe(const std::string& pipe, Reader read) {
    std::atomic<bool> done{false};
    std::atomic<bool> waited{false};
    std::thread rescuer([&] {
        for (int i = 0; i < 100 && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        while (!done) {
            int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                waited = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    read();
    done = true;
    rescuer.join();
    return waited;
}

class NotAFileTest : public ::testing::Test {
  protected:
    NotAFileTest() {
        EXPECT_EQ(::mkfifo(Pipe().c_str(), 0600), 0);
        // A file larger than any of its kind, without taking the disk: a hole.
        int fd = ::open(Huge().c_str(), O_WRONLY | O_CREAT, 0600);
        EXPECT_EQ(::ftruncate(fd, off_t{6} << 30), 0);
        ::close(fd);
    }
    std::string Pipe() const { return dir_.File("pipe"); }
    std::string Huge() const { return dir_.File("huge"); }

    TempDir dir_;
    ScriptedPrompt prompt_;
};

TEST_F(NotAFileTest, CodeFileReaderRefusesPipesDevicesAndHugeFiles) {
    CodeLibrary library;
    EXPECT_FALSE(ReaderWaitedOnPipe(Pipe(), [&] { EXPECT_FALSE(LoadCodeFile(library, Pipe())); }));
    EXPECT_TRUE(prompt_.Saw("Can't open code file '" + Pipe() + "' for input"));
    prompt_.Clear();
    EXPECT_FALSE(LoadCodeFile(library, "/dev/zero"));
    EXPECT_TRUE(prompt_.Saw("Can't open code file '/dev/zero' for input"));
    prompt_.Clear();
    EXPECT_FALSE(LoadCodeFile(library, Huge()));
    EXPECT_TRUE(prompt_.SawId(262));
    EXPECT_TRUE(library.Games().empty());
}

TEST_F(NotAFileTest, SaveFileReaderRefusesPipesDevicesAndHugeFiles) {
    SaveRecord record;
    EXPECT_FALSE(ReaderWaitedOnPipe(Pipe(), [&] { EXPECT_FALSE(ReadSaveFile(Pipe(), record)); }));
    EXPECT_TRUE(prompt_.Saw("Can't open game-save file '" + Pipe() + "' for input"));
    prompt_.Clear();
    EXPECT_FALSE(ReadSaveFileInfo("/dev/zero", record));
    EXPECT_TRUE(prompt_.Saw("Can't open game-save file '/dev/zero' for input"));
    prompt_.Clear();
    // Names and notes of four thousand million bytes each, as the hole reads.
    std::string head = std::string("\x0D\0\0\0", 4) + kSaveMagic + std::string("\0\0\x0F\0", 4) +
                       std::string("\xF0\xFF\xFF\x7F", 4);
    int fd = ::open(Huge().c_str(), O_WRONLY);
    ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    ::close(fd);
    EXPECT_FALSE(ReadSaveFile(Huge(), record));
    EXPECT_TRUE(prompt_.SawId(258));
}

TEST_F(NotAFileTest, FirmwareSettingsAndStateReadersRefuseAPipe) {
    FirmwareImage image;
    EXPECT_FALSE(ReaderWaitedOnPipe(Pipe(), [&] {
        EXPECT_EQ(ReadFirmwareFile(Pipe(), image), FirmwareFileStatus::kCannotOpen);
    }));
    RegistryFile settings;
    EXPECT_FALSE(ReaderWaitedOnPipe(
        Pipe(), [&] { EXPECT_EQ(settings.Load(Pipe()), RegistryFile::LoadResult::Unreadable); }));
    CartState state;
    std::string error;
    EXPECT_FALSE(
        ReaderWaitedOnPipe(Pipe(), [&] { EXPECT_FALSE(ReadCartState(Pipe(), state, &error)); }));
    EXPECT_EQ(error, "not a regular file: " + Pipe());
    EXPECT_FALSE(ReadCartState(Huge(), state, &error));
    EXPECT_EQ(error, "too large for a cartridge state: " + Huge());
}

}  // namespace
}  // namespace kx
