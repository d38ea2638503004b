// The companion's progress line: on a terminal at most ten redraws a second and the end shown
// at 100%; off a terminal a line at each tenth.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "cli/CliProgress.h"
#include "platform/MessageTarget.h"

namespace kx {
namespace {

std::string Written(FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    return text;
}

TEST(CliProgressTest, ATerminalLineIsRedrawnAtMostTenTimesASecondAndEndsAtAHundred) {
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    constexpr uint64_t kTotal = 131072;
    auto started = std::chrono::steady_clock::now();
    {
        CliProgress progress(CliProgress::Style::Terminal, "bytes", out);
        progress.Update("Writing firmware", 0, kTotal);
        // A flash reports every 8-byte packet, and its last report stops one packet short.
        for (uint64_t done = 8; done < kTotal; done += 8) {
            progress.Update("Writing firmware", done, kTotal);
        }
        progress.Complete();
        progress.Finish();
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string text = Written(out);
    std::fclose(out);
    auto redraws = static_cast<double>(std::count(text.begin(), text.end(), '\r'));
    // The first line, ten a second, and the end.
    EXPECT_LE(redraws, 2 + 10 * seconds + 1) << redraws << " redraws in " << seconds << " s";
    size_t last = text.rfind('\r');
    ASSERT_NE(last, std::string::npos);
    std::string end = text.substr(last);
    EXPECT_NE(end.find("Writing firmware 100% "), std::string::npos) << end;
    EXPECT_EQ(text.back(), '\n');
}

TEST(CliProgressTest, OffATerminalALineAtEachTenthAndTheEnd) {
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
        CliProgress progress(CliProgress::Style::Lines, "bytes", out);
        for (uint64_t done = 0; done < 1000; ++done) {
            progress.Update("Reading save", done, 1000);
        }
        progress.Complete();
        progress.Finish();
    }
    std::string text = Written(out);
    std::fclose(out);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10) << text;
    EXPECT_NE(text.find("Reading save 100% "), std::string::npos) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(CliProgressTest, QuietShowsNothing) {
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
        CliProgress progress(CliProgress::Style::Quiet, "bytes", out);
        progress.Update("Reading save", 500, 1000);
        progress.Complete();
    }
    EXPECT_EQ(Written(out), "");
    std::fclose(out);
}

}  // namespace
}  // namespace kx
