// The companion's command-line conventions: help and version, usage errors, "--", text at the
// edges (UTF-8 arguments and paths), the JSON error object, progress and the first start.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "codes/CodeLibrary.h"
#include "link/CartState.h"
#include "platform/AtomicFile.h"
#include "saves/SaveFile.h"
#include "tests/support/CartSim.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::BuiltProgram;
using test::CartSim;
using test::EnvGuard;
using test::ReadFileOrEmpty;
using test::TempDir;
using test::WriteFileOrFail;

// The result of one run. status is the exit code, or -1 when the process did not exit normally
// (for example, it was killed by a signal). out and err hold everything written to standard output
// and standard error.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Wraps a word in single quotes so the shell passes spaces, dashes and any byte through as one
// argument. Each embedded quote becomes '\'' (close, escaped quote, reopen), so it's becomes
// 'it'\''s'.
std::string Quote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class CliConventions : public ::testing::Test {
  protected:
    // Runs the companion in the test's folder.
    CliRun Run(const std::vector<std::string>& words) {
        // Changes into the test folder first, so any file the program makes relative to its
        // working directory lands in the test's own folder.
        std::string command =
            "cd " + Quote(dir_.Path()) + " && " + Quote(BuiltProgram("kobaltrix-cli"));
        for (const std::string& word : words) {
            command += " " + Quote(word);
        }
        // Standard input is empty so no prompt can wait on the test. Both output streams go to
        // files in the folder and are read back once the process has ended. Each run overwrites
        // the two files.
        command += " </dev/null >" + Quote(dir_.File("out")) + " 2>" + Quote(dir_.File("err"));
        int raw = std::system(command.c_str());
        CliRun run;
        // std::system returns a wait status, not an exit code. WIFEXITED and WEXITSTATUS unpack
        // it, and anything other than a normal exit maps to -1.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = ReadFileOrEmpty(dir_.File("out"));
        run.err = ReadFileOrEmpty(dir_.File("err"));
        return run;
    }

    // Writes a small save record for game at path and returns path, so a caller can use it inline.
    // A failed write is recorded by EXPECT_TRUE without stopping the test.
    std::string PutSave(const std::string& path, const std::string& game) {
        SaveRecord record;
        record.version = 0x000F0000;
        record.gameName = game;
        record.saveName = "Save";
        record.data.assign(24, 'd');
        EXPECT_TRUE(WriteSaveFile(path, record));
        return path;
    }

    // registry_ and data_ must stay declared after dir_. Their initializers call dir_.File, and
    // members are built in declaration order.
    TempDir dir_;
    // The settings file and the data home both point into the test folder. Nothing there exists at
    // first, so a test can tell whether a command set anything up.
    EnvGuard registry_{"KOBALTRIX_REGISTRY", dir_.File("config/settings.reg")};
    EnvGuard data_{"XDG_DATA_HOME", dir_.File("data")};
};

// --version must print exactly the name and version followed by one newline. Each help request
// below sits at a different depth of the command tree, with "-h" as the short form. Each must
// succeed and show a word that belongs to that level.
TEST_F(CliConventions, HelpAndVersionPrintAndSucceed) {
    CliRun version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("kobaltrix-cli ") + KX_PROGRAM_VERSION_STRING + "\n");

    struct Case {
        std::vector<std::string> words;
        const char* shows;
    } cases[] = {
        {{"--help"}, "online"},
        {{"codes", "--help"}, "convert"},
        {{"codes", "convert", "--help"}, "OUT"},
        {{"cart", "firmware", "flash", "-h"}, "FILE"},
        {{"online", "search", "--help"}, "--saves"},
    };
    for (const Case& c : cases) {
        CliRun run = Run(c.words);
        EXPECT_EQ(run.status, 0) << c.words.back();
        EXPECT_TRUE(Contains(run.out, c.shows)) << run.out;
    }
    // Nothing was set up for a help text.
    EXPECT_FALSE(FileExists(dir_.File("config/settings.reg")));
}

// Every list below is a usage error: exit 2, nothing on standard output and a reason on standard
// error. They cover an unknown option before and after a command, a missing argument, one argument
// too many, --yes with --no, two search kinds at once, an unknown command and no words at all.
TEST_F(CliConventions, UnknownOptionsAndMissingArgumentsAreUsageErrors) {
    for (std::vector<std::string> words : {std::vector<std::string>{"--frobnicate", "codes"},
                                           {"codes", "show", "x.qbc", "--frobnicate"},
                                           {"codes", "show"},
                                           {"codes", "show", "a.qbc", "b.qbc"},
                                           {"saves", "store"},
                                           {"--yes", "--no", "cart", "version"},
                                           {"online", "search", "x", "--codes", "--saves"},
                                           {"nonsense"},
                                           {}}) {
        CliRun run = Run(words);
        // The first word names the failing case. An empty list shows an empty label.
        EXPECT_EQ(run.status, 2) << (words.empty() ? "" : words.front());
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(run.err.empty());
    }
}

// A file named "-v.qbs" would otherwise be read as an option. After "--" it is taken as a path and
// shown. Without "--" the same word is a usage error.
TEST_F(CliConventions, DoubleDashEndsTheOptions) {
    PutSave(dir_.File("-v.qbs"), "Dash");
    CliRun run = Run({"--json", "saves", "show", "--", "-v.qbs"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "\"gameName\":\"Dash\"")) << run.out;
    EXPECT_EQ(Run({"saves", "show", "-v.qbs"}).status, 2);
}

TEST_F(CliConventions, PathsPrintAsTheirUtf8Bytes) {
    std::string folder = dir_.File("\xE6\x97\xA5\xE6\x9C\xAC");  // 日本
    ASSERT_TRUE(MakeDirectories(folder));
    PutSave(folder + "/Caf\xC3\xA9.qbs", "Caf\xE9");
    // saves store lists the folder's saves as JSON. The path must come back as exactly the bytes
    // of the folder and file name.
    CliRun run = Run({"--json", "saves", "store", folder});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "\"name\":\"Caf\xC3\xA9\"")) << run.out;
    EXPECT_TRUE(Contains(run.out, "\"path\":\"" + folder + "/Caf\xC3\xA9.qbs\"")) << run.out;

    // A name that is not UTF-8 at all still gives valid JSON, never a Windows-1252 reading.
    std::string latin1 = dir_.File("latin1");
    ASSERT_TRUE(MakeDirectories(latin1));
    PutSave(latin1 + "/Caf\xE9.qbs", "G");
    run = Run({"--json", "saves", "store", latin1});
    EXPECT_EQ(run.status, 0) << run.err;
    // The lone high byte in the file name must come out as EF BF BD, the UTF-8 form of U+FFFD, so
    // the output stays valid JSON.
    EXPECT_TRUE(Contains(run.out, "/Caf\xEF\xBF\xBD.qbs\"")) << run.out;
}

// Text the code page cannot hold is a failure (exit 1), not a usage error. The message names the
// search text and the character. The character occurs twice but must be listed once.
TEST_F(CliConventions, TextTheCodePageCannotHoldIsRefusedByName) {
    CliRun run = Run({"online", "search", "\xE6\x97\xA5 Golf \xE6\x97\xA5", "--codes"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "search text")) << run.err;
    EXPECT_TRUE(Contains(run.err, "U+65E5")) << run.err;
    EXPECT_FALSE(Contains(run.err, "U+65E5, U+65E5")) << run.err;

    // A byte that is not UTF-8 is named by its hex value on standard error. With --json the same
    // refusal also appears on standard output as an error object.
    run = Run({"--json", "online", "search", "Golf\xFF", "--saves"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "byte 0xFF")) << run.err;
    EXPECT_TRUE(Contains(run.out, "{\"error\":\"The search text holds characters")) << run.out;
}

// With --json a failure prints exactly one object on standard output. It holds the path and the
// system's reason and ends with one newline.
TEST_F(CliConventions, AFailedJsonCommandPrintsOneErrorObject) {
    std::string missing = dir_.File("missing.qbc");
    CliRun run = Run({"--json", "codes", "show", missing});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "{\"error\":\"Can't open code file '" + missing +
                           "' for input: No such file or directory\"}\n");
    // Without --json the failure is told on standard error only, as before.
    run = Run({"codes", "show", missing});
    EXPECT_EQ(run.out, "");
}

// With no settings file yet, the first command that needs the program folder does the setup
// quietly. It writes the settings file, makes the default folder under the data home with its code
// database, and the import lands in SavedGames there.
TEST_F(CliConventions, AFirstCommandSetsUpANewUser) {
    std::string save = PutSave(dir_.File("s.qbs"), "First");
    CliRun run = Run({"--json", "saves", "import", save});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string program = dir_.File("data/Morvanta/KobaltrixGBA");
    EXPECT_TRUE(FileExists(dir_.File("config/settings.reg")));
    EXPECT_TRUE(FileExists(program + "/PCDatabase.qbc"));
    EXPECT_TRUE(Contains(run.out, "{\"path\":\"" + program + "/SavedGames/")) << run.out;
}

TEST_F(CliConventions, InstallMakesTheSameAsTheFirstStart) {
    // install takes exactly one folder. It makes the same layout as a first start, and a second
    // word after "--" is a usage error.
    ASSERT_EQ(Run({"install", dir_.File("mine")}).status, 0);
    EXPECT_TRUE(IsDirectory(dir_.File("mine/SavedGames")));
    EXPECT_TRUE(FileExists(dir_.File("mine/PCDatabase.qbc")));
    EXPECT_EQ(Run({"install", "--", dir_.File("other"), "extra"}).status, 2);
}

// The install gives the cartridge work a program folder. The simulated cartridge answers for as
// long as sim lives, starting from the default state.
TEST_F(CliConventions, LongCartridgeWorkShowsProgressUnlessQuiet) {
    ASSERT_EQ(Run({"install", dir_.File("program")}).status, 0);
    CartState state = DefaultCartState();
    CartSim sim({}, &state);
    // Standard error is a file here: plain lines, each with its percentage.
    CliRun run = Run({"cart", "save", "backup"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each progress line is a percentage followed by a rate with one decimal in KiB/s, ended by a
    // newline. Carriage returns are for terminals only and must not appear.
    EXPECT_TRUE(std::regex_search(run.err, std::regex("[0-9]+% [0-9]+\\.[0-9] KiB/s\n")))
        << run.err;
    EXPECT_FALSE(Contains(run.err, "\r")) << run.err;
    EXPECT_TRUE(Contains(run.err, "Reading save.. 1 / 8K done.. "))
        << run.err;  // the dialog's text, one line

    // --quiet drops all progress, so a successful backup leaves standard error empty.
    run = Run({"--quiet", "cart", "save", "backup"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

// The last line of standard error that gives a reason, without its "kobaltrix-cli: " or
// "message: " in front.
std::string LastReason(const std::string& err) {
    std::string last;
    size_t start = 0;
    // Walks err line by line. Every line that starts with either prefix replaces last, so the
    // result is the final such line without its prefix. A last line with no newline is taken to
    // the end, and "" is returned when no line matches. For "kobaltrix-cli: a\nmessage: b\n" the
    // result is "b".
    while (start < err.size()) {
        size_t end = err.find('\n', start);
        std::string line = err.substr(start, end == std::string::npos ? end : end - start);
        for (const char* prefix : {"kobaltrix-cli: ", "message: "}) {
            if (line.rfind(prefix, 0) == 0) {
                last = line.substr(std::string(prefix).size());
            }
        }
        start = end == std::string::npos ? err.size() : end + 1;
    }
    return last;
}

// Every command runs in --json mode over names built from these bytes. Each output must be a
// single line holding one object that a strict parser accepts.
TEST_F(CliConventions, EveryJsonOutputParsesStrictlyEvenForNamesThatAreNotUtf8) {
    // An overlong "/" (C0 AF), a lone Latin-1 byte and a cut sequence: none is UTF-8.
    const std::string bad = "x\xC0\xAFy\xE9z\xE2\x82";
    std::string folder = dir_.File("saves " + bad);
    ASSERT_TRUE(MakeDirectories(folder));
    std::string save = PutSave(folder + "/" + bad + ".qbs", "Game \xE9");
    CodeLibrary library;
    Cheat cheat;
    cheat.name = "Max Gold";
    cheat.codes = {"8000f100"};
    library.AddCheat("Dungeon Quest", cheat);
    // A code library with one cheat, saved under a name holding the bad bytes, so both codes
    // commands and cart codes write get such a path.
    std::string codes = dir_.File(bad + ".qbc");
    ASSERT_TRUE(library.SaveCodeFile(codes));
    WriteFileOrFail(dir_.File(bad + ".bin"), "neither codes nor a save");
    WriteFileOrFail(dir_.File(bad + ".sav"), std::string(512, '\x5a'));
    // A save of the same game with an image of that size, for import-raw --like.
    SaveRecord like;
    like.version = 0x000F0000;
    like.gameName = "Game \xE9";
    like.saveName = "Slot";
    like.data.assign(20 + 512, 'e');
    std::string likeSave = dir_.File("like " + bad + ".qbs");
    ASSERT_TRUE(WriteSaveFile(likeSave, like));
    std::string missing = dir_.File("missing " + bad);
    // The program folder's name also holds the bad bytes, so paths printed under it carry them
    // too.
    ASSERT_EQ(Run({"install", dir_.File("program " + bad)}).status, 0);

    struct Case {
        std::vector<std::string> words;
        int status;
        const char* key;  // a key the object must hold, or "" for an empty output
    };
    // Each case gives the words, the expected exit status (0 success, 1 failure, 2 usage error)
    // and a key the object must hold. Cartridge and online commands fail here because of the
    // environment set below. cart version fails yet must still report usbId.
    const std::vector<Case> withoutCartridge = {
        {{"codes", "show", codes}, 0, "games"},
        {{"codes", "show", dir_.File(bad + ".bin")}, 1, "error"},
        {{"codes", "show", missing}, 1, "error"},
        {{"codes", "convert", codes, dir_.File(bad + " copy.qbc")}, 0, ""},
        {{"codes", "convert", missing, dir_.File("out.qbc")}, 1, "error"},
        {{"saves", "show", save}, 0, "gameName"},
        {{"saves", "show", dir_.File(bad + ".bin")}, 1, "error"},
        {{"saves", "store", folder}, 0, "games"},
        {{"saves", "store", missing}, 1, "error"},
        {{"saves", "import", save}, 0, "path"},
        {{"saves", "import", missing}, 1, "error"},
        {{"saves", "export-raw", save, dir_.File(bad + " out.sav")}, 0, ""},
        {{"saves", "import-raw", dir_.File(bad + ".sav"), "--like", likeSave}, 0, "path"},
        {{"saves", "import-raw", missing, "--like", likeSave}, 1, "error"},
        {{"cart", "version"}, 1, "usbId"},
        {{"cart", "codes", "read"}, 1, "error"},
        {{"cart", "codes", "write", codes}, 1, "error"},
        {{"cart", "save", "backup"}, 1, "error"},
        {{"--yes", "cart", "save", "restore", save}, 1, "error"},
        {{"--yes", "cart", "firmware", "flash", dir_.File(bad + ".bin")}, 1, "error"},
        {{"online", "version"}, 1, "error"},
        {{"online", "search", "Golf", "--codes"}, 1, "error"},
        {{"online", "search", "Golf", "--saves"}, 1, "error"},
        {{"online", "download", "http://127.0.0.1:1/x", dir_.File(bad + ".dl")}, 1, "error"},
        {{"frobnicate", bad}, 2, "error"},
        {{"saves", "import-raw", save}, 2, "error"},
        {{"codes", "show"}, 2, "error"},
    };
    // These guards are set after the install and last to the end of the test. Every case below
    // therefore runs with online access off and the cartridge pointed at a sim: path in the test
    // folder.
    EnvGuard offline("KOBALTRIX_ONLINE", "0");
    EnvGuard noCartridge("KOBALTRIX_CARTRIDGE", "sim:" + dir_.File("no-cartridge"));
    for (const Case& c : withoutCartridge) {
        std::vector<std::string> words = {"--json"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        CliRun run = Run(words);
        // Labels failures by the first two words. Every case has at least two.
        std::string shown = c.words[0] + " " + c.words[1];
        EXPECT_EQ(run.status, c.status) << shown << "\n" << run.err;
        // A successful case with no key must print nothing at all.
        if (std::string(c.key).empty() && run.status == 0) {
            EXPECT_EQ(run.out, "") << shown;
            continue;
        }
        // One object on one line, that a strict parser takes (it refuses any byte that is not
        // UTF-8).
        ASSERT_FALSE(run.out.empty()) << shown;
        // The only newline must be the last byte, so the output is one line.
        EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << shown;
        nlohmann::json object;
        ASSERT_NO_THROW(object = nlohmann::json::parse(run.out)) << shown << "\n" << run.out;
        ASSERT_TRUE(object.is_object()) << shown;
        EXPECT_TRUE(object.contains(c.key)) << shown << "\n" << run.out;
        if (run.status != 0) {
            // The same sentence standard error ends with, its bytes that are not UTF-8 shown as
            // U+FFFD.
            ASSERT_TRUE(object.contains("error")) << shown << "\n" << run.out;
            std::string error = object["error"].get<std::string>();
            std::string reason = LastReason(run.err);
            EXPECT_FALSE(error.empty()) << shown;
            // The error must be a real sentence, not a generic "failed".
            EXPECT_NE(error, "failed") << shown;
            // The object's error must match the last reason on standard error. That reason is
            // serialized with error_handler_t::replace, which turns each invalid UTF-8 byte into
            // U+FFFD, and the two are compared as JSON text.
            EXPECT_EQ(nlohmann::json(error).dump(),
                      nlohmann::json(reason).dump(-1, ' ', false,
                                                  nlohmann::json::error_handler_t::replace))
                << shown;
        } else {
            EXPECT_FALSE(object.contains("error")) << shown;
        }
    }

    // Undecodable bytes show as U+FFFD; the raw bytes stay beside the name for a script.
    CliRun store = Run({"--json", "saves", "store", folder});
    // The folder holds one save, so the first save of the first game is that file.
    nlohmann::json entry = nlohmann::json::parse(store.out)["games"][0]["saves"][0];
    std::string hex;
    // pathBytes must be the lowercase hex of every raw byte of the path, two digits each; byte
    // 0xC0 gives "c0" and "/" gives "2f". A buffer of three holds the two digits and the
    // terminator.
    for (char c : folder + "/" + bad + ".qbs") {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
        hex += digits;
    }
    EXPECT_EQ(entry["pathBytes"], hex);
    EXPECT_TRUE(Contains(entry["path"].get<std::string>(), "x\xEF\xBF\xBD")) << entry["path"];
    EXPECT_FALSE(entry.contains("nameBytes"));
}

// With the simulated cartridge answering, each command succeeds and prints parseable JSON with no
// error key.
TEST_F(CliConventions, ACartridgeCommandsJsonParsesWithOrWithoutAnAnswer) {
    ASSERT_EQ(Run({"install", dir_.File("program")}).status, 0);
    CartState state = DefaultCartState();
    CartSim sim({}, &state);
    for (std::vector<std::string> words : {std::vector<std::string>{"cart", "version"},
                                           {"cart", "codes", "read"},
                                           {"cart", "save", "backup"}}) {
        // --json goes before the command words, so after the insert words[2] is the word after
        // "cart".
        words.insert(words.begin(), "--json");
        CliRun run = Run(words);
        EXPECT_EQ(run.status, 0) << words[2] << run.err;
        nlohmann::json object;
        ASSERT_NO_THROW(object = nlohmann::json::parse(run.out)) << run.out;
        EXPECT_FALSE(object.contains("error")) << run.out;
    }
    CliRun version = Run({"--json", "cart", "version"});
    EXPECT_TRUE(nlohmann::json::parse(version.out).contains("firmwareVersion"));
    // Once the simulation stops nothing answers. cart version then exits 1 with the usbId it
    // looked for and the reason, but no firmwareVersion.
    sim.Stop();
    // Without an answer there is no version, only the id looked for and the reason.
    version = Run({"--json", "cart", "version"});
    EXPECT_EQ(version.status, 1);
    nlohmann::json object = nlohmann::json::parse(version.out);
    EXPECT_FALSE(object.contains("firmwareVersion")) << version.out;
    EXPECT_TRUE(object.contains("usbId")) << version.out;
    EXPECT_TRUE(Contains(object["error"].get<std::string>(), "could not be asked")) << version.out;
}

// Usage errors quote the unknown word and, where a command is missing, list the choices.
// import-raw without --cartridge or --like, or search without a kind, names the option that is
// needed.
TEST_F(CliConventions, UsageErrorsNameTheWordAndTheChoices) {
    struct Case {
        std::vector<std::string> words;
        const char* says;
    } cases[] = {
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"cart", "eat"}, "unknown 'cart' command 'eat'"},
        {{"cart"}, "'cart' needs a command (one of: version, codes, save, firmware)"},
        {{"saves", "import-raw", "x.sav"}, "--cartridge"},
        {{"online", "search", "Golf"}, "--codes"},
    };
    for (const Case& c : cases) {
        CliRun run = Run(c.words);
        EXPECT_EQ(run.status, 2) << c.says;
        EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
    }
    // The choice of which one is required shows as such, in the list and in the command's help.
    EXPECT_TRUE(Contains(
        Run({"--help"}).out,
        "saves import-raw FILE (--cartridge | --like SAVE) [--eeprom-swap] [--name NAME]"));
    CliRun help = Run({"saves", "import-raw", "--help"});
    EXPECT_TRUE(Contains(help.out, "exactly one of these is required")) << help.out;
}

// Each failure exits 1 and quotes the path along with the system's reason. A folder given as a
// code file gives "Is a directory". A file that opens but holds no codes gets the path-prefixed
// "Not a valid code file" line instead.
TEST_F(CliConventions, FailuresGiveTheSystemsReasonAndNameTheFile) {
    WriteFileOrFail(dir_.File("notes.txt"), "not a code file at all");
    struct Case {
        std::vector<std::string> words;
        std::string says;
    } cases[] = {
        {{"codes", "show", dir_.File("missing.qbc")},
         "Can't open code file '" + dir_.File("missing.qbc") +
             "' for input: No such file or directory"},
        {{"codes", "show", dir_.Path()},
         "Can't open code file '" + dir_.Path() + "' for input: Is a directory"},
        {{"codes", "show", dir_.File("notes.txt")},
         "kobaltrix-cli: " + dir_.File("notes.txt") + ": Not a valid code file"},
        {{"saves", "show", dir_.File("missing.qbs")},
         "Can't open game-save file '" + dir_.File("missing.qbs") +
             "' for input: No such file or directory"},
        {{"saves", "store", dir_.File("nowhere")},
         "can't list the folder '" + dir_.File("nowhere") + "': No such file or directory"},
        {{"cart", "firmware", "flash", dir_.File("missing.kxu")},
         "Can't open file '" + dir_.File("missing.kxu") + "': No such file or directory"},
    };
    for (const Case& c : cases) {
        CliRun run = Run(c.words);
        EXPECT_EQ(run.status, 1) << c.says;
        EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
    }
}

// Control bytes in file names and game names must print as \x escapes, so no ESC (0x1b) or BEL
// (0x07) byte reaches the terminal.
TEST_F(CliConventions, ControlCharactersInNamesArePrintedVisibly) {
    std::string folder = dir_.File("store");
    ASSERT_TRUE(MakeDirectories(folder));
    PutSave(folder + "/evil\x1b]0;owned\x07.qbs", "Game\x1b[2J");
    CliRun run = Run({"saves", "store", folder});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(Contains(run.out, "\x1b")) << run.out;
    EXPECT_FALSE(Contains(run.out, "\x07")) << run.out;
    EXPECT_TRUE(Contains(run.out, "Game\\x1b[2J")) << run.out;
    EXPECT_TRUE(Contains(run.out, "evil\\x1b]0;owned\\x07.qbs")) << run.out;

    // The file does not exist. Only how the error message quotes its name on standard error is
    // checked.
    run = Run({"codes", "show", dir_.File("bad\x1b[31m.qbc")});
    EXPECT_FALSE(Contains(run.err, "\x1b")) << run.err;
    EXPECT_TRUE(Contains(run.err, "bad\\x1b[31m.qbc")) << run.err;
}

// Installing into a second folder repoints the settings and warns on standard error where the old
// data, SavedGames included, stays. Repeating the same install is silent.
TEST_F(CliConventions, InstallOverAnotherFolderSaysWhereTheOldDataStays) {
    ASSERT_EQ(Run({"install", dir_.File("first")}).status, 0);
    CliRun run = Run({"install", dir_.File("second")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "now name the program folder " + dir_.File("second") +
                                      " instead of " + dir_.File("first")))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "SavedGames")) << run.err;
    // The same folder again changes nothing and says nothing.
    run = Run({"install", dir_.File("second")});
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace kx
