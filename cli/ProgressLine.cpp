#include "cli/ProgressLine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace cli {

namespace {

// "12.5 MB", as the dialog's progress box shows sizes.
std::string sizeText(std::uint64_t bytes)
{
    static const char* const units[] = {"bytes", "KB", "MB", "GB", "TB"};
    if (bytes < 1024)
        return std::to_string(bytes) + " bytes";
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

} // namespace

ProgressLine::ProgressLine(std::FILE* stream, bool toTerminal, std::string fileName, textops::Progress* also,
                           std::function<Clock::time_point()> now)
    : m_stream(stream), m_enabled(toTerminal), m_fileName(std::move(fileName)), m_also(also), m_now(std::move(now)),
      m_start(m_now())
{
}

void ProgressLine::waitingForFile()
{
    // The notice gets a line of its own.
    finish();
    if (m_also)
        m_also->waitingForFile();
}

ProgressLine::~ProgressLine()
{
    finish();
}

bool ProgressLine::stderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

void ProgressLine::advanced(std::uint64_t done, std::uint64_t total)
{
    if (!m_enabled)
        return;
    const Clock::time_point now = m_now();
    if (now - m_start < kDelay || (m_drawn && now - m_lastDrawn < kInterval))
        return;
    const unsigned percent = total == 0 ? 100 : static_cast<unsigned>(std::min(done, total) * 100 / total);
    // Back to the start of the line, the figures, and the rest of the old line erased.
    const std::string line = "\rtarn-cli: " + m_fileName + ": " + sizeText(done) + " / " + sizeText(total) + " ("
        + std::to_string(percent) + "%)\x1b[K";
    // Progress is a courtesy: a terminal that takes no more of it changes
    // nothing for the file, so a failed write is let go.
    std::fputs(line.c_str(), m_stream);
    std::fflush(m_stream);
    m_lastDrawn = now;
    m_drawn = true;
}

void ProgressLine::finish()
{
    if (!m_drawn)
        return;
    std::fputs("\r\x1b[K", m_stream);
    std::fflush(m_stream);
    m_drawn = false;
}

} // namespace cli
