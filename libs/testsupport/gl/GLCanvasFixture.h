// Helpers of tests of the OpenGL canvas on the test window.
#pragma once

#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLTestContext.h"

namespace testsupport {

// A canvas sized to the test window's drawable.
inline qel_refptr<CGLCanvas> makeGLTestCanvas()
{
    qel_refptr<CGLCanvas> canvas = new CGLCanvas(nullptr);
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
