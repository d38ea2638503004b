#pragma once
// Progress of long cartridge and download work on standard error, fed by the same progress
// messages the program's dialogs show. On a terminal it is one line rewritten in place with the
// percentage and the rate; otherwise a plain line now and then, so logs stay readable; with
// --quiet nothing at all.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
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
    // Ends the updating line, if one is showing.
    void Finish();
    // Ends whichever progress line is showing, so that a message starts on a line of its own.
    static void BreakLine();

  private:
    void Show(uint64_t done, uint64_t total);
    std::string Rate(uint64_t done) const;

    std::mutex lock_;
    Style style_;
    std::string unit_;
    FILE* out_;
    std::string text_;  // UTF-8
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastLine_{};
    int lastPercent_ = -1;
    bool lineOpen_ = false;
};

}  // namespace kx
