// kx-demo: lays out the world the run command starts the program in: a virtual cartridge with a
// code list, an inserted game and an older firmware; the maker's web site with the version file,
// database files, online saves, a firmware upgrade and the online database (a SQLite file read
// through the SQLite ODBC driver).
//
//   kx-demo DIR PORT SQLITE_EXTENSION
//
// DIR/cart.state       state file for kobaltrix-cartsim
// DIR/www/             what the local web server serves on 127.0.0.1:PORT; the firmware comes
//                      with its signature, made with a key pair that exists only for this run
// DIR/signing.pub      the public half of that key (KOBALTRIX_TRUSTED_KEY_FILE for the program)
// DIR/odbc.ini         the data source "KobaltrixDemo" (ODBCINI for the program): the database
//                      file and the extension are named here, never in the version file
// DIR/online.sqlite    the online database
// DIR/online.sql       the statements that made it (run with the sqlite3 program)
// DIR/pc-codes.qbc     a code file with a few games, for a PC database that already holds codes
// DIR/more-codes.qbc   a code file with a game of its own, to open or drop on the program

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codes/CodeLibrary.h"
#include "link/CartState.h"
#include "link/FirmwareFile.h"
#include "online/DatabaseFile.h"
#include "online/Minisign.h"
#include "online/SignedDownload.h"
#include "platform/AtomicFile.h"
#include "saves/SaveFile.h"

namespace {

using namespace kx;

struct DemoCheat {
    const char* name;
    const char* notes;
    std::vector<uint32_t> words;
};

struct DemoGame {
    const char* name;
    std::vector<DemoCheat> cheats;
};

// The cartridge starts on this firmware number, which is lower than kOfferedFirmware, so the
// version file offers it a newer firmware to flash.
const uint32_t kCartFirmware = 0x00010000;
const uint32_t kOfferedFirmware = 0x00010200;
// The inserted game's header fields, used both for the cartridge state and for the two Starfall
// Racer online saves, so those saves carry the same header as the inserted game.
const char kInsertedTitle[] = "STARFALL RCR";
const char kDataSource[] = "KobaltrixDemo";
const uint64_t kInsertedId = 0x0000960141584B53ull;

// The code list already on the virtual cartridge. Its Infinite Boost and Max Gold cheats also
// appear, with the same words, in OnlineGames. A name that starts with "(M)" gets an extra header
// bit in WriteCartridge.
std::vector<DemoGame> CartridgeGames() {
    return {
        {"Starfall Racer",
         {{"(M) Master Code", "", {0x0000A1B2, 0x3C00D4E5}},
          {"Infinite Boost", "Hold R", {0x80003A10, 0x000000FF}},
          {"All Tracks Open", "", {0x30004C00, 0x0000003F}}}},
        {"Dungeon Quest",
         {{"Max Gold", "", {0x8000F100, 0x0000FFFF, 0x8000F102, 0x0000FFFF}},
          {"Walk Through Walls", "Turn off before saving", {0x3000A000, 0x00000001}}}},
    };
}

// The rows of the online database and of codes.kxd. Names with an apostrophe, such as O'Brien's
// Golf, reach the SQL script through SqlText, so no quoting is needed.
std::vector<DemoGame> OnlineGames() {
    return {
        {"Starfall Racer",
         {{"Infinite Boost", "Hold R", {0x80003A10, 0x000000FF}},
          {"Max Money", "", {0x80004000, 0x0000270F}},
          {"Ghost Car Off", "", {0x30004C10, 0x00000000}}}},
        {"Dungeon Quest",
         {{"Max Gold", "", {0x8000F100, 0x0000FFFF, 0x8000F102, 0x0000FFFF}},
          {"Level 99", "Enter a battle first", {0x3000F110, 0x00000063}},
          {"Infinite HP", "", {0x8000F120, 0x000003E7}}}},
        {"Pocket Knights",
         {{"All Knights", "", {0x8000C000, 0x0000FFFF, 0x8000C002, 0x000000FF}},
          {"Instant Win", "Press Select in battle", {0x3000C100, 0x00000001}}}},
        {"Puzzle Garden", {{"All Levels", "", {0x30007700, 0x00000063}}}},
        {"O'Brien's Golf", {{"Perfect Swing", "", {0x3000B000, 0x00000064}}}},
    };
}

// title and id form the game header that is placed in front of the save image. file is both the
// name under www/saves/ and the value of the SaveFile column.
struct DemoSave {
    const char* game;
    const char* name;
    const char* notes;
    const char* file;
    std::string title;
    uint64_t id;
};

// Saves of one game must stay next to each other, because WriteDatabases starts a new game group
// whenever the name differs from the previous entry.
std::vector<DemoSave> OnlineSaves() {
    return {
        {"Starfall Racer", "All cups won", "Every cup gold, all cars", "starfall-all-cups.qbs",
         kInsertedTitle, kInsertedId},
        {"Starfall Racer", "Half way", "", "starfall-half.qbs", kInsertedTitle, kInsertedId},
        {"Dungeon Quest", "Final dungeon", "Level 60 party", "dungeon-final.qbs", "DUNGEONQUEST",
         0x0000960141445143ull},
        {"Pocket Knights", "100 percent", "", "knights-100.qbs", "POCKETKNIGHT",
         0x0000960141504B4Eull},
    };
}

// Two uppercase hex digits per byte, high nibble first. For example, "O'" becomes "4F27".
std::string Hex(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// Each text value is written as a hex blob cast to TEXT, so quotes and other bytes need no
// escaping. For example, "O'B" becomes CAST(X'4F2742' AS TEXT). An empty string becomes the plain
// literal ''.
std::string SqlText(const std::string& bytes) {
    return bytes.empty() ? std::string("''") : "CAST(X'" + Hex(bytes) + "' AS TEXT)";
}

// A fill that depends only on the offset and the seed, so a different seed gives different bytes.
// For example, with seed 1, byte 0 is 31, byte 1 is 44, and byte 128 is (1664+31+1)&0xFF = 160.
std::string SaveImage(size_t size, unsigned seed) {
    std::string image(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        image[i] = static_cast<char>((i * 13 + seed * 31 + (i >> 7)) & 0xFF);
    }
    return image;
}

// The record's data is the game header followed by an 8192-byte image, and dataLength counts both.
bool WriteDemoSave(const std::string& path, const DemoSave& save, unsigned seed) {
    SaveRecord record;
    record.version = kSaveVersionBackup;
    record.gameName = save.game;
    record.saveName = save.name;
    record.notes = save.notes;
    auto header = MakeGameHeader(save.title, save.id);
    std::string image = SaveImage(8192, seed);
    record.data.assign(header.begin(), header.end());
    record.data.insert(record.data.end(), image.begin(), image.end());
    record.dataLength = static_cast<uint32_t>(record.data.size());
    return WriteSaveFile(path, record);
}

// The Codes column form: the code lines joined by "<br>" with "<br>.on" appended. For example, two
// words give "A<br>B<br>.on". The .kxd files and code files get the lines as a list instead.
std::string CodeText(const std::vector<uint32_t>& words) {
    std::string text;
    for (uint32_t word : words) {
        if (!text.empty()) {
            text += "<br>";
        }
        text += CodeLineFromWord(word);
    }
    return text + "<br>.on";
}

// Always returns false after printing, so a writer can end with "Write(...) || Fail(...)" and
// report the failure as its own result.
bool Fail(const std::string& what) {
    std::fprintf(stderr, "kx-demo: %s\n", what.c_str());
    return false;
}

// Starts from DefaultCartState and replaces the firmware number, the inserted game's header and
// its save. Seed 1 keeps this save apart from the online saves, which use seeds 2 and up.
bool WriteCartridge(const std::string& dir) {
    CartState state = DefaultCartState();
    state.firmwareVersion = kCartFirmware;
    state.gameHeader = MakeGameHeader(kInsertedTitle, kInsertedId);
    state.save = SaveImage(8192, 1);
    for (const DemoGame& game : CartridgeGames()) {
        CartGame cartGame{game.name, {}};
        for (const DemoCheat& cheat : game.cheats) {
            // The low bits hold the word count, and bit 31 is always set. For example, the
            // two-word "(M) Master Code" gets 0x80000002 | 0x40000000 = 0xC0000002.
            uint32_t header = static_cast<uint32_t>(cheat.words.size()) | 0x80000000u;
            // rfind with position 0 can only match at the start, so this is a prefix test.
            if (std::string(cheat.name).rfind("(M)", 0) == 0) {
                header |= 0x40000000u;
            }
            cartGame.cheats.push_back(CartCheat{header, cheat.name, cheat.words});
        }
        state.games.push_back(cartGame);
    }
    return WriteCartState(dir + "/cart.state", state) || Fail("cannot write the cartridge state");
}

bool WriteFirmware(const std::string& dir, const std::string& www) {
    // A fixed pattern fills the image. Only the last 8 bytes carry meaning, and they are set
    // below.
    FirmwareImage image(kFirmwareImageSize);
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<uint8_t>((i * 29 + 7) & 0xFF);
    }
    // The virtual cartridge reports the version written at the end of a flashed image.
    size_t at = image.size() - 8;
    // Bytes size-8 to size-5 get the tag. Bytes size-4 to size-1 get kOfferedFirmware, lowest byte
    // first: 0x00010200 is stored as 00 02 01 00.
    const char tag[] = "KXFV";
    for (int i = 0; i < 4; ++i) {
        image[at + i] = static_cast<uint8_t>(tag[i]);
        image[at + 4 + i] = static_cast<uint8_t>((kOfferedFirmware >> (8 * i)) & 0xFF);
    }
    // The secret half of the key lives only in this process. The signature names the file and
    // the version offered, as the maker's do, so it passes only as this firmware.
    MinisignSecretKey key = MinisignSecretKey::Generate();
    // The signature is made over the packed file, the exact bytes written to KobaltrixROM.kxu, not
    // over the raw image.
    const std::string file = PackFirmwareFile(image);
    // The key is new on every run, so the signature and signing.pub only match each other when
    // both come from the same run. The three writes stop at the first failure.
    return (WriteFileAtomically(www + "/KobaltrixROM.kxu", file) &&
            WriteFileAtomically(
                www + "/KobaltrixROM.kxu" + kSignatureSuffix,
                key.Sign(file, SignedFileComment("KobaltrixROM.kxu", kOfferedFirmware))) &&
            WriteFileAtomically(dir + "/signing.pub", MinisignPublicKeyFile(key.PublicKey()))) ||
           Fail("cannot write the firmware file");
}

// The database is opened through a URI with mode=ro, and NoCreat=1 keeps the driver from creating
// a file that is missing. LoadExt names the extension the driver loads.
bool WriteDataSource(const std::string& dir, const std::string& extension) {
    std::string ini = "[" + std::string(kDataSource) +
                      "]\n"
                      "Description=Kobaltrix online database (local world)\n"
                      "Driver=SQLite3\n"
                      "Database=file:" +
                      dir + "/online.sqlite?mode=ro\nNoCreat=1\nLoadExt=" + extension + "\n";
    return WriteFileAtomically(dir + "/odbc.ini", ini) || Fail("cannot write odbc.ini");
}

// One pass builds three outputs: the game lists for codes.kxd and saves.kxd, and online.sql, which
// is only written here and must be run with sqlite3 to make online.sqlite. The script runs in one
// transaction and drops the tables first, so running it again on an existing file rebuilds them.
bool WriteDatabases(const std::string& dir, const std::string& www, const std::string& base) {
    std::vector<DbCodesGame> codes;
    std::string sql =
        "BEGIN;\nDROP TABLE IF EXISTS \"KX Codes\";\nDROP TABLE IF EXISTS \"KX Saves\";\n"
        "CREATE TABLE \"KX Codes\" (GameName TEXT, CheatName TEXT, Codes TEXT, Notes TEXT, "
        "Platform TEXT, CreditedTo TEXT, Added TEXT);\n"
        "CREATE TABLE \"KX Saves\" (GameName TEXT, SaveName TEXT, SaveFile TEXT, Notes TEXT, "
        "Platform TEXT, CreditedTo TEXT, Added TEXT);\n";
    for (const DemoGame& game : OnlineGames()) {
        DbCodesGame dbGame{game.name, {}};
        for (const DemoCheat& cheat : game.cheats) {
            // Flags 1, the same value WriteCodeFile gives each cheat.
            DbCheat dbCheat{cheat.name, cheat.notes, 1, {}};
            for (uint32_t word : cheat.words) {
                dbCheat.codes.push_back(CodeLineFromWord(word));
            }
            dbGame.cheats.push_back(dbCheat);
            // The platform 'GBA' matches ODBC_CODES_PLATFORM and ODBC_SAVES_PLATFORM in the
            // version file.
            sql += "INSERT INTO \"KX Codes\" VALUES(" + SqlText(game.name) + "," +
                   SqlText(cheat.name) + "," + SqlText(CodeText(cheat.words)) + "," +
                   SqlText(cheat.notes) + ",'GBA','Morvanta','2004-05-01');\n";
        }
        codes.push_back(dbGame);
    }
    std::vector<DbSavesGame> saves;
    unsigned seed = 2;
    for (const DemoSave& save : OnlineSaves()) {
        // The save files are written before any database file, so a failure here leaves no .kxd or
        // online.sql from this run.
        if (!WriteDemoSave(www + "/saves/" + save.file, save, seed++)) {
            return Fail("cannot write an online save");
        }
        // Groups only adjacent entries. An interleaved list would give a game two groups.
        if (saves.empty() || saves.back().name != save.game) {
            saves.push_back(DbSavesGame{save.game, {}});
        }
        // The .kxd entry holds the full URL, while the table row holds only the file name. The
        // version file gives base + "saves/" as the saves URL location, the same prefix used here.
        saves.back().saves.push_back(DbSave{save.name, save.notes, base + "saves/" + save.file});
        sql += "INSERT INTO \"KX Saves\" VALUES(" + SqlText(save.game) + "," + SqlText(save.name) +
               "," + SqlText(save.file) + "," + SqlText(save.notes) +
               ",'GBA','Morvanta','2004-05-01');\n";
    }
    sql += "COMMIT;\n";
    // Database version 1 matches CODES_DATABASE_VERSION and SAVES_DATABASE_VERSION (0x1) in the
    // version file.
    return (WriteFileAtomically(www + "/codes.kxd", WriteCodesDatabase(codes, 1)) &&
            WriteFileAtomically(www + "/saves.kxd", WriteSavesDatabase(saves, 1)) &&
            WriteFileAtomically(dir + "/online.sql", sql)) ||
           Fail("cannot write the databases");
}

// Every cheat gets flags 1 and one code line per word. AddCheat receives the game name with each
// cheat, and SaveCodeFile writes the whole library to path.
bool WriteCodeFile(const std::string& path, const std::vector<DemoGame>& games) {
    CodeLibrary library;
    for (const DemoGame& game : games) {
        for (const DemoCheat& cheat : game.cheats) {
            Cheat entry;
            entry.name = cheat.name;
            entry.notes = cheat.notes;
            entry.flags = 1;
            for (uint32_t word : cheat.words) {
                entry.codes.push_back(CodeLineFromWord(word));
            }
            library.AddCheat(game.name, std::move(entry));
        }
    }
    return library.SaveCodeFile(path) || Fail("cannot write " + path);
}

// Codes a user might already keep on the PC (a game the cartridge also has and one it lacks),
// and a file of codes a friend sent.
bool WritePcCodes(const std::string& dir) {
    // If pc-codes.qbc cannot be written, more-codes.qbc is not attempted.
    return WriteCodeFile(
               dir + "/pc-codes.qbc",
               {{"Starfall Racer", {{"Infinite Boost", "Hold R", {0x80003A10, 0x000000FF}}}},
                {"Meadow Farm",
                 {{"Max Seeds", "", {0x8000D000, 0x000003E7}},
                  {"Sunny Days", "", {0x3000D010, 0x00000001}}}}}) &&
           WriteCodeFile(dir + "/more-codes.qbc",
                         {{"Comet Pinball", {{"Extra Balls", "", {0x8000E000, 0x00000009}}}}});
}

bool WriteVersionFile(const std::string& www, const std::string& base) {
    char firmware[16];
    // "0x%08X" gives "0x00010200", which is 10 characters plus the NUL, so 16 bytes are enough.
    std::snprintf(firmware, sizeof firmware, "0x%08X", kOfferedFirmware);
    // The connect string names only the DSN, so the database file and the extension come from
    // odbc.ini. The table names are quoted because they contain a space. The field names match the
    // columns that WriteDatabases creates.
    std::string text =
        "; Kobaltrix for GBA version information (local demo)\n"
        "[CURRENT_APP_VERSION]\n0x101\n[REQUIRED_APP_VERSION]\n0x100\n"
        "[CURRENT_FIRMWARE_VERSION]\n" +
        std::string(firmware) +
        "\n"
        "[CURRENT_FIRMWARE_LOCATION]\n" +
        base +
        "KobaltrixROM.kxu\n"
        "[CODES_DATABASE_VERSION]\n0x1\n[SAVES_DATABASE_VERSION]\n0x1\n"
        "[USE_ODBC_SEARCH]\ntrue\n"
        "[ODBC_CONNECT_STRING]\nDSN=" +
        std::string(kDataSource) +
        "\n"
        "[ODBC_DATABASE_UID]\nreader\n[ODBC_DATABASE_PWD]\nreader\n"
        "[ODBC_CODES_TABLE]\n\"KX Codes\"\n[ODBC_CODES_PLATFORM]\nGBA\n"
        "[ODBC_CODES_PLATFORM_FIELD]\nPlatform\n[ODBC_CODES_GAMENAME_FIELD]\nGameName\n"
        "[ODBC_CODES_CHEATNAME_FIELD]\nCheatName\n[ODBC_CODES_CODES_FIELD]\nCodes\n"
        "[ODBC_CODES_NOTES_FIELD]\nNotes\n[ODBC_CODES_CREDITEDTO_FIELD]\nCreditedTo\n"
        "[ODBC_CODES_DATE_FIELD]\nAdded\n"
        "[ODBC_SAVES_TABLE]\n\"KX Saves\"\n[ODBC_SAVES_PLATFORM]\nGBA\n"
        "[ODBC_SAVES_PLATFORM_FIELD]\nPlatform\n[ODBC_SAVES_GAMENAME_FIELD]\nGameName\n"
        "[ODBC_SAVES_SAVENAME_FIELD]\nSaveName\n[ODBC_SAVES_SAVES_FIELD]\nSaveFile\n"
        "[ODBC_SAVES_NOTES_FIELD]\nNotes\n[ODBC_SAVES_CREDITEDTO_FIELD]\nCreditedTo\n"
        "[ODBC_SAVES_DATE_FIELD]\nAdded\n"
        "[ODBC_SAVES_URL_LOCATION]\n" +
        base +
        "saves/\n"
        "[FILE_CODES_DATABASE]\n" +
        base +
        "codes.kxd\n"
        "[FILE_SAVES_DATABASE]\n" +
        base + "saves.kxd\n";
    // The version file is written into www/ and served with the other downloads.
    return WriteFileAtomically(www + "/KobaltrixGBA.txt", text) ||
           Fail("cannot write the version file");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app(
        "Lays out a local world to try the program in: DIR/cart.state for kobaltrix-cartsim, "
        "DIR/www/ for a web server on 127.0.0.1:PORT to serve (its firmware signed with a key "
        "made for this run, the public half in DIR/signing.pub), DIR/online.sqlite, the online "
        "database, and DIR/odbc.ini, its data source \"KobaltrixDemo\" for the SQLite ODBC "
        "driver with the extension SQLITE_EXTENSION. It serves nothing itself.",
        "kx-demo");
    // KX_PROGRAM_VERSION_STRING is used as a string literal here, so the build has to provide it.
    app.set_version_flag("--version", std::string("kx-demo ") + KX_PROGRAM_VERSION_STRING);
    std::string dir;
    unsigned port = 0;
    std::string extension;
    app.add_option("DIR", dir, "the folder to lay the world out in")->type_name("")->required();
    // CLI::Range rejects 0 and anything above 65535 as a usage error, before any file is written.
    app.add_option("PORT", port, "the port the web server will serve DIR/www/ on")
        ->type_name("")
        ->check(CLI::Range(1u, 65535u))
        ->required();
    app.add_option("SQLITE_EXTENSION", extension,
                   "the SQLite extension for the ODBC driver (kx_sqlext.so)")
        ->type_name("")
        ->required();
    app.footer("Exit status: 0 done, 1 failed, 2 usage error.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version end well; any other parse error is a usage error.
        return app.exit(e) == 0 ? 0 : 2;
    }
    // The base URL ends in "/", and every served path is built by appending to it, such as base +
    // "codes.kxd".
    std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    std::string www = dir + "/www";
    if (!MakeDirectories(www + "/saves")) {
        std::fprintf(stderr, "kx-demo: cannot create %s: %s\n", www.c_str(), std::strerror(errno));
        return 1;
    }
    // The writers run in this order and stop at the first failure, which has already printed its
    // reason. Files written before it stay in DIR.
    bool ok = WriteCartridge(dir) && WriteFirmware(dir, www) && WriteDatabases(dir, www, base) &&
              WriteDataSource(dir, extension) && WriteVersionFile(www, base) && WritePcCodes(dir);
    return ok ? 0 : 1;
}
