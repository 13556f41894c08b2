// The frames a second a player gets: the game layer hands every frame's
// wall time to the watch, which keeps the frames of the last ten seconds.
// The console's "fps" prints the figure, and the log gets it beside each
// memory report ("frame rate: ").
#pragma once

#include <deque>
#include <string>

#include "text/QelString.h"

class CFrameRateWatch {
public:
    static constexpr double kWindowSeconds = 10.0;

    struct SFigures {
        int frames = 0;
        double seconds = 0;   // the wall time the frames took
        double perSecond = 0; // frames / seconds
        double medianMs = 0;
        double slowestMs = 0;
    };

    // One frame of the given wall time; times that are not a positive
    // number are left out. The oldest frames go once the rest still covers
    // the window.
    void addFrame(double seconds);
    // Forgets the frames (a game that starts, or resumes after a pause,
    // begins a new count).
    void restart();
    SFigures figures() const;

private:
    std::deque<double> m_frames;
    double m_seconds = 0;
};

// The frames of one save that runs beside them: begun with the frame that
// takes the world, each frame's wall time added, ended by the frame that
// puts the files in place (its own time is the last one added).
class CSaveFrameWatch {
public:
    void begin();
    bool isOpen() const { return m_open; }
    // The frame's wall time, while open; the last one once ending() was
    // called, which closes the watch and answers true.
    bool addFrame(double seconds);
    void ending() { m_ending = m_open; }
    int frames() const { return m_frames; }
    double longestMs() const { return m_longest * 1000.0; }
    double seconds() const { return m_seconds; }

private:
    bool m_open = false, m_ending = false;
    int m_frames = 0;
    double m_longest = 0, m_seconds = 0;
};

// "autosave: 41 frames while it ran (2.3 s), the longest 152.3 ms".
std::string saveFramesLogLine(const CSaveFrameWatch& watch);

// "frame rate: 7.4 frames a second over the last 10.0 s (median frame
// 135.2 ms, slowest 210.4 ms, 74 frames)", or "frame rate: no frames yet".
std::string frameRateLogLine(const CFrameRateWatch::SFigures& figures);
// "first in-world frame: 1.42 s after Start": from the start of a game
// (the menu's Start or Load) to its first frame drawn.
std::string firstFrameLogLine(double seconds);
// The console's answer, in the player's language.
CQelString frameRateText(const CFrameRateWatch::SFigures& figures);
