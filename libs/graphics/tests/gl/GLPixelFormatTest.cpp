// The twelve pixel layouts against OpenGL's own packed-pixel conversion under
// Mesa: the same bytes uploaded with glTexImage2D in the matching format and
// type and read back as floats must decode alike, and float colours that GL
// packs into the layout must match what the span writer stores.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/PixelFormat.h"
#include "bitmap/PixelImage.h"
#include "core/Random.h"
#include "gl/GLApi.h"
#include "gl/GLTestContext.h"

namespace {

// Pairs a format number of the bitmap code with the OpenGL format and type that describe the same
// bytes, so that one buffer can go through both decoders.
struct GLLayout {
    int format;
    GLenum glFormat;
    GLenum glType;
    int smallestField; // bits of the narrowest channel: sets half a step
};

// The packed entries use the _REV types, which put the first component in the lowest bits: in
// format 5 red sits in bits 0 to 4 of the 16-bit word and blue in the top five.
const GLLayout kLayouts[] = {
    {1, GL_RGB, GL_UNSIGNED_BYTE, 8},
    {2, GL_BGR, GL_UNSIGNED_BYTE, 8},
    {3, GL_RGBA, GL_UNSIGNED_BYTE, 8},
    {4, GL_BGRA, GL_UNSIGNED_BYTE, 8},
    {5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5_REV, 5},
    {6, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 1},
    {7, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 4},
    {8, GL_RGB, GL_UNSIGNED_BYTE_2_3_3_REV, 2},
    {9, GL_ALPHA, GL_UNSIGNED_BYTE, 8},
    {10, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8},
    {11, GL_RGBA, GL_UNSIGNED_SHORT, 16},
    {12, GL_RGBA, GL_FLOAT, 24},
};

// Each case gets a fresh texture and tightly packed rows; the parameter is one row of kLayouts.
class GLPixelFormat : public testsupport::GLTest, public ::testing::WithParamInterface<GLLayout> {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        // The test vectors hold rows with no padding, so OpenGL has to read and write them
        // byte-tight whatever the width and pixel size.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
    }
    void TearDown() override
    {
        // Alignment belongs to the context and not to the texture, so deleting the texture would
        // not undo it; 4 is OpenGL's default.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glDeleteTextures(1, &m_texture);
        GLTest::TearDown();
    }
    GLuint m_texture = 0;
};

// Every value of the 8- and 16-bit layouts; random bytes for the wider ones.
std::vector<uint8_t> samplePixels(int format, int& width, int& height)
{
    const int bytes = getFormatBitsPerPixel(format) / 8;
    std::vector<uint8_t> data;
    // The fixed seed gives the same pixels on every run, so a reported mismatch can be reproduced.
    CQelRandom random(1234);
    if (bytes == 1) {
        width = height = 16;
        for (int v = 0; v < 256; ++v)
            data.push_back(static_cast<uint8_t>(v));
    } else if (bytes == 2) {
        // 256 x 256 gives one pixel per 16-bit value. The low byte goes first, so 0x1234 is stored
        // as 34 12, which a little-endian machine reads back as the same word.
        width = height = 256;
        for (int v = 0; v < 65536; ++v) {
            data.push_back(static_cast<uint8_t>(v & 0xFF));
            data.push_back(static_cast<uint8_t>(v >> 8));
        }
    } else if (format == 12) {
        // Real floats instead of random bytes: arbitrary bit patterns could form NaN or infinity,
        // which no tolerance can compare.
        width = height = 32;
        for (int i = 0; i < width * height * 4; ++i) {
            const float f = static_cast<float>(random.next()) / 32767.0f;
            uint8_t b[4];
            std::memcpy(b, &f, 4);
            data.insert(data.end(), b, b + 4);
        }
    } else {
        width = height = 64;
        for (int i = 0; i < width * height * bytes; ++i)
            data.push_back(static_cast<uint8_t>(random.next() & 0xFF));
    }
    return data;
}

using testsupport::lockOver;

TEST_P(GLPixelFormat, ReadsAsOpenGLUnpacksTheLayout)
{
    const GLLayout& l = GetParam();
    int width = 0, height = 0;
    std::vector<uint8_t> data = samplePixels(l.format, width, height);
    // The 32-bit float texture keeps the decoded values without rounding them again. OpenGL also
    // fills the absent channels: alpha alone becomes (0, 0, 0, a), luminance (l, l, l, 1), and RGB
    // gets alpha 1. The span reader must fill them alike.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, width, height, 0, l.glFormat, l.glType, data.data());
    std::vector<float> gl(static_cast<size_t>(width * height * 4));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, gl.data());

    const CBitmapLock lk = lockOver(data, l.format, width, height);
    // Half a step of the narrowest channel, used for all four: with 5 bits it is 0.5 / 31, about
    // 0.016. The cap at 23 applies to the float layout, whose entry says 24.
    const float halfStep = 0.5f / static_cast<float>((1u << std::min(l.smallestField, 23)) - 1u);
    std::vector<CVector4> row(static_cast<size_t>(width));
    int mismatches = 0;
    for (int y = 0; y < height; ++y) {
        readPixelSpan(lk, row.data(), y, 0, width);
        for (int x = 0; x < width; ++x) {
            const float* want = &gl[static_cast<size_t>((y * width + x) * 4)];
            const float got[4] = {row[x].x, row[x].y, row[x].z, row[x].w};
            // Written as a negated <= so that a NaN counts as a mismatch too. The counter moves
            // only on a mismatch, and only the first five are printed.
            for (int c = 0; c < 4; ++c)
                if (!(std::fabs(got[c] - want[c]) <= halfStep) && mismatches++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": ours " << got[c] << ", GL "
                                  << want[c];
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_P(GLPixelFormat, WritesAsOpenGLPacksTheLayout)
{
    const GLLayout& l = GetParam();
    const int width = 64, height = 16;
    // Colours inside and outside 0..1: both sides must clamp.
    CQelRandom random(99);
    std::vector<CVector4> colours(static_cast<size_t>(width * height));
    for (CVector4& c : colours) {
        // A draw of 0 gives -0.2 and a draw of 32767 gives 1.2.
        auto channel = [&] { return static_cast<float>(random.next()) / 32767.0f * 1.4f - 0.2f; };
        c = CVector4(channel(), channel(), channel(), channel());
    }
    if (l.format == 12) // floats are stored as given, so compare in range only
        for (CVector4& c : colours)
            c = CVector4(std::clamp(c.x, 0.f, 1.f), std::clamp(c.y, 0.f, 1.f), std::clamp(c.z, 0.f, 1.f),
                         std::clamp(c.w, 0.f, 1.f));
    // The colours go up as floats into a float texture, so the only packing on OpenGL's side
    // happens in the glGetTexImage below.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, width, height, 0, GL_RGBA, GL_FLOAT, colours.data());
    const int bytes = getFormatBitsPerPixel(l.format) / 8;
    std::vector<uint8_t> gl(static_cast<size_t>(width * height * bytes));
    glGetTexImage(GL_TEXTURE_2D, 0, l.glFormat, l.glType, gl.data());

    std::vector<uint8_t> ours(gl.size(), 0);
    const CBitmapLock mine = lockOver(ours, l.format, width, height);
    for (int y = 0; y < height; ++y)
        writePixelSpan(mine, &colours[static_cast<size_t>(y * width)], y, 0, width, 0);

    // Both packed results decoded: equal, or one step apart where GL rounds a
    // tie the other way.
    const CBitmapLock theirs = lockOver(gl, l.format, width, height);
    // A whole step here, against half a step in the reading test: on a tie the two sides may pick
    // neighbouring codes, which for 5 bits lie 1 / 31 apart.
    const float step = 1.0f / static_cast<float>((1u << std::min(l.smallestField, 23)) - 1u);
    int exact = 0, total = 0;
    std::vector<CVector4> a(static_cast<size_t>(width)), b(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        readPixelSpan(mine, a.data(), y, 0, width);
        readPixelSpan(theirs, b.data(), y, 0, width);
        for (int x = 0; x < width; ++x) {
            const float pa[4] = {a[x].x, a[x].y, a[x].z, a[x].w};
            const float pb[4] = {b[x].x, b[x].y, b[x].z, b[x].w};
            for (int c = 0; c < 4; ++c) {
                ++total;
                // Both buffers pass through the same reader, so equal packed fields give exactly
                // equal floats and == is meaningful.
                exact += pa[c] == pb[c];
                // The small factor leaves room for float rounding when two neighbouring codes are
                // subtracted.
                EXPECT_LE(std::fabs(pa[c] - pb[c]), step * 1.001f) << x << "," << y << " channel " << c;
            }
        }
    }
    // 64 x 16 pixels of four channels make 4096 comparisons; 4096 / 500 is 8 in integers, so at
    // least 4088 must be exact.
    EXPECT_GE(exact, total - total / 500) << "more than a few ties rounded apart";
}

// The generated suffix, such as Format5, must be unique within the suite, so two rows of kLayouts
// may not share a format number.
INSTANTIATE_TEST_SUITE_P(GLFormats, GLPixelFormat, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<GLLayout>& info) {
                             return "Format" + std::to_string(info.param.format);
                         });

} // namespace
