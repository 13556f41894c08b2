// The loading page as the session uses it: one progress frame shown at once
// (title, step text, fraction 0..1, whether the game is painted behind, the
// tip of the day), or the values stored without painting. The application's
// progress layer implements it; the game layer hands it to its session.
#pragma once

#include "text/QelString.h"

class CQelCanvas;

namespace QelGame {

class CSessionProgress {
public:
    virtual ~CSessionProgress() = default;
    virtual void showProgress(CQelCanvas* canvas, const CQelString& caption, const CQelString& detail,
                              float progress, bool paintGame, const CQelString& tip) = 0;
    virtual void setProgress(CQelCanvas* canvas, const CQelString& caption, const CQelString& detail,
                             float progress) = 0;
    // Paints the page as last set, inside a frame the caller has begun.
    virtual void paintProgress(CQelCanvas* /*canvas*/) {}
};

} // namespace QelGame
