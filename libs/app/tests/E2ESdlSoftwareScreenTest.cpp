// The software canvas on a real X server (Xvfb): a window opened without
// OpenGL shows what the canvas drew, read back with xwd (started with an
// argument array, never a shell) and decoded here. Also the table that
// chooses the canvas's pixel format from an SDL surface's channel masks.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "application/Application.h"
#include "canvas/Canvas.h"
#include "platform/sdl/SDLPlatform.h"
#include "software/BinCanvas.h"
#include "system/TestProcesses.h"

// Last: the X11 headers behind it define macros such as None.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

using testsupport::runTool;

TEST(SdlSurfaceFormat, MasksPickTheCodeWithTheSameByteLayout)
{
    struct Case {
        int bits;
        uint32_t r, g, b, a;
        int format;
    } cases[] = {
        // 32 bits: X11's usual layout has red in the high byte (B,G,R,X in memory).
        {32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0, 4},
        {32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u, 4},
        {32, 0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0, 3},
        {32, 0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u, 3},
        {32, 0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0}, // A,B,G,R in memory
        {32, 0x0000FF00u, 0x00FF0000u, 0xFF000000u, 0, 0},           // X,R,G,B in memory
        {32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x0000FFFFu, 0}, // alpha over colour
        {24, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0, 2},
        {24, 0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0, 1},
        {24, 0x0000FF00u, 0x00FF0000u, 0x000000FFu, 0, 0},
        // 16 bits: the codes keep red in the low bits; X11's 5-6-5 has it high.
        {16, 0x001Fu, 0x07E0u, 0xF800u, 0, 5},
        {16, 0xF800u, 0x07E0u, 0x001Fu, 0, 0},
        {16, 0x001Fu, 0x03E0u, 0x7C00u, 0x8000u, 6},
        {16, 0x001Fu, 0x03E0u, 0x7C00u, 0, 6},
        {16, 0x7C00u, 0x03E0u, 0x001Fu, 0, 0},
        {16, 0x000Fu, 0x00F0u, 0x0F00u, 0xF000u, 7},
        {8, 0x07u, 0x38u, 0xC0u, 0, 8},
        {8, 0, 0, 0, 0, 0}, // palette
        {15, 0x001Fu, 0x03E0u, 0x7C00u, 0, 0},
        {0, 0, 0, 0, 0, 0},
        {64, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(surfaceFormatOfMasks(c.bits, c.r, c.g, c.b, c.a), c.format)
            << c.bits << " bits, masks " << std::hex << c.r << " " << c.g << " " << c.b << " " << c.a;
}

// An xwd dump in ZPixmap format with true colour: the header fields needed
// to read pixels, each checked against the bytes that are there.
class XwdImage {
public:
    bool parse(const std::string& bytes, std::string* why)
    {
        m_bytes = bytes;
        if (m_bytes.size() < 100)
            return fail(why, "shorter than the header");
        const uint32_t headerSize = field(0);
        const uint32_t format = field(8);
        m_width = field(16);
        m_height = field(20);
        m_msbFirst = field(28) == 1;
        m_bitsPerPixel = field(44);
        m_bytesPerLine = field(48);
        m_masks[0] = field(56);
        m_masks[1] = field(60);
        m_masks[2] = field(64);
        const uint32_t ncolors = field(76);
        if (format != 2)
            return fail(why, "not a ZPixmap");
        if (m_bitsPerPixel != 32 && m_bitsPerPixel != 24 && m_bitsPerPixel != 16)
            return fail(why, "unsupported bits per pixel " + std::to_string(m_bitsPerPixel));
        if (headerSize < 100 || headerSize > m_bytes.size() || ncolors > 65536 || m_width > 16384 ||
            m_height > 16384)
            return fail(why, "implausible header");
        m_dataOffset = uint64_t(headerSize) + uint64_t(ncolors) * 12;
        if (uint64_t(m_width) * (m_bitsPerPixel / 8) > m_bytesPerLine ||
            m_dataOffset + uint64_t(m_bytesPerLine) * m_height > m_bytes.size())
            return fail(why, "pixel data shorter than the header says");
        return true;
    }
    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    // 8-bit red, green and blue of one pixel.
    void rgb(uint32_t x, uint32_t y, int out[3]) const
    {
        const size_t bytes = m_bitsPerPixel / 8;
        const auto* p = reinterpret_cast<const uint8_t*>(m_bytes.data()) + m_dataOffset + size_t(y) * m_bytesPerLine +
                        size_t(x) * bytes;
        uint32_t value = 0;
        for (size_t i = 0; i < bytes; ++i)
            value |= uint32_t(p[i]) << (m_msbFirst ? 8 * (bytes - 1 - i) : 8 * i);
        for (int c = 0; c < 3; ++c) {
            const uint32_t mask = m_masks[c];
            if (mask == 0) {
                out[c] = -1;
                continue;
            }
            int shift = 0;
            while (!((mask >> shift) & 1))
                ++shift;
            const uint32_t max = mask >> shift;
            out[c] = static_cast<int>(((value & mask) >> shift) * 255 / max);
        }
    }

private:
    uint32_t field(size_t offset) const
    {
        const auto* p = reinterpret_cast<const uint8_t*>(m_bytes.data()) + offset;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    }
    static bool fail(std::string* why, const std::string& text)
    {
        *why = text;
        return false;
    }

    std::string m_bytes;
    uint32_t m_width = 0, m_height = 0, m_bitsPerPixel = 0, m_bytesPerLine = 0;
    uint32_t m_masks[3] = {0, 0, 0};
    uint64_t m_dataOffset = 0;
    bool m_msbFirst = false;
};

// Keeps a connection to the X server for the test's lifetime, so Xvfb does
// not reset when SDL closes its own; waits (at most 10 s) for the server.
class DisplayHold {
public:
    DisplayHold()
    {
        for (int i = 0; i < 500 && !m_display; ++i) {
            m_display = XOpenDisplay(nullptr);
            if (!m_display)
                usleep(20000);
        }
    }
    ~DisplayHold()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool isOpen() const { return m_display != nullptr; }

private:
    Display* m_display = nullptr;
};

class E2ESdlSoftwareScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.isOpen());
        computer = dynamic_cast<CSDLComputer*>(createComputer(CQelString(sdlPlatformName)));
        ASSERT_NE(computer, nullptr);
        computer->setUseOpenGL(false);
    }
    void TearDown() override { destroyComputer(); }

    // Fills the canvas with one colour in one frame, then dumps the window's
    // drawing area with xwd.
    void showAndDump(CQelRenderWindow* window, const CVector4& colour, XwdImage* image)
    {
        auto* canvas = dynamic_cast<CBinCanvas*>(window->getCanvas());
        ASSERT_NE(canvas, nullptr);
        canvas->beginPaint();
        canvas->fill(colour);
        canvas->endPaint();
        computer->processEvents();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_GT(SDL_GetWMInfo(&info), 0);
        info.info.x11.lock_func();
        XSync(info.info.x11.display, False);
        info.info.x11.unlock_func();
        const std::string id = std::to_string(static_cast<unsigned long>(info.info.x11.window));
        std::string dump;
        ASSERT_EQ(runTool({"xwd", "-silent", "-id", id}, &dump), 0);
        std::string why;
        ASSERT_TRUE(image->parse(dump, &why)) << why;
    }

    DisplayHold display;
    CSDLComputer* computer = nullptr;
};

void expectEverywhere(const XwdImage& image, uint32_t width, uint32_t height, int r, int g, int b)
{
    ASSERT_EQ(image.width(), width);
    ASSERT_EQ(image.height(), height);
    const uint32_t points[][2] = {{0, 0},
                                  {width - 1, 0},
                                  {0, height - 1},
                                  {width - 1, height - 1},
                                  {width / 2, height / 2},
                                  {width / 3, 2 * height / 3}};
    for (const auto& p : points) {
        int rgb[3];
        image.rgb(p[0], p[1], rgb);
        EXPECT_EQ(rgb[0], r) << p[0] << "," << p[1];
        EXPECT_EQ(rgb[1], g) << p[0] << "," << p[1];
        EXPECT_EQ(rgb[2], b) << p[0] << "," << p[1];
    }
}

} // namespace

TEST_F(E2ESdlSoftwareScreen, FrameFilledRedIsRedOnTheScreen)
{
    CQelRenderWindow* window = computer->getDefaultScreen()->createWindow(320, 240, 24, false, false, false, nullptr);
    ASSERT_NE(window, nullptr);
    auto* canvas = dynamic_cast<CBinCanvas*>(window->getCanvas());
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->getWidth(), 320);
    XwdImage image;
    ASSERT_NO_FATAL_FAILURE(showAndDump(window, CVector4(1.0f, 0.0f, 0.0f, 1.0f), &image));
    expectEverywhere(image, 320, 240, 255, 0, 0);
    // Blue lands in the blue channel too: red and blue are not swapped.
    ASSERT_NO_FATAL_FAILURE(showAndDump(window, CVector4(0.0f, 0.0f, 1.0f, 1.0f), &image));
    expectEverywhere(image, 320, 240, 0, 0, 255);
}

// Depths whose layout the canvas has no code for (X11's 5-6-5 puts red in the
// high bits) still show the right colour: the window draws through 32 bits.
TEST_F(E2ESdlSoftwareScreen, EveryRequestedDepthShowsRed)
{
    for (int depth : {32, 24, 16, 8}) {
        CQelRenderWindow* window =
            computer->getDefaultScreen()->createWindow(160, 120, depth, false, false, false, nullptr);
        ASSERT_NE(window, nullptr);
        XwdImage image;
        ASSERT_NO_FATAL_FAILURE(showAndDump(window, CVector4(1.0f, 0.0f, 0.0f, 1.0f), &image)) << depth;
        SCOPED_TRACE(depth);
        expectEverywhere(image, 160, 120, 255, 0, 0);
    }
}
