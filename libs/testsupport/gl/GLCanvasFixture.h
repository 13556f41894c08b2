// Helpers of tests of the OpenGL canvas on the test window.
#pragma once

#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLTestContext.h"
#include "gl/PaintControl.h"

namespace testsupport {

// The paint control of a canvas whose frames a test counts: frames begun
// and presented (nothing is swapped, so the frame stays readable).
class CountingPaintControl : public COpenGLPaintControl {
public:
    void beginFrame() override { ++begun; }
    void presentFrame() override { ++presented; }
    int begun = 0;
    int presented = 0;
};

// A canvas sized to the test window's drawable (with the paint control, when
// given; the canvas does not own it).
inline qel_refptr<CGLCanvas> makeGLTestCanvas(COpenGLPaintControl* paintControl = nullptr)
{
    qel_refptr<CGLCanvas> canvas = new CGLCanvas(paintControl);
    canvas->setCanvasSize(kGLTestWidth, kGLTestHeight, kGLTestWidth, kGLTestHeight);
    return canvas;
}

// One integer of OpenGL's state.
inline GLint glInteger(GLenum name)
{
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

} // namespace testsupport
