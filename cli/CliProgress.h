#pragma once
// Progress of long cartridge and download work on standard error, fed by the same progress
// messages the program's dialogs show. On a terminal it is one line rewritten in place with the
// percentage and the rate, at most ten times a second; otherwise a plain line now and then, so
// logs stay readable; with --quiet nothing at all.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "platform/MessageTarget.h"

namespace kx {

class CliProgress : public MessageTarget {
  public:
    enum class Style { Quiet, Terminal, Lines };

    // unit names what the positions count ("bytes" are shown as KiB/s), for the rate.
    CliProgress(Style style, std::string unit, FILE* out = stderr);
    ~CliProgress() override;
    CliProgress(const CliProgress&) = delete;
    CliProgress& operator=(const CliProgress&) = delete;

    // Quiet with --quiet, else Terminal when standard error is one, else Lines.
    static Style StyleFor(bool quiet);

    // WM_PROGRESS_TEXT (payload: the Windows-1252 text) and WM_PROGRESS_POS (done, total).
    void Post(WindowMessage message) override;
    // The same for callers that have the figures at hand (the download list).
    void Update(const std::string& text1252, uint64_t done, uint64_t total);
    // The work is known to be whole: shows it at 100% (the last report may stop short of it).
    void Complete();
    // Ends the updating line, if one is showing, with the latest figures on it.
    void Finish();
    // Ends whichever progress line is showing, so that a message starts on a line of its own.
    static void BreakLine();

  private:
    using Clock = std::chrono::steady_clock;

    void Show(uint64_t done, uint64_t total, bool force);
    void Draw(uint64_t done, uint64_t total);
    std::string Rate(uint64_t done) const;

    std::mutex lock_;
    Style style_;
    std::string unit_;
    FILE* out_;
    std::string text_;  // UTF-8
    // The rate counts from the first report of data moving, not from the set-up before it.
    std::optional<Clock::time_point> firstData_;
    uint64_t firstDone_ = 0;
    Clock::time_point lastLine_{};
    int lastPercent_ = -1;
    uint64_t done_ = 0;  // the latest figures, drawn or not
    uint64_t total_ = 0;
    bool drawnLatest_ = true;
    bool lineOpen_ = false;
};

}  // namespace kx
