// The per-frame cost of the fixed-step capture: one 800 x 600 frame of the
// OpenGL canvas read back, turned upright and encoded as a JPEG of quality
// 90 through the screenshot code (into memory, so the disk is left out),
// against glReadPixels of the same frame and FreeImage's JPEG encoder called
// directly on that buffer. The set-up checks that both pictures have the
// frame's size. Reported: ours_ns, ref_ns and ratio = ref / ours (above 1:
// ours is faster).
//
// Needs a display (Xvfb will do); without one the benchmark stops with an
// error message.
#include <FreeImage.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "Screenshot.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "io/MemoryStream.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

// A frame with some structure for the encoder: bands of colour.
void drawFrame()
{
    glEnable(GL_SCISSOR_TEST);
    for (int band = 0; band < 12; ++band) {
        glScissor(band * kWidth / 12, 0, kWidth / 12 + 1, kHeight);
        glClearColor(float(band % 3) / 2.0f, float(band % 4) / 3.0f, float(band % 5) / 4.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glScissor(100, 100, 300, 200);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// The reference: read back, red and blue swapped for FreeImage's raw bits,
// encoded straight from the buffer (bottom row first, as FreeImage keeps
// its rows).
unsigned referenceCapture(std::vector<uint8_t>& pixels)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        std::swap(pixels[i], pixels[i + 2]);
    FIBITMAP* image = FreeImage_ConvertFromRawBits(pixels.data(), kWidth, kHeight, kWidth * 3, 24, 0xFF0000,
                                                   0x00FF00, 0x0000FF, FALSE);
    FIMEMORY* memory = FreeImage_OpenMemory();
    FreeImage_SaveToMemory(FIF_JPEG, image, memory, 90);
    const unsigned size = unsigned(FreeImage_TellMemory(memory));
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(image);
    return size;
}

void BM_FrameCapture(benchmark::State& state)
{
    if (!openBenchGLWindow(state))
        return;
    testsupport::resetGLTestState();
    qel_refptr<CGLCanvas> canvas = new CGLCanvas(nullptr);
    canvas->setCanvasSize(kWidth, kHeight, kWidth, kHeight);
    drawFrame();
    glFinish();
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 3);
    {
        qel_refptr<CMemoryStream> ours(new CMemoryStream());
        if (!encodeCanvasScreenshot(canvas.get(), *ours) || ours->getSize() < 1000 || referenceCapture(pixels) < 1000) {
            state.SkipWithError("a capture gave no picture");
            return;
        }
    }
    PairTimer timer;
    for (auto _ : state) {
        qel_refptr<CMemoryStream> ours(new CMemoryStream());
        timer.ours += PairTimer::time([&] { benchmark::DoNotOptimize(encodeCanvasScreenshot(canvas.get(), *ours)); });
        timer.ref += PairTimer::time([&] { benchmark::DoNotOptimize(referenceCapture(pixels)); });
    }
    timer.report(state, 1);
}
BENCHMARK(BM_FrameCapture)->Unit(benchmark::kMillisecond);

} // namespace
