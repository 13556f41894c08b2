/*
 * Exercises the software pixel machine of CBaseBinDrawer, which runs shader instructions over up
 * to 64 lanes at a time. SpanFixture goes through drawSpan and checks how pixels are grouped into
 * runs, depth tested, interpolated and written. Lanes skips the rasterising and runs a single
 * instruction on registers filled by hand, to check its arithmetic, sampling and lane limits.
 * References are hand-worked values, the C math library and, for bilinear sampling, OpenGL.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "core/Random.h"
#include "gl/GLApi.h"
#include "gl/GLTestContext.h"
#include "gl/ScreenRectangle.h"
#include "math/Vector.h"
#include "software/BinDrawer.h"

namespace {

// The groups are the destination and the sources a, b and c, each with at most four registers.
// Operands not given keep the defaults of ShaderInstruction.
ShaderInstruction instruction(int opcode, std::initializer_list<int> d, std::initializer_list<int> a = {},
                              std::initializer_list<int> b = {}, std::initializer_list<int> c = {})
{
    ShaderInstruction in;
    in.opcode = opcode;
    const std::initializer_list<int>* groups[4] = {&d, &a, &b, &c};
    for (int g = 0; g < 4; ++g) {
        int k = 0;
        for (int r : *groups[g])
            in.operand[g][k++] = static_cast<int16_t>(r);
    }
    return in;
}

// Records the lane count of every run through aiCallback.
std::vector<int> g_runs;
// Results go through a global because the function has no state of its own; constructing a
// SpanFixture empties it.
void recordRun(CBaseBinDrawer*, int lanes) { g_runs.push_back(lanes); }

// A surface one row high. The drawer is given pointers into pixels and, on request, depth, so
// neither vector may be resized afterwards.
struct SpanFixture {
    SpanFixture(int width, int format = 3) : width(width)
    {
        // Sixteen bytes per pixel leave room for formats of up to 128 bits. Format 3 uses four of
        // them, hence the p * 4 in the tests.
        pixels.assign(static_cast<size_t>(width) * 16, 0);
        depth.assign(static_cast<size_t>(width), 0.5f);
        drawer.setSurface(pixels.data(), width, 1, width * 16, getFormatBitsPerPixel(format), format);
        g_runs.clear();
    }
    // Draws columns x0 to x1 - 1. Attributes are passed multiplied by 1/w and divided again per
    // pixel, so register 0 ends up with the column: at 1/w = 0.5, column 4 carries 2.0, and 2.0 /
    // 0.5 = 4. The 1/w value is also what the depth test compares and stores.
    void span(int x0, int x1, float oneOverW = 1.0f, float depthStep = 0.0f)
    {
        TriangleGradients g;
        g.oneOverWdX = depthStep;
        g.attributeDx[0] = oneOverW; // the column times 1/w
        TriangleEdge left, right;
        left.x = x0;
        left.oneOverW = oneOverW;
        left.attribute[0] = static_cast<float>(x0) * oneOverW;
        right.x = x1;
        drawer.drawSpan(g, left, right, 1, 1);
    }
    int width;
    std::vector<uint8_t> pixels;
    std::vector<float> depth;
    CBaseBinDrawer drawer;
};

// Runs are cut every 64 pixels counted from the start of the span, not from aligned columns: 130
// pixels starting at column 10 give 64, 64 and 2.
TEST(PixelMachine, RunsWithoutDepthTestAreSixteenQuadsAndARemainder)
{
    ShaderInstruction program[] = {instruction(aiCallback, {})};
    struct Case {
        int pixels;
        std::vector<int> runs;
    } cases[] = {{5, {5}}, {64, {64}}, {65, {64, 1}}, {130, {64, 64, 2}}};
    for (const Case& c : cases) {
        SpanFixture f(200);
        f.drawer.depthMode = 0;
        f.drawer.callback = recordRun;
        f.drawer.bindInstructions(program, 1);
        f.span(10, 10 + c.pixels);
        EXPECT_EQ(g_runs, c.runs) << c.pixels;
    }
}

// One hidden quad between visible ones is carried along, so {1, 0, 1} is a single run of 12 lanes;
// two hidden quads in a row end the run, giving 4 and 4. Twenty visible quads, 80 lanes, are still
// cut at 64.
TEST(PixelMachine, DepthTestedRunsSkipHiddenQuads)
{
    // 1 visible, 0 hidden quad of four pixels.
    struct Case {
        std::vector<int> quads;
        std::vector<int> runs;
    } cases[] = {
        {{1, 0, 1}, {12}},
        {{1, 0, 0, 1}, {4, 4}},
        {std::vector<int>(20, 1), {64, 16}},
    };
    for (const Case& c : cases) {
        SpanFixture f(200);
        for (size_t q = 0; q < c.quads.size(); ++q)
            for (int j = 0; j < 4; ++j)
                f.depth[q * 4 + j] = c.quads[q] ? 0.25f : 0.75f;
        f.drawer.setDepthBuffer(f.depth.data(), f.width);
        f.drawer.depthMode = 11;
        f.drawer.callback = recordRun;
        // The callback only records the run; the return writes the pixels. No line here fills
        // registers 16 to 18, so the expected 255 relies on what the drawer itself keeps there.
        ShaderInstruction program[] = {instruction(aiCallback, {}), instruction(aiReturnRGBA, {}, {16, 17, 18, 65})};
        f.drawer.bindInstructions(program, 2);
        f.span(0, static_cast<int>(c.quads.size()) * 4, 0.5f);
        EXPECT_EQ(g_runs, c.runs);
        for (size_t q = 0; q < c.quads.size(); ++q)
            for (int j = 0; j < 4; ++j) {
                const size_t p = q * 4 + j;
                EXPECT_EQ(f.pixels[p * 4], c.quads[q] ? 255 : 0) << "pixel " << p;
                // Visible pixels store the span's 1/w, hidden ones keep the old depth.
                EXPECT_EQ(f.depth[p], c.quads[q] ? 0.5f : 0.75f);
            }
    }
}

TEST(PixelMachine, HiddenQuadInsideARunIsNeitherInterpolatedNorWritten)
{
    SpanFixture f(64);
    // Quads are counted from the span's first column, 3, so the hidden columns 7 to 10 are exactly
    // its second quad.
    for (int p = 0; p < 16; ++p)
        f.depth[p] = (p >= 7 && p < 11) ? 0.75f : 0.25f;
    f.drawer.setDepthBuffer(f.depth.data(), f.width);
    f.drawer.depthMode = 11;
    float* r0 = f.drawer.reg(0);
    // The -7 is a marker no column can produce: lanes that still hold it were not interpolated.
    std::fill(r0, r0 + 64, -7.0f);
    ShaderInstruction program[] = {instruction(aiReturnRGBA, {}, {16, 17, 18, 65})};
    f.drawer.bindInstructions(program, 1);
    f.span(3, 15, 0.5f); // columns 3..14
    // Lanes: columns 3..14; quad 1 (columns 7..10) is hidden.
    for (int lane = 0; lane < 12; ++lane) {
        const bool hidden = lane >= 4 && lane < 8;
        // Hidden lanes keep their place in the run, so later ones do not move up: lane 8 holds
        // column 11.
        EXPECT_FLOAT_EQ(r0[lane], hidden ? -7.0f : static_cast<float>(3 + lane)) << lane;
        EXPECT_EQ(f.pixels[(3 + lane) * 4], hidden ? 0 : 255) << lane;
    }
    // A pixel at the stored depth is hidden and keeps it.
    SpanFixture g(8);
    std::fill(g.depth.begin(), g.depth.end(), 0.5f);
    g.drawer.setDepthBuffer(g.depth.data(), g.width);
    g.drawer.depthMode = 11;
    g.drawer.bindInstructions(program, 1);
    g.span(0, 8, 0.5f);
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(g.pixels[p * 4], 0);
}

TEST(PixelMachine, SpanStartingLeftOfTheClipStartsThatManyStepsIn)
{
    SpanFixture f(64);
    f.drawer.setClip(10, 0, 64, 1);
    f.drawer.depthMode = 0;
    // aiNone writes no pixels; the program is there so that the span runs and register 0 can be
    // read.
    ShaderInstruction program[] = {instruction(aiNone, {})};
    f.drawer.bindInstructions(program, 1);
    // The clip begins at column 10, six steps after the span's left edge. Starting without those
    // steps would put 4 in lane 0. Lane 9 is the last column, 19.
    f.span(4, 20);
    // Register 0 holds the column (attribute x with 1/w = 1).
    EXPECT_FLOAT_EQ(f.drawer.reg(0)[0], 10.0f);
    EXPECT_FLOAT_EQ(f.drawer.reg(0)[9], 19.0f);
}

TEST(PixelMachine, ReturnRGBAWritesTheFormatsFields)
{
    SpanFixture f(4, 3);
    f.drawer.depthMode = 0;
    for (int k = 0; k < 4; ++k)
        std::fill(f.drawer.reg(100 + k), f.drawer.reg(100 + k) + 64, std::vector<float>{1.0f, 0.5f, 0.0f, 1.0f}[k]);
    ShaderInstruction program[] = {instruction(aiReturnRGBA, {}, {100, 101, 102, 103})};
    f.drawer.bindInstructions(program, 1);
    f.span(0, 1);
    EXPECT_EQ(f.pixels[0], 255);
    // 0.5 x 255 = 127.5, so the conversion rounds and does not cut off.
    EXPECT_EQ(f.pixels[1], 128);
    EXPECT_EQ(f.pixels[2], 0);
    EXPECT_EQ(f.pixels[3], 255);
    // Not clamped: 1.2 gives the low byte of 306.
    std::fill(f.drawer.reg(100), f.drawer.reg(100) + 64, 1.2f);
    f.span(0, 1);
    // 1.2 x 255 = 306, and 306 - 256 = 50.
    EXPECT_EQ(f.pixels[0], 50);
    // A program without instructions writes nothing.
    std::memset(f.pixels.data(), 7, 4);
    f.drawer.bindInstructions(program, 0);
    f.span(0, 1);
    EXPECT_EQ(f.pixels[0], 7);
}

// Runs one instruction over n lanes of the vertex machine.
struct Lanes {
    Lanes() { drawer.initVertexMachine(8); }
    // Fills lanes from 0 up; lanes beyond the list keep their old values, so a test has to set
    // each lane that it runs.
    void set(int r, std::initializer_list<float> values)
    {
        int l = 0;
        for (float v : values)
            drawer.reg(r)[l++] = v;
    }
    void run(const ShaderInstruction& in, int n)
    {
        // The instruction is copied into a member because the drawer is given a pointer to it,
        // while callers pass temporaries.
        program = in;
        drawer.bindInstructions(&program, 1);
        drawer.runLanes(n);
    }
    float at(int r, int lane) { return drawer.reg(r)[lane]; }
    CBaseBinDrawer drawer;
    ShaderInstruction program;
};

TEST(PixelMachine, TextureSamplesBilinearWithWrapping)
{
    // A 2 x 1 texture of format 3: column 0 black, column 1 white.
    uint8_t texels[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    Lanes m;
    // The fourth number of aiTEX's first source picks the sampler, 1 in the runs below. The
    // integer and float sizes are separate fields and have to agree.
    TextureSampler& s = m.drawer.samplers[1];
    s.pixels = texels;
    s.width = 2;
    s.height = 1;
    s.widthF = 2.0f;
    s.heightF = 1.0f;
    s.pitch = 8;
    s.format = 3;
    // With width 2 the texel position is u x 2: 2, -0.25 and 0.5 for the first three lanes. The
    // last two check that NaN and a value far beyond the integer range still give a usable texel.
    m.set(0, {1.0f, -0.125f, 0.25f, std::numeric_limits<float>::quiet_NaN(), 1.0e30f});
    m.set(1, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    m.run(instruction(aiTEX, {10, 11, 12, 13}, {0, 1, 0, 1}), 5);
    EXPECT_FLOAT_EQ(m.at(10, 0), 0.0f);   // u = 1 wraps to column 0, fx = 0
    EXPECT_FLOAT_EQ(m.at(10, 1), -0.25f); // X = -0.25: 1.25 x col 0 - 0.25 x col 1
    EXPECT_FLOAT_EQ(m.at(10, 2), 0.5f);
    EXPECT_FLOAT_EQ(m.at(10, 3), 0.0f); // not finite: texel 0
    EXPECT_TRUE(std::isfinite(m.at(10, 4)));
    EXPECT_FLOAT_EQ(m.at(13, 0), 1.0f);

    // Formats 9, 6 and 8.
    struct Case {
        int format;
        std::vector<uint8_t> texel;
        float rgba[4];
    } cases[] = {{9, {255}, {0, 0, 0, 1}}, {6, {0x00, 0x80}, {0, 0, 0, 1}}, {8, {0xFF}, {1, 1, 1, 1}}};
    for (const Case& c : cases) {
        s.pixels = c.texel.data();
        // With a single texel, whatever coordinates are left in registers 0 and 1 wrap to it, so
        // only the format's conversion is tested.
        s.width = s.height = 1;
        s.widthF = s.heightF = 1.0f;
        s.pitch = static_cast<int>(c.texel.size());
        s.format = c.format;
        m.run(instruction(aiTEX, {10, 11, 12, 13}, {0, 1, 0, 1}), 1);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(m.at(10 + k, 0), c.rgba[k]) << c.format << " " << k;
    }
    // A sampler without pixels gives (0, 0, 0, 1).
    m.drawer.samplers[2] = TextureSampler();
    m.run(instruction(aiTEX, {10, 11, 12, 13}, {0, 1, 0, 2}), 1);
    EXPECT_FLOAT_EQ(m.at(10, 0), 0.0f);
    EXPECT_FLOAT_EQ(m.at(13, 0), 1.0f);
}

TEST(PixelMachine, ArithmeticSpecialCases)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Lanes m;
    m.set(0, {-1.25f, 2.5f, -3.0f});
    m.run(instruction(aiFRC1, {5}, {0}), 3);
    // The fraction keeps the sign of its input, x - trunc(x); subtracting the floor would give
    // 0.75.
    EXPECT_FLOAT_EQ(m.at(5, 0), -0.25f);
    EXPECT_FLOAT_EQ(m.at(5, 1), 0.5f);
    // -0.0f == 0.0f is true, so the sign has to be tested on its own.
    EXPECT_TRUE(m.at(5, 2) == 0.0f && std::signbit(m.at(5, 2)));

    m.set(0, {1.0f, nan, 2.0f});
    m.set(1, {1.0f, 1.0f, nan});
    m.run(instruction(aiSGE1, {5}, {0}, {1}), 3);
    EXPECT_EQ(m.at(5, 0), 1.0f);
    // A comparison with NaN is false, which gives 0 here and for aiSLT1 below.
    EXPECT_EQ(m.at(5, 1), 0.0f);
    m.run(instruction(aiSLT1, {5}, {0}, {1}), 3);
    EXPECT_EQ(m.at(5, 0), 1.0f);
    EXPECT_EQ(m.at(5, 2), 0.0f);
    m.set(1, {2.0f, 2.0f, nan});
    m.run(instruction(aiMAX1, {5}, {0}, {1}), 3);
    // The order of the operands matters with NaN: the second is returned when the comparison
    // fails, so NaN against 2 gives 2, but 2 against NaN gives NaN.
    EXPECT_EQ(m.at(5, 1), 2.0f);
    EXPECT_TRUE(std::isnan(m.at(5, 2)));

    m.set(0, {0.0f, -0.0f, nan});
    m.set(1, {1.0f, 1.0f, 1.0f});
    m.set(2, {2.0f, 2.0f, 2.0f});
    m.run(instruction(aiCMP1, {5}, {0}, {1}, {2}), 3);
    // The choice is a >= 0 ? b : c. Negative zero counts as >= 0 and takes b; NaN fails the
    // comparison and takes c.
    EXPECT_EQ(m.at(5, 0), 1.0f);
    EXPECT_EQ(m.at(5, 1), 1.0f);
    EXPECT_EQ(m.at(5, 2), 2.0f);
    m.run(instruction(aiRCP1, {5}, {0}), 2);
    EXPECT_EQ(m.at(5, 0), inf);
    // The sign of zero carries over to the infinity.
    EXPECT_EQ(m.at(5, 1), -inf);
    m.run(instruction(aiRCQ1, {5}, {0}), 1);
    EXPECT_EQ(m.at(5, 0), inf);

    // Lanes at n and above keep their values.
    m.set(0, {1, 2, 3, 4, 5});
    m.set(5, {0, 0, 0, 0, 9});
    m.run(instruction(aiMOV1, {5}, {0}), 4);
    EXPECT_EQ(m.at(5, 3), 4.0f);
    EXPECT_EQ(m.at(5, 4), 9.0f);

    // Components are stored in order: a swap by aiMOV2 does not swap.
    m.set(0, {1});
    m.set(1, {2});
    // Register 0 becomes 2 first, and the second component then reads that new value, so both end
    // as 2. Code generating such moves must not rely on the old value.
    m.run(instruction(aiMOV1 + 1, {0, 1}, {1, 0}), 1);
    EXPECT_EQ(m.at(0, 0), 2.0f);
    EXPECT_EQ(m.at(1, 0), 2.0f);

    m.set(0, {3});
    m.set(1, {4});
    m.set(2, {5});
    m.set(3, {6});
    m.set(10, {0});
    m.set(11, {7});
    m.run(instruction(aiDST4, {20, 21, 22, 23}, {0, 1, 2, 3}, {10, 11, 12, 13}), 1);
    EXPECT_EQ(m.at(20, 0), 1.0f);
    // 4 x 7 = 28 is the product of the second components; the last two results are a's third and
    // fourth components unchanged.
    EXPECT_EQ(m.at(21, 0), 28.0f);
    EXPECT_EQ(m.at(22, 0), 5.0f);
    EXPECT_EQ(m.at(23, 0), 6.0f);

    m.set(0, {2.5f});
    m.set(1, {1.7f});
    m.run(instruction(aiPOW1, {5}, {0}, {1}), 1);
    // The power is computed in double and rounded once, so the match is exact. 1.7f is widened,
    // not written as 1.7, because the register holds the float's value.
    EXPECT_EQ(m.at(5, 0), static_cast<float>(std::pow(2.5, static_cast<double>(1.7f))));
}

TEST(PixelMachine, IndexedMatricesAndOutOfRangeOperands)
{
    Lanes m;
    for (int i = 0; i < 8; ++i) {
        // Matrix i moves x by i, so the zero point transformed below shows directly which matrix
        // was used.
        float t[16] = {1, 0, 0, static_cast<float>(i), 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        m.drawer.setMatrix(i, t);
    }
    int32_t offsets[4] = {0, 1, 2, 100};
    // The offsets are read as integers, so their bits are copied into the register without
    // conversion to float.
    std::memcpy(m.drawer.reg(7), offsets, sizeof offsets);
    m.set(0, {0, 0, 0, 0});
    m.set(1, {0, 0, 0, 0});
    m.set(2, {0, 0, 0, 0});
    m.set(10, {-1, -1, -1, -1});
    // The second source gives base matrix 2 and offset register 7: lanes 0 to 2 use matrices 2, 3
    // and 4. Lane 3 keeps its -1.
    m.run(instruction(aiMULMATINDEX3, {10, 11, 12}, {0, 1, 2}, {2, 7}), 4);
    EXPECT_EQ(m.at(10, 0), 2.0f);
    EXPECT_EQ(m.at(10, 1), 3.0f);
    EXPECT_EQ(m.at(10, 2), 4.0f);
    EXPECT_EQ(m.at(10, 3), -1.0f); // matrix 102 does not exist
    // Registers outside the file neither crash nor leak into the file.
    m.set(0, {5});
    m.run(instruction(aiADD1, {3000}, {-200}, {0}), 1);
    // The source outside the file reads as 0, so register 1 becomes 0 + 5.
    m.run(instruction(aiADD1, {1}, {-200}, {0}), 1);
    EXPECT_EQ(m.at(1, 0), 5.0f);
    // No callback: nothing happens.
    m.run(instruction(aiCallback, {}), 1);
}


TEST(PixelMachine, EveryOpcodeWritesTheLanesOfItsRunAndNoOthers)
{
    // Sources a = 0..3, b = 4..7, c = 8..11; the matrix operations take
    // matrix 2 with the lane offsets of register 200 (zeros).
    constexpr float kUntouched = -777.0f;
    for (int op = aiABS1; op <= aiLastOpcode; ++op) {
        if (op == aiLIT4) // has no operation
            continue;
        // These counts cover part of a quad (1 to 3), a whole one, the full 64 lanes and one lane
        // less, where an operation working on several lanes at once could write too far.
        for (int n : {1, 2, 3, 4, 63, 64}) {
            Lanes m;
            // The inputs are all positive, between 0.25 and about 2.3, which keeps logarithms,
            // powers and reciprocals finite and away from the marker.
            for (int r = 0; r < 12; ++r)
                for (int l = 0; l < 64; ++l)
                    m.drawer.reg(r)[l] = 0.25f + 0.01f * l + 0.125f * r;
            for (int r = 100; r < 104; ++r)
                std::fill(m.drawer.reg(r), m.drawer.reg(r) + 64, kUntouched);
            ShaderInstruction in = instruction(op, {100, 101, 102, 103}, {0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11});
            // Matrix operations read their second source as a matrix number and an offset
            // register, so the ordinary register numbers are replaced.
            if (op >= aiMULMAT3) {
                in.operand[2][0] = 2;
                in.operand[2][1] = 200;
            }
            m.run(in, n);
            for (int l = 0; l < 64; ++l) {
                if (l < n) {
                    // Only the first destination is checked here, since one-component opcodes
                    // write no other; above n all four must be untouched.
                    EXPECT_NE(m.at(100, l), kUntouched) << shaderOpcodeName(op) << " lane " << l << " of " << n;
                } else {
                    for (int r = 100; r < 104; ++r)
                        EXPECT_EQ(m.at(r, l), kUntouched) << shaderOpcodeName(op) << " lane " << l << " of " << n;
                }
            }
        }
    }
}

// Units in the last place between two finite floats.
int64_t ulpDistance(float a, float b)
{
    // Float bits are sign and magnitude, so as integers negative values run backwards. Reflecting
    // them makes neighbouring floats differ by 1 and maps both zeros to 0. The result is 64 bits
    // wide because the distance across zero can exceed 32.
    auto ordered = [](float f) {
        int32_t i;
        std::memcpy(&i, &f, sizeof i);
        return i < 0 ? int64_t(INT32_MIN) - i : int64_t(i);
    };
    return std::llabs(ordered(a) - ordered(b));
}

TEST(PixelMachine, TranscendentalsAreWithinOneUlpOfLibmAndPowIsLibmsDouble)
{
    struct Case {
        int opcode;
        float low, high;
        double (*reference)(double);
    } cases[] = {
        {aiSIN1, -100.0f, 100.0f, [](double x) { return std::sin(x); }},
        {aiCOS1, -100.0f, 100.0f, [](double x) { return std::cos(x); }},
        {aiEX21, -100.0f, 100.0f, [](double x) { return std::exp2(x); }},
        {aiLG21, 1e-30f, 1e30f, [](double x) { return std::log2(x); }},
    };
    CQelRandom random(1);
    auto uniform = [&](float low, float high) {
        // Two draws are joined as high and low parts, giving t in steps of 2^-30 instead of 2^-15.
        const double t = (random.next() * 32768.0 + random.next()) / (32768.0 * 32768.0);
        return static_cast<float>(low + t * (static_cast<double>(high) - low));
    };
    Lanes m;
    for (const Case& c : cases)
        for (int run = 0; run < 16; ++run) {
            float* x = m.drawer.reg(0);
            // For the logarithm the exponent is drawn evenly, so that tiny and huge inputs are
            // equally likely; an even draw up to 1e30 would hardly produce a small one. The case's
            // low and high go unused there.
            for (int l = 0; l < 64; ++l)
                x[l] = c.opcode == aiLG21 ? std::exp2(uniform(-99.0f, 99.0f)) : uniform(c.low, c.high);
            m.run(instruction(c.opcode, {5}, {0}), 64);
            for (int l = 0; l < 64; ++l)
                EXPECT_LE(ulpDistance(m.at(5, l), static_cast<float>(c.reference(x[l]))), 1)
                    << shaderOpcodeName(c.opcode) << "(" << x[l] << ")";
        }
    // aiSCS2 gives both in one.
    m.set(0, {0.5f, -3.0f});
    // The first destination receives the sine, the second the cosine.
    m.run(instruction(aiSCS2, {5, 6}, {0}), 2);
    EXPECT_LE(ulpDistance(m.at(5, 1), static_cast<float>(std::sin(-3.0))), 1);
    EXPECT_LE(ulpDistance(m.at(6, 0), static_cast<float>(std::cos(0.5))), 1);
    for (int run = 0; run < 16; ++run) {
        for (int l = 0; l < 64; ++l) {
            // The base is not negative: with a fractional exponent the result would be NaN, which
            // EXPECT_EQ never accepts.
            m.drawer.reg(0)[l] = uniform(0.0f, 10.0f);
            m.drawer.reg(1)[l] = uniform(-8.0f, 8.0f);
        }
        m.run(instruction(aiPOW1, {5}, {0}, {1}), 64);
        for (int l = 0; l < 64; ++l) {
            const float a = m.at(0, l), b = m.at(1, l);
            EXPECT_EQ(m.at(5, l), static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b))))
                << a << " ^ " << b;
        }
    }
}

// aiTEX against llvmpipe's GL_LINEAR with GL_REPEAT on the same texels (as
// floats there, which llvmpipe filters in full precision; on bytes it
// rounds its weights and results to 8 bits).
// The sampler puts texel centres at whole texel coordinates, OpenGL at half
// ones, so OpenGL samples at (u + 0.5 / width, v + 0.5 / height). The
// coordinates are not negative: below zero the sampler's truncated texel
// position extrapolates (its weights leave 0..1), where OpenGL wraps.
class GLPixelMachine : public testsupport::GLTest {};

TEST_F(GLPixelMachine, BilinearSamplesAreGLLinearWithRepeat)
{
    constexpr int kW = 8, kH = 4, kSamples = 256;
    CQelRandom random(255);
    std::vector<uint8_t> texels(kW * kH * 4);
    for (uint8_t& t : texels)
        t = static_cast<uint8_t>(random.next() & 0xFF);
    std::vector<float> u(kSamples), v(kSamples);
    // For multiples of 16 both coordinates are whole repetitions: i = 16 gives u = 16 / 8 = 2 and
    // v = 4 / 4 = 1. These samples lie on the wrap itself and must return texel (0, 0).
    for (int i = 0; i < kSamples; ++i) {
        // Up to three repetitions, a few on whole texels.
        u[i] = i % 16 == 0 ? static_cast<float>(i % 24) / kW : static_cast<float>(random.next()) / 32768.0f * 3.0f;
        v[i] = i % 16 == 0 ? static_cast<float>(i % 12) / kH : static_cast<float>(random.next()) / 32768.0f * 3.0f;
    }

    Lanes m;
    TextureSampler& s = m.drawer.samplers[3];
    s.pixels = texels.data();
    s.width = kW;
    s.height = kH;
    s.widthF = kW;
    s.heightF = kH;
    s.pitch = kW * 4;
    s.format = 3;
    // The biases are whole multiples of the texture size, 8 x 1024 = 8192 texels across, so adding
    // them does not change the wrapped texel.
    s.wrapBiasX = kW * 1024;
    s.wrapBiasY = kH * 1024;
    std::vector<CVector4> ours(kSamples);
    for (int run = 0; run < kSamples / 64; ++run) {
        // Each run reuses the same registers, so its results are copied out before the next one
        // overwrites them.
        std::copy_n(&u[run * 64], 64, m.drawer.reg(0));
        std::copy_n(&v[run * 64], 64, m.drawer.reg(1));
        m.run(instruction(aiTEX, {10, 11, 12, 13}, {0, 1, 0, 3}), 64);
        for (int l = 0; l < 64; ++l)
            ours[run * 64 + l] = CVector4(m.at(10, l), m.at(11, l), m.at(12, l), m.at(13, l));
    }

    // One point per sample into a float target.
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    std::vector<float> floatTexels(texels.size());
    for (size_t i = 0; i < texels.size(); ++i)
        floatTexels[i] = texels[i] / 255.0f;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, kW, kH, 0, GL_RGBA, GL_FLOAT, floatTexels.data());
    // The default minification filter needs mipmaps; with only level 0 loaded the texture would be
    // incomplete and not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    testsupport::FloatTarget target(64, kSamples / 64);
    ASSERT_TRUE(target.bind());
    target.clear(CVector4(0, 0, 0, 0));
    glEnable(GL_TEXTURE_2D);
    // GL_REPLACE passes the texel through without the current colour. OpenGL's default,
    // GL_MODULATE, is set again after drawing.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_POINTS);
    for (int i = 0; i < kSamples; ++i) {
        glTexCoord2f(u[i] + 0.5f / kW, v[i] + 0.5f / kH);
        // Sample i goes to the centre of pixel (i % 64, i / 64): sample 70 is drawn at (6.5, 1.5).
        // Read back row by row, the target has the order of ours.
        glVertex2f(static_cast<float>(i % 64) + 0.5f, static_cast<float>(i / 64) + 0.5f);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const std::vector<CVector4> theirs = target.read();
    target.unbind();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &name);

    int mismatches = 0;
    for (int i = 0; i < kSamples; ++i) {
        const float a[4] = {ours[i].x, ours[i].y, ours[i].z, ours[i].w};
        const float b[4] = {theirs[i].x, theirs[i].y, theirs[i].z, theirs[i].w};
        // The negated <= also counts NaN as a mismatch, which a plain > would let through. All
        // mismatches are counted, but only the first five are printed.
        for (int k = 0; k < 4; ++k)
            if (!(std::fabs(a[k] - b[k]) <= 1.0f / 255.0f) && ++mismatches <= 5)
                ADD_FAILURE() << "sample " << i << " at (" << u[i] << ", " << v[i] << ") channel " << k << ": "
                              << a[k] << " against GL_LINEAR's " << b[k];
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
