// The simple canvas family: pixel packing of CSimpleBinCanvas, the shapes
// CSimpleCanvas builds on its primitives, the copies between canvases, the
// format tables and the value holders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "simple/SimpleCanvas.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

namespace {

// Records the primitives the shapes are built of.
class PrimitiveRecorder : public CSimpleCanvas {
public:
    // One entry per primitive. 'M' and 'L' carry one point, 'F' the whole outline, which may be
    // empty.
    struct Call {
        char kind; // 'M' moveTo, 'L' lineTo, 'F' polygonFill
        std::vector<TSimplePoint> points;
    };
    // In the order of the calls, so index i here belongs to letter i of kinds().
    std::vector<Call> calls;

    void moveTo(float x, float y) override { calls.push_back({'M', {{x, y}}}); }
    void lineTo(float x, float y) override { calls.push_back({'L', {{x, y}}}); }
    // The points are copied, since the caller's array need not exist after the call. A count of 0
    // records an empty outline, not nothing.
    void polygonFill(const TSimplePoint* points, int count) override
    {
        calls.push_back({'F', std::vector<TSimplePoint>(points, points + count)});
    }
    // Turns the sequence into a string such as "FMLLL", so that the order and number of primitives
    // can be compared at once before single points are looked at.
    std::string kinds() const
    {
        std::string s;
        for (const Call& c : calls)
            s += c.kind;
        return s;
    }
};

// A difference in size returns from this helper before the loop could index past the shorter list,
// but the calling test runs on. The tolerance absorbs the rounding of sine and cosine, as in a
// cosine of 90 degrees that is not exactly 0.
void expectPoints(const std::vector<TSimplePoint>& got, const std::vector<TSimplePoint>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << "point " << i;
    }
}

// A surface in a heap block of exactly its size, so that AddressSanitizer
// sees any write beside it.
struct Surface {
    // The initialisers depend on each other: the block needs the byte count and the canvas needs
    // the block. Rows follow each other without padding, so 4 x 4 pixels of 32 bits take 64 bytes
    // with a pitch of 16. Depths of whole bytes are assumed, as bits / 8 truncates.
    Surface(int w, int h, int bits, uint8_t fill = 0xAB)
        : bytes(static_cast<size_t>(w) * h * (bits / 8)), memory(new uint8_t[bytes]),
          canvas(memory.get(), w, h, w * (bits / 8), bits)
    {
        std::memset(memory.get(), fill, bytes);
    }
    // Reads a 16-bit pixel past the canvas, so that packing is checked without getPixel. In a
    // surface 4 wide, pixel (2, 1) lies at byte (1 * 4 + 2) * 2 = 12. memcpy avoids alignment and
    // aliasing trouble; the coordinates are not checked.
    uint16_t word(int x, int y) const
    {
        uint16_t v;
        std::memcpy(&v, memory.get() + (y * canvas.getWidth() + x) * 2, 2);
        return v;
    }
    // The same for surfaces of 32 bits, where pixel (3, 0) starts at byte 12.
    uint32_t pixel32(int x, int y) const
    {
        uint32_t v;
        std::memcpy(&v, memory.get() + (y * canvas.getWidth() + x) * 4, 4);
        return v;
    }
    // Takes the fill value the surface was built with. A write of that very byte value would go
    // unnoticed, so the colour drawn beforehand should differ from it.
    bool untouched(uint8_t fill = 0xAB) const
    {
        for (size_t i = 0; i < bytes; ++i)
            if (memory[i] != fill)
                return false;
        return true;
    }
    // These three must stay in this order: members are initialised as declared, and each one needs
    // the one before it.
    size_t bytes;
    std::unique_ptr<uint8_t[]> memory;
    CSimpleBinCanvas canvas;
};

// Forwards pixel access to another canvas: copies through it take the
// generic pixel-by-pixel path.
struct Forwarding : CSimpleCanvas {
    // Borrowed, not owned: the target has to outlive this object, which the tests mostly create as
    // a temporary for one copy.
    CSimpleCanvas* to;
    explicit Forwarding(CSimpleCanvas* t) : to(t) {}
    void setPixel(float x, float y, uint32_t c) override { to->setPixel(x, y, c); }
    void getPixel(float x, float y, uint32_t* c) const override { to->getPixel(x, y, c); }
};

// Red sits in the lowest byte and alpha in the highest: rgba(1, 2, 3, 4) is 0x04030201. Nothing is
// masked, so an argument above 255 would spill into the next channel.
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

} // namespace

// Each row builds its own surface or recorder inside its lambda, so the rows do not depend on each
// other and can be moved freely.
TEST(SimpleCanvas, Table)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"32 bits: 3.9 truncates to pixel 3, 4 and -0.5 are off the surface",
         [] {
             Surface s(4, 4, 32);
             // 3.9 truncates to column 3, which is bytes 12 to 15 of the first row.
             s.canvas.setPixel(3.9f, 0, rgba(1, 2, 3, 4));
             EXPECT_EQ(s.pixel32(3, 0), rgba(1, 2, 3, 4));
             // Puts the fill back over the pixel just written, so that untouched() can judge the
             // two writes that follow.
             std::memset(s.memory.get() + 12, 0xAB, 4);
             s.canvas.setPixel(4, 0, 0);
             // A plain conversion to int would turn -0.5 into column 0, so the range has to be
             // tested on the float before it is truncated.
             s.canvas.setPixel(-0.5f, 0, 0);
             EXPECT_TRUE(s.untouched());
             // A read off the surface leaves the caller's variable as it was, which a recognisable
             // start value shows.
             uint32_t c = 0x12345678;
             s.canvas.getPixel(4, 0, &c);
             EXPECT_EQ(c, 0x12345678u);
         }},
        {"16 bits kind 1 stores 5-6-5 and reads it back",
         [] {
             Surface s(2, 1, 16);
             s.canvas.setKind(1);
             // 0xFF >> 3 = 31, 0x80 >> 2 = 32 and 0x08 >> 3 = 1 give 31 << 11 | 32 << 5 | 1 =
             // 0xFC01. Reading shifts the fields back without filling the low bits, so red returns
             // as 0xF8, and alpha is 0xFF because the word has no room for the 0x33.
             s.canvas.setPixel(0, 0, rgba(0xFF, 0x80, 0x08, 0x33));
             EXPECT_EQ(s.word(0, 0), 0xFC01);
             uint32_t c = 0;
             s.canvas.getPixel(0, 0, &c);
             EXPECT_EQ(c, rgba(0xF8, 0x80, 0x08, 0xFF));
         }},
        {"16 bits kind 0 (the default) stores 4-4-4-4, reads 5-6-5",
         [] {
             Surface s(2, 1, 16);
             EXPECT_EQ(s.canvas.getKind(), 0);
             // White is 0xFFFF in either layout, but it is read as 5-6-5: 31 << 3 = 0xF8 and 63 <<
             // 2 = 0xFC.
             s.canvas.setPixel(1, 0, 0xFFFFFFFF);
             EXPECT_EQ(s.word(1, 0), 0xFFFF);
             uint32_t c = 0;
             s.canvas.getPixel(1, 0, &c);
             EXPECT_EQ(c, rgba(0xF8, 0xFC, 0xF8, 0xFF));
         }},
        {"24 bits with swap stores blue first and reads red back",
         [] {
             Surface s(1, 1, 24);
             // The swap applies in both directions: the bytes in memory are exchanged, while the
             // colour read back has red in its low byte again. Alpha comes back as 0xFF, as 24
             // bits store none.
             s.canvas.setSwapRedBlue(true);
             s.canvas.setPixel(0, 0, rgba(0x11, 0x22, 0x33, 0));
             EXPECT_EQ(s.memory[0], 0x33);
             EXPECT_EQ(s.memory[1], 0x22);
             EXPECT_EQ(s.memory[2], 0x11);
             uint32_t c = 0;
             s.canvas.getPixel(0, 0, &c);
             EXPECT_EQ(c & 0xFF, 0x11u);
             EXPECT_EQ(c, rgba(0x11, 0x22, 0x33, 0xFF));
         }},
        {"setFormat(25) gives kind 2, the alpha bit written as 0",
         [] {
             Surface s(1, 1, 16);
             // Kind 2 packs white as 31 << 10 | 31 << 5 | 31 = 0x7FFF, leaving the top bit clear
             // even though the colour's alpha is full.
             s.canvas.setFormat(25);
             EXPECT_EQ(s.canvas.getKind(), 2);
             s.canvas.setPixel(0, 0, 0xFFFFFFFF);
             EXPECT_EQ(s.word(0, 0), 0x7FFF);
         }},
        {"masks of 1-5-5-5 with an alpha bit keep kind 0",
         [] {
             Surface s(1, 1, 16);
             // Format 23 selects kind 1 first, so the kind 0 seen afterwards is the result of the
             // masks.
             s.canvas.setFormat(23);
             s.canvas.setFormatFromMasks(0x7C00, 0x3E0, 0x1F, 0x8000);
             EXPECT_EQ(s.canvas.getKind(), 0);
         }},
        {"circleFill of 4 segments fills the four axis points",
         [] {
             PrimitiveRecorder r;
             // Four segments put the points a quarter turn apart, starting on the right: (1, 0),
             // (0, 1), (-1, 0), (0, -1).
             r.circleFill(0, 0, 1, 4);
             ASSERT_EQ(r.kinds(), "F");
             expectPoints(r.calls[0].points, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}});
         }},
        {"circleLine of 4 segments: a move and four lines back to (1, 0)",
         [] {
             PrimitiveRecorder r;
             r.circleLine(0, 0, 1, 4);
             ASSERT_EQ(r.kinds(), "MLLLL");
             expectPoints(r.calls[4].points, {{1, 0}});
             expectPoints(r.calls[2].points, {{-1, 0}});
         }},
        {"1000 and -1 segments draw 100, 0 an empty fill and no line",
         [] {
             // Both a count that is too large and a negative one become 100. The fill is one call,
             // the ellipse line one move and 100 lines: 1 + 1 + 100 = 102.
             for (int segments : {1000, -1}) {
                 PrimitiveRecorder r;
                 r.circleFill(0, 0, 1, segments);
                 r.ellipseLine(0, 0, 2, 2, segments);
                 ASSERT_EQ(r.calls.size(), 102u);
                 EXPECT_EQ(r.calls[0].points.size(), 100u);
             }
             // Zero is not replaced by 100: each shape still makes its fill call, with no points,
             // and its outline makes no calls at all.
             PrimitiveRecorder r;
             r.circle(0, 0, 1, 0);
             r.ellipse(0, 0, 2, 2, 0);
             ASSERT_EQ(r.kinds(), "FF");
             EXPECT_TRUE(r.calls[0].points.empty());
             EXPECT_TRUE(r.calls[1].points.empty());
         }},
        {"a 2 x 2 source stretched onto 3 x 3 samples columns 0, 0, 1",
         [] {
             // Each source pixel stores its own column in red and its row in green, so a target
             // pixel tells which one was sampled. With 2 source columns over 3 target columns,
             // just the last one shows 1.
             Surface src(2, 2, 32);
             for (int y = 0; y < 2; ++y)
                 for (int x = 0; x < 2; ++x)
                     src.canvas.setPixel(x, y, rgba(x, y, 7, 255));
             Surface dst(3, 3, 32);
             dst.canvas.drawCanvasStretched(&src.canvas, 0, 0, 3, 3, 2, 2);
             for (int y = 0; y < 3; ++y)
                 for (int x = 0; x < 3; ++x)
                     EXPECT_EQ(dst.pixel32(x, y), rgba(x == 2, y == 2, 7, 255)) << x << "," << y;
         }},
        {"a stretched copy onto one column or row samples column or row 0",
         [] {
             // A target one pixel wide or high is the edge case of the scaling. The coded colours
             // show that it takes column 0 or row 0 while the other axis still maps 0, 1, 2 one to
             // one.
             Surface src(3, 3, 32);
             for (int y = 0; y < 3; ++y)
                 for (int x = 0; x < 3; ++x)
                     src.canvas.setPixel(x, y, rgba(x, y, 7, 255));
             Surface column(1, 3, 32);
             column.canvas.drawCanvasStretched(&src.canvas, 0, 0, 1, 3, 3, 3);
             for (int y = 0; y < 3; ++y)
                 EXPECT_EQ(column.pixel32(0, y), rgba(0, y, 7, 255));
             Surface row(3, 1, 32);
             row.canvas.drawCanvasStretched(&src.canvas, 0, 0, 3, 1, 3, 3);
             for (int x = 0; x < 3; ++x)
                 EXPECT_EQ(row.pixel32(x, 0), rgba(x, 0, 7, 255));
         }},
        {"shapes on a CSimpleBinCanvas draw nothing",
         [] {
             // The shapes lie within the 8 x 8 surface and a pen is set, so neither clipping nor a
             // missing pen explains that nothing is drawn.
             Surface s(8, 8, 32);
             const TSimplePoint tri[3] = {{0, 0}, {7, 0}, {0, 7}};
             s.canvas.setPen(new CSimplePen(&s.canvas));
             s.canvas.line(0, 0, 7, 7);
             s.canvas.fillRect(0, 0, 7, 7);
             s.canvas.rectangle(0, 0, 7, 7);
             s.canvas.circle(4, 4, 3, 16);
             s.canvas.ellipse(0, 0, 7, 7, 16);
             s.canvas.polygon(tri, 3);
             EXPECT_TRUE(s.untouched());
         }},
        {"NaN and infinite coordinates write and read nothing",
         [nan, inf] {
             // Converting NaN or infinity to int is undefined in C++, so the canvas has to reject
             // such coordinates before it truncates them. Each depth is tried, with the bad value
             // in x, in y and in both.
             for (int bits : {8, 16, 24, 32}) {
                 Surface s(4, 4, bits);
                 for (float bad : {nan, inf, -inf, -nan}) {
                     s.canvas.setPixel(bad, 0, 0);
                     s.canvas.setPixel(0, bad, 0);
                     s.canvas.setPixel(bad, bad, 0);
                     // Both reads share one variable, so its start value survives only if neither
                     // of them writes.
                     uint32_t c = 0x5A5A5A5A;
                     s.canvas.getPixel(bad, 1, &c);
                     s.canvas.getPixel(1, bad, &c);
                     EXPECT_EQ(c, 0x5A5A5A5Au);
                 }
                 EXPECT_TRUE(s.untouched()) << bits << " bits";
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

// Every packing the depth and kind select, one colour with distinct fields.
TEST(SimpleCanvas, PackingByDepthAndKind)
{
    // The four channels differ, also after being cut to fewer bits, so a field packed from the
    // wrong channel shows up.
    const uint32_t colour = rgba(0xE4, 0x98, 0x5C, 0xA7);
    // The expected value has the pixel's first byte in its lowest bits and zeros above the depth.
    struct Case {
        int bits, kind;
        uint32_t stored;
    };
    // 8 bits with kind 0 is 3-3-2: 0xE0 | 4 << 2 | 1 = 0xF1, while kind 1 keeps just the alpha.
    // Kind 0 with 16 bits takes the top four bits of each channel, alpha first: 0xAE95. A kind
    // without a packing, such as 2 at 8 bits or 5 at 16, still writes the pixel, as 0. At 24 and
    // 32 bits the kind makes no difference.
    const Case cases[] = {
        {8, 0, (0xE4 & 0xE0) | (0x98 >> 5) << 2 | 0x5C >> 6},
        {8, 1, 0xA7},
        {8, 2, 0},
        {16, 0, 0xA << 12 | 0xE << 8 | 0x90 | 0x5},
        {16, 1, (0xE4 >> 3) << 11 | (0x98 >> 2) << 5 | 0x5C >> 3},
        {16, 2, (0xE4 >> 3) << 10 | (0x98 >> 3) << 5 | 0x5C >> 3},
        {16, 3, (0x5C >> 3) << 11 | (0x98 >> 2) << 5 | 0xE4 >> 3},
        {16, 4, (0xE4 & 0xE0) | (0x98 >> 5) << 2 | 0x5C >> 6},
        {16, 5, 0},
        {24, 3, 0x5C98E4},
        {32, 9, colour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits kind " + std::to_string(c.kind));
        // Three pixels wide with the middle one written, so that both neighbours can show a write
        // of the wrong size.
        Surface s(3, 1, c.bits);
        s.canvas.setKind(c.kind);
        s.canvas.setPixel(1, 0, colour);
        uint32_t stored = 0;
        // Copies exactly one pixel, the second, into a zeroed word. The bytes above the depth stay
        // 0, and on a little-endian machine the value compares directly.
        std::memcpy(&stored, s.memory.get() + c.bits / 8, c.bits / 8);
        EXPECT_EQ(stored, c.stored);
        // The first byte of the left pixel and the first byte after the written one must still
        // hold the fill.
        EXPECT_EQ(s.memory[0], 0xAB);
        EXPECT_EQ(s.memory[2 * (c.bits / 8)], 0xAB);
    }
    // 8 bits give no colour; with swap what the caller had is swapped.
    Surface s(1, 1, 8);
    uint32_t c = rgba(1, 2, 3, 4);
    s.canvas.getPixel(0, 0, &c);
    EXPECT_EQ(c, rgba(1, 2, 3, 4));
    s.canvas.setSwapRedBlue(true);
    s.canvas.getPixel(0, 0, &c);
    EXPECT_EQ(c, rgba(3, 2, 1, 4));
}

TEST(SimpleCanvas, FormatTables)
{
    // bits and kind are what setFormat must leave behind for the code.
    struct Code {
        int code, bits, kind;
    };
    // Several codes share a result: 21 and 22 both give 32 bits, 24 and 25 both give kind 2. Code
    // 99 ends at 24 bits and kind 0.
    const Code codes[] = {{20, 24, 0}, {21, 32, 0}, {22, 32, 0}, {23, 16, 1}, {24, 16, 2}, {25, 16, 2},
                          {26, 16, 0}, {30, 16, 0}, {27, 8, 0},  {28, 8, 1},  {29, 16, 4}, {99, 24, 0}};
    for (const Code& c : codes) {
        SCOPED_TRACE(c.code);
        // 64 bytes hold 4 x 4 pixels at the largest depth in the table, 32 bits.
        std::vector<uint8_t> memory(64);
        CSimpleBinCanvas canvas(memory.data(), 4, 4, 16, 24);
        // Kind 3 and the swap are set beforehand because no row expects them: a setFormat that
        // left either one alone would fail.
        canvas.setKind(3);
        canvas.setSwapRedBlue(true);
        canvas.setFormat(c.code);
        EXPECT_EQ(canvas.getBitsPerPixel(), c.bits);
        EXPECT_EQ(canvas.getBytesPerPixel(), c.bits / 8);
        EXPECT_EQ(canvas.getKind(), c.kind);
        EXPECT_FALSE(canvas.getSwapRedBlue());
    }

    // The kind and the swap that setFormatFromMasks must derive from the four channel masks.
    struct Masks {
        uint32_t r, g, b, a;
        int kind;
        int swap; // -1 unchanged
    };
    // The 8-8-8 masks decide the swap: red in the high byte sets it, red in the low byte clears
    // it. The other rows leave it alone. An alpha mask beside 5-6-5 or 5-5-5, or masks that match
    // no layout such as 3-3-2, give kind 0.
    const Masks masks[] = {
        {0xFF0000, 0xFF00, 0xFF, 0, 0, 1},      {0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0, 1},
        {0xFF, 0xFF00, 0xFF0000, 0, 0, 0},      {0xF00, 0xF0, 0xF, 0xF000, 0, -1},
        {0xF800, 0x7E0, 0x1F, 0, 1, -1},        {0xF800, 0x7E0, 0x1F, 0x1, 0, -1},
        {0x1F, 0x7E0, 0xF800, 0, 3, -1},        {0x7C00, 0x3E0, 0x1F, 0, 2, -1},
        {0x7C00, 0x3E0, 0x1F, 0x8000, 0, -1},   {0xE0, 0x1C, 0x3, 0, 0, -1},
    };
    for (const Masks& m : masks) {
        // Both start values are needed to tell a swap that is left unchanged from one that is set
        // or cleared.
        for (bool swapBefore : {false, true}) {
            SCOPED_TRACE(::testing::Message() << std::hex << m.r << " " << m.g << " " << m.b << " " << m.a
                                              << " swap before " << swapBefore);
            std::vector<uint8_t> memory(32);
            CSimpleBinCanvas canvas(memory.data(), 4, 4, 8, 16);
            // No row expects kind 4, so a call that failed to store a kind would be seen in each
            // row.
            canvas.setKind(4);
            canvas.setSwapRedBlue(swapBefore);
            canvas.setFormatFromMasks(m.r, m.g, m.b, m.a);
            EXPECT_EQ(canvas.getKind(), m.kind);
            EXPECT_EQ(canvas.getSwapRedBlue(), m.swap < 0 ? swapBefore : m.swap == 1);
            // The masks choose the kind and the swap but not the depth, even when they describe
            // pixels wider than 16 bits.
            EXPECT_EQ(canvas.getBitsPerPixel(), 16);
        }
    }
}

TEST(SimpleCanvas, ShapesOnThePrimitives)
{
    PrimitiveRecorder r;
    r.rectangle(0, 0, 10, 6); // no pen: no inset
    r.setPen(new CSimplePen(&r));
    // A width of 5 insets the fill by 2 on each side: 0 to 10 becomes 2 to 8, and 0 to 6 becomes 2
    // to 4. The frame itself is not inset.
    r.getPen()->setWidth(5); // inset 2
    r.rectangle(0, 0, 10, 6);
    // Each rectangle is nine calls, a fill and four pairs of move and line, so the second one
    // starts at index 9 and its frame at index 10.
    ASSERT_EQ(r.kinds(), "FMLMLMLML" "FMLMLMLML");
    expectPoints(r.calls[0].points, {{10, 6}, {10, 0}, {0, 0}, {0, 6}});
    expectPoints(r.calls[9].points, {{8, 4}, {8, 2}, {2, 2}, {2, 4}});
    // The frame: four separate segments around the corners.
    const std::vector<TSimplePoint> frame = {{0, 0}, {10, 0}, {10, 0}, {10, 6}, {10, 6}, {0, 6}, {0, 6}, {0, 0}};
    // Calls 10 to 17 alternate between move and line, which matches the list of start and end
    // points above.
    for (size_t i = 0; i < frame.size(); ++i)
        expectPoints(r.calls[10 + i].points, {frame[i]});

    r.calls.clear();
    const TSimplePoint tri[3] = {{1, 1}, {5, 1}, {3, 4}};
    // The outline takes three lines for three points, the last one closing it at tri[0]. The two
    // calls with no points add nothing, so the sequence ends there.
    r.polygon(tri, 3);
    r.polygon(tri, 0);
    r.polyLine(tri, 0);
    ASSERT_EQ(r.kinds(), "FMLLL");
    expectPoints(r.calls[0].points, {tri[0], tri[1], tri[2]});
    expectPoints(r.calls[4].points, {tri[0]});

    // Ellipse points from the centre and half axes, starting at the right.
    r.calls.clear();
    // The arguments are two corners: (2, 4) and (10, 8) give the centre (6, 6) and half axes 4 and
    // 2, so the first point is (10, 6) and the second (6, 8).
    r.ellipseFill(2, 4, 10, 8, 4);
    ASSERT_EQ(r.kinds(), "F");
    expectPoints(r.calls[0].points, {{10, 6}, {6, 8}, {2, 6}, {6, 4}});
}

TEST(SimpleCanvas, CopiesBetweenCanvases)
{
    // A 32-bit tile into a 16-bit 5-6-5 surface at an offset, clipped there.
    Surface tile(3, 2, 32);
    // Red depends on the column and green on the row in steps large enough to survive 5-6-5, so a
    // shifted copy gives other words.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            tile.canvas.setPixel(x, y, rgba(0x40 * x + 0x18, 0x50 * y + 0x0C, 0x80, 0xFF));
    Surface target(4, 3, 16);
    target.canvas.setFormat(23);
    // The tile's third column would fall on x = 4, outside the 4-wide target, and has to be
    // clipped without wrapping into the next row.
    target.canvas.drawCanvas(&tile.canvas, 2, 1, 3, 2);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // Columns 2 and 3 of rows 1 and 2 receive the tile; everywhere else both fill bytes
            // stay, read as 0xABAB.
            const bool inside = x >= 2 && y >= 1;
            const uint16_t want = inside ? packRGB565(0x40 * (x - 2) + 0x18, 0x50 * (y - 1) + 0x0C, 0x80) : 0xABAB;
            EXPECT_EQ(target.word(x, y), want) << x << "," << y;
        }

    // The generic path (a canvas that is not a bin canvas) does the same.
    Surface again(4, 3, 16);
    again.canvas.setFormat(23);
    // The temporary is no bin canvas, so the inherited copy writes pixel by pixel into the second
    // surface. Equal bytes mean both paths clip and pack alike.
    Forwarding(&again.canvas).drawCanvas(&tile.canvas, 2, 1, 3, 2);
    EXPECT_EQ(std::memcmp(again.memory.get(), target.memory.get(), target.bytes), 0);

    // No size, or a size that is not finite, copies nothing.
    Surface untouched(4, 3, 16);
    // An infinite size must be refused up front: a loop that ran to it would not end, and NaN
    // cannot be converted to a pixel count.
    for (float w : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        untouched.canvas.drawCanvas(&tile.canvas, 0, 0, w, 2);
    untouched.canvas.drawCanvas(&tile.canvas, 0, 0, 2, -1);
    untouched.canvas.drawCanvasStretched(&tile.canvas, 0, 0, 2, std::numeric_limits<float>::infinity(), 3, 2);
    EXPECT_TRUE(untouched.untouched());
}

// Copies between two bin canvases go row by row; every depth, kind, swap,
// offset and clip gives the bytes of the pixel-by-pixel copy.
TEST(SimpleCanvas, RowCopyMatchesPixelByPixelCopy)
{
    // Target position and size of one copy, as floats so that fractions are covered too.
    struct Place {
        float x, y, w, h;
    };
    // The places reach over each edge of the 6 x 5 target and beyond the 4 x 3 source, start at
    // and span fractions of a pixel, lie wholly outside, and have no height. Rounding and clipping
    // must agree between the two paths in all of them.
    const Place places[] = {{0, 0, 5, 4}, {-1, 2, 5, 4}, {3, -2, 9, 9}, {1.5f, 0, 3, 3},
                            {0, 0.25f, 2.5f, 3}, {1, 1, 2.5f, 1.5f}, {-9, 0, 4, 4}, {0, 0, 3, 0}};
    int compared = 0;
    for (int sourceBits : {8, 16, 24, 32})
        for (int targetBits : {8, 16, 24, 32})
            for (int kind = 0; kind < 5; ++kind)
                for (bool swap : {false, true})
                    for (const Place& p : places) {
                        // Kinds 2 to 4 are tried just for 16-bit targets, where each selects a
                        // packing of its own.
                        if (targetBits != 16 && kind > 1)
                            continue;
                        SCOPED_TRACE(::testing::Message() << sourceBits << " -> " << targetBits << " kind " << kind
                                                          << " swap " << swap << " at " << p.x << "," << p.y
                                                          << " size " << p.w << "x" << p.h);
                        Surface src(4, 3, sourceBits);
                        // 53 is odd, so the products differ modulo 256 and the at most 48 bytes
                        // are all different: a pixel taken from the wrong place cannot match by
                        // chance.
                        for (size_t i = 0; i < src.bytes; ++i)
                            src.memory[i] = static_cast<uint8_t>(i * 53 + 7);
                        src.canvas.setSwapRedBlue(swap);
                        // Both targets are new for each place and start with the same fill, so
                        // bytes the copy leaves alone compare equal as well.
                        Surface rows(6, 5, targetBits), pixels(6, 5, targetBits);
                        for (Surface* t : {&rows, &pixels}) {
                            t->canvas.setKind(kind);
                            // The target swaps when the source does not and the other way round,
                            // so a row copy that moved raw bytes would exchange red and blue.
                            t->canvas.setSwapRedBlue(!swap);
                        }
                        rows.canvas.drawCanvas(&src.canvas, p.x, p.y, p.w, p.h);
                        Forwarding(&pixels.canvas).drawCanvas(&src.canvas, p.x, p.y, p.w, p.h);
                        // Stops at the first difference, which the trace above identifies, instead
                        // of reporting hundreds of them.
                        ASSERT_EQ(std::memcmp(rows.memory.get(), pixels.memory.get(), rows.bytes), 0);
                        ++compared;
                    }
    // Guards against the skip swallowing the loops: 4 source depths, 5 + 3 * 2 = 11 pairs of
    // target depth and kind, 2 swaps and 8 places make 704 comparisons.
    EXPECT_GT(compared, 300);

    // Within one block the copy keeps the column-by-column order.
    Surface one(4, 4, 32), two(4, 4, 32);
    for (size_t i = 0; i < one.bytes; ++i)
        one.memory[i] = two.memory[i] = static_cast<uint8_t>(i * 29 + 3);
    // Source and target overlap, shifted by one pixel, so pixels already written are read again
    // later and the result depends on the order of the copy. Both surfaces start with the same
    // bytes and must end alike.
    one.canvas.drawCanvas(&one.canvas, 1, 1, 3, 3);
    Forwarding(&two.canvas).drawCanvas(&two.canvas, 1, 1, 3, 3);
    EXPECT_EQ(std::memcmp(one.memory.get(), two.memory.get(), one.bytes), 0);
}

TEST(SimpleCanvas, UnreadableSourcePixelCopiesTransparentBlack)
{
    // Column 2 lies beyond a 2-wide source; an 8-bit source is never read.
    Surface src(2, 1, 32);
    src.canvas.setPixel(0, 0, rgba(1, 2, 3, 4));
    src.canvas.setPixel(1, 0, rgba(5, 6, 7, 8));
    Surface dst(3, 1, 32);
    // Asks for three columns from a source of two. The third is not skipped: its fill is
    // overwritten with 0, alpha included.
    dst.canvas.drawCanvas(&src.canvas, 0, 0, 3, 1);
    EXPECT_EQ(dst.pixel32(1, 0), rgba(5, 6, 7, 8));
    EXPECT_EQ(dst.pixel32(2, 0), 0u);
    // The source size passed here, 4 columns, is larger than the real one, so the sampling runs
    // past the second column.
    dst.canvas.drawCanvasStretched(&src.canvas, 0, 0, 3, 1, 4, 1);
    EXPECT_EQ(dst.pixel32(2, 0), 0u); // samples column 2 of 2

    // A read from 8 bits yields no colour, so both target pixels become 0 although the source
    // holds 0xAB bytes.
    Surface grey(2, 1, 8);
    Surface out(2, 1, 32);
    out.canvas.drawCanvas(&grey.canvas, 0, 0, 2, 1);
    EXPECT_EQ(out.pixel32(0, 0), 0u);
    EXPECT_EQ(out.pixel32(1, 0), 0u);
}

TEST(SimpleCanvas, SurfacesThatCannotHoldTheirRowsAreNotTouched)
{
    std::vector<uint8_t> memory(64, 0xAB);
    // The constructor's arguments; each row makes one of them unusable.
    struct Case {
        const char* name;
        void* pixels;
        int width, height, pitch, bits;
    };
    // A row of 4 pixels needs 16 bytes at 32 bits and 8 at 16 bits, so pitches of 15 and 7 are
    // each one byte short. 12 bits is not a depth of whole bytes.
    const Case cases[] = {
        {"pitch below width x 4", memory.data(), 4, 4, 15, 32},
        {"pitch below width x 2", memory.data(), 4, 4, 7, 16},
        {"negative pitch", memory.data(), 4, 4, -16, 32},
        {"no pixels", nullptr, 4, 4, 16, 32},
        {"12 bits", memory.data(), 4, 4, 16, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSimpleBinCanvas canvas(c.pixels, c.width, c.height, c.pitch, c.bits);
        // Every position is tried, not just the last, because a short pitch would still leave room
        // for the first pixels.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                canvas.setPixel(x, y, 0);
        // A refused read must leave the variable alone, the same as a read off the surface.
        uint32_t colour = 0x77;
        canvas.getPixel(3, 3, &colour);
        EXPECT_EQ(colour, 0x77u);
        // All 64 bytes still hold the fill, whatever place a stray write might have hit.
        EXPECT_EQ(std::count(memory.begin(), memory.end(), 0xAB), 64);
    }
    // A format change that widens the pixels beyond the pitch stops drawing.
    CSimpleBinCanvas canvas(memory.data(), 4, 4, 8, 16);
    // A pitch of 8 fits 4 pixels of 16 bits, but format 21 makes them 32 bits wide and a row needs
    // 16 bytes. The pixel at (3, 3) would land at byte 3 * 8 + 12 = 36, inside the buffer, so just
    // the byte count can reveal it.
    canvas.setFormat(21);
    canvas.setPixel(3, 3, 0);
    EXPECT_EQ(std::count(memory.begin(), memory.end(), 0xAB), 64);
}

TEST(SimpleCanvas, PackAndRectHelpers)
{
    EXPECT_EQ(packRGB565(0xFF, 0x80, 0x08), 0xFC01);
    // Channels are clamped to 0 to 255 before packing: 300 and 1000 become 255 and fill their five
    // bits, -5 becomes 0, which gives 0xF81F. Without the clamp the extra bits would run into the
    // neighbouring field.
    EXPECT_EQ(packRGB565(300, -5, 1000), 0xF81F);
    // 256 clamps to 255 and fills the six green bits, 0x07E0; 7 is below one step of the five blue
    // bits and gives 0.
    EXPECT_EQ(packRGB565(-1, 256, 7), 0x07E0);
    // Both corners belong to the rectangle, so a point on the right or bottom edge is inside too.
    EXPECT_TRUE(isPointInRect(0, 0, 0, 0, 2, 2));
    EXPECT_TRUE(isPointInRect(2, 2, 0, 0, 2, 2));
    EXPECT_FALSE(isPointInRect(2.01f, 1, 0, 0, 2, 2));
    EXPECT_FALSE(isPointInRect(1, -0.01f, 0, 0, 2, 2));
    // Comparisons with NaN are false, so the test has to be written such that this means outside.
    EXPECT_FALSE(isPointInRect(std::numeric_limits<float>::quiet_NaN(), 1, 0, 0, 2, 2));
}

TEST(SimpleCanvas, ValueHoldersRaiseTheirChangedFlag)
{
    // The holders start with the flag up, before any setter has run. They are built without a
    // canvas here, which they accept.
    CSimplePen pen(nullptr);
    EXPECT_TRUE(pen.isChanged());
    EXPECT_EQ(pen.getColor(), 0u);
    EXPECT_EQ(pen.getWidth(), 1.0f);
    EXPECT_EQ(pen.getAlpha(), 1.0f);
    EXPECT_EQ(pen.getStyle(), 0);
    CSimpleBrush brush(nullptr);
    EXPECT_EQ(brush.getColor(), 0x00FFFFFFu);
    CSimpleFont font(nullptr);
    EXPECT_EQ(font.getColor(), 0xFF000000u);
    EXPECT_EQ(font.getSize(), 8);
    EXPECT_TRUE(font.getName() == CQelString(u"Arial"));
    CSimpleBitmap bitmap;
    EXPECT_EQ(bitmap.getFirstAttribute(), -1);
    EXPECT_EQ(bitmap.getSecondAttribute(), 0);
    EXPECT_EQ(bitmap.getAlpha(), 1.0f);

    // Per setter: the same value leaves the flag down, another raises it
    // (the pen's width and the font's name raise it always).
    struct Case {
        const char* name;
        std::function<bool()> changed;   // clears, sets the stored value, reports
        std::function<bool()> different; // clears, sets another value, reports
    };
    // Clearing comes first, since a new holder already has its flag up. As a generic lambda it
    // serves all four holder types by reference, so the new value stays in the holder.
    auto after = [](auto& holder, auto set) {
        holder.clearChanged();
        set();
        return holder.isChanged();
    };
    // The first function of each row passes the default checked above or left by construction, the
    // second a value that differs from it. The second alters the shared holder, so a row for the
    // same property cannot be repeated with the old default.
    const Case cases[] = {
        {"pen colour", [&] { return after(pen, [&] { pen.setColor(0); }); },
         [&] { return after(pen, [&] { pen.setColor(5); }); }},
        {"pen alpha", [&] { return after(pen, [&] { pen.setAlpha(1); }); },
         [&] { return after(pen, [&] { pen.setAlpha(0.5f); }); }},
        {"pen style", [&] { return after(pen, [&] { pen.setStyle(0); }); },
         [&] { return after(pen, [&] { pen.setStyle(2); }); }},
        {"brush colour", [&] { return after(brush, [&] { brush.setColor(0x00FFFFFF); }); },
         [&] { return after(brush, [&] { brush.setColor(1); }); }},
        {"brush alpha", [&] { return after(brush, [&] { brush.setAlpha(1); }); },
         [&] { return after(brush, [&] { brush.setAlpha(0); }); }},
        {"brush style", [&] { return after(brush, [&] { brush.setStyle(0); }); },
         [&] { return after(brush, [&] { brush.setStyle(1); }); }},
        {"font colour", [&] { return after(font, [&] { font.setColor(0xFF000000); }); },
         [&] { return after(font, [&] { font.setColor(0); }); }},
        {"font size", [&] { return after(font, [&] { font.setSize(8); }); },
         [&] { return after(font, [&] { font.setSize(9); }); }},
        {"font alpha", [&] { return after(font, [&] { font.setAlpha(1); }); },
         [&] { return after(font, [&] { font.setAlpha(0.25f); }); }},
        {"font style", [&] { return after(font, [&] { font.setStyle(0); }); },
         [&] { return after(font, [&] { font.setStyle(3); }); }},
        {"bitmap first attribute", [&] { return after(bitmap, [&] { bitmap.setFirstAttribute(-1); }); },
         [&] { return after(bitmap, [&] { bitmap.setFirstAttribute(4); }); }},
        {"bitmap alpha", [&] { return after(bitmap, [&] { bitmap.setAlpha(1); }); },
         [&] { return after(bitmap, [&] { bitmap.setAlpha(0); }); }},
        {"bitmap second attribute", [&] { return after(bitmap, [&] { bitmap.setSecondAttribute(0); }); },
         [&] { return after(bitmap, [&] { bitmap.setSecondAttribute(4); }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: run the other way round, the default would itself be a change.
        EXPECT_FALSE(c.changed());
        EXPECT_TRUE(c.different());
    }
    // Width 1 and the name Arial are already stored, yet both setters raise the flag, since they
    // do not compare first.
    EXPECT_TRUE(after(pen, [&] { pen.setWidth(1); }));
    EXPECT_TRUE(after(font, [&] { font.setName(u"Arial"); }));
    font.setName(static_cast<const char16_t*>(u"Dejavu"));
    EXPECT_TRUE(font.getName() == CQelString(u"Dejavu"));
    EXPECT_EQ(std::u16string(font.getNameText()), u"Dejavu");
}

// 16-bit BMP files written by ImageMagick: their channel masks name the kind,
// and the words setPixel packs hold ImageMagick's fields (exactly for full
// and empty channels, within one step otherwise: ImageMagick scales where the
// canvas shifts).
namespace {

// The masks start at 0, so a file without an alpha mask leaves the fourth at 0, which field()
// accepts.
struct Bmp16 {
    uint32_t masks[4] = {}; // red, green, blue, alpha
    std::vector<uint16_t> words;
};

// Builds the value byte by byte, so it does not depend on the machine's byte order. The casts
// matter: a plain byte is promoted to int, where a shift by 24 could reach the sign bit. The
// caller makes sure that at + 3 lies within the data.
uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The masks and the first row of a one-row 16-bit bit-field BMP.
Bmp16 readBmp16(const std::string& path, int width)
{
    const std::vector<uint8_t> b = testsupport::readBytes(path);
    Bmp16 bmp;
    // 70 bytes cover the last fixed read below, the alpha mask at bytes 66 to 69. The function
    // returns a value, so it cannot use ASSERT; it returns no words instead, and the caller's
    // check of their number stops the test.
    EXPECT_GE(b.size(), 70u) << path;
    if (b.size() < 70)
        return bmp;
    EXPECT_EQ(b[28] | b[29] << 8, 16) << path;
    EXPECT_EQ(le32(b, 30), 3u) << path << ": bit fields";
    // The three colour masks follow the 14-byte file header and the first 40 bytes of the info
    // header, hence offset 54.
    for (int i = 0; i < 3; ++i)
        bmp.masks[i] = le32(b, 54 + 4 * i);
    // An info header shorter than 56 bytes has no alpha mask, and the bytes at 66 may already be
    // pixels, so its size is checked first.
    if (le32(b, 14) >= 56)
        bmp.masks[3] = le32(b, 66);
    const size_t data = le32(b, 10);
    EXPECT_LE(data + 2 * width, b.size()) << path;
    // The bound keeps a shortened file from being read past its end; it then yields fewer words
    // than asked for.
    for (int x = 0; x < width && data + 2 * x + 1 < b.size(); ++x)
        bmp.words.push_back(static_cast<uint16_t>(b[data + 2 * x] | b[data + 2 * x + 1] << 8));
    return bmp;
}

// Moves the masked bits down to bit 0, so fields can be compared as small numbers: 0xFC01 with
// mask 0x7E0 gives 0x400 >> 5 = 32. A mask of 0 has to return early, because __builtin_ctz is
// undefined for it.
uint32_t field(uint32_t word, uint32_t mask)
{
    if (mask == 0)
        return 0;
    return (word & mask) >> __builtin_ctz(mask);
}

} // namespace

TEST(SimpleCanvas, RealSixteenBitPixelsFromImageMagick)
{
    testsupport::TempFolder tmp;
    ASSERT_FALSE(tmp.path().empty());
    // Primaries, white and black, then colours between the steps.
    const std::vector<uint32_t> colours = {
        rgba(0xFF, 0, 0, 0xFF),       rgba(0, 0xFF, 0, 0xFF),       rgba(0, 0, 0xFF, 0xFF),
        rgba(0xFF, 0xFF, 0xFF, 0xFF), rgba(0, 0, 0, 0xFF),          rgba(0x80, 0x40, 0x20, 0x80),
        rgba(0x11, 0x22, 0x33, 0xFF), rgba(0xFF, 0x80, 0x08, 0x40), rgba(0x37, 0xC9, 0x6B, 0xD0),
        rgba(0x7F, 0x81, 0xFE, 0x10),
    };
    const int n = static_cast<int>(colours.size());
    // The same pixels as raw files with and without alpha, in the byte order red, green, blue,
    // alpha. Shifting the colour supplies that order whatever the machine's own is.
    std::vector<uint8_t> rgbaBytes, rgbBytes;
    for (uint32_t c : colours)
        for (int k = 0; k < 4; ++k) {
            rgbaBytes.push_back(static_cast<uint8_t>(c >> (8 * k)));
            if (k < 3)
                rgbBytes.push_back(static_cast<uint8_t>(c >> (8 * k)));
        }
    testsupport::writeBytes(tmp.file("px.rgba"), rgbaBytes);
    testsupport::writeBytes(tmp.file("px.rgb"), rgbBytes);

    // input is the format prefix the converter needs for a raw file, and alpha says which of the
    // two files belongs to it. The two have to match, or the pixels would be cut at the wrong
    // bytes.
    struct Case {
        const char* subtype;
        const char* input;
        int kind;
        bool alpha;
    };
    const Case cases[] = {{"RGB565", "rgb:", 1, false}, {"RGB555", "rgb:", 2, false}, {"ARGB4444", "rgba:", 0, true}};
    // Kept outside the loop for the reading check at the end, which needs the 5-6-5 words and
    // masks.
    Bmp16 rgb565;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype);
        const std::string out = tmp.file(std::string(c.subtype) + ".bmp");
        const std::string raw = tmp.file(c.alpha ? "px.rgba" : "px.rgb");
        // Raw pixels carry no header, so their size, 10 x 1, and their depth have to be given in
        // front of the input.
        ASSERT_EQ(testsupport::runTool({"convert", "-size", std::to_string(n) + "x1", "-depth", "8", c.input + raw,
                                        "-define", std::string("bmp:subtype=") + c.subtype, out}),
                  0);
        const Bmp16 bmp = readBmp16(out, n);
        // Must hold before the loop below indexes the words up to n.
        ASSERT_EQ(static_cast<int>(bmp.words.size()), n);

        std::vector<uint16_t> words(n, 0);
        CSimpleBinCanvas canvas(words.data(), n, 1, 2 * n, 16);
        canvas.setFormat(23); // a kind other than the one expected
        canvas.setFormatFromMasks(bmp.masks[0], bmp.masks[1], bmp.masks[2], bmp.masks[3]);
        EXPECT_EQ(canvas.getKind(), c.kind);
        for (int x = 0; x < n; ++x) {
            // Files without alpha get opaque colours, in line with the three channels that were
            // written for them.
            canvas.setPixel(x, 0, c.alpha ? colours[x] : colours[x] | 0xFF000000u);
            // A colour counts as primary when each channel that the file stores is empty or full.
            // Scaling and shifting then give the same field, so the words have to agree exactly.
            bool primary = true;
            for (int k = 0; k < (c.alpha ? 4 : 3); ++k) {
                const uint32_t v = (colours[x] >> (8 * k)) & 0xFF;
                primary = primary && (v == 0 || v == 0xFF);
            }
            // Without an alpha mask the fourth channel compares 0 with 0 and passes.
            for (int m = 0; m < 4; ++m) {
                const int ours = static_cast<int>(field(words[x], bmp.masks[m]));
                // In between, the two ways of reducing may differ by one: green 0xC9 in five bits
                // is 201 >> 3 = 25 when shifted, but 201 * 31 / 255 = 24.4, so 24, when scaled.
                const int theirs = static_cast<int>(field(bmp.words[x], bmp.masks[m]));
                if (primary)
                    EXPECT_EQ(ours, theirs) << "pixel " << x << " channel " << m;
                else
                    EXPECT_LE(std::abs(ours - theirs), 1) << "pixel " << x << " channel " << m;
            }
        }
        if (c.kind == 1)
            rgb565 = bmp;
    }

    // Reading decodes 5-6-5 whatever the kind: ImageMagick's own words.
    ASSERT_EQ(static_cast<int>(rgb565.words.size()), n);
    // A copy, since the canvas wants writable memory while the masks are still read from the
    // original.
    std::vector<uint16_t> words = rgb565.words;
    CSimpleBinCanvas canvas(words.data(), n, 1, 2 * n, 16);
    for (int kind : {0, 1, 2}) {
        canvas.setKind(kind);
        for (int x = 0; x < n; ++x) {
            uint32_t c = 0;
            canvas.getPixel(x, 0, &c);
            // Reading leaves the low bits of a channel at 0, so shifting them away must return the
            // stored field without loss: three bits for red and blue, two for green.
            EXPECT_EQ((c & 0xFF) >> 3, field(words[x], rgb565.masks[0])) << x;
            EXPECT_EQ(((c >> 8) & 0xFF) >> 2, field(words[x], rgb565.masks[1])) << x;
            EXPECT_EQ(((c >> 16) & 0xFF) >> 3, field(words[x], rgb565.masks[2])) << x;
            EXPECT_EQ(c >> 24, 0xFFu);
        }
    }
}
