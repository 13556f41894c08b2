// The lights of the lit forward shaders as OpenGL ends up with them: spot
// values OpenGL would refuse are kept in the canvas but never sent.
#include <gtest/gtest.h>

#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"

using testsupport::GLTest;
using testsupport::makeGLTestCanvas;

namespace {

class GLForwardLights : public GLTest {};

float spotValue(int light, GLenum name)
{
    float v[4] = {};
    glGetLightfv(GL_LIGHT0 + light, name, v);
    return v[0];
}

// A spot light takes its spot angle as cut-off and exponent; OpenGL accepts
// an exponent in 0..128 and a cut-off in 0..90 or 180. Values outside are
// stored (the canvas answers them) but OpenGL keeps what it had, without an
// error.
TEST_F(GLForwardLights, SpotValuesOutsideOpenGLsRangesAreStoredButNotSent)
{
    for (int i = 0; i < 8; ++i)
        glDisable(GL_LIGHT0 + i);
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    canvas->setLighting(true);
    canvas->setLightSpot(2, 30.0f, 30.0f);
    canvas->setLightEnabled(2, 3);
    EXPECT_FLOAT_EQ(spotValue(2, GL_SPOT_CUTOFF), 30.0f);
    EXPECT_FLOAT_EQ(spotValue(2, GL_SPOT_EXPONENT), 30.0f);
    expectNoGLError("valid spot");

    struct Case {
        float cutoff, exponent;
        float sentCutoff, sentExponent;
    };
    const Case cases[] = {
        {120.0f, 130.0f, 30.0f, 30.0f},  // both out of range
        {90.0f, 128.0f, 90.0f, 128.0f},  // both at the upper ends
        {-1.0f, -0.5f, 90.0f, 128.0f},   // negative
        {180.0f, 0.0f, 180.0f, 0.0f},    // the uniform light
        {179.0f, 10.0f, 180.0f, 10.0f},  // only the exponent goes
        {std::nanf(""), std::nanf(""), 180.0f, 10.0f},
    };
    for (const Case& c : cases) {
        canvas->setLightSpot(2, c.cutoff, c.exponent);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.cutoff << " " << c.exponent;
        EXPECT_FLOAT_EQ(spotValue(2, GL_SPOT_CUTOFF), c.sentCutoff) << c.cutoff;
        EXPECT_FLOAT_EQ(spotValue(2, GL_SPOT_EXPONENT), c.sentExponent) << c.exponent;
        if (c.cutoff == c.cutoff)
            EXPECT_FLOAT_EQ(canvas->getRenderState().lights[2].spot[0], c.cutoff);
    }
}

} // namespace
