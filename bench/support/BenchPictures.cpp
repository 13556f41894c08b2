// The pictures two sides of a GL benchmark draw, read back from the shared
// window so that a benchmark can check both drew the same.
#include "BenchSupport.h"

#include <cstdlib>

#include "gl/GLApi.h"

std::vector<uint8_t> drawnPicture(const std::function<void()>& frame)
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    frame();
    glFinish();
    std::vector<uint8_t> pixels(size_t(testsupport::kGLTestWidth) * testsupport::kGLTestHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, testsupport::kGLTestWidth, testsupport::kGLTestHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return pixels;
}

bool samePicture(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t* differing)
{
    size_t different = 0, lit = 0;
    for (size_t i = 0; a.size() == b.size() && i + 3 < a.size(); i += 4) {
        bool differs = false, shows = false;
        for (size_t c = 0; c < 3; ++c) {
            differs = differs || std::abs(int(a[i + c]) - int(b[i + c])) > 2;
            shows = shows || a[i + c] > 8 || b[i + c] > 8;
        }
        different += differs;
        lit += shows;
    }
    if (differing)
        *differing = different;
    return a.size() == b.size() && lit > 0 && different <= lit / 100;
}
