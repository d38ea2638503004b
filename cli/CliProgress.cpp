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
// On a terminal, at most ten redraws a second.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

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
        Show(message.wParam, static_cast<uint64_t>(message.lParam), false);
    }
}

void CliProgress::Update(const std::string& text1252, uint64_t done, uint64_t total) {
    std::lock_guard<std::mutex> guard(lock_);
    text_ = OneLine(text1252);
    Show(done, total, false);
}

void CliProgress::Complete() {
    std::lock_guard<std::mutex> guard(lock_);
    if (total_ != 0 && (done_ < total_ || !drawnLatest_)) {
        Show(total_, total_, true);
    }
}

void CliProgress::Finish() {
    std::lock_guard<std::mutex> guard(lock_);
    if (lineOpen_ && !drawnLatest_) {
        Draw(done_, total_);
    }
    if (lineOpen_) {
        std::fputc('\n', out_);
        std::fflush(out_);
        lineOpen_ = false;
    }
}

std::string CliProgress::Rate(uint64_t done) const {
    if (!firstData_) {
        return std::string();
    }
    double seconds = std::chrono::duration<double>(Clock::now() - *firstData_).count();
    if (seconds <= 0.0 || done < firstDone_) {
        return std::string();
    }
    double moved = static_cast<double>(done - firstDone_);
    char text[64];
    if (unit_ == "bytes") {
        std::snprintf(text, sizeof text, "%.1f KiB/s", moved / kBytesPerKiB / seconds);
    } else {
        std::snprintf(text, sizeof text, "%.1f %s/s", moved / seconds, unit_.c_str());
    }
    return text;
}

void CliProgress::Draw(uint64_t done, uint64_t total) {
    int percent = static_cast<int>(done >= total ? 100 : done * 100 / total);
    // Carriage return and erase to the end of the line: the line is rewritten in place.
    std::fprintf(out_, "\r\033[K%s %3d%% %s", text_.c_str(), percent, Rate(done).c_str());
    std::fflush(out_);
    lineOpen_ = true;
    drawnLatest_ = true;
    lastLine_ = Clock::now();
    std::lock_guard<std::mutex> guard(g_openLock);
    g_open = this;
}

void CliProgress::Show(uint64_t done, uint64_t total, bool force) {
    if (style_ == Style::Quiet || total == 0) {
        return;
    }
    auto now = Clock::now();
    if (!firstData_ && done > 0) {
        firstData_ = now;
        firstDone_ = done;
    }
    done_ = done;
    total_ = total;
    drawnLatest_ = false;
    int percent = static_cast<int>(done >= total ? 100 : done * 100 / total);
    if (style_ == Style::Terminal) {
        // A redraw for every packet would flood the terminal: at most ten a second, and the end.
        if (force || percent == 100 || !lineOpen_ || now - lastLine_ >= kRedrawInterval) {
            Draw(done, total);
        }
        return;
    }
    // Off a terminal a line at each tenth of the work (the start is not worth one, and work that
    // fails at once leaves the log as it was), or after a while without one.
    int step = percent / kLinePercentStep;
    bool newStep = step > 0 && step != lastPercent_ / kLinePercentStep;
    bool overdue = lastPercent_ >= 0 && now - lastLine_ >= kLineInterval;
    if (!newStep && !overdue && !(force && percent != lastPercent_)) {
        return;
    }
    lastPercent_ = percent;
    lastLine_ = now;
    drawnLatest_ = true;
    std::fprintf(out_, "%s %d%% %s\n", text_.c_str(), percent, Rate(done).c_str());
    std::fflush(out_);
}

}  // namespace kx
