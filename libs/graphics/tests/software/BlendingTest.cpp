/*
 * Checks applyBlendingFilter, which takes a run of source colours, a start pixel and a mode
 * number, and overwrites the colours with their blend over the locked surface. Small cases compare
 * the result with values worked out by hand, or with noise2D for dissolve. Broader ones send a
 * shared table of colour pairs through the filter and through cairo or ImageMagick, and a second
 * set through Python's colorsys, then compare channel by channel. The table pairs are opaque on
 * both sides, so those comparisons see the blend formula without any alpha weighting. Failure
 * messages carry the mode or operator, since one loop covers many modes.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap/PixelImage.h"
#include "math/Noise.h"
#include "software/Blending.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

namespace {

// An RGBA float surface (format 12) of rows of the destination colours.
struct Row {
    explicit Row(const std::vector<CVector4>& colours, int rows = 1)
    {
        // Each row repeats the same colours, so a surface of 40 colours and 17 rows holds 680
        // pixels in one block without padding.
        for (int i = 0; i < rows; ++i)
            pixels.insert(pixels.end(), colours.begin(), colours.end());
        // The lock is made from the raw data pointer, so this must come after the inserts: growing
        // the vector can move its storage.
        lock = testsupport::lockOver(reinterpret_cast<uint8_t*>(pixels.data()), 12, static_cast<int>(colours.size()),
                                       rows);
    }
    // Backing memory of the lock; it must not be resized while the lock is in use.
    std::vector<CVector4> pixels;
    CBitmapLock lock;
};

// Blends a single pixel at canvas position x, y. The surface is made just large enough for that
// pixel to be its last one, x + 1 wide and y + 1 high, and is filled with d throughout, so the
// position matters only to modes that depend on it.
CVector4 blendOne(int mode, const CVector4& s, const CVector4& d, int x = 0, int y = 0)
{
    std::vector<CVector4> dst(static_cast<size_t>(x + 1), d);
    Row row(dst, y + 1);
    CVector4 c = s;
    // The row index comes before the column here, the reverse of blendOne's own parameters. The
    // result replaces the source in c.
    applyBlendingFilter(row.lock, &c, y, x, 1, mode);
    return c;
}

// Uses EXPECT rather than ASSERT, so one wrong channel doesn't hide the others or stop the
// remaining cases of a loop.
void expectColour(const CVector4& got, const CVector4& want, const std::string& what, float tolerance = 1e-5f)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
    EXPECT_NEAR(got.w, want.w, tolerance) << what;
}

TEST(Blending, ModesOnChosenColours)
{
    struct Case {
        int mode;
        CVector4 s, d, want;
    };
    const CVector4 half(0.5f, 0.5f, 0.5f, 1.0f);
    // Results are clamped in the weighted add and subtract rows: mode 3 takes red to 0.8 + 0.5 *
    // 0.5 = 1.05, written as 1, and mode 4 takes green to 0.1 - 0.25, written as 0. Both keep the
    // destination's alpha of 1.
    const Case cases[] = {
        // normal: ordinary alpha blending on an opaque destination ...
        {1, {1.0f, 0.0f, 0.0f, 0.25f}, {0.0f, 0.0f, 1.0f, 1.0f}, {0.25f, 0.0f, 0.75f, 1.0f}},
        // ... and the source itself on a transparent one
        {1, {0.2f, 0.4f, 0.6f, 0.3f}, {0.9f, 0.9f, 0.9f, 0.0f}, {0.2f, 0.4f, 0.6f, 0.3f}},
        // add and wrap: green 0.8 + 0.5 = 1.3 is written as 0.3
        {17, {0.2f, 0.8f, 0.2f, 1.0f}, half, {0.7f, 0.3f, 0.7f, 1.0f}},
        // subtract and wrap stays within 0..1 here
        {18, {0.2f, 0.8f, 0.2f, 1.0f}, half, {0.3f, 0.0f, 0.3f, 1.0f}},
        // add and subtract weigh the source only
        {3, {0.5f, 0.5f, 0.5f, 0.5f}, {0.8f, 0.1f, 0.0f, 1.0f}, {1.0f, 0.35f, 0.25f, 1.0f}},
        {4, {0.5f, 0.5f, 0.5f, 0.5f}, {0.8f, 0.1f, 0.0f, 1.0f}, {0.55f, 0.0f, 0.0f, 1.0f}},
        // multiply with half weight: (S * 0.5 + 0.5) * D
        {12, {0.0f, 1.0f, 0.5f, 0.5f}, {0.8f, 0.8f, 0.8f, 1.0f}, {0.4f, 0.8f, 0.6f, 1.0f}},
        // divide: D / S; a source channel of 0 gives 1 where D and the weight are positive
        {13, {0.5f, 0.0f, 1.0f, 1.0f}, {0.25f, 0.4f, 0.3f, 1.0f}, {0.5f, 1.0f, 0.3f, 1.0f}},
        {14, {0.1f, 0.9f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, {0.9f, 0.9f, 0.5f, 1.0f}},
        // darker / lighter colour pick whole colours
        {23, {0.2f, 0.1f, 0.1f, 1.0f}, {0.9f, 0.0f, 0.0f, 1.0f}, {0.2f, 0.1f, 0.1f, 1.0f}},
        {23, {0.9f, 0.1f, 0.1f, 1.0f}, {0.2f, 0.0f, 0.0f, 1.0f}, {0.2f, 0.0f, 0.0f, 1.0f}},
        {24, {0.9f, 0.1f, 0.1f, 1.0f}, {0.2f, 0.0f, 0.0f, 1.0f}, {0.9f, 0.1f, 0.1f, 1.0f}},
        {34, {0.25f, 0.75f, 0.5f, 1.0f}, {0.4f, 0.6f, 0.5f, 1.0f}, {0.3f, 0.7f, 0.5f, 1.0f}},
        // dissolve: an opaque source exceeds every noise value, a transparent one none
        {22, {0.1f, 0.2f, 0.3f, 1.0f}, half, {0.1f, 0.2f, 0.3f, 1.0f}},
        {22, {0.1f, 0.2f, 0.3f, 0.0f}, half, half},
    };
    for (const Case& c : cases)
        expectColour(blendOne(c.mode, c.s, c.d), c.want, "mode " + std::to_string(c.mode));
}

TEST(Blending, ModesThatLeaveTheColourAloneDoNotReadTheSurface)
{
    // The alpha of 0.4 matters: with an opaque source, a plain alpha blend would also return the
    // source and the test could not tell the difference.
    const CVector4 s(0.3f, 0.6f, 0.9f, 0.4f);
    CBitmapLock noSurface; // any read would leave the destination at 0 and change the result
    // 100 and -1 are outside the range of modes used elsewhere in these tests and must act as
    // no-ops too.
    for (int mode : {0, 7, 8, 9, 10, 11, 39, 100, -1}) {
        CVector4 c = s;
        applyBlendingFilter(noSurface, &c, 0, 0, 1, mode);
        // Zero tolerance demands that the colour comes back exactly as it went in.
        expectColour(c, s, "mode " + std::to_string(mode), 0.0f);
    }
}

TEST(Blending, CheckerboardIsAnEightPixelBackdropWhateverTheSurfaceHolds)
{
    std::vector<CVector4> black(40, CVector4(0, 0, 0, 1));
    // 17 rows are needed because the largest y tested is 16. The black pixels would show up as 0
    // if the filter read them.
    Row row(black, 17);
    // These rows are the first and last of two bands of squares and the first of a third, so an
    // edge that is off by one row is caught.
    for (int y : {0, 7, 8, 15, 16}) {
        std::vector<CVector4> c(40, CVector4(0.0f, 0.0f, 0.0f, 0.0f)); // fully transparent source
        applyBlendingFilter(row.lock, c.data(), y, 0, 40, 2);
        for (int x = 0; x < 40; ++x) {
            // Squares whose column and row numbers add up to an even value are white, the others
            // grey. At x = 8, y = 0 the sum is 1, giving 0.5; at x = 8, y = 8 it is 2, giving 1.
            const float want = (((y / 8) + (x / 8)) % 2) ? 0.5f : 1.0f;
            ASSERT_FLOAT_EQ(c[static_cast<size_t>(x)].x, want) << x << "," << y;
            ASSERT_FLOAT_EQ(c[static_cast<size_t>(x)].w, 1.0f);
        }
    }
    // A half-transparent source mixes with the backdrop.
    expectColour(blendOne(2, CVector4(0.0f, 0.0f, 0.0f, 0.5f), CVector4(), 8, 0), CVector4(0.25f, 0.25f, 0.25f, 1.0f),
                 "grey square");
}

TEST(Blending, DissolveFollowsTheNoiseAtTheCanvasPixel)
{
    const CVector4 s(1.0f, 0.0f, 0.0f, 0.5f), d(0.0f, 0.0f, 1.0f, 1.0f);
    for (int x = 0; x < 32; ++x) {
        // The destination stays when the noise equals the alpha of 0.5; the source wins only when
        // its alpha is strictly greater.
        const bool keepDestination = noise2D(CIVector2(x, 3)) >= 0.5f;
        const CVector4 got = blendOne(22, s, d, x, 3);
        // Blue is 0 in the source and 1 in the destination, so this channel alone tells which was
        // picked. Exact equality holds because dissolve selects a colour and never mixes the two.
        EXPECT_EQ(got.z, keepDestination ? 1.0f : 0.0f) << x;
    }
}

TEST(Blending, UndefinedCasesGiveTheDestinationNeverNaN)
{
    // 0 / 0 and 0 x infinity: divide with S = 0 on D = 0 or weight 0, colour
    // dodge with S = 1 on D = 0, vivid light with S = 0 on D = 1 and S = 1 on D = 0.
    expectColour(blendOne(13, CVector4(0, 0, 0, 1), CVector4(0, 0.5f, 0, 1)), CVector4(0, 1, 0, 1), "divide");
    // With a source alpha of 0 the divide has no weight, so even the channels with D above 0 keep
    // their value instead of going to 1 as in the case before.
    expectColour(blendOne(13, CVector4(0, 0, 0, 0), CVector4(0.2f, 0.5f, 0.7f, 1)), CVector4(0.2f, 0.5f, 0.7f, 1),
                 "divide, weight 0");
    expectColour(blendOne(26, CVector4(1, 1, 1, 1), CVector4(0, 0, 0, 1)), CVector4(0, 0, 0, 1), "colour dodge");
    expectColour(blendOne(35, CVector4(0, 1, 0, 1), CVector4(1, 0, 1, 1)), CVector4(1, 0, 1, 1), "vivid light");
    // The ends and the midpoint of the range are where divisors and thresholds in the formulas
    // reach 0 or switch branch. With both alphas this makes 64 inputs for each mode.
    const float values[] = {0.0f, 0.25f, 0.5f, 1.0f};
    for (int mode = 0; mode <= 38; ++mode)
        for (float s : values)
            for (float d : values)
                for (float sa : {0.0f, 1.0f})
                    for (float da : {0.0f, 1.0f}) {
                        const CVector4 got = blendOne(mode, CVector4(s, s, s, sa), CVector4(d, d, d, da));
                        // Red, green and blue get identical inputs here, so red is checked on
                        // their behalf, along with alpha.
                        ASSERT_FALSE(std::isnan(got.x) || std::isnan(got.w))
                            << "mode " << mode << " S " << s << "/" << sa << " D " << d << "/" << da;
                    }
}

// The channel values of the reference tables; no two of them sum to 255 and
// none is 0 or 255, where the references use other conventions for ties.
const int kLevels[] = {12, 50, 100, 131, 160, 203, 240};

struct Pair {
    CVector4 s, d;
};

// Builds 7 * 7 * 2 = 98 opaque pairs. Both orders of two levels occur, and so do equal levels,
// where source and destination are the same.
std::vector<Pair> referencePairs()
{
    std::vector<Pair> pairs;
    for (int a : kLevels)
        for (int b : kLevels)
            for (int k = 0; k < 2; ++k) {
                // red and blue take the pair, green the pair the other way round
                const float sa = a / 255.0f, sb = b / 255.0f;
                // For a = 12 and b = 50 the first pair is S 12,50,12 on D 50,12,50 and the second
                // S 50,12,12 on D 12,50,50. Mixing the directions within a colour exposes a mode
                // that compares whole colours where it should work channel by channel.
                pairs.push_back(k == 0 ? Pair{{sa, sb, sa, 1.0f}, {sb, sa, sb, 1.0f}}
                                       : Pair{{sb, sa, sa, 1.0f}, {sa, sb, sb, 1.0f}});
            }
    return pairs;
}

// Runs all pairs through one call as a single row, so unlike blendOne it also exercises stepping
// along the run. The sources go in through out and are replaced by the results.
std::vector<CVector4> ours(int mode, const std::vector<Pair>& pairs)
{
    std::vector<CVector4> dst, out;
    for (const Pair& p : pairs) {
        dst.push_back(p.d);
        out.push_back(p.s);
    }
    Row row(dst);
    applyBlendingFilter(row.lock, out.data(), 0, 0, static_cast<int>(out.size()), mode);
    return out;
}

// Clamping comes before the cast, since a float outside the byte's range has no defined
// conversion. Halves round up, so 0.5 becomes 128, and a level such as 50 / 255 returns to exactly
// 50.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); }

// cairo composites the source over the destination with a blend operator.
std::vector<CVector4> cairoBlend(cairo_operator_t op, const std::vector<Pair>& pairs)
{
    const int n = static_cast<int>(pairs.size());
    cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, n, 1);
    cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, n, 1);
    // cairo requires a flush before its pixel memory is touched directly and a mark_dirty
    // afterwards, or it may work from stale contents.
    auto fill = [&](cairo_surface_t* surface, bool source) {
        cairo_surface_flush(surface);
        auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
        for (int i = 0; i < n; ++i) {
            const CVector4& c = source ? pairs[size_t(i)].s : pairs[size_t(i)].d;
            // ARGB32 is a native-endian 32-bit word with premultiplied colour. The fixed alpha of
            // 255 makes premultiplied and plain values equal, so no scaling is needed in either
            // direction. One row means the stride can be ignored.
            px[i] = 0xFF000000u | uint32_t(toByte(c.x)) << 16 | uint32_t(toByte(c.y)) << 8 | toByte(c.z);
        }
        cairo_surface_mark_dirty(surface);
    };
    fill(dst, false);
    fill(src, true);
    // Painting happens on the destination surface itself, so both fills must be done by now and
    // the result is read back from dst.
    cairo_t* cr = cairo_create(dst);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_set_operator(cr, op);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(dst);
    std::vector<CVector4> out;
    const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(dst));
    for (int i = 0; i < n; ++i)
        out.emplace_back(((px[i] >> 16) & 0xFF) / 255.0f, ((px[i] >> 8) & 0xFF) / 255.0f, (px[i] & 0xFF) / 255.0f,
                         (px[i] >> 24) / 255.0f);
    // The pixel pointer belongs to the surface, so the surfaces are released only after the
    // results have been copied out.
    cairo_surface_destroy(src);
    cairo_surface_destroy(dst);
    return out;
}

std::string ppm(const std::vector<Pair>& pairs, bool source)
{
    // Binary PPM: a text header, then three bytes per pixel. It has no alpha, which loses nothing
    // because the pairs are opaque.
    std::string bytes = "P6\n" + std::to_string(pairs.size()) + " 1\n255\n";
    for (const Pair& p : pairs) {
        const CVector4& c = source ? p.s : p.d;
        bytes.push_back(static_cast<char>(toByte(c.x)));
        bytes.push_back(static_cast<char>(toByte(c.y)));
        bytes.push_back(static_cast<char>(toByte(c.z)));
    }
    return bytes;
}

// ImageMagick's compose operator with the source over the destination.
std::vector<CVector4> magickBlend(const std::string& op, const std::vector<Pair>& pairs)
{
    testsupport::TempFolder folder;
    auto write = [&](const std::string& name, const std::string& data) {
        const std::vector<uint8_t> bytes(data.begin(), data.end());
        testsupport::writeBytes(folder.file(name), bytes);
    };
    write("d.ppm", ppm(pairs, false));
    write("s.ppm", ppm(pairs, true));
    // convert takes the destination first and the source second for -composite; swapped files
    // would give wrong results for modes that are not symmetric.
    const int rc = testsupport::runTool({"convert", folder.file("d.ppm"), folder.file("s.ppm"), "-compose", op,
                                           "-composite", "-depth", "8", "ppm:" + folder.file("out.ppm")});
    // A failed run is recorded without stopping, as gtest's ASSERT macros can't be used in a
    // function that returns a value. The short or empty output then yields an empty vector, which
    // expectClose rejects by its size.
    EXPECT_EQ(rc, 0) << op;
    const std::vector<uint8_t> out = testsupport::readBytes(folder.file("out.ppm"));
    std::vector<CVector4> colours;
    const size_t n = pairs.size();
    if (out.size() < n * 3)
        return colours;
    // Counting back from the end avoids parsing the header: 98 pairs take the last 294 bytes.
    const size_t start = out.size() - n * 3; // the header is followed by the pixels
    for (size_t i = 0; i < n; ++i)
        colours.emplace_back(out[start + 3 * i] / 255.0f, out[start + 3 * i + 1] / 255.0f,
                             out[start + 3 * i + 2] / 255.0f, 1.0f);
    return colours;
}

void expectClose(const std::vector<CVector4>& mine, const std::vector<CVector4>& reference,
                 const std::vector<Pair>& pairs, const std::string& what)
{
    // The loop indexes reference by mine's length, so a size mismatch has to end the function
    // first. ASSERT leaves only this helper, and the calling test goes on with its next mode.
    ASSERT_EQ(mine.size(), reference.size()) << what;
    // Within 1/255 of the reference, plus the rounding of its 8-bit output.
    const float tolerance = 1.5f / 255.0f;
    for (size_t i = 0; i < mine.size(); ++i) {
        const float got[3] = {mine[i].x, mine[i].y, mine[i].z};
        const float want[3] = {reference[i].x, reference[i].y, reference[i].z};
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(got[c], want[c], tolerance)
                << what << ": pair " << i << " channel " << c << " S " << pairs[i].s.x << "," << pairs[i].s.y << ","
                << pairs[i].s.z << " D " << pairs[i].d.x << "," << pairs[i].d.y << "," << pairs[i].d.z;
        ASSERT_FLOAT_EQ(mine[i].w, 1.0f) << what;
    }
}

// Modes 6 and 15 share one cairo operator, as do 5 and 16, because on opaque pairs they must
// agree. Mode 27 is checked here and against ImageMagick as well.
TEST(Blending, SeparableModesAgreeWithCairo)
{
    const std::vector<Pair> pairs = referencePairs();
    const struct {
        int mode;
        cairo_operator_t op;
    } table[] = {
        {12, CAIRO_OPERATOR_MULTIPLY},   {25, CAIRO_OPERATOR_SCREEN},      {32, CAIRO_OPERATOR_OVERLAY},
        {6, CAIRO_OPERATOR_DARKEN},      {15, CAIRO_OPERATOR_DARKEN},      {5, CAIRO_OPERATOR_LIGHTEN},
        {16, CAIRO_OPERATOR_LIGHTEN},    {30, CAIRO_OPERATOR_DIFFERENCE},  {31, CAIRO_OPERATOR_EXCLUSION},
        {26, CAIRO_OPERATOR_COLOR_DODGE}, {28, CAIRO_OPERATOR_COLOR_BURN}, {27, CAIRO_OPERATOR_ADD},
    };
    for (const auto& row : table)
        expectClose(ours(row.mode, pairs), cairoBlend(row.op, pairs), pairs, "mode " + std::to_string(row.mode));
}

TEST(Blending, LightModesAgreeWithImageMagick)
{
    const std::vector<Pair> pairs = referencePairs();
    const struct {
        int mode;
        const char* op;
    } table[] = {
        {27, "LinearDodge"}, {29, "LinearBurn"},  {33, "HardMix"},
        {35, "VividLight"},  {36, "LinearLight"}, {37, "PinLight"},
    };
    for (const auto& row : table)
        expectClose(ours(row.mode, pairs), magickBlend(row.op, pairs), pairs, row.op);
}

TEST(Blending, HsvModesAgreeWithPythonColorsys)
{
    // Source and destination take every pair of a few colours, greys included.
    const std::vector<CVector4> colours = {{0.9f, 0.2f, 0.1f, 1}, {0.1f, 0.7f, 0.3f, 1}, {0.2f, 0.3f, 0.8f, 1},
                                           {0.5f, 0.5f, 0.5f, 1}, {0.95f, 0.9f, 0.2f, 1}, {0.3f, 0.05f, 0.6f, 1},
                                           {0.0f, 0.0f, 0.0f, 1}};
    std::vector<Pair> pairs;
    // Every colour meets every other and itself, 49 pairs. Greys have no hue of their own and
    // colorsys reports 0 for them: grey 0.5 lending its hue to 0.1,0.7,0.3 gives 0.7,0.1,0.1, and
    // mode 19 must follow that.
    for (const CVector4& s : colours)
        for (const CVector4& d : colours)
            pairs.push_back({s, d});
    std::ostringstream program;
    // The script prints four lines per pair: hue from the source, then saturation, then value,
    // then hue and saturation together, with the rest from the destination.
    program << "import colorsys\n"
               "pairs = [";
    for (const Pair& p : pairs)
        program << "((" << p.s.x << "," << p.s.y << "," << p.s.z << "),(" << p.d.x << "," << p.d.y << "," << p.d.z
                << ")),";
    program << "]\n"
               "for s, d in pairs:\n"
               "    hs, hd = colorsys.rgb_to_hsv(*s), colorsys.rgb_to_hsv(*d)\n"
               "    for h in ((hs[0], hd[1], hd[2]), (hd[0], hs[1], hd[2]), (hd[0], hd[1], hs[2]),"
               " (hs[0], hs[1], hd[2])):\n"
               "        print('%.6f %.6f %.6f' % colorsys.hsv_to_rgb(*h))\n";
    std::string output;
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", program.str()}, &output), 0);
    std::istringstream lines(output);
    // The order must match the tuples in the script, since results are paired with modes only by
    // their position in the output.
    const int modes[] = {19, 20, 21, 38};
    std::vector<std::vector<CVector4>> mine;
    for (int mode : modes)
        mine.push_back(ours(mode, pairs));
    for (size_t i = 0; i < pairs.size(); ++i)
        for (int m = 0; m < 4; ++m) {
            float r = 0, g = 0, b = 0;
            // Reads one result per step, so the pair loop has to be the outer one, as in the
            // script. Missing or malformed output fails here instead of being compared as zeros.
            ASSERT_TRUE(lines >> r >> g >> b);
            const CVector4& got = mine[size_t(m)][i];
            ASSERT_NEAR(got.x, r, 1e-4f) << "mode " << modes[m] << " pair " << i;
            ASSERT_NEAR(got.y, g, 1e-4f) << "mode " << modes[m] << " pair " << i;
            ASSERT_NEAR(got.z, b, 1e-4f) << "mode " << modes[m] << " pair " << i;
            ASSERT_FLOAT_EQ(got.w, 1.0f);
        }
}

} // namespace
