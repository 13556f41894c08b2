// What the running game shows in the 800 x 600 window of the end-to-end
// runs, read off a grab: the loading page, the game's HUD, the console over
// the game and terrain in the lower half of the view, the sharpness of the
// view's middle; and the position the console's "whereami" logs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "SpaceE2E.h"
#include "StartScreen.h"
#include "platform/XWindowImage.h"

namespace spacetest {

// Desktop pixels (the 960 x 720 canvas) in the 800 x 600 window.
inline int win(int desktop) { return desktop * 800 / 960; }

// The loading page: a black panel from desktop (40, 520) to (920, 680)
// and the green progress bar from (50, 630), sampled below its caption
// ("10%") and between the panel's text lines.
inline bool isGreen(const uint8_t* p) { return p[1] > 180 && p[0] < 80 && p[2] < 80; }
// The panel is evenly black there (a dark corner of the game's view is
// not).
inline bool loadingPanelShown(const testsupport::RgbImage& image)
{
    for (int y = win(600); y <= win(618); y += 3)
        for (int x = win(60); x <= win(900); x += 5) {
            const uint8_t* p = image.at(x, y);
            if (std::max({p[0], p[1], p[2]}) > 30)
                return false;
        }
    return true;
}
inline bool loadingPageShown(const testsupport::RgbImage& image)
{
    return loadingPanelShown(image) && isGreen(image.at(win(55), win(650)));
}

// The running game: not the start screen, and the game's HUD shows a help
// page (a light panel in the top right corner, window x 542..792 from y 20,
// at least 50 pixels high; the compass and the inventory's tabs hold the top
// left).
inline bool gameHudShown(const testsupport::RgbImage& image)
{
    const Mean help = meanOf(image, 552, 34, 772, 56);
    return !startScreenLook(image, false) && !startScreenLook(image, true) && help.r > 150 && help.g > 150 &&
           help.b > 150 && !loadingPageShown(image);
}

// The console's panel slid over the top of the game: its dark blue stripes
// (about 24, 42, 102) across the top rows, each row one even colour from left
// to right (its shading runs down the panel). Most of the rows' pixels are
// that blue, whatever lines the console writes over them (at least 0.76 in
// the grabs of the end-to-end runs); the game's sky (about 134, 150, 176),
// water and menus give at most 0.44. The view under water can be as blue,
// but shaded and textured along its rows: the evenness tells them apart.
inline bool consoleShown(const testsupport::RgbImage& image)
{
    if (image.width <= 780 || image.height <= 180)
        return false;
    int blue = 0, all = 0;
    for (int y = 100; y <= 180; y += 4)
        for (int x = 20; x <= 780; x += 4, ++all) {
            const uint8_t* p = image.at(x, y);
            blue += p[2] > p[0] + 40 && p[2] > 60 && p[0] < 70 && p[1] < 90;
        }
    if (blue < all * 6 / 10)
        return false;
    int even = 0;
    all = 0;
    for (int y = 100; y <= 180; y += 8) {
        const uint8_t* mid = image.at(500, y);
        for (int x = 300; x <= 700; x += 4, ++all) {
            const uint8_t* p = image.at(x, y);
            even += std::abs(p[0] - mid[0]) + std::abs(p[1] - mid[1]) + std::abs(p[2] - mid[2]) <= 12;
        }
    }
    // Console lines that reach this high cover a few of the samples.
    return even >= all * 85 / 100;
}

// The 3D view between the HUD's help panel and its bottom bar.
constexpr int kViewTop = 84, kViewBottom = 540;

// The lower half of the view shows terrain: its mean colour is not the sky's
// (the upper half) and it is not one even colour (the dark clear colour and
// the sky's lower dome were, while no block was drawn).
inline bool groundShown(const testsupport::RgbImage& image, std::string* why = nullptr)
{
    const Mean sky = meanOf(image, 0, kViewTop, 799, 250);
    const Mean ground = meanOf(image, 0, 330, 799, kViewBottom);
    const double apart = std::abs(sky.r - ground.r) + std::abs(sky.g - ground.g) + std::abs(sky.b - ground.b);
    // The spread of the ground's brightness over a coarse grid.
    double sum = 0, sum2 = 0;
    int n = 0;
    for (int y = 330; y <= kViewBottom; y += 6)
        for (int x = 0; x < 800; x += 6) {
            const uint8_t* p = image.at(x, y);
            const double v = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            sum += v;
            sum2 += v * v;
            ++n;
        }
    const double spread = std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n)));
    if (why)
        *why = "sky (" + std::to_string(int(sky.r)) + "," + std::to_string(int(sky.g)) + "," +
               std::to_string(int(sky.b)) + ") ground (" + std::to_string(int(ground.r)) + "," +
               std::to_string(int(ground.g)) + "," + std::to_string(int(ground.b)) + ") spread " +
               std::to_string(spread);
    return apart > 40 && spread > 8 && ground.g > 30;
}

// The position the console's "whereami" logs:
// "nurbsgenerator.addPosition(setVector(x f, y f, z f), 0.0);".
constexpr const char* kPositionLine = "nurbsgenerator.addPosition(setVector(";
struct Position {
    double x = 0, y = 0, z = 0;
};
inline bool parsePosition(const std::string& line, Position& at)
{
    const size_t from = line.find(kPositionLine);
    if (from == std::string::npos)
        return false;
    return std::sscanf(line.c_str() + from + std::strlen(kPositionLine), "%lff, %lff, %lff", &at.x, &at.y, &at.z) == 3;
}
inline double distance(const Position& a, const Position& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Sharpness: the variance of a 4-neighbour Laplacian over the grey image
// divided by the variance of the grey values themselves, the share of the
// picture's contrast that lies in the finest detail, which a blur takes away
// and which the tone mapping's brightness and contrast do not change.
struct Sharpness {
    double laplacian = 0; // variance of the Laplacian
    double grey = 0;      // variance of the grey values
    double share() const { return grey > 0 ? laplacian / grey : 0; }
};

// Over the middle third of the view (the HUD's top panel and bottom bar lie
// outside it).
inline Sharpness middleThirdSharpness(const testsupport::RgbImage& image)
{
    const int x0 = image.width / 3, x1 = 2 * image.width / 3, y0 = image.height / 3, y1 = 2 * image.height / 3;
    auto grey = [&](int x, int y) {
        const uint8_t* p = image.at(x, y);
        return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    };
    double ls = 0, ls2 = 0, gs = 0, gs2 = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const double g = grey(x, y);
            const double l = grey(x - 1, y) + grey(x + 1, y) + grey(x, y - 1) + grey(x, y + 1) - 4 * g;
            ls += l;
            ls2 += l * l;
            gs += g;
            gs2 += g * g;
            ++n;
        }
    Sharpness s;
    if (n) {
        s.laplacian = ls2 / n - (ls / n) * (ls / n);
        s.grey = gs2 / n - (gs / n) * (gs / n);
    }
    return s;
}

} // namespace spacetest
