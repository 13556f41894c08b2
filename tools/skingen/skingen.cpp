// skingen: draws the desktop's skin set (the files and sizes of SkinLayout.h).
//
//   skingen game <folder>   the game's look: grey bevels, blue and silver
//                           buttons, dark frames, symbols on the button sheet,
//                           and the start screen's cloud pictures
//                           (hud/cloud1.jpg .. hud/cloud6.jpg) and the HUD
//                           compass rose (hud/compass.png), the HUD's hurt
//                           and level-up overlays (hud/bloodscreen.png,
//                           hud/levelupimage.png), and the sky's pictures
//                           (SkyLayout.h)
//   skingen test <folder>   every region of every file one flat colour of its
//                           own (SkinLayout.h says which), for the GUI tests
//
// Files go to <folder>/hud/..., each written through a temporary file and
// renamed into place; the output is the same on every run.
#include "SkinLayout.h"
#include "common/FileReplace.h"
#include "common/FreeImageSave.h"
#include "common/ToolArguments.h"

#include <FreeImage.h>

#include <algorithm>
#include "SkyLayout.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// The cloud pictures of the start screen: hud/cloud1.jpg .. hud/cloud6.jpg.
constexpr int kCloudCount = 6;
constexpr int kCloudWidth = 512;
constexpr int kCloudHeight = 384;

using skinlayout::Format;
using skinlayout::Kind;
using skinlayout::Rgb;
using skinlayout::SkinFile;

struct Rgba {
    int r = 0, g = 0, b = 0, a = 255;
};

struct Image {
    int width, height;
    std::vector<Rgba> pixels; // rows top to bottom

    Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h)) {}
    Rgba& at(int x, int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

Rgba rgb(int r, int g, int b, int a = 255) { return Rgba{r, g, b, a}; }

Rgba mix(const Rgba& p, const Rgba& q, double t)
{
    auto m = [t](int u, int v) { return static_cast<int>(std::lround(u + (v - u) * t)); };
    return Rgba{m(p.r, q.r), m(p.g, q.g), m(p.b, q.b), m(p.a, q.a)};
}

Rgba scale(const Rgba& p, double f)
{
    auto s = [f](int v) { return std::clamp(static_cast<int>(std::lround(v * f)), 0, 255); };
    return Rgba{s(p.r), s(p.g), s(p.b), p.a};
}

// --- the game's look -------------------------------------------------------

// A raised (or pressed) grey box of w x h: light top and left lines, dark
// bottom and right ones, two pixels each, over a soft vertical gradient. The
// gray pieces are cut from boxes of this kind, so the nine parts join.
Rgba bevelPixel(int x, int y, int w, int h, bool pressed)
{
    const Rgba light = rgb(240, 242, 246), dark = rgb(112, 118, 130), outline = rgb(70, 74, 84);
    const Rgba top = pressed ? rgb(170, 175, 186) : rgb(214, 218, 226);
    const Rgba bottom = pressed ? rgb(188, 192, 202) : rgb(186, 191, 202);
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
        return outline;
    const bool nearTopLeft = x <= 2 || y <= 2;
    const bool nearBottomRight = x >= w - 3 || y >= h - 3;
    if (nearBottomRight && !(nearTopLeft && (x <= 2 ? x < w - 1 - y : y < h - 1 - x)))
        return pressed ? light : dark;
    if (nearTopLeft)
        return pressed ? dark : light;
    return mix(top, bottom, h > 1 ? static_cast<double>(y) / (h - 1) : 0.0);
}

// A framed button skin of w x h with rounded corners (transparent outside),
// a one-pixel outline and a vertical gradient from top to bottom colour.
Rgba framedPixel(int x, int y, int w, int h, Rgba top, Rgba bottom, Rgba edge)
{
    constexpr double radius = 4.5;
    const double cx = std::clamp(x + 0.5, radius, w - radius), cy = std::clamp(y + 0.5, radius, h - radius);
    const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
    if (d > radius)
        return rgb(0, 0, 0, 0);
    Rgba p = mix(top, bottom, static_cast<double>(y) / (h - 1));
    if (d > radius - 1.2 || x == 0 || y == 0 || x == w - 1 || y == h - 1)
        p = Rgba{edge.r, edge.g, edge.b, std::max(p.a, edge.a)};
    else if (y == 1)
        p = mix(p, rgb(255, 255, 255, p.a), 0.35); // a highlight under the top edge
    return p;
}

struct ButtonColours {
    const char* stem;
    Rgba base;
};

void fill(Image& image, Rgba colour)
{
    std::fill(image.pixels.begin(), image.pixels.end(), colour);
}

void drawTriangle(Image& image, int ox, int oy, int direction, Rgba colour)
{
    // A triangle in a 16 x 16 cell: 0 up, 1 down, 2 left, 3 right.
    for (int i = 0; i < 5; ++i)
        for (int j = -i; j <= i; ++j) {
            int x = 8 + j, y = 5 + i;
            if (direction == 1)
                y = 10 - i;
            else if (direction == 2)
                x = 5 + i, y = 8 + j;
            else if (direction == 3)
                x = 10 - i, y = 8 + j;
            image.at(ox + std::clamp(x, 0, 15), oy + std::clamp(y, 0, 15)) = colour;
        }
}

void drawCell(Image& image, int column, int row)
{
    const int ox = column * 16, oy = row * 16;
    const Rgba ink = rgb(36, 40, 50);
    // Pressed arrows: rows 1 and 3 of the vertical arrows (column 0) and of
    // the horizontal ones (column 6) have a darker, pressed ground.
    const bool pressed = (column == 0 || column == 6) && (row == 1 || row == 3);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.at(ox + x, oy + y) = bevelPixel(x, y, 16, 16, pressed);
    if (column == 0 && row < 4)
        drawTriangle(image, ox, oy, row < 2 ? 0 : 1, ink);
    else if (column == 6 && row < 4)
        drawTriangle(image, ox, oy, row < 2 ? 3 : 2, ink);
    else if (column == 7 && row == 2)
        drawTriangle(image, ox, oy, 3, ink);
    else if (column == 7 && row == 3)
        drawTriangle(image, ox, oy, 1, ink);
    else if (column == 4 && row <= 1) {
        // The scroll thumb; a blue tint when focused.
        for (int y = 3; y < 13; ++y)
            for (int x = 3; x < 13; ++x)
                image.at(ox + x, oy + y) = row == 1 ? rgb(96, 136, 210) : rgb(150, 156, 170);
    } else if ((column == 3 && (row == 0 || row == 2)) || (column == 2 && row == 2) || (column == 3 && row == 3)) {
        const bool round = (column == 2 && row == 2) || (column == 3 && row == 3);
        const bool checked = (column == 3 && row == 0) || (column == 2 && row == 2);
        for (int y = 2; y < 14; ++y)
            for (int x = 2; x < 14; ++x) {
                const double d = std::hypot(x - 7.5, y - 7.5);
                const bool inside = round ? d <= 5.5 : true;
                const bool edge = round ? d > 4.5 : (x == 2 || y == 2 || x == 13 || y == 13);
                if (!inside)
                    continue;
                Rgba p = edge ? ink : rgb(250, 250, 252);
                if (checked && round && d <= 2.6)
                    p = ink; // the dot of a chosen round box
                image.at(ox + x, oy + y) = p;
            }
        if (checked && !round) {
            // A check mark from (4, 8) down to (6, 10) and up to (11, 5).
            for (int k = 0; k <= 2; ++k)
                for (int t = 0; t < 2; ++t)
                    image.at(ox + 4 + k, oy + 8 + k + t) = ink;
            for (int k = 0; k <= 5; ++k)
                for (int t = 0; t < 2; ++t)
                    image.at(ox + 6 + k, oy + 10 - k + t) = ink;
        }
    }
}

Image drawGame(const SkinFile& f)
{
    Image image(f.width, f.height);
    const std::string name(f.name);
    const int w = f.width, h = f.height;
    auto has = [&name](const char* part) { return name.find(part) != std::string::npos; };
    const bool pressed = has("DGray");

    if (f.kind == Kind::Quadrants) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.at(x, y) = bevelPixel(x, y, w, h, pressed);
    } else if (f.kind == Kind::TopBottom) {
        // The upper half is the top edge of a wide box, the lower half its bottom edge.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.at(x, y) = bevelPixel(64, y, 128, h, pressed);
    } else if (f.kind == Kind::LeftRight) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.at(x, y) = bevelPixel(x, 64, w, 128, pressed);
    } else if (f.kind == Kind::Sheet) {
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                drawCell(image, column, row);
    } else if (f.kind == Kind::Cursor) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int region = skinlayout::regionAt(f, x, y);
                image.at(x, y) = region < 0 ? rgb(0, 0, 0) : (region == 0 ? rgb(252, 252, 252) : rgb(24, 26, 32));
            }
    } else if (f.kind == Kind::NinePart) {
        static const ButtonColours buttons[] = {
            {"hud/blue", rgb(64, 104, 184)},      {"hud/lightblue", rgb(126, 176, 228)},
            {"hud/other", rgb(58, 136, 140)},     {"hud/silver", rgb(196, 200, 210)},
            {"hud/red", rgb(186, 68, 58)},        {"hud/blackhalf", rgb(24, 26, 32, 140)},
            {"hud/blackguiborderdown", rgb(34, 38, 48, 220)}, {"hud/blackgui", rgb(20, 22, 28, 220)},
        };
        Rgba base = rgb(128, 128, 128);
        for (const ButtonColours& b : buttons)
            if (name.rfind(b.stem, 0) == 0) {
                base = b.base;
                break;
            }
        const bool black = has("black");
        Rgba top = scale(base, 1.18), bottom = scale(base, 0.82), edge = scale(base, 0.55);
        if (has("hover"))
            top = scale(top, 1.12), bottom = scale(bottom, 1.12);
        if (has("pressed") || has("down"))
            std::swap(top, bottom), top = scale(top, 0.9), bottom = scale(bottom, 0.9);
        if (black)
            top = base, bottom = base, edge = rgb(96, 108, 132, 255);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.at(x, y) = framedPixel(x, y, w, h, top, bottom, edge);
    } else if (has("BtnBGGray")) {
        // The centre of buttons and popups and the menu line, tiled: flat.
        fill(image, rgb(204, 208, 216));
    } else if (has("FormTop")) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.at(x, y) = mix(rgb(70, 104, 176), rgb(36, 58, 118), static_cast<double>(y) / (h - 1));
    } else if (has("FormBottom") || has("FormLeft") || has("FormRight")) {
        fill(image, rgb(74, 84, 104));
    } else if (has("FormSymbols")) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.at(x, y) = bevelPixel(x, y, w, h, false);
    } else if (has("FormBG")) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.at(x, y) = ((x + y) % 8 == 0) ? rgb(198, 202, 210) : rgb(206, 210, 218);
    } else if (has("Progress")) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.at(x, y) = ((x + y) % 16 < 8) ? rgb(72, 150, 224) : rgb(56, 126, 200);
    } else if (has("colorfield")) {
        // Hue across, brightness down.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double hue = 6.0 * x / w, v = 1.0 - 0.8 * y / (h - 1);
                const double c = std::fabs(std::fmod(hue, 2.0) - 1.0);
                double r = 0, g = 0, b = 0;
                switch (static_cast<int>(hue)) {
                case 0: r = 1, g = 1 - c; break;
                case 1: r = 1 - c, g = 1; break;
                case 2: g = 1, b = 1 - c; break;
                case 3: g = 1 - c, b = 1; break;
                case 4: r = 1 - c, b = 1; break;
                default: r = 1, b = 1 - c; break;
                }
                image.at(x, y) = rgb(static_cast<int>(255 * r * v), static_cast<int>(255 * g * v),
                                     static_cast<int>(255 * b * v));
            }
    } else {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.at(x, y) = bevelPixel(x, y, w, h, false);
    }
    return image;
}

// --- the HUD compass -------------------------------------------------------

constexpr int kCompassSize = 128;

// Whether p lies inside the triangle (a, b, c), either winding.
bool insideTriangle(double px, double py, double ax, double ay, double bx, double by, double cx, double cy)
{
    auto side = [](double x1, double y1, double x2, double y2, double x3, double y3) {
        return (x1 - x3) * (y2 - y3) - (x2 - x3) * (y1 - y3);
    };
    const double d1 = side(px, py, ax, ay, bx, by);
    const double d2 = side(px, py, bx, by, cx, cy);
    const double d3 = side(px, py, cx, cy, ax, ay);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// The compass rose the HUD turns with the player's heading: a grey ring,
// a red needle pointing up (north, towards -z), a white one down and two
// short grey ones to the sides, on a transparent square. Pixels are sampled
// four times each, so the edges are smooth and the picture is the same on
// every run.
Image drawCompass()
{
    const int n = kCompassSize;
    Image image(n, n);
    const double c = n / 2.0;
    const Rgba red = rgb(220, 40, 30), white = rgb(240, 240, 240), grey = rgb(150, 150, 160), ring = rgb(200, 200, 210);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int hits[5] = {0, 0, 0, 0, 0}; // ring, north, south, sides, none
            for (int s = 0; s < 4; ++s) {
                const double px = x + 0.25 + 0.5 * (s % 2), py = y + 0.25 + 0.5 * (s / 2);
                const double dx = px - c, dy = py - c, r = std::sqrt(dx * dx + dy * dy);
                if (r >= c * 0.86 && r <= c * 0.96)
                    ++hits[0];
                else if (insideTriangle(px, py, c, c * 0.12, c - c * 0.16, c, c + c * 0.16, c))
                    ++hits[1];
                else if (insideTriangle(px, py, c, n - c * 0.12, c - c * 0.16, c, c + c * 0.16, c))
                    ++hits[2];
                else if (insideTriangle(px, py, c * 0.35, c, c, c - c * 0.1, c, c + c * 0.1) ||
                         insideTriangle(px, py, n - c * 0.35, c, c, c - c * 0.1, c, c + c * 0.1))
                    ++hits[3];
                else
                    ++hits[4];
            }
            const Rgba colours[4] = {ring, red, white, grey};
            int best = 0;
            for (int k = 1; k < 4; ++k)
                if (hits[k] > hits[best])
                    best = k;
            Rgba p = colours[best];
            p.a = (4 - hits[4]) * 255 / 4;
            image.at(x, y) = p;
        }
    return image;
}

// --- the HUD's screen effects ----------------------------------------------

constexpr int kBloodScreenSize = 256;
constexpr int kLevelUpWidth = 256, kLevelUpHeight = 128;

// The hurt overlay stretched over the whole screen: dark red that is clear
// in the middle and thickens towards the edges, more so in the corners.
Image drawBloodScreen()
{
    const int n = kBloodScreenSize;
    Image image(n, n);
    const double c = n / 2.0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double dx = (x + 0.5 - c) / c, dy = (y + 0.5 - c) / c;
            const double r = std::sqrt(dx * dx + dy * dy); // 0 centre, 1 edge middle, 1.41 corner
            const double t = std::clamp((r - 0.45) / 0.85, 0.0, 1.0);
            // A slow ripple along the edge keeps the rim from looking drawn
            // with a ruler; it is the same on every run.
            const double ripple = 0.08 * std::sin(std::atan2(dy, dx) * 7.0);
            const double a = std::clamp(t * t * (3 - 2 * t) + ripple * t, 0.0, 1.0);
            image.at(x, y) = rgb(static_cast<int>(std::lround(120 + 60 * (1 - t))), 0, 0,
                                 static_cast<int>(std::lround(a * 230)));
        }
    return image;
}

// The level-up picture shown over the screen's middle: a golden glow that
// fades out to the transparent border, with a bright core.
Image drawLevelUp()
{
    const int w = kLevelUpWidth, h = kLevelUpHeight;
    Image image(w, h);
    const Rgba gold = rgb(255, 200, 60), core = rgb(255, 250, 210);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
            const double r = std::sqrt(dx * dx + dy * dy);
            const double glow = std::clamp(1.0 - r, 0.0, 1.0);
            Rgba p = mix(gold, core, std::clamp(1.0 - r * 3.0, 0.0, 1.0));
            p.a = static_cast<int>(std::lround(glow * glow * 255));
            image.at(x, y) = p;
        }
    return image;
}

// --- the start screen's clouds ----------------------------------------------

// A lattice value in [0, 1] for a cell of a picture's noise; wrapping
// arithmetic, the same on every machine.
double latticeValue(uint32_t seed, int x, int y)
{
    uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^ static_cast<uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return static_cast<double>(h & 0xFFFFFFu) / static_cast<double>(0xFFFFFF);
}

// Smooth value noise of one octave, wrapping every `period` cells, so the
// picture tiles.
double valueNoise(uint32_t seed, double x, double y, int period)
{
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const double sx = fx * fx * (3.0 - 2.0 * fx), sy = fy * fy * (3.0 - 2.0 * fy);
    auto at = [&](int i, int j) {
        return latticeValue(seed, ((i % period) + period) % period, ((j % period) + period) % period);
    };
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Cloud picture `index` (1..6): white and grey clouds over a dark blue sky,
// made of five octaves of noise; each index has its own seed and tint.
Image drawCloud(int index, int width, int height)
{
    Image image(width, height);
    const uint32_t seed = 7919u * static_cast<uint32_t>(index) + 17u;
    const Rgba skyTop = rgb(10 + 4 * index, 18 + 3 * index, 46 + 6 * index);
    const Rgba skyBottom = rgb(34 + 5 * index, 52 + 4 * index, 92 + 5 * index);
    const Rgba light = rgb(236, 238, 244), shade = rgb(120, 130, 152);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double sum = 0.0, weight = 0.0, amplitude = 1.0;
            int cells = 4;
            for (int octave = 0; octave < 5; ++octave) {
                const double u = static_cast<double>(x) * cells / width, v = static_cast<double>(y) * cells / height;
                sum += amplitude * valueNoise(seed + static_cast<uint32_t>(octave), u, v, cells);
                weight += amplitude;
                amplitude *= 0.5;
                cells *= 2;
            }
            const double n = sum / weight;                          // about 0.2 .. 0.8
            const double cover = std::clamp((n - 0.45) * 3.5, 0.0, 1.0); // cloud density
            const Rgba sky = mix(skyTop, skyBottom, static_cast<double>(y) / (height - 1));
            const Rgba cloud = mix(shade, light, std::clamp((n - 0.45) * 2.5, 0.0, 1.0));
            image.at(x, y) = mix(sky, cloud, cover);
        }
    return image;
}


// --- the sky ------------------------------------------------------------------

// A soft disc: full inside `inner`, falling to nothing at `outer` (radii in
// pixels from the picture's centre cx, cy).
double softDisc(double x, double y, double cx, double cy, double inner, double outer)
{
    const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
    if (d <= inner)
        return 1.0;
    if (d >= outer)
        return 0.0;
    const double t = (outer - d) / (outer - inner);
    return t * t * (3.0 - 2.0 * t);
}

// hud/sky.png: a yellow-white sun with a halo, a pale moon with darker
// seas, a small white star; transparent around them.
Image drawSky()
{
    Image image(skylayout::kSkySize, skylayout::kSkySize);
    for (Rgba& p : image.pixels)
        p = rgb(0, 0, 0, 0);
    for (const skylayout::Cell& c : skylayout::kSkyCells) {
        const double cx = (c.minX + c.maxX) / 2.0, cy = (c.minY + c.maxY) / 2.0, r = (c.maxX - c.minX) / 2.0;
        for (int y = c.minY; y < c.maxY; ++y)
            for (int x = c.minX; x < c.maxX; ++x) {
                const std::string name = c.name;
                double a = 0;
                Rgba colour;
                if (name == "SUN") {
                    a = softDisc(x, y, cx, cy, r * 0.35, r * 0.95);
                    colour = mix(rgb(255, 200, 90), rgb(255, 252, 235), softDisc(x, y, cx, cy, r * 0.3, r * 0.5));
                } else if (name == "MOON") {
                    a = softDisc(x, y, cx, cy, r * 0.78, r * 0.86);
                    const double sea = softDisc(x, y, cx - r * 0.25, cy - r * 0.15, r * 0.12, r * 0.28)
                                       + softDisc(x, y, cx + r * 0.2, cy + r * 0.25, r * 0.08, r * 0.2);
                    colour = mix(rgb(238, 238, 226), rgb(180, 182, 176), std::min(1.0, sea));
                } else {
                    a = softDisc(x, y, cx, cy, r * 0.15, r * 0.9);
                    colour = rgb(255, 255, 255);
                }
                colour.a = static_cast<int>(std::lround(255 * a));
                image.at(x, y) = colour;
            }
    }
    return image;
}

bool writeSkyLayout(const std::string& path)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Scene>\n  <layer name=\"sky\">\n    <group name=\"pictures\">\n";
    for (const skylayout::Cell& c : skylayout::kSkyCells)
        xml += std::string("      <") + c.element + " OstrelMaterial_Material=\"" + c.name + "\" bounds_minx=\"" +
               std::to_string(c.minX) + "\" bounds_miny=\"" + std::to_string(c.minY) + "\" bounds_maxx=\"" +
               std::to_string(c.maxX) + "\" bounds_maxy=\"" + std::to_string(c.maxY) + "\"/>\n";
    xml += "    </group>\n  </layer>\n</Scene>\n";
    return writeFileReplacing(path, xml);
}

// A white sprite falling from its bright centre to nothing at its border.
Image drawGlow(int size, double inner, Rgba colour)
{
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double a = softDisc(x, y, size / 2.0, size / 2.0, size * inner, size / 2.0 - 1.0);
            Rgba p = scale(colour, 1.0);
            p.a = static_cast<int>(std::lround(255 * a));
            image.at(x, y) = p;
        }
    return image;
}

// Tileable fractal noise over a square picture, 0 .. 1.
double tiledNoise(uint32_t seed, int x, int y, int size, int cells)
{
    double sum = 0.0, weight = 0.0, amplitude = 1.0;
    for (int octave = 0; octave < 5; ++octave) {
        sum += amplitude * valueNoise(seed + static_cast<uint32_t>(octave), double(x) * cells / size, double(y) * cells / size, cells);
        weight += amplitude;
        amplitude *= 0.5;
        cells *= 2;
    }
    return sum / weight;
}

// The cloud layer: white to grey clouds (colour) and their cover (alpha as
// grey), both tiling.
Image drawCloudLayer(bool alpha)
{
    const int size = skylayout::kCloudLayerSize;
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double n = tiledNoise(4242u, x, y, size, 4);
            const double cover = std::clamp((n - 0.42) * 3.0, 0.0, 1.0);
            const int v = static_cast<int>(std::lround(255 * cover));
            image.at(x, y) = alpha ? rgb(v, v, v) : mix(rgb(150, 156, 170), rgb(250, 250, 252), std::clamp((n - 0.4) * 2.5, 0.0, 1.0));
        }
    return image;
}

// The water's normal map: the slopes of a tiling height field, x and y in
// red and green around 128, z in blue.
Image drawWaterNormals()
{
    const int size = skylayout::kWaterNormalSize;
    std::vector<double> h(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            h[static_cast<size_t>(y) * size + x] = tiledNoise(977u, x, y, size, 8);
    const auto at = [&](int x, int y) { return h[static_cast<size_t>((y + size) % size) * size + (x + size) % size]; };
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = (at(x + 1, y) - at(x - 1, y)) * 8.0, dy = (at(x, y + 1) - at(x, y - 1)) * 8.0;
            const double len = std::sqrt(dx * dx + dy * dy + 1.0);
            image.at(x, y) = rgb(static_cast<int>(std::lround(128 - 127 * dx / len)), static_cast<int>(std::lround(128 - 127 * dy / len)),
                                 static_cast<int>(std::lround(128 + 127 / len)));
        }
    return image;
}

// --- the test skin ---------------------------------------------------------

Image drawTest(const SkinFile& f)
{
    Image image(f.width, f.height);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const Rgb c = skinlayout::testColourAt(f, x, y);
            image.at(x, y) = rgb(c.r, c.g, c.b);
        }
    return image;
}

// --- output ----------------------------------------------------------------

bool save(const Image& image, Format format, const std::string& path)
{
    const int bpp = format == Format::Png ? 32 : 24;
    FIBITMAP* bitmap = FreeImage_Allocate(image.width, image.height, bpp);
    if (!bitmap)
        return false;
    const int bytes = bpp / 8;
    for (int y = 0; y < image.height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, image.height - 1 - y); // stored bottom-up
        for (int x = 0; x < image.width; ++x) {
            const Rgba& p = image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
            BYTE* d = row + x * bytes;
            d[FI_RGBA_RED] = static_cast<BYTE>(p.r);
            d[FI_RGBA_GREEN] = static_cast<BYTE>(p.g);
            d[FI_RGBA_BLUE] = static_cast<BYTE>(p.b);
            if (bytes == 4)
                d[FI_RGBA_ALPHA] = static_cast<BYTE>(p.a);
        }
    }
    FREE_IMAGE_FORMAT fif = FIF_BMP;
    int flags = BMP_DEFAULT;
    if (format == Format::Png)
        fif = FIF_PNG, flags = PNG_Z_BEST_COMPRESSION;
    else if (format == Format::Jpeg)
        fif = FIF_JPEG, flags = JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444 | JPEG_BASELINE;
    const bool ok = saveImageReplacing(bitmap, fif, flags, path);
    FreeImage_Unload(bitmap);
    return ok;
}

constexpr const char* kUsage = "usage: skingen game|test <folder>\n"
                               "Draws the desktop skin into <folder>/hud: the game's look (game, with the\n"
                               "start screen's clouds and the HUD compass) or the flat-colour skin of the GUI tests (test).\n";

} // namespace

int main(int argc, char** argv)
{
    if (const int end = toolargs::checkCommandLine(argc, argv, "skingen", kUsage, 2); end >= 0)
        return end;
    const std::string mode = argv[1];
    if (mode != "game" && mode != "test")
        return toolargs::usageError(kUsage);
    const std::string hud = std::string(argv[2]) + "/hud";
    mkdir(argv[2], 0755);
    mkdir(hud.c_str(), 0755);
    FreeImage_Initialise(FALSE);
    int rc = 0;
    for (int i = 0; i < skinlayout::fileCount(); ++i) {
        const SkinFile f = skinlayout::file(i);
        const Image image = mode == "game" ? drawGame(f) : drawTest(f);
        const std::string path = std::string(argv[2]) + "/" + std::string(f.name);
        if (!save(image, f.format, path)) {
            std::fprintf(stderr, "skingen: cannot write %s\n", path.c_str());
            rc = 1;
        }
    }
    if (mode == "game" && !save(drawCompass(), Format::Png, std::string(argv[2]) + "/hud/compass.png")) {
        std::fprintf(stderr, "skingen: cannot write %s/hud/compass.png\n", argv[2]);
        rc = 1;
    }
    if (mode == "game")
        for (const auto& [name, image] : {std::pair{"/hud/bloodscreen.png", drawBloodScreen()},
                                          std::pair{"/hud/levelupimage.png", drawLevelUp()}})
            if (!save(image, Format::Png, std::string(argv[2]) + name)) {
                std::fprintf(stderr, "skingen: cannot write %s%s\n", argv[2], name);
                rc = 1;
            }
    if (mode == "game")
        for (int i = 1; i <= kCloudCount; ++i) {
            const std::string path = std::string(argv[2]) + "/hud/cloud" + std::to_string(i) + ".jpg";
            if (!save(drawCloud(i, kCloudWidth, kCloudHeight), Format::Jpeg, path)) {
                std::fprintf(stderr, "skingen: cannot write %s\n", path.c_str());
                rc = 1;
            }
        }
    if (mode == "game") {
        const std::string folder = argv[2];
        struct Sky {
            const char* name;
            Image image;
            Format format;
        };
        const Sky skies[] = {{skylayout::kSkyImage, drawSky(), Format::Png},
                             {skylayout::kStarImage, drawGlow(skylayout::kStarSize, 0.05, rgb(255, 255, 255)), Format::Png},
                             {skylayout::kMoonGlowImage, drawGlow(skylayout::kMoonGlowSize, 0.1, rgb(200, 210, 255)), Format::Png},
                             {skylayout::kCloudColourImage, drawCloudLayer(false), Format::Png},
                             {skylayout::kCloudAlphaImage, drawCloudLayer(true), Format::Png},
                             {skylayout::kWaterNormalImage, drawWaterNormals(), Format::Jpeg}};
        for (const Sky& sky : skies)
            if (!save(sky.image, sky.format, folder + "/" + sky.name)) {
                std::fprintf(stderr, "skingen: cannot write %s/%s\n", folder.c_str(), sky.name);
                rc = 1;
            }
        if (!writeSkyLayout(folder + "/" + skylayout::kSkyLayout)) {
            std::fprintf(stderr, "skingen: cannot write %s/%s\n", folder.c_str(), skylayout::kSkyLayout);
            rc = 1;
        }
    }
    FreeImage_DeInitialise();
    return rc;
}
