// Records what the session shows on its loading page: one line per call,
// "show <caption>|<detail>|<fraction>|<paintGame>|<tip>" or
// "set <caption>|<detail>|<fraction>".
#pragma once

#include <string>
#include <vector>

#include "session/SessionProgress.h"
#include "text/TextConvert.h"

namespace sessiontest {

class ProgressRecorder : public QelGame::CSessionProgress {
public:
    // Shown and set calls go into the same list, told apart by their first word, so a test can
    // check the order of both kinds.
    void showProgress(CQelCanvas* canvas, const CQelString& caption, const CQelString& detail, float progress,
                      bool paintGame, const CQelString& tip) override
    {
        lastCanvas = canvas;
        lines.push_back("show " + toUtf8(caption) + "|" + toUtf8(detail) + "|" + fraction(progress) + "|" +
                        (paintGame ? "game" : "nogame") + "|" + toUtf8(tip));
    }
    void setProgress(CQelCanvas* canvas, const CQelString& caption, const CQelString& detail,
                     float progress) override
    {
        lastCanvas = canvas;
        lines.push_back("set " + toUtf8(caption) + "|" + toUtf8(detail) + "|" + fraction(progress));
    }

    // Two decimals give a text that is easy to compare: 0.5 becomes "0.50" and 0.333 becomes
    // "0.33", so nearby values can record the same line.
    static std::string fraction(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
        return text;
    }

    std::vector<std::string> lines;
    // Canvas of the latest call of either kind, null until the first; the recorder only keeps the
    // pointer and does not own it.
    CQelCanvas* lastCanvas = nullptr;
};

} // namespace sessiontest
