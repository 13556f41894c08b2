// The recipes of the block and terrain textures: how materialgen draws the
// tile of each material of MaterialLayout.h. A tile is a function on the
// torus of its size, drawn from the project generator seeded with the seed
// and the material's name, so one material's pixels depend on nothing else.
#pragma once

#include "MaterialLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace materialgen {

// Draws the RGBA pixels of one square texture tile from a recipe, two colours, a variant and a
// seed. drawTile builds a TileDrawer, asks it for pixels row by row, and rounds the double
// channels to bytes at the very end, so shades may leave 0..255 on the way. One random generator
// inside TileNoise is shared by the grain, the placed features, the salt and the noise lattices,
// in that order. Lattices are filled on first use, so the order in which pixels are asked for is
// part of the result. Colour with alpha 0 marks the gaps in cut-out recipes.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

inline Rgba opaque(Rgb c, double shade = 0.0)
{
    return {c.r + shade, c.g + shade, c.b + shade, 255};
}

// Blends all four channels linearly, alpha included: t = 0 gives a and t = 1 gives b. t is not
// clamped, so a caller has to keep it in 0..1 to stay between the two colours.
inline Rgba mix(Rgba a, Rgba b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

inline Rgba shaded(Rgba c, double shade)
{
    return {c.r + shade, c.g + shade, c.b + shade, c.a};
}

inline double smooth(double t)
{
    return t * t * (3 - 2 * t);
}

// One tile's random numbers: lattices of periodic value noise and per-pixel
// grain, all drawn from the project generator in a fixed order.
class TileNoise {
public:
    // The grain takes the first size * size draws of the generator. Changing the size therefore
    // changes what is left for features and lattices, not just the number of pixels.
    TileNoise(uint32_t seed, const char* name, int size) : m_random(seed ^ nameKey(name)), m_size(size)
    {
        m_grain.resize(size_t(size) * size_t(size));
        for (double& g : m_grain)
            g = m_random.unit() * 2 - 1;
    }

    // Smooth noise in 0..1 with lattice cells of cx x cy pixels; both divide
    // the tile, so the noise repeats with the tile. Its slope is at most
    // 1.5 / cx across and 1.5 / cy down per pixel.
    double smoothNoise(int octave, int cx, int cy, int x, int y)
    {
        // The lattice has one value per cell corner and wraps, so no extra column is stored. With
        // a 64 pixel tile and cx = 16 there are 4 columns; x = 60 gives fx = 3.75, and the
        // right-hand corner ix + 1 = 4 reads column 0 again.
        Lattice& l = lattice(octave, m_size / cx, m_size / cy);
        const double fx = double(x) / cx, fy = double(y) / cy;
        const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
        const double tx = smooth(fx - ix), ty = smooth(fy - iy);
        const double a = l.at(ix, iy), b = l.at(ix + 1, iy), c = l.at(ix, iy + 1), d = l.at(ix + 1, iy + 1);
        return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
    }

    // -1 .. 1, one value per pixel of the tile.
    double grain(int x, int y) const
    {
        const int s = m_size;
        // The remainder is taken twice because % keeps the sign in C++: for s = 64, x = -1 gives
        // -1, then 63, then 63. Coordinates outside the tile thus land on the matching pixel
        // inside it.
        return m_grain[size_t(((y % s) + s) % s) * size_t(s) + size_t(((x % s) + s) % s)];
    }

    // Hands out the same generator that fills the lattices, so each extra draw made through it
    // shifts the values of lattices created later.
    Random& random() { return m_random; }

private:
    struct Lattice {
        int px = 0, py = 0;
        std::vector<double> v;
        double at(int i, int j) const
        {
            return v[size_t(((j % py) + py) % py) * size_t(px) + size_t(((i % px) + px) % px)];
        }
    };

    // Finds or creates the lattice of an octave. The octave alone is the key: px and py count on
    // the first request, when the values are drawn, and are ignored afterwards. The returned
    // reference lasts until a request for a higher octave resizes m_lattices, so it should not be
    // held across calls.
    Lattice& lattice(int octave, int px, int py)
    {
        if (m_lattices.size() <= size_t(octave))
            m_lattices.resize(size_t(octave) + 1);
        Lattice& l = m_lattices[size_t(octave)];
        if (l.v.empty()) {
            l.px = std::max(1, px);
            l.py = std::max(1, py);
            l.v.resize(size_t(l.px) * size_t(l.py));
            for (double& v : l.v)
                v = m_random.unit();
        }
        return l;
    }

    Random m_random;
    int m_size;
    std::vector<double> m_grain;
    std::vector<Lattice> m_lattices;
};

// Distance of a (pixel centre) from the nearest multiple of period on the
// circle, in pixels.
inline double lineDistance(int a, int period)
{
    // Measuring from the pixel centre makes lines symmetrical about each multiple: with period 16,
    // pixels 15 and 16 both give 0.5. A test "< 2" thus selects two pixels on either side, four in
    // all. a must not be negative, since fmod keeps the sign.
    const double d = std::fmod(a + 0.5, double(period));
    return std::min(d, period - d);
}

// The pixels of one tile of size x size. Everything a recipe draws is a
// function on the torus of the tile; hard edges lie inside the tile.
class TileDrawer {
public:
    TileDrawer(const char* name, Recipe recipe, Rgb base, Rgb accent, int variant, int size, uint32_t seed)
        : m_recipe(recipe), m_base(base), m_accent(accent), m_variant(variant), m_size(size),
          m_noise(seed, name, size)
    {
        // placeFeatures reads m_recipe, m_variant and m_size and draws from m_noise, so it has to
        // run after the initialisers. The salt is drawn after it; a change in the number of draws
        // there also changes the salt and every lattice.
        placeFeatures();
        m_salt = uint32_t(m_noise.random().next()) << 15 | uint32_t(m_noise.random().next());
    }

    Rgba pixel(int x, int y)
    {
        const int s = m_size;
        switch (m_recipe) {
        case Recipe::ground: return opaque(m_base, groundNoise(x, y, 36, 18, 5));
        case Recipe::stone: return opaque(m_base, groundNoise(x, y, 46, 26, 6) - (m_variant ? 0 : 4));
        case Recipe::ore: return ore(x, y);
        case Recipe::bricks: return bricks(x, y);
        case Recipe::tiles: return tiles(x, y);
        case Recipe::planks: return planks(x, y);
        case Recipe::metal: {
            // Cells half a tile wide and two pixels high stretch the noise into horizontal
            // streaks. Swapping the two sizes would turn them upright, as fence and bark do with
            // their narrow, tall cells.
            const double streak = m_noise.smoothNoise(0, s / 2, 2, x, y) - 0.5;
            return opaque(m_base, streak * 12 + m_noise.grain(x, y) * 3);
        }
        case Recipe::plaster: return opaque(m_base, (m_noise.smoothNoise(0, s / 4, s / 4, x, y) - 0.5) * 12 +
                                                        m_noise.grain(x, y) * 3);
        case Recipe::circuit: return circuit(x, y);
        case Recipe::grid: {
            const int period = m_variant ? s / 2 : s / 4;
            const double w = m_variant ? 3.0 : 2.0;
            // Bars straddle the multiples of period, so the one on the tile's edge is drawn half
            // on each side and completes itself when tiles repeat. With s = 64 and variant 0,
            // columns 0, 1 and 14 to 17 are bar.
            const bool bar = lineDistance(x, period) < w || lineDistance(y, period) < w;
            return bar ? opaque(m_base, fineNoise(x, y)) : Rgba{};
        }
        case Recipe::grate: {
            const int period = m_variant ? s / 4 : s / 8;
            const bool bar = lineDistance(y, period) < (m_variant ? 3.0 : 2.0) || lineDistance(x, s / 2) < 3.0;
            return bar ? opaque(m_base, fineNoise(x, y)) : Rgba{};
        }
        case Recipe::railing: {
            const bool rail = lineDistance(y, s) < 4.0 || lineDistance(y, s / 2) < 2.0;
            const bool post = lineDistance(x, s / 4) < 2.0;
            return rail || post ? opaque(m_base, fineNoise(x, y)) : Rgba{};
        }
        case Recipe::fence: {
            const int period = s / 4;
            // A slat covers 0.3 of the period on each side of its middle, about 60 percent in all.
            // With s = 64 the period is 16 and the limit 4.8, which gives slats of 10 pixels and
            // gaps of 6.
            const bool slat = lineDistance(x, period) < period * 0.3;
            const bool bar = std::abs(y + 0.5 - s * 0.25) < 3 || std::abs(y + 0.5 - s * 0.75) < 3;
            if (!slat && !bar)
                return Rgba{};
            return opaque(m_base, (m_noise.smoothNoise(0, 4, s / 2, x, y) - 0.5) * 14 + m_noise.grain(x, y) * 3);
        }
        case Recipe::glass: {
            const bool frame = lineDistance(x, s) < 3.0 || lineDistance(y, s) < 3.0;
            if (frame)
                return opaque(m_accent, fineNoise(x, y));
            Rgba pane = opaque(m_base, (m_noise.smoothNoise(0, s / 2, s / 2, x, y) - 0.5) * 16);
            // The pane stays translucent: noise in 0..1 moves alpha by at most 12 around 96, so
            // between 84 and 108. The frame returned earlier is opaque.
            pane.a = 96 + (m_noise.smoothNoise(1, s / 2, s / 2, x, y) - 0.5) * 24;
            return pane;
        }
        case Recipe::water: {
            Rgba c = opaque(m_base, (m_noise.smoothNoise(0, s / 2, s / 8, x, y) - 0.5) * 30 +
                                        (m_noise.smoothNoise(1, s / 4, s / 4, x, y) - 0.5) * 16);
            // Octave 2 has its own lattice, so opacity varies independently of the two colour
            // octaves. Alpha stays between 161 and 191.
            c.a = 176 + (m_noise.smoothNoise(2, s / 2, s / 2, x, y) - 0.5) * 30;
            return c;
        }
        case Recipe::lava: {
            // Crust where the slow noise is low, blended over a wide range.
            const double n = m_noise.smoothNoise(0, s / 2, s / 2, x, y);
            // Noise of 0.55 or more gives no crust and 0.05 or less gives the full 0.7, so some
            // glow shows through everywhere. For example n = 0.3 gives 0.25 / 0.5 * 0.7 = 0.35.
            const double crust = std::clamp((0.55 - n) / 0.5, 0.0, 1.0) * 0.7;
            const Rgba glow = opaque(m_base, (m_noise.smoothNoise(1, s / 4, s / 4, x, y) - 0.5) * 30);
            return shaded(mix(glow, opaque(m_accent), crust), m_noise.grain(x, y) * 3);
        }
        case Recipe::bark: {
            const double ridges = m_noise.smoothNoise(0, 4, s / 2, x, y) - 0.5;
            const double knots = m_noise.smoothNoise(1, s / 4, s / 4, x, y) - 0.5;
            return opaque(m_base, ridges * 14 + knots * 16 + m_noise.grain(x, y) * 3);
        }
        case Recipe::blades:
        case Recipe::flower:
        case Recipe::leaves:
        case Recipe::fir:
        case Recipe::palm:
        case Recipe::fungus: return sprite(x, y);
        }
        return Rgba{};
    }

private:
    // Smooth noise in two octaves and grain, in colour levels; its slope per
    // pixel stays below kNoiseStep for the layer tiles (and half that for
    // the larger additional images).
    double groundNoise(int x, int y, double coarse, double fine, double grain)
    {
        // The size should be a multiple of 8 for the noise to repeat. Below 8, s / 8 becomes 0 and
        // the lattice size would divide by zero.
        const int s = m_size;
        return (m_noise.smoothNoise(0, s / 4, s / 4, x, y) - 0.5) * coarse +
               (m_noise.smoothNoise(1, s / 8, s / 8, x, y) - 0.5) * fine + m_noise.grain(x, y) * grain;
    }

    // Uses octave 0 with the same cell size as groundNoise, so joints and the surfaces beside them
    // share one lattice and their slow shading runs on across the border.
    double fineNoise(int x, int y)
    {
        return (m_noise.smoothNoise(0, m_size / 4, m_size / 4, x, y) - 0.5) * 16 + m_noise.grain(x, y) * 3;
    }

    // One placed feature, whose fields change meaning with the recipe. Ore and leaves use centre
    // and radius. For blades x is the foot, y the height of the tip and r the sideways lean. For
    // palm x is the frond's angle in radians, y its length, and r is unused.
    struct Disc {
        double x, y, r;
        double shade;
    };

    // Specks, leaves and blades are placed once per tile from its numbers.
    void placeFeatures()
    {
        Random& r = m_noise.random();
        const double s = m_size;
        switch (m_recipe) {
        case Recipe::ore: {
            // Specks wholly inside the tile: never across its edges.
            const int count = 10 + r.next() % 6;
            for (int i = 0; i < count; ++i) {
                const double radius = s * (0.025 + r.unit() * 0.03);
                const double margin = radius + 2;
                // The braces make the draws happen from left to right, as the language guarantees
                // for initialiser lists. Passing the same expressions as ordinary function
                // arguments would leave their order, and so the picture, to the compiler.
                m_discs.push_back({margin + r.unit() * (s - 2 * margin), margin + r.unit() * (s - 2 * margin),
                                   radius, (r.unit() - 0.5) * 30});
            }
            break;
        }
        case Recipe::leaves: {
            const int count = 9 + m_variant * 2 + r.next() % 4;
            const double spread = m_variant >= 2 ? 0.28 : 0.34;
            for (int i = 0; i < count; ++i) {
                const double angle = r.unit() * 6.283185307179586;
                // The square root spreads leaves evenly over the area of the crown; a plain unit()
                // would crowd them at the middle, where a ring of given width has less area. The
                // later factor 0.8 flattens the crown.
                const double d = std::sqrt(r.unit()) * s * spread;
                const double radius = s * (0.07 + r.unit() * 0.05);
                m_discs.push_back({s / 2 + std::cos(angle) * d, s * 0.52 + std::sin(angle) * d * 0.8, radius,
                                   (r.unit() - 0.5) * 50});
            }
            break;
        }
        case Recipe::blades: {
            const int count = 6 + m_variant * 2 + r.next() % 3;
            for (int i = 0; i < count; ++i) {
                const double foot = s * (0.15 + r.unit() * 0.7);
                const double lean = (r.unit() - 0.5) * s * 0.35;
                const double top = s * (0.08 + r.unit() * 0.4);
                // x = foot, y = bottom of the blade; r = lean; shade = top.
                m_discs.push_back({foot, top, lean, (r.unit() - 0.5) * 40});
            }
            break;
        }
        case Recipe::palm: {
            const int count = 5 + (m_variant % 3);
            for (int i = 0; i < count; ++i) {
                // Spreads the fronds over 0.1 to 0.9 of a half turn, each in the middle of its
                // share, then jitters by up to 0.1 radian. With 5 fronds the first sits at 0.18 pi
                // and the last at 0.82 pi.
                const double angle = 3.14159265 * (0.1 + 0.8 * (i + 0.5) / count) + (r.unit() - 0.5) * 0.2;
                m_discs.push_back({angle, s * (0.32 + r.unit() * 0.12), 0, (r.unit() - 0.5) * 40});
            }
            break;
        }
        default: break;
        }
    }

    Rgba ore(int x, int y)
    {
        Rgba c = opaque(m_base, groundNoise(x, y, 40, 22, 7));
        // The first disc that contains the pixel wins, so where specks overlap the earlier one
        // lies on top.
        for (const Disc& d : m_discs) {
            const double dx = x + 0.5 - d.x, dy = y + 0.5 - d.y;
            if (dx * dx + dy * dy < d.r * d.r)
                return opaque(m_accent, d.shade + m_noise.grain(x, y) * 6);
        }
        return c;
    }

    Rgba bricks(int x, int y)
    {
        const int s = m_size;
        // Course height and brick length for each variant; the mortar lines
        // sit on the tile's edges, so a course never breaks at the wrap.
        static const int kRows[] = {8, 4, 8, 4};
        static const int kAcross[] = {2, 2, 4, 4};
        const int rows = kRows[m_variant % 4];
        const int rowHeight = s / rows;
        const int length = s / kAcross[m_variant % 4];
        const int mortar = std::max(2, s / 32);
        if (lineDistance(y, rowHeight) < mortar / 2.0)
            return opaque(m_accent, fineNoise(x, y) * 0.6);
        const int row = (y / rowHeight) % rows;
        // Odd courses shift by half a brick. The row counts are even, so the last course is a
        // shifted one and the stagger continues correctly over the tile's top and bottom edges.
        const int offset = (row % 2) * (length / 2);
        const int u = (x + offset) % s;
        if (lineDistance(u, length) < mortar / 2.0)
            return opaque(m_accent, fineNoise(x, y) * 0.6);
        // One tint for each brick, the same on both sides of the wrap.
        const int brick = ((u + mortar / 2) % s) / length;
        // A fresh generator seeded from the brick's position yields the same tint at each of its
        // pixels without a stored table, and leaves the shared generator untouched. The salt makes
        // tiles differ from one another.
        Random tint(uint32_t(row * 31 + brick * 7 + 1) ^ m_salt);
        const double shade = (tint.unit() - 0.5) * 36;
        // Round bricks darken towards their rims.
        double rim = 0;
        if (m_variant == 2)
            rim = -std::max(0.0, 0.4 - lineDistance(y, rowHeight) / (rowHeight / 2.0)) * 30;
        return opaque(m_base, shade + rim + groundNoise(x, y, 20, 12, 5));
    }

    Rgba tiles(int x, int y)
    {
        const int s = m_size;
        static const int kAcross[] = {2, 4, 1, 2, 1, 1};
        const int across = kAcross[m_variant % 6];
        const int size = s / across;
        const int joint = m_variant == 4 || m_variant == 5 ? 2 : std::max(2, s / 32);
        if (lineDistance(x, size) < joint / 2.0 || lineDistance(y, size) < joint / 2.0)
            return opaque(m_accent, fineNoise(x, y) * 0.5);
        const int tx = ((x + joint / 2) % s) / size, ty = ((y + joint / 2) % s) / size;
        if (m_variant == 3) // a chequered floor
            return opaque((tx + ty) % 2 ? m_accent : m_base, fineNoise(x, y) * 0.5);
        Random tint(uint32_t(tx * 13 + ty * 17 + 3) ^ m_salt);
        double shade = (tint.unit() - 0.5) * 14;
        if (m_variant == 1) { // perforated ceiling panels
            const int hole = s / 16;
            // Shifting by half a cell puts the holes in the middle of their cells, clear of the
            // multiples. With s = 64 a cell is 4 pixels and pixels 1 and 2 pass, giving a hole of
            // 2 x 2.
            if (lineDistance(x + hole / 2, hole) < 1.0 && lineDistance(y + hole / 2, hole) < 1.0)
                shade -= 40;
        }
        return opaque(m_base, shade + groundNoise(x, y, 14, 8, 3));
    }

    Rgba planks(int x, int y)
    {
        const int s = m_size;
        static const int kBoards[] = {4, 8, 2, 4};
        const bool upright = m_variant == 3;
        // All board geometry below uses along and across, so the upright variant only exchanges
        // the axes here and in the choice of grain cells.
        const int along = upright ? y : x, across = upright ? x : y;
        const int height = s / kBoards[m_variant % 4];
        const int gap = std::max(2, s / 32);
        if (lineDistance(across, height) < gap / 2.0)
            return opaque(m_base, -55 + m_noise.grain(x, y) * 3);
        const int board = ((across + gap / 2) % s) / height;
        Random tint(uint32_t(board * 29 + 5) ^ m_salt);
        const double shade = (tint.unit() - 0.5) * 30;
        // One butt joint per board, away from the tile's edges.
        const int joint = gap + 2 + int(tint.unit() * (s - 2 * gap - 4));
        if (std::abs(along + 0.5 - joint) < gap / 2.0)
            return opaque(m_base, -55 + m_noise.grain(x, y) * 3);
        const double grainLines = upright ? m_noise.smoothNoise(0, 2, s / 2, x, y) : m_noise.smoothNoise(0, s / 2, 2, x, y);
        return opaque(m_base, shade + (grainLines - 0.5) * 14 + m_noise.grain(x, y) * 3);
    }

    Rgba circuit(int x, int y)
    {
        const double s = m_size;
        const double cx = x + 0.5 - s / 2, cy = y + 0.5 - s / 2;
        const double ax = std::abs(cx), ay = std::abs(cy);
        const double r = s * 0.22;
        bool pad = false;
        switch (m_variant) {
        // The cross runs to all four edges, so the traces of repeated tiles join up. The other
        // variants stay inside the tile.
        case 0: pad = ay < 3 || ax < 3; break;                                    // wire: a cross of traces
        case 1: pad = std::max(ax, ay) < r; break;                                // contact: a square pad
        case 2: pad = std::sqrt(cx * cx + cy * cy) < r && std::sqrt(cx * cx + cy * cy) > r * 0.5; break; // ring
        case 3: pad = ax + ay < r * 1.3; break;                                   // diamond
        case 4: pad = std::max(ax, ay) < r && std::max(ax, ay) > r * 0.55; break; // square outline
        // Two horizontal bars, from 0.25 r to 0.75 r above and below the middle, which leave the
        // middle row free for the trace.
        default: pad = (ax < r && std::abs(ay - r * 0.5) < r * 0.25) || (ax < r && std::abs(ay + r * 0.5) < r * 0.25);
        }
        // The pad is tested before the trace, so the trace shows outside the pad and also through
        // the hollow of the ring and the square outline.
        if (pad)
            return opaque(m_accent, fineNoise(x, y) * 0.5);
        // A trace from the pad to the tile's middle row, inside the tile.
        if (m_variant != 0 && ay < 2 && ax < s * 0.4)
            return opaque(m_accent, -40 + fineNoise(x, y) * 0.5);
        return opaque(m_base, fineNoise(x, y) * 0.6);
    }

    // The plant sprites: opaque shapes on a transparent ground, clear of a
    // margin of two pixels along every edge.
    Rgba sprite(int x, int y)
    {
        const double s = m_size;
        if (x < 2 || y < 2 || x >= m_size - 2 || y >= m_size - 2)
            return Rgba{};
        const double px = x + 0.5, py = y + 0.5;
        const double bottom = s - 3;
        switch (m_recipe) {
        case Recipe::blades:
            for (const Disc& b : m_discs) {
                if (py < b.y || py > bottom)
                    continue;
                const double t = (py - b.y) / (bottom - b.y); // 0 at the tip, 1 at the foot
                // The lean is full at the tip and falls with the square of the distance from it: a
                // quarter remains at t = 0.5 and none at the foot, which bends the blade.
                const double centre = b.x + b.r * (1 - t) * (1 - t);
                if (std::abs(px - centre) < 0.5 + t * s * 0.03)
                    return opaque(m_base, b.shade * 0.5 + (t - 0.5) * -30 + m_noise.grain(x, y) * 4);
            }
            return Rgba{};
        case Recipe::leaves:
            for (const Disc& d : m_discs) {
                const double dx = px - d.x, dy = py - d.y;
                // q grows from 0 at the leaf's centre to 1 at its rim and serves as both hit test
                // and shading. The factor 1.6 squashes the leaf to about 0.79 of its radius
                // vertically.
                const double q = (dx * dx + dy * dy * 1.6) / (d.r * d.r);
                if (q < 1)
                    return opaque(m_base, d.shade * 0.6 - q * 30 + m_noise.grain(x, y) * 4);
            }
            return Rgba{};
        case Recipe::flower: {
            const double head = s * (m_variant == 1 ? 0.22 : 0.3);
            const double hx = px - s / 2, hy = py - head;
            const double hr = s * (m_variant == 2 ? 0.1 : 0.14);
            // Order decides what covers what: the head hides the stem, and the stem hides the
            // leaves. The darker heart reaches to the square root of 0.15, about 0.39 of the
            // head's radius.
            if (hx * hx + hy * hy < hr * hr)
                return opaque(m_accent, (hx * hx + hy * hy < hr * hr * 0.15 ? -60 : 0) + m_noise.grain(x, y) * 4);
            if (std::abs(px - s / 2) < 1.5 && py > head && py < bottom)
                return opaque(m_base, -10);
            for (int side = -1; side <= 1; side += 2) {
                const double lx = px - (s / 2 + side * s * 0.12), ly = py - s * 0.68;
                if ((lx * lx) / (s * s * 0.012) + (ly * ly) / (s * s * 0.003) < 1)
                    return opaque(m_base, side * 10 + m_noise.grain(x, y) * 4);
            }
            return Rgba{};
        }
        case Recipe::fir: {
            if (std::abs(px - s / 2) < s * 0.05 && py > s * 0.8 && py < bottom)
                return opaque(Rgb{90, 64, 40}, m_noise.grain(x, y) * 4);
            // Three tiers, each a triangle.
            for (int tier = 0; tier < 3; ++tier) {
                // Tiers start at 0.06, 0.28 and 0.50 of the height and are 0.34 tall, so
                // neighbours overlap by 0.12. The upper tier is tested first and covers the one
                // below; pixels outside its slope fall through to the next.
                const double top = s * (0.06 + tier * 0.22), base = top + s * 0.34;
                if (py < top || py > base)
                    continue;
                const double half = (py - top) / (base - top) * s * (0.22 + tier * 0.08);
                if (std::abs(px - s / 2) < half)
                    return opaque(m_base, (py - top) / (base - top) * -24 + m_noise.grain(x, y) * 6);
            }
            return Rgba{};
        }
        case Recipe::palm: {
            const double ox = s / 2, oy = s * 0.45;
            if (std::abs(px - ox) < 1.5 && py > oy && py < bottom)
                return opaque(Rgb{110, 86, 56}, 0);
            for (const Disc& f : m_discs) {
                // A frond arching from the crown: along the angle, sagging.
                const double len = f.y;
                for (int k = 1; k <= 24; ++k) {
                    const double t = k / 24.0;
                    const double fx = ox - std::cos(f.x) * len * t;
                    // The t * t term bends the frond down more strongly towards its end. For an
                    // upright frond the tip ends 0.3 len above the crown, after peaking near t =
                    // 0.71.
                    const double fy = oy - std::sin(f.x) * len * t + t * t * len * 0.7;
                    const double w = (1 - t) * s * 0.05 + 0.8;
                    const double dx = px - fx, dy = py - fy;
                    if (dx * dx + dy * dy < w * w)
                        return opaque(m_base, f.shade * 0.5 - t * 20 + m_noise.grain(x, y) * 4);
                }
            }
            return Rgba{};
        }
        case Recipe::fungus: {
            const double cx = px - s / 2, cy = py - s * 0.45;
            if (cy < 0 && (cx * cx) / (s * s * 0.1) + (cy * cy) / (s * s * 0.04) < 1) {
                // Dots repeat every 9 by 8 pixels regardless of tile size, mirrored about the stem
                // by abs. Across, they cover distances 6 to 9, 15 to 18 and so on from the middle.
                const bool dot = std::fmod(std::abs(cx) + 3, 9.0) < 3 && std::fmod(std::abs(cy) + 2, 8.0) < 3;
                return opaque(dot ? m_base : m_accent, m_noise.grain(x, y) * 4);
            }
            if (std::abs(cx) < s * 0.07 && cy >= 0 && py < bottom)
                return opaque(m_base, -20 + m_noise.grain(x, y) * 4);
            return Rgba{};
        }
        default: return Rgba{};
        }
    }

    Recipe m_recipe;
    Rgb m_base;
    Rgb m_accent;
    int m_variant;
    int m_size;
    TileNoise m_noise;
    std::vector<Disc> m_discs;
    uint32_t m_salt = 0; // tints of bricks, tiles and boards
};

// A tile as 8-bit RGBA, rows from the top.
struct Tile {
    int size = 0;
    std::vector<uint8_t> rgba;
    // Returns the first of the pixel's four bytes, wrapping coordinates so that neighbours over an
    // edge can be read directly. The tile must not be empty, and the pointer lasts until rgba is
    // resized.
    const uint8_t* at(int x, int y) const
    {
        return &rgba[(size_t(((y % size) + size) % size) * size_t(size) + size_t(((x % size) + size) % size)) * 4];
    }
};

inline uint8_t level(double v)
{
    // Rounds before clamping, so 255.6 becomes 256 and then 255, and negative shades become 0. The
    // long literals match the type lround returns, which std::clamp needs.
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

inline Tile drawTile(const char* name, Recipe recipe, Rgb base, Rgb accent, int variant, int size, uint32_t seed,
              bool debugPalette, int debugNumber)
{
    Tile tile;
    tile.size = size;
    tile.rgba.resize(size_t(size) * size_t(size) * 4);
    TileDrawer drawer(name, recipe, base, accent, variant, size, seed);
    const Rgb flat = debugColour(debugNumber);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // With the debug palette the drawer is still constructed but never asked for pixels,
            // and the whole tile becomes one opaque colour, without gaps even for cut-out recipes.
            const Rgba p = debugPalette ? opaque(flat) : drawer.pixel(x, y);
            uint8_t* d = &tile.rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            d[0] = level(p.r);
            d[1] = level(p.g);
            d[2] = level(p.b);
            d[3] = level(p.a);
            // Keeps the rule that a fully transparent pixel is four zero bytes, whatever colour
            // came with it.
            if (d[3] == 0)
                d[0] = d[1] = d[2] = 0;
        }
    return tile;
}

} // namespace materialgen
