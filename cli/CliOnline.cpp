// The "online" commands of the companion: the version file, one online search to its end, and
// one download.

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "cli/Cli.h"
#include "cli/CliCodes.h"
#include "cli/CliProgress.h"
#include "cli/Json.h"
#include "online/DownloadList.h"
#include "online/HttpStream.h"
#include "online/Internet.h"
#include "online/OnlineSearch.h"
#include "online/VersionInfo.h"
#include "platform/Interaction.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/Win1252.h"

namespace kx {
namespace {

// The upgrade questions of the program check, answered by --yes / --no (else No).
class CliUpgradeAnswers : public Interaction {
  public:
    // yes_ comes from --yes, and every upgrade question gets that same answer.
    explicit CliUpgradeAnswers(bool yes) : yes_(yes) {}
    // The command line has no dialogs. File pickers, menus and edit dialogs all decline with an
    // empty result or -1, so AskUpgrade is the only question that gets an answer.
    std::vector<std::string> OpenFiles(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> SaveFile(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> BrowseFolder(const std::string&) override { return {}; }
    int PopupMenu(const std::vector<std::string>&) override { return -1; }
    UpgradeAnswer AskUpgrade(const UpgradeQuestion& question) override {
        // The question is shown on stderr so the user sees what was accepted or declined. The
        // answer's second field is always false.
        std::fprintf(stderr, "message: %s\n", Visible(Utf8From1252(question.text), true).c_str());
        return UpgradeAnswer{yes_, false};
    }
    std::optional<CodeEntryFields> EditCheat(const CodeEntryFields&) override { return {}; }
    std::optional<std::string> AskGameName(const std::string&) override { return {}; }
    std::optional<SaveDetailsFields> EditSaveDetails(const SaveDetailsFields&) override {
        return {};
    }
    void WaitCursorPause(int, int) override {}

  private:
    bool yes_;
};

std::string KeyName(const char* key) {
    std::string name(key);
    // Drops one character from each end of the key, so a six-character "xabcdx" gives "abcd".
    return name.substr(1, name.size() - 2);
}

// Why a URL could not be fetched, asked once more of the server (the reader keeps no reason).
std::string FetchProblem(const std::string& url) {
    // With no connection, no request is tried at all.
    if (!InternetConnected()) {
        return "there is no internet connection (KOBALTRIX_ONLINE=0 or no network)";
    }
    InitHttp();
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        return "the HTTP library could not start";
    }
    ConfigureHttpHandle(easy, DefaultHttpTimeouts());
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // A request without a body is enough to learn the status and any transport error.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    CURLcode code = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(easy);
    // An HTTP error status wins over the curl code. When both are fine, the fault lay in the
    // transfer or the content, which this second request cannot see.
    if (status >= 400) {
        return "the server answered HTTP status " + std::to_string(status);
    }
    if (code != CURLE_OK) {
        return curl_easy_strerror(code);
    }
    return "the transfer broke off or the file is damaged";
}

int RunVersion(const CliArgs& args) {
    VersionInfo& info = TheVersionInfo();
    int loaded = 0;
    {
        // VersionInfo serves as its own lock, so the fetch into the shared instance is serialized.
        // The fields are read after the guard is released.
        std::lock_guard<VersionInfo> guard(info);
        loaded = info.Fetch();
    }
    if (!loaded) {
        return CommandFailed("the version file could not be fetched from " + VersionFileUrl() +
                             ": " + FetchProblem(VersionFileUrl()));
    }
    if (args.json) {
        JsonWriter json;
        json.BeginObject();
        // Each key points at either a text member or a number member through member pointers; text
        // is null for the number keys.
        for (const VersionKey& key : VersionKeys()) {
            json.Key(KeyName(key.key));
            if (key.text != nullptr) {
                json.String(info.*key.text);
            } else {
                json.Unsigned(info.*key.number);
            }
        }
        json.EndObject();
        PrintJson(json.Text());
        return kExitOk;
    }
    for (const VersionKey& key : VersionKeys()) {
        if (key.text != nullptr) {
            std::printf("%s=%s\n", KeyName(key.key).c_str(),
                        Visible(Utf8From1252(info.*key.text)).c_str());
        } else {
            // Numbers print in hex in text mode but as plain unsigned values in JSON.
            std::printf("%s=0x%x\n", KeyName(key.key).c_str(), info.*key.number);
        }
    }
    return kExitOk;
}

void WriteStatistics(JsonWriter& json) {
    const OnlineStatistics& statistics = TheOnlineStatistics();
    json.Key("statistics").BeginObject();
    // The counters are atomics read one by one with load(), so the four values are not taken
    // together as one snapshot.
    json.Key("gamesWithCodes").Unsigned(statistics.gamesWithCodes.load());
    json.Key("codes").Unsigned(statistics.codes.load());
    json.Key("gamesWithSaves").Unsigned(statistics.gamesWithSaves.load());
    json.Key("saves").Unsigned(statistics.saves.load());
    json.EndObject();
}

// A search that broke off keeps what it found, as the program's list does; the JSON object then
// carries the reason (as standard error shows it) beside the results.
void WriteError(JsonWriter& json, const std::string& error1252) {
    // The passed Windows-1252 text only decides whether the key appears. Its value comes from
    // FailureReason.
    if (!error1252.empty()) {
        json.Key("error").Utf8(FailureReason());
    }
}

void PrintCodes(const CliArgs& args, const CodeLibrary& results, const std::string& error) {
    // Text mode prints one line per cheat, "game / cheat:" followed by its codes. JSON adds the
    // statistics and any error beside the library keys.
    if (!args.json) {
        for (size_t g = 0; g < results.GameCount(); ++g) {
            GameView game = results.Game(g);
            for (size_t c = 0; c < game.CheatCount(); ++c) {
                CheatView cheat = game.CheatAt(c);
                std::printf("%s / %s:", Visible(Utf8From1252(game.Name())).c_str(),
                            Visible(Utf8From1252(cheat.Name())).c_str());
                for (std::string_view code : cheat.Codes()) {
                    std::printf(" %s", Visible(Utf8From1252(code)).c_str());
                }
                std::printf("\n");
            }
        }
        return;
    }
    JsonWriter json;
    json.BeginObject();
    WriteCodeLibraryJson(json, results);
    WriteStatistics(json);
    WriteError(json, error);
    json.EndObject();
    PrintJson(json.Text());
}

// The keys of `saves store`; an online entry's path is the URL of its save file.
void PrintSaves(const CliArgs& args, const SaveStore& results, const std::string& error) {
    // Text mode prints one line per save: game, save name and path.
    if (!args.json) {
        for (const SaveGame& game : results.games) {
            for (const SaveEntry& save : game.saves) {
                std::printf("%s / %s: %s\n", Visible(Utf8From1252(game.gameName)).c_str(),
                            Visible(Utf8From1252(save.saveName)).c_str(),
                            Visible(Utf8From1252(save.path)).c_str());
            }
        }
        return;
    }
    JsonWriter json;
    json.BeginObject().Key("games").BeginArray();
    for (const SaveGame& game : results.games) {
        json.BeginObject().Key("name").String(game.gameName).Key("saves").BeginArray();
        for (const SaveEntry& save : game.saves) {
            json.BeginObject().Key("name").String(save.saveName);
            json.Key("path").String(save.path).Key("notes").String(save.notes);
            json.Key("version").Unsigned(save.version).EndObject();
        }
        json.EndArray().EndObject();
    }
    json.EndArray().Key("totalBytes").Unsigned(results.totalBytes);
    WriteStatistics(json);
    WriteError(json, error);
    json.EndObject();
    PrintJson(json.Text());
}

int RunSearch(const CliArgs& args) {
    bool codes = args.HasFlag("--codes");
    bool saves = args.HasFlag("--saves");
    // codes == saves rejects both flags together and neither flag alone, so exactly one is
    // required.
    if (args.words.size() != 2 || codes == saves) {
        return UsageError("usage: online search TEXT --codes|--saves");
    }
    std::string text;
    if (!ArgumentTo1252(args.words[1], "FieldSearchText", &text)) {
        return kExitFailed;
    }
    if (!LoadProgramSettings()) {
        return kExitFailed;
    }
    // While the search runs, upgrade questions are answered from --yes. The previous Interaction
    // is restored afterwards.
    CliUpgradeAnswers answers(args.yes);
    Interaction* previous = SetInteraction(&answers);
    MessageQueue window;
    StartOrRedirectSearch(text, codes ? kSearchCodes : kSearchSaves, &window);
    // Waits in one-second steps until the done message arrives. The loop has no overall time
    // limit.
    while (!window.WaitFor(WM_ONLINE_SEARCH_DONE, std::chrono::seconds(1))) {
    }
    // The worker is waited for and SearchRunning cleared before its results are read below.
    WaitForOnlineWorker();
    SearchRunning = 0;
    SetInteraction(previous);

    // History keeps every message posted during the search. Either upgrade message fails the
    // command before any result is printed.
    for (const WindowMessage& message : window.History()) {
        if (message.id == WM_PROGRAM_TOO_OLD || message.id == WM_START_SETUP_DOWNLOAD) {
            return CommandFailed(message.id == WM_PROGRAM_TOO_OLD
                                     ? "this program is older than the online database allows"
                                     : "a newer program is to be downloaded first");
        }
    }
    SearchRequest& request = TheSearchRequest();
    // The reason is printed first. In JSON mode with partial results, those results are still
    // printed with an "error" key, and the exit remains a failure.
    if (!request.lastError.empty()) {
        CommandFailed(Utf8From1252(request.lastError));
        // A search that found nothing before it failed has no results to show beside the
        // reason; main prints the error object alone.
        bool found =
            codes ? request.codesResults.GameCount() > 0 : !request.savesResults.games.empty();
        if (!args.json || !found) {
            return kExitFailed;
        }
    }
    if (codes) {
        PrintCodes(args, request.codesResults, request.lastError);
    } else {
        PrintSaves(args, request.savesResults, request.lastError);
    }
    return request.lastError.empty() ? kExitOk : kExitFailed;
}

int RunDownload(const CliArgs& args) {
    if (args.words.size() != 3) {
        return UsageError("usage: online download URL PATH");
    }
    const std::string& path = args.words[2];
    if (!OutputAllowed(path)) {
        return kExitFailed;
    }
    // A folder the file cannot go into is told before anything is fetched.
    std::string folder = path.substr(0, path.find_last_of('/') + 1);
    // For example, "out/file.bin" checks "out/", while "file.bin" gives an empty folder, so "." is
    // checked.
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) {
        return CommandFailed("can't write '" + path + "': " + OsReason(errno));
    }
    CliProgress progress(CliProgress::StyleFor(args.quiet), "bytes");
    std::vector<std::string> finished;
    // One URL goes to one path, and the status callback feeds the CliProgress line.
    int result = RunDownloadList(
        {args.words[1]}, {path}, std::string(), [](const std::string&, const std::string&) {},
        [&progress](const std::string& status, uint32_t done, uint32_t total) {
            progress.Update(status, done, total);
        },
        &finished);
    // Complete draws the final 100% only on success. Finish always closes an open line before the
    // error or the stored path is printed.
    if (result == IDOK) {
        progress.Complete();
    }
    progress.Finish();
    // finished receives the stored paths, and anything other than one counts as failure. The
    // reason is then asked again through FetchProblem.
    if (result != IDOK || finished.size() != 1) {
        return CommandFailed("the download of " + args.words[1] + " to " + path +
                             " did not complete: " + FetchProblem(args.words[1]));
    }
    // A file that took the name meanwhile is never replaced: the download has the next free one.
    return PrintStoredPath(finished.front(), args.json);
}

}  // namespace

int RunOnlineCommand(const CliArgs& args) {
    if (args.words.empty()) {
        return UsageError("'online' needs a command");
    }
    const std::string& command = args.words[0];
    // "version" takes no further words. search and download check their own word counts.
    if (command == "version" && args.words.size() == 1) {
        return RunVersion(args);
    }
    if (command == "search") {
        return RunSearch(args);
    }
    if (command == "download") {
        return RunDownload(args);
    }
    return UsageError("unknown 'online' command");
}

}  // namespace kx
