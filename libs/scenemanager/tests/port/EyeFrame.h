#pragma once
// What the GL port tests read back: the window pixel of an eye-space point
// under the canvas's 60-degree perspective (looking along +z) and the call
// that sets that view, a frame read from the test window, and the unit box's
// six faces.

#include <cmath>
#include <cstdint>
#include <vector>

#include "canvas/Canvas.h"
#include "gl/GLApi.h"
#include "gl/GLTestContext.h"
#include "math/Vector.h"

namespace porttest {

constexpr float kFieldOfView = 60.0f;

// Sets the canvas to that view: the perspective over the test window (near
// 0.5, far 50), an identity model view and no fixed-function lighting.
inline void lookAlongZ(CQelCanvas* canvas)
{
    canvas->setMatrixMode(1);
    canvas->loadIdentity();
    canvas->perspective(kFieldOfView, float(testsupport::kGLTestWidth) / float(testsupport::kGLTestHeight), 0.5f,
                        50.0f);
    canvas->setMatrixMode(0);
    canvas->loadIdentity();
    canvas->setLighting(false);
}

// The window pixel (origin bottom left) of a point in eye space.
inline void project(const CVector3& p, int& x, int& y)
{
    const int w = testsupport::kGLTestWidth;
    const int h = testsupport::kGLTestHeight;
    const float f = 1.0f / std::tan(kFieldOfView * 0.5f * 3.14159265f / 180.0f);
    const float aspect = float(w) / float(h);
    x = int((f / aspect * p.x / p.z + 1.0f) * 0.5f * float(w));
    y = int((f * p.y / p.z + 1.0f) * 0.5f * float(h));
}

struct Frame {
    std::vector<uint8_t> pixels =
        std::vector<uint8_t>(size_t(testsupport::kGLTestWidth) * testsupport::kGLTestHeight * 4);
    void read()
    {
        glReadPixels(0, 0, testsupport::kGLTestWidth, testsupport::kGLTestHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
    }
    const uint8_t* at(const CVector3& eye) const
    {
        int x = 0, y = 0;
        project(eye, x, y);
        return &pixels[(size_t(y) * testsupport::kGLTestWidth + size_t(x)) * 4];
    }
    // Near white (a lit white face).
    bool litAt(const CVector3& eye) const
    {
        const uint8_t* p = at(eye);
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    }
    // Something brighter than the cleared (black) background.
    bool drawnAt(const CVector3& eye) const
    {
        const uint8_t* p = at(eye);
        return p[0] + p[1] + p[2] > 150;
    }
};

// The six faces of the unit box, counter-clockwise seen from outside.
inline constexpr float kUnitBoxFaces[6][4][3] = {
    {{-.5f, -.5f, .5f}, {.5f, -.5f, .5f}, {.5f, .5f, .5f}, {-.5f, .5f, .5f}},
    {{.5f, -.5f, -.5f}, {-.5f, -.5f, -.5f}, {-.5f, .5f, -.5f}, {.5f, .5f, -.5f}},
    {{.5f, -.5f, .5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f}, {.5f, .5f, .5f}},
    {{-.5f, -.5f, -.5f}, {-.5f, -.5f, .5f}, {-.5f, .5f, .5f}, {-.5f, .5f, -.5f}},
    {{-.5f, .5f, .5f}, {.5f, .5f, .5f}, {.5f, .5f, -.5f}, {-.5f, .5f, -.5f}},
    {{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, -.5f, .5f}, {-.5f, -.5f, .5f}},
};

} // namespace porttest
