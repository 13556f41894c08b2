/*
 * Collects frame times in two ways and puts the results into words. CFrameRateWatch keeps a
 * sliding window with a running sum, while CSaveFrameWatch counts between begin and the frame
 * after ending. The log lines are fixed English; the console's answer goes through the
 * translation.
 */
#include "FrameRate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "text/TextConvert.h"
#include "text/Translation.h"

void CFrameRateWatch::addFrame(double seconds)
{
    // The negated comparison also turns away NaN. A NaN or an infinity would spoil the running sum
    // for good, because it is corrected by subtraction alone.
    if (!(seconds > 0) || !std::isfinite(seconds))
        return;
    m_frames.push_back(seconds);
    m_seconds += seconds;
    // The oldest frame goes when the others alone still fill the window. Frames of 4, 4, 4 and 3 s
    // make 15: the first goes, as 11 remain, and the second stays, as 7 would be too few. The
    // newest frame stays however long it took.
    while (m_frames.size() > 1 && m_seconds - m_frames.front() >= kWindowSeconds) {
        m_seconds -= m_frames.front();
        m_frames.pop_front();
    }
}

void CFrameRateWatch::restart()
{
    m_frames.clear();
    m_seconds = 0;
}

CFrameRateWatch::SFigures CFrameRateWatch::figures() const
{
    SFigures f;
    if (m_frames.empty())
        return f;
    std::vector<double> sorted(m_frames.begin(), m_frames.end());
    std::sort(sorted.begin(), sorted.end());
    const size_t mid = sorted.size() / 2;
    f.frames = int(sorted.size());
    f.seconds = m_seconds;
    f.perSecond = m_seconds > 0 ? double(f.frames) / m_seconds : 0;
    // An even count averages the two middle frames: 10, 20, 40 and 50 ms give 30, while 10, 20 and
    // 40 give 20.
    f.medianMs = 1000.0 * (sorted.size() % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2);
    f.slowestMs = 1000.0 * sorted.back();
    return f;
}

namespace {

std::string oneDecimal(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

} // namespace

std::string frameRateLogLine(const CFrameRateWatch::SFigures& f)
{
    if (f.frames == 0)
        return "frame rate: no frames yet";
    return "frame rate: " + oneDecimal(f.perSecond) + " frames a second over the last " + oneDecimal(f.seconds) +
           " s (median frame " + oneDecimal(f.medianMs) + " ms, slowest " + oneDecimal(f.slowestMs) + " ms, " +
           std::to_string(f.frames) + " frames)";
}

// The figures of the last save stay readable until this resets them.
void CSaveFrameWatch::begin()
{
    *this = CSaveFrameWatch();
    m_open = true;
}

bool CSaveFrameWatch::addFrame(double seconds)
{
    if (!m_open)
        return false;
    // A time of zero or less is not counted, but it still reaches the test below, so such a frame
    // can close the watch.
    if (seconds > 0) {
        ++m_frames;
        m_seconds += seconds;
        m_longest = std::max(m_longest, seconds);
    }
    if (!m_ending)
        return false;
    // With the watch closed, later calls stop at the first test, so true comes once a save.
    m_open = m_ending = false;
    return true;
}

std::string saveFramesLogLine(const CSaveFrameWatch& watch)
{
    return "autosave: " + std::to_string(watch.frames()) + " frames while it ran (" + oneDecimal(watch.seconds()) +
           " s), the longest " + oneDecimal(watch.longestMs()) + " ms";
}

std::string firstFrameLogLine(double seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "first in-world frame: %.2f s after Start", seconds);
    return text;
}

CQelString frameRateText(const CFrameRateWatch::SFigures& f)
{
    if (f.frames == 0)
        return translated(u"No frames have been measured yet.");
    return translatedWith(u"Frames a second: %s.", fromUtf8(oneDecimal(f.perSecond))) + u" " +
           translatedWith(u"Seconds measured: %s.", fromUtf8(oneDecimal(f.seconds))) + u" " +
           translatedWith(u"Median frame: %s ms.", fromUtf8(oneDecimal(f.medianMs))) + u" " +
           translatedWith(u"Slowest frame: %s ms.", fromUtf8(oneDecimal(f.slowestMs)));
}
