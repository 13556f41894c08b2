// What the start screen shows in the program's 800 x 600 window, read from
// grabbed pixels: the desktop is the 960 x 720 canvas scaled into the window,
// its buttons in the black look, and the seed form.
#pragma once

#include <algorithm>

#include "platform/XWindowImage.h"

namespace spacetest {

struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // inclusive
};

// A button at desktop (x, y) with 250 x 30 covers these pixels, a few
// pixels of its frame left out.
inline Box buttonBox(int x, int y)
{
    const double s = 800.0 / 960.0;
    return {static_cast<int>(x * s) + 3, static_cast<int>(y * s) + 3, static_cast<int>((x + 250) * s) - 3,
            static_cast<int>((y + 30) * s) - 3};
}
// The black button look: a dark fill with the bright pixels of its caption.
inline bool buttonLook(const testsupport::RgbImage& image, const Box& b)
{
    int dark = 0, bright = 0, all = 0;
    for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x) {
            const uint8_t* p = image.at(x, y);
            ++all;
            dark += std::max({p[0], p[1], p[2]}) < 90;
            bright += std::min({p[0], p[1], p[2]}) > 170;
        }
    return dark > all * 85 / 100 && bright >= 10;
}
// The start screen: "Create World", "Load World", "Configure" and "Close"
// in the button look, and "Resume" and "Close Game" as a running game shows
// them (or not), over a cloud background that is not one colour.
inline bool startScreenLook(const testsupport::RgbImage& image, bool withGame, int focusedY = 300)
{
    // The button clicked last ("Create World", or "Resume" once it went
    // back into the game) keeps the focus, whose highlight blinks over the
    // caption: it is left out once a game runs.
    const auto focused = [&](int y) { return withGame && y == focusedY; };
    for (const int y : {300, 340, 460, 500})
        if (!focused(y) && !buttonLook(image, buttonBox(50, y)))
            return false;
    for (const int y : {380, 420})
        if (!focused(y) && buttonLook(image, buttonBox(50, y)) != withGame)
            return false;
    int lo = 255, hi = 0;
    for (int x = 300; x < 500; x += 4) {
        const int v = image.at(x, 150)[2];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return hi - lo > 8;
}
inline bool startScreenShown(const testsupport::RgbImage& image) { return startScreenLook(image, false); }
inline bool startScreenWithGame(const testsupport::RgbImage& image) { return startScreenLook(image, true); }
// The seed form, centred on the desktop, covers the start screen with its
// dark background left of its preview box (window pixels 260..380 x
// 250..350; the preview from x 389 on shows the seed world's map).
inline bool seedFormShown(const testsupport::RgbImage& image)
{
    int dark = 0, all = 0;
    for (int y = 250; y < 350; ++y)
        for (int x = 260; x < 380; ++x) {
            const uint8_t* p = image.at(x, y);
            ++all;
            dark += std::max({p[0], p[1], p[2]}) < 35;
        }
    return dark > all * 9 / 10;
}

} // namespace spacetest
