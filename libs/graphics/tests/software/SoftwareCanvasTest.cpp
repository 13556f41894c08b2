/*
 * Checks the software canvas by drawing into plain memory and comparing bytes, state fields and
 * depth values with numbers worked out by hand. The first tests set state on a CBinCanvas and read
 * it back from three places that must agree: the canvas state, the pixel drawer and the vertex
 * drawer. Later ones run whole draws, in which vertices are set, a program is chosen or built, the
 * vertices are transformed and triangles fill the pixels. Small helpers build the surface, a
 * textured quad, a patterned bitmap and a white program. Most draws start from a known background
 * byte, so a pixel that was wrongly touched shows up as clearly as one that was wrongly missed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "software/BinBitmap.h"
#include "software/BinCanvas.h"
#include "software/Blending.h"
#include "software/ShaderProgram.h"
#include "vertex/VertexDescription.h"

namespace {

// A canvas over its own pixel memory.
struct Surface {
    // The canvas member has its own initializer, so it already exists when this body hands it the
    // pixel memory. It is declared after bytes and is therefore released first, while the memory
    // it points to is still alive.
    Surface(int w, int h, int format) : width(w), height(h), format(format)
    {
        // Rows are packed without padding, so a surface of width 4 in a 32-bit format has a pitch
        // of 16. The division needs formats that fill whole bytes.
        const int bpp = getFormatBitsPerPixel(format) / 8;
        pitch = w * bpp;
        // 0xAB marks untouched pixels. It differs from the 0 and 255 that most tests draw, so
        // comparing with it proves that nothing was written there.
        bytes.assign(static_cast<size_t>(pitch) * h, 0xAB);
        canvas->setSurface(bytes.data(), w, h, pitch, getFormatBitsPerPixel(format), format);
    }
    // Does no range check; x and y must lie inside the surface.
    uint8_t* at(int x, int y) { return bytes.data() + y * pitch + x * (getFormatBitsPerPixel(format) / 8); }
    int width, height, format, pitch = 0;
    std::vector<uint8_t> bytes;
    qel_refptr<CBinCanvas> canvas = new CBinCanvas(nullptr);
};

TEST(SoftwareCanvas, NewCanvasHasNoSurfaceAndTheDefaultState)
{
    CBinCanvas canvas(nullptr);
    CBitmapLock lk;
    // Locking a canvas without a surface is allowed and yields an empty lock: zero size and a null
    // pointer.
    canvas.lockSurface(lk);
    EXPECT_EQ(lk.width, 0);
    EXPECT_EQ(lk.height, 0);
    EXPECT_EQ(lk.data, nullptr);
    EXPECT_EQ(canvas.getDepthBuffer(), nullptr);
    EXPECT_TRUE(canvas.isProgramDirty());
    EXPECT_EQ(canvas.getTextureUnitCount(), 4);
    EXPECT_TRUE(canvas.supportsTextureCombine());
    qel_refptr<CQelVertexDescription> description = canvas.createVertexDescription(36, 3);
    ASSERT_NE(description.get(), nullptr);
    const SCanvasState& s = canvas.getState();
    EXPECT_EQ(s.depthMode, 8);
    EXPECT_EQ(s.fogMode, 16);
    EXPECT_EQ(s.cullMode, 2);
    EXPECT_EQ(s.viewport[2], 320);
    EXPECT_FLOAT_EQ(s.ambientLight[0], 0.2f);
    EXPECT_EQ(s.textureStages[7].envMode, 2);
    EXPECT_EQ(s.textureStages[0].combineAlphaArgs[2], 22);
    EXPECT_FLOAT_EQ(s.lights[3].attenuation[0], 1024.0f);
    // The state holds the depth code as the caller gives it, 8, while the pixel drawer holds its
    // translated form, 11. Both must match from construction on, because setting an unchanged mode
    // does not forward it again.
    EXPECT_EQ(canvas.getPixelDrawer().depthMode, 11);
    EXPECT_TRUE(canvas.getVertexDrawer().vertexMode);
    EXPECT_EQ(canvas.getVertexDrawer().matrixCount, 32);
}

TEST(SoftwareCanvas, LightAttenuationKeepsRangeAndTheThreeFactorsInTheirPlaces)
{
    CBinCanvas canvas(nullptr);
    CQelCanvas& plain = canvas;
    // The call goes through the base class reference, so it also checks that the override takes
    // its arguments in the base class order: range first, then the three factors. Four different
    // values make a swap visible.
    plain.setLightAttenuation(3, 50.0f, 2.0f, 0.5f, 0.25f);
    const float* a = canvas.getState().lights[3].attenuation;
    EXPECT_EQ((std::vector<float>(a, a + 4)), (std::vector<float>{50.0f, 2.0f, 0.5f, 0.25f}));
}

TEST(SoftwareCanvas, DepthBufferIsKeptForTheSameSizeAndClearedWhenNew)
{
    std::vector<uint8_t> a(4 * 3 * 3), b(6 * 5 * 3);
    CBinCanvas canvas(nullptr);
    canvas.setSurface(a.data(), 4, 3, 12, 24, 1);
    canvas.allocateDepthBuffer();
    ASSERT_NE(canvas.getDepthBuffer(), nullptr);
    // Index 11 is the last of the 4 * 3 floats, so this also covers the end of the buffer.
    EXPECT_EQ(canvas.getDepthBuffer()[11], 0.0f); // cleared, not undefined
    canvas.getDepthBuffer()[5] = 0.5f;
    // Setting a surface of the same size again must not lose depth already drawn; the 0.5 written
    // above has to survive.
    canvas.setSurface(a.data(), 4, 3, 12, 24, 1);
    EXPECT_EQ(canvas.getDepthBuffer()[5], 0.5f);
    // A new size replaces the buffer without another call to allocateDepthBuffer. The drawer keeps
    // its own pointer and row length, which must follow, or it would write through the old buffer.
    canvas.setSurface(b.data(), 6, 5, 18, 24, 1);
    EXPECT_EQ(canvas.getPixelDrawer().depthRowLength, 6);
    EXPECT_EQ(canvas.getPixelDrawer().depthBuffer, canvas.getDepthBuffer());
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(canvas.getDepthBuffer()[i], 0.0f);

    CBitmapLock lk;
    canvas.lockSurface(lk);
    // The flag decides what happens to the depth buffer: true keeps one, false drops it. After a
    // drop the drawer's pointer must be null as well, and a later allocateDepthBuffer has to bring
    // the buffer back.
    canvas.setSurfaceFromLock(lk, true);
    EXPECT_NE(canvas.getDepthBuffer(), nullptr);
    canvas.setSurfaceFromLock(lk, false);
    EXPECT_EQ(canvas.getDepthBuffer(), nullptr);
    EXPECT_EQ(canvas.getPixelDrawer().depthBuffer, nullptr);
    canvas.allocateDepthBuffer();
    EXPECT_NE(canvas.getDepthBuffer(), nullptr);
}

TEST(SoftwareCanvas, SurfaceSetsViewportScissorClipAndRowArrays)
{
    Surface s(8, 6, 3);
    CBinCanvas& c = *s.canvas;
    // Viewport and scissor are first moved away from the full surface, so that the values checked
    // below can only come from the setSurface call that follows.
    c.setViewport(1, 1, 2, 2);
    c.setScissor(true, 2, 2, 3, 3);
    s.canvas->setSurface(s.bytes.data(), 8, 6, s.pitch, 32, 3);
    const SCanvasState& st = c.getState();
    EXPECT_EQ(std::vector<int>(st.viewport, st.viewport + 4), (std::vector<int>{0, 0, 8, 6}));
    EXPECT_EQ(std::vector<int>(st.scissorRect, st.scissorRect + 4), (std::vector<int>{0, 0, 8, 6}));
    EXPECT_FALSE(st.scissorEnabled);
    EXPECT_EQ(std::vector<int>(c.getClipRect(), c.getClipRect() + 4), (std::vector<int>{0, 0, 8, 6}));
    EXPECT_EQ(c.getRowArraysHeight(), 6);
    // There is one mark for each of the 6 rows, and -1 is the value a fresh surface gives them.
    EXPECT_EQ(c.getRowMarks(), std::vector<int>(6, -1));
    EXPECT_EQ(c.getPixelDrawer().clipRight, 8);
    EXPECT_EQ(c.getPixelDrawer().pixelFormat, 3);

    c.setScissor(false, 1, 1, 2, 2); // stored, but the viewport clips
    EXPECT_EQ(c.getClipRect()[2], 8);
    c.setScissor(true, 1, 1, 2, 2);
    EXPECT_EQ(std::vector<int>(c.getClipRect(), c.getClipRect() + 4), (std::vector<int>{1, 1, 2, 2}));
    // The drawer stores edges where getClipRect stores sizes: top 1 plus height 2 gives an
    // exclusive bottom of 3.
    EXPECT_EQ(c.getPixelDrawer().clipBottom, 3);
    // Rectangles reaching outside the surface are clamped to it.
    c.setScissor(true, -5, 4, 100, 100);
    // Horizontally -5 to 95 is cut to 0 to 8. Vertically 4 to 104 is cut to 4 to 6, which leaves a
    // height of 2.
    EXPECT_EQ(std::vector<int>(c.getClipRect(), c.getClipRect() + 4), (std::vector<int>{0, 4, 8, 2}));
    c.setScissor(false, 0, 0, 0, 0);
    // x plus width is 4294966000, more than a 32-bit int holds, so the right edge must not be
    // formed by a plain int addition. The left edge clamps to 8 with width 0, and rows -7 to -4
    // clamp to an empty range at 0.
    c.setViewport(2147483000, -7, 2147483000, 3);
    EXPECT_EQ(std::vector<int>(c.getClipRect(), c.getClipRect() + 4), (std::vector<int>{8, 0, 0, 0}));
}

TEST(SoftwareCanvas, DepthModeReachesTheDrawerOnlyWhenItChanges)
{
    CBinCanvas c(nullptr);
    // 8 is already the default, so this call changes nothing and the drawer keeps the 11 it was
    // built with.
    c.setDepthMode(8);
    EXPECT_EQ(c.getPixelDrawer().depthMode, 11);
    c.setDrawMode(0);
    EXPECT_EQ(c.getPixelDrawer().depthMode, 11);
    c.setDepthMode(0);
    EXPECT_EQ(c.getPixelDrawer().depthMode, 0);
    // Comparisons on z become those on 1/w; the write flag stays.
    const int mapped[14] = {0, 4, 2, 3, 1, 6, 5, 7, 11, 9, 10, 8, 13, 12};
    // Code 0 was checked above. Each step sets a code different from the one before, so the change
    // is forwarded every time. The table swaps pairs, 1 with 4, 5 with 6, 8 with 11 and 12 with
    // 13, and leaves the other codes alone; applying it twice gives the code back.
    for (int code = 1; code < 14; ++code) {
        c.setDepthMode(code);
        EXPECT_EQ(c.getPixelDrawer().depthMode, mapped[code]) << code;
    }
}

TEST(SoftwareCanvas, DepthCodesOccludeAsTheirNamesSay)
{
    // A nearer pixel (larger 1/w) against the stored depth 0.5.
    struct Case {
        int code;
        bool nearerPasses, fartherPasses, writes;
    } cases[] = {{5, true, false, false}, {12, true, false, true}, {8, true, false, true},
                 {11, false, true, true}, {7, true, true, true}, {0, true, true, false}};
    // Each code is tried with a depth on either side of the stored 0.5. For code 8, depth 0.75
    // passes and is stored, while 0.25 leaves both pixel and buffer alone. Code 5 passes at 0.75
    // too but keeps 0.5 in the buffer.
    for (const Case& c : cases)
        for (float depth : {0.75f, 0.25f}) {
            std::vector<float> buffer(4, 0.5f);
            std::vector<uint8_t> pixels(16, 0);
            CBaseBinDrawer drawer;
            drawer.setSurface(pixels.data(), 4, 1, 16, 32, 3);
            drawer.setDepthBuffer(buffer.data(), 4);
            // This drawer is used without a canvas, so the test has to translate the code itself.
            // Without that the comparison would run the wrong way, since a nearer pixel has a
            // larger 1/w but a smaller z.
            drawer.depthMode = CBinCanvas::drawerDepthMode(c.code);
            ShaderInstruction write;
            write.opcode = aiReturnRGBA;
            write.operand[1][0] = write.operand[1][1] = write.operand[1][2] = write.operand[1][3] = 16;
            drawer.bindInstructions(&write, 1);
            TriangleGradients g;
            TriangleEdge left, right;
            // The left edge carries the depth under test, and the span runs over the 4 pixels of
            // row 0. Only the first pixel is checked, where the depth is the edge's own value.
            left.oneOverW = depth;
            right.x = 4;
            drawer.drawSpan(g, left, right, 0, 0);
            const bool passes = depth > 0.5f ? c.nearerPasses : c.fartherPasses;
            EXPECT_EQ(pixels[0], passes ? 255 : 0) << c.code << " " << depth;
            // The new depth is stored only if the pixel passes and the code writes. The comparison
            // is exact because 0.25, 0.5 and 0.75 have exact binary forms.
            EXPECT_EQ(buffer[0], passes && c.writes ? depth : 0.5f) << c.code << " " << depth;
        }
}

TEST(SoftwareCanvas, SettersMarkTheProgramDirtyAsTheTableSays)
{
    CBinCanvas c(nullptr);
    struct Case {
        const char* name;
        std::function<void(CBinCanvas&)> set;
        bool dirty;
    };
    // The cases share one canvas and run in order, so a "same value" entry relies on the default
    // or on what earlier entries left. Moving an entry can change its expected result:
    // setLighting(false) leaves the flag alone only while lighting is still off.
    const Case cases[] = {
        {"env colour, same value", [](CBinCanvas& k) { k.setTextureEnvColor(1, CVector4(0, 0, 0, 1)); }, true},
        {"env mode, same value", [](CBinCanvas& k) { k.setTextureEnvMode(1, 2); }, false},
        {"env mode, new value", [](CBinCanvas& k) { k.setTextureEnvMode(1, 3); }, true},
        {"lighting, same value", [](CBinCanvas& k) { k.setLighting(false); }, false},
        {"lighting, new value", [](CBinCanvas& k) { k.setLighting(true); }, true},
        {"colour material", [](CBinCanvas& k) { k.setColorMaterial(true); }, true},
        {"fog, same value", [](CBinCanvas& k) { k.setFog(false); }, false},
        {"fog, new value", [](CBinCanvas& k) { k.setFog(true); }, true},
        {"combine functions", [](CBinCanvas& k) { k.setCombineMode(0, 3, 4); }, false},
        {"combine colour args", [](CBinCanvas& k) { k.setCombineColor(0, 1, 2); }, true},
        {"combine alpha args", [](CBinCanvas& k) { k.setCombineAlpha(0, 1); }, true},
        {"texture scale", [](CBinCanvas& k) { k.setTextureScale(0, 2, 1); }, true},
        {"tex gen", [](CBinCanvas& k) { k.setTexGen(0, 2, 1, nullptr); }, true},
        {"polygon offset", [](CBinCanvas& k) { k.setPolygonOffset(true, 1, 1); }, true},
        // The fixed program computes alpha only when blending or the alpha
        // test needs it, so a change of either mode alone rebuilds it.
        {"blend mode, same value", [](CBinCanvas& k) { k.setBlendMode(0); }, false},
        {"blend mode, new value", [](CBinCanvas& k) { k.setBlendMode(3); }, true},
        {"alpha test, same value", [](CBinCanvas& k) { k.setAlphaTestMode(0); }, false},
        {"alpha test, new value", [](CBinCanvas& k) { k.setAlphaTestMode(2); }, true},
        {"filter alpha, same value", [](CBinCanvas& k) { k.setFilterAlpha(false); }, false},
        {"filter alpha, new value", [](CBinCanvas& k) { k.setFilterAlpha(true); }, true},
    };
    for (const Case& t : cases) {
        // A new canvas starts dirty and an earlier case may have set the flag, so it is cleared
        // before each case to show the effect of this setter alone.
        c.setProgramDirty(false);
        t.set(c);
        EXPECT_EQ(c.isProgramDirty(), t.dirty) << t.name;
    }
    const SCanvasState& s = c.getState();
    EXPECT_EQ(s.textureStages[0].combineColorArgs[1], 2);
    EXPECT_EQ(s.textureStages[0].combineColorArgs[2], 6);
    EXPECT_EQ(s.textureStages[0].texGen[2].mode, 1);
    EXPECT_EQ(s.blendMode, 3);
}

TEST(SoftwareCanvas, ClipPlaneNullDisablesAndKeepsTheEquation)
{
    CBinCanvas c(nullptr);
    const CVector4 plane(1, 2, 3, 4);
    c.setClipPlane(3, &plane);
    EXPECT_TRUE(c.getState().clipPlaneEnabled[3]);
    // A null plane switches only the enable flag off. The equation set before stays in the state,
    // as its last component, 4, shows.
    c.setClipPlane(3, nullptr);
    EXPECT_FALSE(c.getState().clipPlaneEnabled[3]);
    EXPECT_EQ(c.getState().clipPlanes[3][3], 4.0f);
}

TEST(SoftwareCanvas, MatricesGoToTheStateAndTheVertexMachine)
{
    CBinCanvas c(nullptr);
    CMatrix m;
    m.m[3] = 5.0f;
    c.setModelViewMatrix(m);
    EXPECT_EQ(c.getState().modelViewMatrix[3], 5.0f);
    // The matrix is held twice, in the canvas state and in the vertex drawer. If the setter
    // updated only one of them, queries and transformed vertices would disagree.
    EXPECT_EQ(c.getVertexDrawer().matrices[3], 5.0f);
    c.setTextureMatrix(6, m);
    EXPECT_EQ(c.getState().textureStages[6].textureMatrix[3], 5.0f);
}

TEST(SoftwareCanvas, SetPixelTruncatesAndStaysInsideTheSurface)
{
    Surface s(4, 2, 3);
    // Truncation goes towards zero, so -0.5 lands in column 0. Rounding down would give -1 and
    // drop the pixel. The lowest byte of the packed colour is stored first.
    s.canvas->setPixel(-0.5f, 0.0f, 0x04030201u);
    EXPECT_EQ(std::vector<uint8_t>(s.at(0, 0), s.at(0, 0) + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    const std::vector<uint8_t> before = s.bytes;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 4.0 is the first column past the edge and -1.0 the first before it. NaN and 1e30 have no int
    // value, and converting them is undefined in C++, so they have to be rejected while still
    // floats.
    for (float x : {4.0f, -1.0f, nan, 1e30f, -1e30f})
        s.canvas->setPixel(x, 1.0f, 0xFFFFFFFFu);
    s.canvas->setPixel(0.0f, 2.0f, 0xFFFFFFFFu);
    EXPECT_EQ(s.bytes, before);
    // A read outside the surface leaves the output variable as it was, hence the 7.
    uint32_t out = 7;
    s.canvas->getPixel(4.0f, 0.0f, &out);
    EXPECT_EQ(out, 7u);
}

TEST(SoftwareCanvas, ByteFormatsRoundTripEveryValue)
{
    for (int format : {1, 2, 3, 4, 9, 10}) {
        Surface s(256, 1, format);
        // The surface has one column for each byte value, so value v is written to and read from
        // column v.
        for (uint32_t v = 0; v < 256; ++v) {
            const uint32_t packed = v | v << 8 | v << 16 | v << 24;
            s.canvas->setPixel(static_cast<float>(v), 0.0f, packed);
            uint32_t back = 0;
            s.canvas->getPixel(static_cast<float>(v), 0.0f, &back);
            const uint32_t rgb = v | v << 8 | v << 16;
            // Format 9 gives back only the top byte, formats 3 and 4 all four, and the rest the
            // three colour bytes with alpha forced to 255.
            const uint32_t expected = format == 9 ? v << 24 : (format == 3 || format == 4) ? packed : rgb | 0xFF000000u;
            ASSERT_EQ(back, expected) << "format " << format << " value " << v;
        }
    }
    // In the loop above the three colours are equal, so swapped channels would go unnoticed.
    // Different bytes show that format 2 stores them in reverse order.
    Surface bgr(1, 1, 2);
    bgr.canvas->setPixel(0.0f, 0.0f, 0x00030201u);
    EXPECT_EQ(std::vector<uint8_t>(bgr.at(0, 0), bgr.at(0, 0) + 3), (std::vector<uint8_t>{3, 2, 1}));
}

TEST(SoftwareCanvas, PackedFormatsStoreRoundedFields)
{
    Surface s(2, 1, 5);
    // The low five bits hold the first channel: 128 * 31 / 255 is 15.56 and rounds to 16. Reading
    // back gives 16 * 255 / 31 = 131.6, cut to 131. The alpha written was 0 but reads back as 255.
    s.canvas->setPixel(0.0f, 0.0f, 128u);
    uint16_t word = 0;
    std::memcpy(&word, s.at(0, 0), 2);
    EXPECT_EQ(word & 31, 16);
    uint32_t back = 0;
    s.canvas->getPixel(0.0f, 0.0f, &back);
    EXPECT_EQ(back & 0xFF, 131u);
    EXPECT_EQ(back >> 24, 255u);
    s.canvas->setPixel(1.0f, 0.0f, 255u);
    s.canvas->getPixel(1.0f, 0.0f, &back);
    EXPECT_EQ(back & 0xFF, 255u);

    struct Case {
        int format;
        uint32_t packed;
        uint32_t stored; // the little-endian word or byte
    };
    // The stored words show where the fields lie. In format 7 the top four bits hold alpha and the
    // next four the third channel, so 0xFFFF0000 becomes 0xFF00. In format 8 the second channel
    // fills bits 3 to 5, which gives 0x38.
    const Case cases[] = {
        {6, 0xFF0000FFu, 0x801F}, // red 31, alpha bit
        {6, 0x7F00FF00u, 0x03E0}, // alpha 127/255 rounds to 0
        {7, 0xFFFF0000u, 0xFF00},
        {8, 0x00FFFFFFu, 0xFF},
        {8, 0x0000FF00u, 0x38},
    };
    for (const Case& c : cases) {
        Surface p(1, 1, c.format);
        p.canvas->setPixel(0.0f, 0.0f, c.packed);
        // Two-byte formats are put together low byte first, so the check does not depend on the
        // byte order of the machine running the test.
        const uint32_t stored = getFormatBitsPerPixel(c.format) == 8 ? *p.at(0, 0) : uint32_t(p.at(0, 0)[0] | p.at(0, 0)[1] << 8);
        EXPECT_EQ(stored, c.stored) << "format " << c.format;
    }
}

TEST(SoftwareCanvas, ClearsWriteZeroInsideTheClipRectangleOnly)
{
    Surface s(4, 3, 3);
    // The clear colour is set to white on purpose: clearColor still has to write 0, so a clear
    // that used this colour would fail here.
    s.canvas->setClearColor(CVector4(1, 1, 1, 1));
    s.canvas->setScissor(true, 1, 1, 2, 1);
    s.canvas->clearColor();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(*s.at(x, y), (y == 1 && (x == 1 || x == 2)) ? 0 : 0xAB) << x << "," << y;

    s.canvas->allocateDepthBuffer();
    float* depth = s.canvas->getDepthBuffer();
    std::fill(depth, depth + 12, 0.75f);
    // The scissor from above still applies, so row 1 is cleared in columns 1 and 2 only. Index 5
    // becomes 0, while index 7, in the same row, and index 0 keep 0.75.
    s.canvas->clearDepth();
    EXPECT_EQ(depth[1 * 4 + 1], 0.0f);
    EXPECT_EQ(depth[1 * 4 + 3], 0.75f);
    EXPECT_EQ(depth[0], 0.75f);
}

TEST(SoftwareCanvas, SpanTransfersClampChannelsSoNoFieldSpills)
{
    Surface s(3, 1, 5);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Without clamping, 2.0 would become 62 in a 5-bit field and spill into its neighbour.
    // Clamped, it is 31, or 0x001F. NaN and -1 become 0, and a full third channel is 31 << 11, or
    // 0xF800.
    const CVector4 in[3] = {{2.0f, 0.0f, 0.0f, 1.0f}, {nan, -1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}};
    EXPECT_EQ(s.canvas->writePixels(in, 0, 0, 3, 0), 3);
    uint16_t w[3];
    std::memcpy(w, s.bytes.data(), 6);
    EXPECT_EQ(w[0], 0x001F);
    EXPECT_EQ(w[1], 0x0000);
    EXPECT_EQ(w[2], 0xF800);
    CVector4 back[3];
    EXPECT_EQ(s.canvas->readPixels(back, 0, 0, 3), 3);
    EXPECT_EQ(back[0], CVector4(1, 0, 0, 1));
    float raw[12] = {};
    EXPECT_EQ(s.canvas->readPixelsRaw(raw, 0, 0, 3), 3);
    // The raw form has four floats a pixel, so the third pixel starts at index 8 and its third
    // channel is at 10.
    EXPECT_EQ(raw[10], 1.0f);
    EXPECT_EQ(raw[8], 0.0f);
}

TEST(SoftwareCanvas, ArrayTransfersStopWhenTheTargetIsCancelled)
{
    Surface s(4, 32, 3);
    Array2D<CVector4> white(4, 32);
    for (int i = 0; i < 4 * 32; ++i)
        white.getData()[i] = CVector4(1, 1, 1, 1);
    qel_refptr<CBitmapCancel> cancel = new CBitmapCancel();
    // The stop is requested before the transfer begins, so the result does not depend on timing.
    cancel->requestStop();
    s.canvas->setTarget(cancel.get());
    s.canvas->setAsArrayVec(white);
    EXPECT_NE(*s.at(0, 31), 255); // the loop stopped before the last row
    // With the target removed, the same array goes through to the last row. This shows that the
    // cancel, and not the transfer itself, held it back.
    s.canvas->setTarget(nullptr);
    s.canvas->setAsArrayVec(white);
    EXPECT_EQ(*s.at(0, 31), 255);
    Array2D<float> plain;
    s.canvas->getAsArray(plain);
    // A plain float array takes four entries a pixel. The first pixel of row 31 is number 4 * 31,
    // so its first channel is at index 496.
    EXPECT_EQ(plain.getData()[4 * (4 * 31)], 1.0f);
}

TEST(SoftwareCanvas, RecycledCanvasIsReset)
{
    CBinCanvasCreator creator;
    qel_refptr<ReferenceQelOB> made = creator.create();
    auto* c = static_cast<CBinCanvas*>(made.get());
    std::vector<uint8_t> px(4 * 4 * 3);
    c->setSurface(px.data(), 4, 4, 12, 24, 1);
    c->allocateDepthBuffer();
    qel_refptr<CBitmapCancel> target = new CBitmapCancel();
    c->setTarget(target.get());
    // From here on, state, drawer and position get values other than their defaults, so that each
    // check after prepare proves a reset.
    c->setDepthMode(3);
    c->setBlendMode(5);
    c->getPixelDrawer().drawInfo.alpha = 0.25f;
    c->setPosition(CIVector2(7, 9)); // would move the next borrower's stretched drawing
    creator.prepare(c);
    CBitmapLock lk;
    c->lockSurface(lk);
    // The recycled canvas must forget the surface pointer. The pixels belong to the previous
    // borrower and may be freed before the next one draws.
    EXPECT_EQ(lk.data, nullptr);
    EXPECT_EQ(lk.width, 0);
    EXPECT_EQ(c->getDepthBuffer(), nullptr);
    EXPECT_EQ(c->getTarget(), nullptr);
    EXPECT_EQ(c->getState().depthMode, 8);
    EXPECT_EQ(c->getState().blendMode, 0);
    EXPECT_EQ(c->getPixelDrawer().depthMode, 11);
    EXPECT_EQ(c->getPixelDrawer().drawInfo.alpha, 1.0f);
    EXPECT_EQ(c->getPosition().x, 0);
    EXPECT_EQ(c->getPosition().y, 0);
}

TEST(SoftwareCanvas, ChannelTablesAreConstantFractions)
{
    const float* t5 = getChannelTable(5);
    ASSERT_NE(t5, nullptr);
    // Entry i of the table for n bits is i / (2^n - 1), so the last entry is exactly 1. A width
    // without a table, such as 7, gives null, which callers have to check for.
    EXPECT_FLOAT_EQ(t5[16], 16.0f / 31.0f);
    EXPECT_EQ(getChannelTable(8)[255], 1.0f);
    EXPECT_EQ(getChannelTable(1)[1], 1.0f);
    EXPECT_EQ(getChannelTable(7), nullptr);
}

// A textured, colour-modulated quad through the fixed-function program.
struct QuadScene {
    // The texture is a single opaque red texel, so a colour error on the quad cannot come from the
    // texture coordinates. Depth mode 0 lets each pixel pass. The arrays have default initializers
    // and are filled before this body passes their addresses on.
    explicit QuadScene(Surface& target) : s(target)
    {
        texture->setSize(1, 1, 3);
        CBitmapLock lock;
        texture->lock(lock);
        lock.data[0] = 255;
        lock.data[1] = 0;
        lock.data[2] = 0;
        lock.data[3] = 255;
        texture->unlock(lock);
        s.canvas->setViewport(0, 0, s.width, s.height);
        s.canvas->setDepthMode(0);
        s.canvas->bindTexture(0, texture.get());
        s.canvas->setTextureEnvMode(0, 2);
        // Three floats a vertex make a stride of 12. On a 64 by 64 surface, x = -0.5 falls on 32 -
        // 0.5 * 32 = 16 and x = 0.5 on 48.
        s.canvas->setShaderParameter(0, 0, 3, 12, positions, 4);
        s.canvas->setShaderParameter(2, 4, 4, 4, colours, 4);
        s.canvas->setShaderParameter(5, 0, 2, 8, uvs, 4);
    }
    Surface& s;
    qel_refptr<CBinBitmap> texture = new CBinBitmap();
    // Counter-clockwise on the screen (y down) with the identity projection.
    float positions[12] = {-0.5f, 0.5f, -2.0f, -0.5f, -0.5f, -2.0f, 0.5f, -0.5f, -2.0f, 0.5f, 0.5f, -2.0f};
    uint8_t colours[16] = {128, 128, 128, 255, 128, 128, 128, 255, 128, 128, 128, 255, 128, 128, 128, 255};
    float uvs[8] = {0, 0, 0, 1, 1, 1, 1, 0};
};

TEST(SoftwareCanvas3D, TexturedQuadIsModulatedByTheVertexColour)
{
    Surface s(64, 64, 3);
    QuadScene scene(s);
    s.canvas->drawArrays(4, 0, 4);
    // The quad covers columns and rows 16..47.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Left and top edges belong to the quad, right and bottom edges do not: 16 is drawn
            // and 48 is not. Quads that share an edge therefore do not draw its pixels twice.
            const bool inside = x >= 16 && x < 48 && y >= 16 && y < 48;
            const uint8_t* p = s.at(x, y);
            if (inside) {
                // Texel 255 times vertex colour 128 / 255 gives 128.
                EXPECT_EQ(p[0], 128) << x << "," << y;
                EXPECT_EQ(p[1], 0);
                EXPECT_EQ(p[2], 0);
            } else {
                EXPECT_EQ(p[0], 0xAB) << x << "," << y;
            }
        }
    EXPECT_FALSE(s.canvas->isProgramDirty());
    EXPECT_EQ(s.canvas->getTransformedVertexCount(), 0); // the draw ended the arrays
}

TEST(SoftwareCanvas3D, ElementsDrawOnlyTrianglesOfTransformedVertices)
{
    Surface s(64, 64, 3);
    QuadScene scene(s);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // This draw has valid indices and a valid index type, so only the missing transform can be the
    // reason that nothing appears.
    s.canvas->drawElements(4, 0, 4, 1, indices); // no transform yet
    EXPECT_EQ(s.at(32, 32)[0], 0xAB);
    // drawArrays goes through these steps by itself. With drawElements the caller prepares the
    // program, transforms the vertices, draws as often as needed and then ends the arrays.
    s.canvas->prepareFixedProgram();
    s.canvas->transformVertices(0, 4);
    s.canvas->drawElements(0, 0, 6, 3, indices); // index type 3
    EXPECT_EQ(s.at(32, 32)[0], 0xAB);
    // Index 9 is past the 4 transformed vertices. Only the triangle that uses it is left out; the
    // rest of the list is still drawn.
    const uint32_t outside[6] = {0, 1, 9, 0, 2, 3};
    s.canvas->drawElements(0, 0, 6, 2, outside);
    s.canvas->endVertexArrays();
    // Only the second triangle (0, 2, 3): the upper right half.
    EXPECT_EQ(s.at(44, 20)[0], 128);
    EXPECT_EQ(s.at(20, 44)[0], 0xAB);
}

TEST(SoftwareCanvas3D, TextureBindingMarksTheProgramOnlyForAnotherMode)
{
    CBinCanvas c(nullptr);
    qel_refptr<CBinBitmap> a = new CBinBitmap(), b = new CBinBitmap(), cube = new CBinBitmap();
    a->setSize(2, 2, 3);
    b->setSize(4, 4, 3);
    cube->setSize(2, 2, 6, 3, true);
    c.bindTexture(0, a.get());
    c.setProgramDirty(false);
    c.bindTexture(0, a.get());
    EXPECT_FALSE(c.isProgramDirty());
    // The second bitmap differs in size but has the same format, so the program built for the
    // first still fits. The cube bitmap below needs another program.
    c.bindTexture(0, b.get());
    EXPECT_FALSE(c.isProgramDirty());
    c.bindTexture(0, cube.get());
    EXPECT_TRUE(c.isProgramDirty());
    // Going from a texture to none may mark the program, so the flag is cleared afterwards. Only
    // the repeated null binding is under test.
    c.bindTexture(0, nullptr);
    c.setProgramDirty(false);
    c.bindTexture(0, nullptr);
    EXPECT_FALSE(c.isProgramDirty());
}

TEST(SoftwareCanvas3D, ABitmapResizedAfterBindingIsReadAsItIsNow)
{
    Surface s(64, 64, 3);
    QuadScene scene(s);
    s.canvas->drawArrays(4, 0, 4);
    // Bound, then given new (green) pixels of another size.
    scene.texture->setSize(8, 8, 3);
    CBitmapLock lock;
    scene.texture->lock(lock);
    for (int i = 0; i < 64; ++i) {
        lock.data[i * 4 + 0] = 0;
        lock.data[i * 4 + 1] = 255;
        lock.data[i * 4 + 3] = 255;
    }
    scene.texture->unlock(lock);
    // The bitmap is not bound again. The draw has to fetch its current memory and size, because
    // what was valid at binding time was replaced by setSize.
    s.canvas->drawArrays(4, 0, 4);
    EXPECT_EQ(s.at(32, 32)[0], 0);
    EXPECT_EQ(s.at(32, 32)[1], 128);
}

// A bitmap whose pixel (i, j) has red i x 3, green j x 5, blue 77.
qel_refptr<CBinBitmap> patternBitmap(int w, int h)
{
    qel_refptr<CBinBitmap> b = new CBinBitmap();
    b->setSize(w, h, 3);
    CBitmapLock lock;
    b->lock(lock);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // Rows are found through rowSize, since a lock may have rows longer than w * 4 bytes.
            uint8_t* p = lock.data + j * lock.rowSize + i * 4;
            // The factors keep neighbouring pixels at least 3 apart, so a tolerance of 1 still
            // tells them from each other. Values stay below 256 up to a width of 86 and a height
            // of 52; beyond that they would wrap.
            p[0] = static_cast<uint8_t>(i * 3);
            p[1] = static_cast<uint8_t>(j * 5);
            p[2] = 77;
            p[3] = 255;
        }
    b->unlock(lock);
    return b;
}

CValueRect wholeBitmap()
{
    CValueRect t;
    // Bit 0 of the index selects the horizontal coordinate and bit 1 the vertical one, so entry 3
    // is the corner (1, 1). Entries 4 to 7 repeat the first four.
    for (int i = 0; i < 8; ++i)
        t.m_value[i] = CVector4((i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f, 0.0f, 0.0f);
    return t;
}

TEST(SoftwareCanvas3D, DrawRotateDrawsTheBitmapUprightTurnedOrNotAtAll)
{
    qel_refptr<CBinBitmap> bitmap = patternBitmap(64, 32);
    {
        Surface s(96, 80, 3);
        // The two vectors after the corner are the bitmap's width and height directions on the
        // screen. At 64 and 32 they match its size, so each screen pixel shows one bitmap pixel:
        // column 20 shows bitmap column 12, with red 36.
        s.canvas->DrawRotate(CVector2(8, 8), CVector2(64, 0), CVector2(0, 32), wholeBitmap(), bitmap.get(),
                             di_normal());
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 96; ++x) {
                const uint8_t* p = s.at(x, y);
                if (x >= 8 && x < 72 && y >= 8 && y < 40) {
                    EXPECT_NEAR(p[0], (x - 8) * 3, 1) << x << "," << y;
                    EXPECT_NEAR(p[1], (y - 8) * 5, 1) << x << "," << y;
                    EXPECT_EQ(p[2], 77);
                } else {
                    EXPECT_EQ(p[0], 0xAB) << x << "," << y;
                }
            }
    }
    {
        // A quarter turn clockwise: bitmap row j lands on column 40 - j.
        Surface s(96, 80, 3);
        s.canvas->DrawRotate(CVector2(40, 8), CVector2(0, 64), CVector2(-32, 0), wholeBitmap(), bitmap.get(),
                             di_normal());
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 96; ++x) {
                const uint8_t* p = s.at(x, y);
                if (x >= 8 && x < 40 && y >= 8 && y < 72) {
                    EXPECT_NEAR(p[0], (y - 8) * 3, 1) << x << "," << y;
                    // Column 39 shows bitmap row 1. Column 8 would need row 32, which is one past
                    // the end and wraps to row 0, hence the remainder.
                    EXPECT_NEAR(p[1], ((40 - x) % 32) * 5, 1) << x << "," << y;
                } else {
                    EXPECT_EQ(p[0], 0xAB) << x << "," << y;
                }
            }
    }
    {
        Surface s(96, 80, 3);
        // The width vector points left while the height vector still points down, so the quad is
        // mirrored and its corners run the other way round on the screen. Such a quad is not
        // drawn, and the surface stays untouched.
        s.canvas->DrawRotate(CVector2(70, 8), CVector2(-64, 0), CVector2(0, 32), wholeBitmap(), bitmap.get(),
                             di_normal());
        for (uint8_t byte : s.bytes)
            ASSERT_EQ(byte, 0xAB);
    }
}

TEST(SoftwareCanvas3D, DrawRotateBlendsAndLeavesTheNext3DDrawDepthTested)
{
    qel_refptr<CBinBitmap> bitmap = patternBitmap(16, 16);
    Surface s(32, 32, 3);
    std::fill(s.bytes.begin(), s.bytes.end(), 50);
    s.canvas->allocateDepthBuffer();
    // This mode both tests and writes depth, so it differs from what a flat draw needs. The check
    // at the end shows that DrawRotate puts the drawer's depth mode back.
    s.canvas->setDepthMode(12);
    DrawInfo add = di_normal();
    add.blendingmode = 3;
    s.canvas->DrawRotate(CVector2(0, 0), CVector2(16, 0), CVector2(0, 16), wholeBitmap(), bitmap.get(), add);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const CVector4 src(x * 3 / 255.0f, y * 5 / 255.0f, 77 / 255.0f, 1.0f);
            const CVector4 dst(50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 50 / 255.0f);
            // The expected colour comes from blendPixel itself, so this checks that the draw feeds
            // it the right source, destination and mode, and not the formula. The background byte
            // 50 also stands for the destination alpha.
            const CVector4 expected = blendPixel(3, src, dst, x, y);
            const uint8_t* p = s.at(x, y);
            EXPECT_NEAR(p[0], expected.x * 255.0f, 1.0f) << x << "," << y;
            EXPECT_NEAR(p[1], expected.y * 255.0f, 1.0f) << x << "," << y;
            EXPECT_NEAR(p[2], expected.z * 255.0f, 1.0f) << x << "," << y;
        }
    EXPECT_FALSE(s.canvas->getFilterAlpha());
    EXPECT_EQ(s.canvas->getPixelDrawer().depthMode, CBinCanvas::drawerDepthMode(12));
    // DrawRotate unbinds its bitmap and program and marks the program dirty, so the next 3D draw
    // picks its program anew instead of using the one made for the bitmap.
    EXPECT_EQ(s.canvas->getState().textureStages[0].boundBitmap, nullptr);
    EXPECT_EQ(s.canvas->currentProgram(), nullptr);
    EXPECT_TRUE(s.canvas->isProgramDirty());
}

TEST(SoftwareCanvas3D, RepeatedDrawRotateBuildsItsProgramOnceWhileTheStateStays)
{
    qel_refptr<CBinBitmap> bitmap = patternBitmap(16, 16);
    Surface s(48, 40, 3);
    testsupport::LogCapture log;
    const std::string header = "<---------- Pixelshader ----------->";
    auto draw = [&] {
        // The background is restored before each draw, so the returned copy shows one draw only
        // and can be compared byte for byte.
        std::fill(s.bytes.begin(), s.bytes.end(), 0xAB);
        s.canvas->DrawRotate(CVector2(4, 6), CVector2(16, 8), CVector2(-8, 16), wholeBitmap(), bitmap.get(),
                             di_normal());
        return s.bytes;
    };
    const std::vector<uint8_t> first = draw();
    // The count after the first draw is the baseline, so the test does not depend on how many
    // builds a first draw takes. The log must show the header once for each build. The dirty flag
    // would not help here, as DrawRotate leaves it set.
    const int builds = s.canvas->getFixedProgramBuilds();
    EXPECT_EQ(log.countContaining(header), builds);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(draw(), first) << "draw " << i;
    EXPECT_EQ(s.canvas->getFixedProgramBuilds(), builds);
    EXPECT_EQ(log.countContaining(header), builds);
    EXPECT_EQ(s.canvas->currentProgram(), nullptr);
    EXPECT_FALSE(s.canvas->getFilterAlpha());

    // A state the program depends on builds again, once, and so does going back.
    s.canvas->setTextureEnvMode(0, 1);
    draw();
    draw();
    // Two draws in the new mode add one build. Returning to the old mode adds another, although
    // that program was built before.
    EXPECT_EQ(s.canvas->getFixedProgramBuilds(), builds + 1);
    s.canvas->setTextureEnvMode(0, 2);
    EXPECT_EQ(draw(), first);
    EXPECT_EQ(s.canvas->getFixedProgramBuilds(), builds + 2);
    EXPECT_EQ(log.countContaining(header), builds + 2);
}

TEST(SoftwareCanvas3D, SpriteCoversItsRectangleWithTheCallersProgram)
{
    Surface s(64, 64, 3);
    qel_refptr<CShaderProgram> white = new CShaderProgram();
    PixelShaderInput layout;
    layout.primaryColorKind = 2;
    layout.texCoordKind[0] = 4;
    // The layout has to be written into the program before drawing, because it tells the vertex
    // stage which outputs to produce.
    layout.buildVertexLayout(*white);
    ShaderInstruction* ret = white->addPixelInstruction();
    ret->opcode = aiReturnRGBA;
    for (int k = 0; k < 4; ++k)
        ret->operand[1][k] = static_cast<int16_t>(k < 3 ? 16 + k : 65);
    // The rectangle is left, top, right, bottom with the last two exclusive, so columns 10 to 29
    // and rows 20 to 59 are drawn.
    s.canvas->drawSprite(CIntRect(10, 20, 30, 60), wholeBitmap(), white.get());
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            EXPECT_EQ(s.at(x, y)[0], x >= 10 && x < 30 && y >= 20 && y < 60 ? 255 : 0xAB) << x << "," << y;
    EXPECT_EQ(s.canvas->currentProgram(), nullptr);
    EXPECT_TRUE(s.canvas->isProgramDirty());
    // An empty rectangle touches nothing.
    s.canvas->setProgramDirty(false);
    // A drawn sprite leaves the program marked dirty, as checked above. The flag staying clear
    // shows that a rectangle of zero width is turned away before any state changes.
    s.canvas->drawSprite(CIntRect(10, 20, 10, 60), wholeBitmap(), white.get());
    EXPECT_FALSE(s.canvas->isProgramDirty());
}


// A program of the given vertex layout whose pixels are opaque white.
qel_refptr<CShaderProgram> whiteProgram(PixelShaderInput layout)
{
    qel_refptr<CShaderProgram> program = new CShaderProgram();
    // buildVertexLayout also fills in the layout's own registers, so it is taken by value here and
    // the caller's copy stays as it was.
    layout.buildVertexLayout(*program);
    ShaderInstruction* ret = program->addPixelInstruction();
    ret->opcode = aiReturnRGBA;
    for (int k = 0; k < 4; ++k)
        ret->operand[1][k] = static_cast<int16_t>(k < 3 ? 16 + k : 65);
    return program;
}

// Draws count vertices at the given pixel positions (identity projection,
// viewport on the whole surface, z = -2) with the program.
void drawAt(Surface& s, CShaderProgram* program, int primitive, const std::vector<CVector2>& pixels,
            std::vector<float>& positions)
{
    positions.clear();
    for (const CVector2& p : pixels) {
        // Turns the viewport mapping round. On a 64-pixel surface, x = 16 gives (16 - 32) / 32 =
        // -0.5. For y the sign is turned, because rows count downwards: y = 8 gives 0.75.
        positions.push_back((p.x - s.width / 2.0f) / (s.width / 2.0f));
        positions.push_back((s.height / 2.0f - p.y) / (s.height / 2.0f));
        positions.push_back(-2.0f);
    }
    s.canvas->setViewport(0, 0, s.width, s.height);
    s.canvas->setDepthMode(0);
    // The vertex array is the caller's vector, so the memory behind this pointer outlives the
    // call.
    s.canvas->setShaderParameter(0, 0, 3, 12, positions.data(), static_cast<int>(pixels.size()));
    s.canvas->setProgram(program);
    s.canvas->drawArrays(primitive, 0, static_cast<int>(pixels.size()));
}

TEST(SoftwareCanvas3D, PrimitivesAssembleTheTrianglesOfTheirType)
{
    PixelShaderInput positionOnly;
    qel_refptr<CShaderProgram> white = whiteProgram(positionOnly);
    // Each listed triangle runs counter-clockwise on the screen, so one
    // assembled in another order draws nothing.
    const std::vector<CVector2> strip = {{8, 8}, {8, 40}, {24, 8}, {24, 40}, {40, 8}, {40, 40}};
    const std::vector<CVector2> quadStrip = {{8, 40}, {8, 8}, {24, 40}, {24, 8}, {40, 40}, {40, 8}};
    const std::vector<CVector2> fan = {{32, 32}, {56, 32}, {32, 8}, {8, 32}, {32, 56}};
    // Each case lists the triangles its points should give. Points that do not complete a
    // primitive are ignored, like the seventh in the first case. In the strip every second
    // triangle swaps its last two points, as in {1, 3, 2}, to keep the same direction on the
    // screen.
    struct Case {
        int primitive;
        std::vector<CVector2> points;
        std::vector<std::array<int, 3>> triangles;
    } cases[] = {
        {0, {{8, 8}, {8, 40}, {24, 8}, {40, 8}, {40, 40}, {56, 8}, {30, 60}}, {{0, 1, 2}, {3, 4, 5}}},
        {4, {{16, 16}, {16, 48}, {48, 48}, {48, 16}, {50, 50}, {50, 60}, {60, 60}}, {{0, 1, 2}, {0, 2, 3}}},
        {5, quadStrip, {{0, 2, 1}, {1, 2, 3}, {2, 4, 3}, {3, 4, 5}}},
        {2, {strip.begin(), strip.begin() + 4}, {{0, 1, 2}, {1, 3, 2}}},
        {2, strip, {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}, {3, 5, 4}}},
        {3, fan, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
        {1, fan, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
        {1, {{8, 8}, {8, 40}}, {}},
        {3, {{8, 8}, {8, 40}}, {}},
    };
    std::vector<float> positions;
    for (const Case& c : cases) {
        Surface drawn(64, 64, 3), expected(64, 64, 3);
        drawAt(drawn, white.get(), c.primitive, c.points, positions);
        std::vector<CVector2> list;
        for (const auto& t : c.triangles)
            for (int i : t)
                list.push_back(c.points[static_cast<size_t>(i)]);
        // The same triangles are drawn as a plain list, primitive 0, on a second surface, and both
        // must match byte for byte. Where no triangle is expected, the list is empty and this
        // draws no vertices.
        drawAt(expected, white.get(), 0, list, positions);
        EXPECT_EQ(drawn.bytes, expected.bytes) << "primitive " << c.primitive << " of " << c.points.size();
        const auto white = std::count(drawn.bytes.begin(), drawn.bytes.end(), uint8_t(255));
        // Two blank surfaces would also be equal. Counting white bytes makes sure that something
        // was drawn exactly when triangles were expected.
        EXPECT_EQ(white > 0, !c.triangles.empty()) << "primitive " << c.primitive;
    }
}

TEST(SoftwareCanvas3D, TransformHoldsFewerVerticesThanFillTheOutputBuffer)
{
    // 16 output floats a vertex: position, RGBA and two coordinates of each
    // texture unit; 256 of them would fill the 4096 floats.
    PixelShaderInput layout;
    layout.primaryColorKind = 3;
    for (int& kind : layout.texCoordKind)
        kind = 3;
    qel_refptr<CShaderProgram> white = whiteProgram(layout);
    // 4 for position, 4 for colour and 2 for each of 4 texture units make 16. The limits below
    // hold only for this number.
    ASSERT_EQ(white->vertexOutputs.size(), 16u);
    const CVector2 triangle[3] = {{16, 16}, {16, 48}, {48, 48}};
    std::vector<float> positions;
    // 255 vertices take 4080 floats and are drawn. 256 take 4096, which would fill the buffer
    // exactly, and already draw nothing.
    for (int count : {255, 256}) {
        std::vector<CVector2> points;
        for (int i = 0; i < count; ++i)
            points.push_back(triangle[i % 3]);
        Surface s(64, 64, 3);
        drawAt(s, white.get(), 0, points, positions);
        EXPECT_EQ(s.at(20, 40)[0], count == 255 ? 255 : 0xAB) << count;
    }
}

TEST(SoftwareCanvas3D, ComponentKindsDeliverTheirValues)
{
    qel_refptr<CShaderProgram> pass = new CShaderProgram();
    pass->vertexInputs = {{2, 0, 4}};
    pass->vertexOutputs = {0, 1, 2, -1, 4};
    const uint8_t byte3[4] = {3, 0, 0, 0};
    const uint16_t word = 0x1234, wordMax = 65535;
    // These are the bits of 0.1 as a float. Kind 3 passes them through unchanged, and kind 6 has
    // to reach the same bits by rounding a double. 0x3F800000 is 1.0, to which kinds 4 and 7 scale
    // their largest value.
    const uint32_t bits = 0x3DCCCCCDu;
    const uint8_t byteMax = 255;
    const double tenth = 0.1;
    struct Case {
        int kind;
        const void* data;
        uint32_t expectedBits;
    } cases[] = {{1, byte3, 3u},          {2, &word, 0x1234u},     {3, &bits, bits},
                 {4, &byteMax, 0x3F800000u}, {6, &tenth, 0x3DCCCCCDu}, {7, &wordMax, 0x3F800000u}};
    for (const Case& c : cases) {
        CBinCanvas canvas(nullptr);
        canvas.setProgram(pass.get());
        canvas.setVertexArray(2, c.kind, 1, 8, c.data, true);
        canvas.transformVertices(0, 1);
        ASSERT_EQ(canvas.getTransformedVertexCount(), 1);
        uint32_t got;
        // The bits are compared, not the float values, because kinds 1 and 2 deliver integers: 3
        // read as a float would be a tiny number close to 0.
        std::memcpy(&got, &canvas.getVertexOutput()[4], sizeof got);
        EXPECT_EQ(got, c.expectedBits) << "kind " << c.kind;
    }
}

TEST(SoftwareCanvas3D, CanvasTextureIsReadAsItsSurfaceIsAtDrawingTime)
{
    Surface s(64, 64, 3);
    // Samples texture unit 0 at its coordinates.
    qel_refptr<CShaderProgram> sampling = new CShaderProgram();
    PixelShaderInput layout;
    layout.texCoordKind[0] = 4;
    layout.buildVertexLayout(*sampling);
    ShaderInstruction* tex = sampling->addPixelInstruction();
    tex->opcode = aiTEX;
    for (int k = 0; k < 4; ++k)
        tex->operand[0][k] = static_cast<int16_t>(20 + k);
    // The coordinate registers come from the layout and are known only after buildVertexLayout has
    // run.
    tex->operand[1][0] = layout.texCoord[0].r[0];
    tex->operand[1][1] = layout.texCoord[0].r[1];
    tex->operand[1][3] = 0;
    ShaderInstruction* ret = sampling->addPixelInstruction();
    ret->opcode = aiReturnRGBA;
    for (int k = 0; k < 4; ++k)
        ret->operand[1][k] = static_cast<int16_t>(20 + k);

    // This one pixel is the whole source surface. It is declared before the source canvas and
    // lives until the test ends, so the binding can still read it once the local reference is
    // gone.
    uint8_t texel[4] = {0, 255, 0, 255};
    qel_refptr<CBinCanvas> source = new CBinCanvas(nullptr);
    source->setSurface(texel, 1, 1, 4, 32, 3);
    s.canvas->setProgramDirty(false);
    s.canvas->bindCanvasTexture(0, source.get());
    EXPECT_TRUE(s.canvas->isProgramDirty());
    // A bound canvas is not recorded as a bitmap, so code that looks only at boundBitmap sees an
    // empty unit.
    EXPECT_EQ(s.canvas->getState().textureStages[0].boundBitmap, nullptr);
    s.canvas->drawSprite(CIntRect(10, 20, 30, 60), wholeBitmap(), sampling.get());
    EXPECT_EQ(s.at(15, 30)[1], 255);
    EXPECT_EQ(s.at(15, 30)[2], 0);
    // The surface changed after binding, and the canvas held only by the
    // binding: the next draw reads its pixels as they are now.
    texel[1] = 0;
    texel[2] = 255;
    // Dropping this reference leaves the canvas alive only if the binding holds one of its own.
    // The draw below would otherwise read a destroyed canvas.
    source = nullptr;
    s.canvas->drawSprite(CIntRect(10, 20, 30, 60), wholeBitmap(), sampling.get());
    EXPECT_EQ(s.at(15, 30)[1], 0);
    EXPECT_EQ(s.at(15, 30)[2], 255);
    EXPECT_EQ(s.at(5, 30)[2], 0xAB);
}

} // namespace
