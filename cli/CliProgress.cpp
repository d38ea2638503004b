#include "cli/CliProgress.h"

#include <unistd.h>

#include <any>

#include "platform/Win1252.h"

namespace kx {
namespace {

// Off a terminal, a line at every tenth of the work and at least this often.
constexpr auto kLineInterval = std::chrono::seconds(5);
constexpr int kLinePercentStep = 10;
constexpr double kBytesPerKiB = 1024.0;

std::mutex g_openLock;
CliProgress* g_open = nullptr;  // the progress whose line is showing on the terminal

// The dialogs' texts run over two lines ("Reading save...\r\n1 / 8K done"); here they share one.
std::string OneLine(const std::string& text1252) {
    std::string line;
    for (char c : Utf8From1252(text1252)) {
        if (c == '\r' || c == '\n') {
            if (!line.empty() && line.back() != ' ') {
                line += ' ';
            }
        } else {
            line += c;
        }
    }
    return line;
}

}  // namespace

CliProgress::CliProgress(Style style, std::string unit, FILE* out)
    : style_(style), unit_(std::move(unit)), out_(out) {}

CliProgress::~CliProgress() {
    Finish();
    std::lock_guard<std::mutex> guard(g_openLock);
    if (g_open == this) {
        g_open = nullptr;
    }
}

void CliProgress::BreakLine() {
    CliProgress* open = nullptr;
    {
        // Not held while finishing: Show takes the two locks the other way round.
        std::lock_guard<std::mutex> guard(g_openLock);
        open = g_open;
    }
    if (open != nullptr) {
        open->Finish();
    }
}

CliProgress::Style CliProgress::StyleFor(bool quiet) {
    if (quiet) {
        return Style::Quiet;
    }
    return ::isatty(STDERR_FILENO) ? Style::Terminal : Style::Lines;
}

void CliProgress::Post(WindowMessage message) {
    if (message.id == WM_PROGRESS_TEXT) {
        if (const auto* text = std::any_cast<std::string>(&message.payload)) {
            std::lock_guard<std::mutex> guard(lock_);
            text_ = OneLine(*text);
        }
    } else if (message.id == WM_PROGRESS_POS) {
        std::lock_guard<std::mutex> guard(lock_);
        Show(message.wParam, static_cast<uint64_t>(message.lParam));
    }
}

void CliProgress::Update(const std::string& text1252, uint64_t done, uint64_t total) {
    std::lock_guard<std::mutex> guard(lock_);
    text_ = OneLine(text1252);
    Show(done, total);
}

void CliProgress::Finish() {
    std::lock_guard<std::mutex> guard(lock_);
    if (lineOpen_) {
        std::fputc('\n', out_);
        std::fflush(out_);
        lineOpen_ = false;
    }
}

std::string CliProgress::Rate(uint64_t done) const {
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    if (seconds <= 0.0) {
        return std::string();
    }
    char text[64];
    if (unit_ == "bytes") {
        std::snprintf(text, sizeof text, "%.1f KiB/s",
                      static_cast<double>(done) / kBytesPerKiB / seconds);
    } else {
        std::snprintf(text, sizeof text, "%.1f %s/s", static_cast<double>(done) / seconds,
                      unit_.c_str());
    }
    return text;
}

void CliProgress::Show(uint64_t done, uint64_t total) {
    if (style_ == Style::Quiet || total == 0) {
        return;
    }
    int percent = static_cast<int>(done >= total ? 100 : done * 100 / total);
    if (style_ == Style::Terminal) {
        // Carriage return and erase to the end of the line: the line is rewritten in place.
        std::fprintf(out_, "\r\033[K%s %3d%% %s", text_.c_str(), percent, Rate(done).c_str());
        std::fflush(out_);
        lineOpen_ = true;
        std::lock_guard<std::mutex> guard(g_openLock);
        g_open = this;
        return;
    }
    // Off a terminal a line at each tenth of the work (the start is not worth one, and work that
    // fails at once leaves the log as it was), or after a while without one.
    auto now = std::chrono::steady_clock::now();
    int step = percent / kLinePercentStep;
    bool newStep = step > 0 && step != lastPercent_ / kLinePercentStep;
    bool overdue = lastPercent_ >= 0 && now - lastLine_ >= kLineInterval;
    if (!newStep && !overdue) {
        return;
    }
    lastPercent_ = percent;
    lastLine_ = now;
    std::fprintf(out_, "%s %d%% %s\n", text_.c_str(), percent, Rate(done).c_str());
    std::fflush(out_);
}

}  // namespace kx
