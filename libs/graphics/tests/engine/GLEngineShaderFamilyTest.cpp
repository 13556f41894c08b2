// The engine's seventeen members against the shader family's table, driven
// in the scene manager's call order (begin, leave the material, end) on the
// recording canvas over a real context: the canvas state each member sets in
// begin and resets in end, and for the members with a program that the
// first begin links once, later ones link nothing, and end leaves no
// program current.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "core/LogCapture.h"
#include "engine/OpenGLEngine.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLSeam.h"
#include "gl/GLTestContext.h"
#include "scene/RecordingSceneManager.h"
#include "shader/GLSLProgram.h"
#include "shader/forward/SceneShader.h"

namespace {

class GLEngineShaderFamily : public testsupport::GLTest {};

// Whether the expected calls stand in the recorded ones in this order.
bool inOrder(const std::vector<std::string>& recorded, const std::vector<std::string>& expected)
{
    // Walks both lists once, moving on in expected at each match, so other calls may stand in
    // between: {a, x, b} satisfies {a, b}, while {b, a} does not. An empty expectation always
    // holds.
    size_t at = 0;
    for (const std::string& call : recorded)
        if (at < expected.size() && call == expected[at])
            ++at;
    return at == expected.size();
}

bool mentions(const std::vector<std::string>& recorded, const std::string& prefix)
{
    // rfind with position 0 can match only at the start, so this is a prefix test: "setDepthMode"
    // finds the call whatever its arguments.
    for (const std::string& call : recorded)
        if (call.rfind(prefix, 0) == 0)
            return true;
    return false;
}

TEST_F(GLEngineShaderFamily, BeginAndEndStateOfEveryMember)
{
    testsupport::RecordingCanvas canvas;
    // The link count and GL_CURRENT_PROGRAM below are read from the real context, so programs have
    // to reach it and not just the journal.
    canvas.applyPrograms = true;
    testsupport::RecordingSceneManager scene(&canvas);
    testsupport::QuietLog quiet;
    // Declared after the canvas and the scene it points to, so its reference is released before
    // they are destroyed.
    qel_refptr<COpenGLEngine> engine = new COpenGLEngine(&canvas, &scene);

    const std::vector<std::string> lightsOff = {"setLightEnabled(0,0)", "setLightEnabled(1,0)",
                                                "setLightEnabled(2,0)", "setLightEnabled(3,0)"};
    // Takes the first list by value, so it can append to its own copy and leave the shared lists
    // unchanged.
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> sprite = {"setLighting(0)", "setDepthMode(5)", "setPolygonOffset(1,-1,-2)"};
    const std::vector<std::string> spriteEnd = {"setAlphaTestMode(0)", "setBlendMode(0)", "setPolygonOffset(0,0,0)",
                                                "bindTexture(0,none)", "setLighting(0)", "setDepthMode(12)"};
    // Like the sprite end, but without the resets of polygon offset and depth mode, for members
    // whose begin is not expected to set them.
    const std::vector<std::string> noZEnd = {"setAlphaTestMode(0)", "setBlendMode(0)", "bindTexture(0,none)",
                                             "setLighting(0)"};
    struct Member {
        int number;
        std::vector<std::string> begin, end;
        bool program;
        // false: end leaves lighting and depth alone, begin the depth mode
        bool touchesLightingOrDepth;
    };
    // Rows name the calls that must appear, in order, not the complete journal; an extra call does
    // not fail a row. The exception is member 15, whose false last field also forbids certain
    // calls.
    const Member members[] = {
        {2, {"setLighting(0)"}, {"setLighting(0)"}, false, true},
        {3, {"setLighting(0)"}, {"setAlphaTestMode(0)", "setBlendMode(0)", "setLighting(0)"}, false, true},
        {4, {"setLighting(0)"}, {"setAlphaTestMode(0)", "setBlendMode(0)", "setLighting(0)"}, true, true},
        {5, {"setLighting(0)"}, {"bindTexture(0,none)", "bindTexture(1,none)", "setLighting(0)"}, false, true},
        {6, {"setLighting(1)"}, with({"bindTexture(0,none)", "setLighting(0)"}, lightsOff), false, true},
        {7, {"setLighting(0)"}, with({"bindTexture(0,none)", "setLighting(0)"}, lightsOff), false, true},
        {8, {"setLighting(1)"}, with({"bindTexture(0,none)", "setLighting(0)"}, lightsOff), false, true},
        {9, {"setLighting(1)"}, with({"bindTexture(0,none)", "setLighting(0)"}, lightsOff), false, true},
        {10, {"setLighting(1)"}, with({"bindTexture(0,none)", "setLighting(0)"}, lightsOff), false, true},
        {11, sprite, spriteEnd, false, true},
        {12, sprite, spriteEnd, true, true},
        {13, {"setLighting(0)"}, noZEnd, false, true},
        {14, {"setLighting(0)"}, noZEnd, false, true},
        {15, {"setLighting(0)"}, {"setAlphaTestMode(0)", "setBlendMode(0)", "bindTexture(0,none)"}, true, false},
        {16, {"setLighting(0)"}, noZEnd, true, true},
        {17, {"setLighting(0)", "setDepthMode(5)"},
         {"setAlphaTestMode(0)", "setBlendMode(0)", "bindTexture(0,none)", "setLighting(0)", "setDepthMode(12)"},
         false, true},
    };
    scenemanager::PaintState state;
    for (const Member& m : members) {
        SCOPED_TRACE("member " + std::to_string(m.number));
        frShaderInterface* shader = engine->getShader(m.number)->getShaderInterface(0);
        ASSERT_NE(shader, nullptr);
        // Both rounds use the same shader object. The first has to be its first begin, since that
        // is where the single link is expected; the second shows that the program is kept.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            canvas.journal().clear();
            // Created anew in each round and before begin, so a link from the first round is not
            // counted again in the second.
            orb::gl::GLCallCounter counter;
            shader->begin(&state);
            // Copied, because the journal is cleared before end. The calls of leaveMaterial fall
            // between the two copies and are in neither.
            const std::vector<std::string> begun = canvas.journal().calls();
            EXPECT_EQ(counter.calls("glLinkProgramARB"),
                      m.program && round == 0 ? 1u : 0u);
            shader->leaveMaterial(&state, nullptr);
            canvas.journal().clear();
            shader->end(&state);
            const std::vector<std::string> ended = canvas.journal().calls();
            EXPECT_TRUE(inOrder(begun, m.begin)) << ::testing::PrintToString(begun);
            EXPECT_TRUE(inOrder(ended, m.end)) << ::testing::PrintToString(ended);
            // Such a member may still set lighting in begin, as its row expects; only the depth
            // mode is barred there, while end may touch neither.
            if (!m.touchesLightingOrDepth) {
                EXPECT_FALSE(mentions(begun, "setDepthMode"));
                EXPECT_FALSE(mentions(ended, "setLighting") || mentions(ended, "setDepthMode"))
                    << ::testing::PrintToString(ended);
            }
            // Checked on both sides: the wrapper's own record of the current program and the state
            // that GL itself reports.
            EXPECT_EQ(GLSLProgram::current(), nullptr);
            EXPECT_EQ(testsupport::glInteger(GL_CURRENT_PROGRAM), 0);
        }
    }
}

} // namespace
