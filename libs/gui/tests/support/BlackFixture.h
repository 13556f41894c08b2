// The black painter family on the skinned test desktop of SkinFixture.h
// (symbol cells N = M = 16, half corners hw = hh = 8, frame skins 32 x 32
// with a 5-pixel border, colour field 64 x 64) with a recording sound engine,
// so the interface sounds the painters play are logged. The desktop clock is
// the animations' clock: frame(dt) clears the journal and paints one desktop
// frame of dt seconds, which advances the clock before the forms paint. Each
// frame starts with font size 12 (FixedTest: characters 6 wide, lines 12
// high).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkinFixture.h"
#include "canvas/DrawInfo.h"
#include "form/Form.h"
#include "painter/BlackPainters.h"
#include "sound/RecordingSound.h"

namespace guitest {

class BlackDesktop : public SkinnedDesktop {
protected:
    void SetUp() override
    {
        SkinnedDesktop::SetUp();
        desktop->setSoundInterface(&sound);
    }

    // A black form in the plain mode 2 without caption bar at (x, y): its
    // client area is its whole rectangle, its content fully shown after
    // one second.
    CEForm* plainForm(int x = 0, int y = 0, int w = 400, int h = 300)
    {
        auto* f = new CEForm(desktop.get(), nullptr, new CEBlackFormPainter(2, 0.5, 1.0f, CQelString(), CQelString()));
        f->setCaptionBar(false);
        f->setBounds(x, y, w, h);
        f->show(false);
        return f;
    }
    void frame(double dt)
    {
        canvas.clearJournal();
        desktop->paint(dt);
    }
    // The "play" lines of the sound log since the last call.
    std::vector<std::string> played()
    {
        std::vector<std::string> out;
        std::vector<std::string>& log = sound.player().log;
        for (const std::string& line : log)
            if (line.rfind("play ", 0) == 0)
                out.push_back(line);
        log.clear();
        return out;
    }
    std::vector<testsupport::Record> outer(testsupport::Record::Kind kind) const
    {
        return canvas.journal().outer(kind);
    }
    void hoverAt(int x, int y) { desktop->mouseMove(-1, x, y); }
    void hoverNowhere() { hoverAt(950, 715); }

    testsupport::RecordingSoundEngine sound;
};

inline bool isAlphaCombine(const DrawInfo& info) { return info.blendingmode == di_alpha_combine().blendingmode; }
inline bool isNormal(const DrawInfo& info) { return info.blendingmode == di_normal().blendingmode; }

} // namespace guitest
