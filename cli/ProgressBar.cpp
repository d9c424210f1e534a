/*
 * Keeps one status line that is rewritten in place after a carriage return. Update draws at most
 * once per 100 ms, builds the text with Render and erases leftovers with an escape code or with
 * spaces. Clear wipes the line and makes the next Update draw at once. FDrawnLength and FShown
 * carry what is on screen from one call to the next. Drawn through a sink, write failures are
 * dropped.
 */
#include "cli/ProgressBar.h"

#include "base/Platform.h"
#include "base/Exception.h"
#include "cli/OutputSink.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kBarWidth = 24;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
}  // namespace

TProgressBar::TProgressBar(std::FILE* out, bool enabled, bool bytes, std::int64_t total)
    : FOut(out), FEnabled(enabled), FBytes(bytes), FTotal(total),
      FStart(std::chrono::steady_clock::now()), FLastDraw(FStart - kRedrawInterval)
{
    if (FEnabled) FCodes = TerminalTakesEscapeCodes(FOut);
}

TProgressBar::TProgressBar(TOutputSink& sink, bool enabled, bool bytes, std::int64_t total)
    : TProgressBar(sink.File(), enabled, bytes, total)
{
    FSink = &sink;
}

TProgressBar::~TProgressBar() { Clear(); }

void TProgressBar::Write(const std::string& text)
{
    if (FSink) {
        try {
            FSink->Write(text);
            FSink->Flush();
        } catch (const Exception&) {
            // A progress line that cannot be drawn is no failure of the run.
        }
        return;
    }
    WriteText(FOut, text);
    std::fflush(FOut);
}

std::string TProgressBar::FormatDuration(double seconds)
{
    // Negative values, NaN and anything past 99:59:59 (359999 s) show as "--:--"; 3725 s gives
    // "1:02:05" and 125 s gives "2:05".
    if (!(seconds >= 0) || seconds > 359999) return "--:--";
    const long s = std::lround(seconds);
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

std::string TProgressBar::FormatBytes(std::int64_t bytes)
{
    char buf[32];
    const double b = static_cast<double>(bytes);
    // Below 1024 the count is exact; 1536 bytes gives "1.5 KB".
    if (bytes < 1024)
        std::snprintf(buf, sizeof buf, "%lld B", static_cast<long long>(bytes));
    else if (bytes < 1024 * 1024)
        std::snprintf(buf, sizeof buf, "%.1f KB", b / 1024);
    else if (bytes < 1024LL * 1024 * 1024)
        std::snprintf(buf, sizeof buf, "%.1f MB", b / (1024 * 1024));
    else
        std::snprintf(buf, sizeof buf, "%.2f GB", b / (1024.0 * 1024 * 1024));
    return buf;
}

std::string TProgressBar::Render(std::int64_t done, double elapsed) const
{
    const std::int64_t total = std::max<std::int64_t>(FTotal, 0);
    // With a known total, done is kept within 0..total. Total 200 and done 50 give a fraction of
    // 0.25, so 6 of the 24 cells are filled.
    done = std::clamp<std::int64_t>(done, 0, total > 0 ? total : done);
    const double fraction = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
    const int filled = static_cast<int>(fraction * kBarWidth);
    std::string line = "[";
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(kBarWidth - filled), '.');
    line += "] ";
    if (FBytes)
        line += FormatBytes(done) + " / " + FormatBytes(total);
    else
        line += std::to_string(done) + "/" + std::to_string(total) + " statements";
    line += "  " + FormatDuration(elapsed) + " elapsed";
    // No estimate until there is something to extrapolate from.
    if (done > 0 && elapsed >= 0.5 && total > 0) {
        // Linear extrapolation: 10 s for 50 of 200 gives 10 × 150 / 50 = 30 s, shown as "~0:30
        // left".
        const double left = elapsed * static_cast<double>(total - done) / static_cast<double>(done);
        line += "  ~" + FormatDuration(left) + " left";
    }
    return line;
}

void TProgressBar::Update(std::int64_t done)
{
    if (!FEnabled) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - FLastDraw < kRedrawInterval) return;
    FLastDraw = now;
    const double elapsed = std::chrono::duration<double>(now - FStart).count();
    std::string line = Render(done, elapsed);
    // Without escape codes, a line shorter than the last is padded with spaces: 35 characters
    // after 40 gets 5. The unpadded length is what is kept for the next comparison.
    const std::size_t length = line.size();
    if (FCodes) line += "\033[K";
    else if (length < FDrawnLength) line.append(FDrawnLength - length, ' ');
    FDrawnLength = length;
    Write("\r" + line);
    FShown = true;
}

void TProgressBar::Clear()
{
    if (!FEnabled || !FShown) return;
    // The spaces cover exactly what was drawn last, and the second carriage return puts the cursor
    // back at column 1 for the next output.
    Write(FCodes ? std::string("\r\033[K") : "\r" + std::string(FDrawnLength, ' ') + "\r");
    FDrawnLength = 0;
    FShown = false;
    // Draw again at the next Update, however soon it comes.
    FLastDraw = std::chrono::steady_clock::now() - kRedrawInterval;
}
