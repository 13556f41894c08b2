// The HDR colour and sprite programs: their texts (checked by glslang's
// reference compiler, both stages linked), layouts and pass masks, the
// canvas calls of begin, applyMaterial and end, program creation at the
// first begin, and what they draw into a half-float target on Mesa. Also
// the generated-program frame: a broken text leaves the process running and
// draws nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ShaderTestSupport.h"
#include "canvas/RecordingCanvas.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "gl/texture/GLBitmap.h"
#include "scene/RecordingSceneManager.h"
#include "shader/GLSLProgram.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"
#include "shader/hdr/HDRPrograms.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "vertex/VertexDescription.h"

using orb::gl::GLCallCounter;
using scenemanager::PixelMaterial;
using scenemanager::Shader;
using testsupport::GLTest;
using testsupport::RecordingCanvas;
using testsupport::RecordingSceneManager;
using Lines = std::vector<std::string>;

namespace {

using shadertest::makeBitmap;

using Factory = Shader* (*)(scenemanager::SceneManager*);

// These notes are plain GLSL comments, so they can stand in a fragment text that never declares
// the thing they name; the colour program carries both without any sampler.
const std::string kBaseTextureNote = R"x(//property BaseTexture(type="Sampler2D" usepixel init="NULL"))x";
// The raw-string delimiter x is needed here: the text itself holds a bracket followed by a quote,
// after 0.01, and an undelimited raw string would end there.
const std::string kFragmentToTextureNote =
    R"x(//property FragmentToTexture(type="CVector2" usepixel init="CVector2(0.01,0.01)"))x";

// One program and the exact lines expected of its two stages. Each list ends with an empty entry,
// which becomes the blank last line once the lines are joined.
struct TextCase {
    const char* name;
    Factory factory;
    Lines vertex;
    Lines fragment;
};

// The tables are built at the first call and live until the process ends, so the returned
// reference stays valid. SpriteHDR and SpriteNoZBufferChangeHDR share both texts; they differ only
// in the canvas state set at begin and end, which BeginApplyAndEndSendTheTabledCanvasCalls covers.
const std::vector<TextCase>& textCases()
{
    static const Lines spriteVertex = {"#version 110", "void main()", "{", "    //Vertex",
                                       "    gl_Position = ftransform();", "    gl_TexCoord[0] = gl_MultiTexCoord0;",
                                       "}", ""};
    // Only xyz is scaled by HDRColor here, and alpha comes straight from the texel. The coloured
    // sprite below multiplies all four components instead, so its HDRColor.w does count.
    static const Lines spriteFragment = {"#version 110",
                                         "uniform sampler2D BaseTexture;",
                                         "uniform vec4 HDRColor;",
                                         kBaseTextureNote,
                                         kFragmentToTextureNote,
                                         "void main()",
                                         "{",
                                         "    vec4 texcolor =texture2D(BaseTexture, gl_TexCoord[0].st);",
                                         "    gl_FragColor = vec4(texcolor.xyz*HDRColor.xyz, texcolor.w);",
                                         "}",
                                         ""};
    static const std::vector<TextCase> cases = {
        {"ColorShaderAlphaHDR",
         createColorShaderAlphaHDRShader,
         {"#version 110", "void main()", "{", "    //Vertex", "    gl_Position = ftransform();",
          "    gl_FrontColor = gl_Color;", "    gl_BackColor = gl_Color;", "}", ""},
         {"#version 110", "uniform vec4 HDRColor;", kBaseTextureNote, kFragmentToTextureNote, "void main()", "{",
          "    gl_FragColor = vec4(HDRColor.rgb*gl_Color.rgb, gl_Color.a);", "}", ""}},
        {"SpriteHDR", createSpriteHDRShader, spriteVertex, spriteFragment},
        {"SpriteNoZBufferChangeHDR", createSpriteNoZBufferChangeHDRShader, spriteVertex, spriteFragment},
        {"SpriteNoZBufferChange_ColorHDR",
         createSpriteNoZBufferChange_ColorHDRShader,
         {"#version 110", "void main()", "{", "    //Vertex", "    gl_Position = ftransform();",
          "    gl_FrontColor = gl_Color;", "    gl_BackColor = gl_Color;", "    gl_TexCoord[0] = gl_MultiTexCoord0;",
          "}", ""},
         {"#version 110", "uniform sampler2D BaseTexture;", "uniform vec4 HDRColor;", kBaseTextureNote,
          kFragmentToTextureNote, "void main()", "{",
          "    gl_FragColor = texture2D(BaseTexture, gl_TexCoord[0].st)*HDRColor*gl_Color;", "}", ""}},
    };
    return cases;
}

// Yields null when interface 0 is not a program interface. programOf calls through the result
// directly, so both helpers are meant for shaders made by the four factories.
CProgramShaderInterface* interfaceOf(Shader* shader)
{
    return dynamic_cast<CProgramShaderInterface*>(shader->getShaderInterface(0));
}

CGeneratedShaderProgram* programOf(Shader* shader) { return interfaceOf(shader)->getGeneratedProgram(); }

} // namespace

// Runs without a GL context: the recording canvas is enough to make the shaders and read their
// texts, and no program object is built because begin is never called.
TEST(HDRProgramText, TextsAreWrittenLineByLineAndPassTheReferenceCompiler)
{
    RecordingCanvas canvas;
    RecordingSceneManager scene(&canvas);
    testsupport::TempFolder folder;
    for (const TextCase& c : textCases()) {
        qel_refptr<Shader> shader = c.factory(&scene);
        CGeneratedShaderProgram* program = programOf(shader);
        // The assertion stops the test before the pointer is used for the text comparisons.
        ASSERT_NE(program, nullptr) << c.name;
        EXPECT_EQ(program->vertexLines(), c.vertex) << c.name;
        EXPECT_EQ(program->fragmentLines(), c.fragment) << c.name;
        const std::string vertex = CGeneratedShaderProgram::joinLines(program->vertexLines());
        const std::string fragment = CGeneratedShaderProgram::joinLines(program->fragmentLines());
        // The last two entries are "}" and "", each followed by a newline when joined, which gives
        // "}\n" and then "\n".
        EXPECT_EQ(vertex.substr(vertex.size() - 3), "}\n\n") << c.name;
        EXPECT_EQ(fragment.substr(fragment.size() - 3), "}\n\n") << c.name;

        // One base name per program, so the stages of different programs do not overwrite each
        // other in the folder.
        const std::string base = folder.file(c.name);
        testsupport::writeFile(base + ".vert", vertex);
        testsupport::writeFile(base + ".frag", fragment);
        std::string out;
        // The compiler picks the stage from the .vert or .frag ending, and -l links the two, so a
        // mismatch between the stages fails as well as an error inside one. Its output goes into
        // the failure message.
        EXPECT_EQ(testsupport::runTool({"glslangValidator", "-l", base + ".vert", base + ".frag"}, &out), 0)
            << c.name << "\n" << out;
        EXPECT_EQ(program->getName(), "BaseShader");
        EXPECT_EQ(program->getTypeName(), "glsl");
        EXPECT_EQ(program->getProgramFlags(), 0);
        EXPECT_FALSE(program->hasProgram()); // made at the first begin
    }
}

TEST(HDRProgramText, AnnotationLinesReadAsTabled)
{
    // EXPECT_STREQ compares the characters; EXPECT_EQ on C strings would compare addresses. These
    // lines are part of the generated texts, so a changed space or digit here changes the shader
    // text too.
    EXPECT_STREQ(shaderannotation::kBaseTexture, R"x(//property BaseTexture(type="Sampler2D" usepixel init="NULL"))x");
    EXPECT_STREQ(shaderannotation::kOnePixelInTexture,
                 R"x(//property OnePixelInTexture(type="CVector2" usepixel init="CVector2(0.01,0.01)"))x");
    EXPECT_STREQ(shaderannotation::kFragmentToTexture,
                 R"x(//property FragmentToTexture(type="CVector2" usepixel init="CVector2(0.01,0.01)"))x");
    EXPECT_STREQ(shaderannotation::kSourceRect,
                 R"x(//property SourceRect(type="CVector4" usepixel init="CVector4(0.00,0.00, 0.5, 0.5)"))x");
    EXPECT_STREQ(shaderannotation::kPositionVarying, R"x(//varying Position(type="CVector3" channel="vcPosition"))x");
}

// Pins the vertex layout that each shader expects, byte for byte, since vertex data packed for
// another layout would be read at wrong offsets.
TEST(HDRProgramText, LayoutsAndPassMasks)
{
    // The offsets show the element sizes: three values of type 0 fill bytes 0 to 12, four bytes
    // each, and four values of type 1 fill the last four bytes, one byte each.
    struct Element {
        int usage, offset, count, type;
    };
    struct LayoutCase {
        Factory factory;
        int stride;
        int mask;
        std::vector<Element> elements;
    };
    // The last row adds up as 3*4 + 2*4 + 4*1 = 24, with the elements starting at 0, 12 and 20. In
    // that row the usage 2 element comes last, after the usage 5 one. The colour program has pass
    // mask 1, the three sprite programs 2.
    const std::vector<LayoutCase> cases = {
        {createColorShaderAlphaHDRShader, 16, 1, {{0, 0, 3, 0}, {2, 12, 4, 1}}},
        {createSpriteHDRShader, 20, 2, {{0, 0, 3, 0}, {5, 12, 2, 0}}},
        {createSpriteNoZBufferChangeHDRShader, 20, 2, {{0, 0, 3, 0}, {5, 12, 2, 0}}},
        {createSpriteNoZBufferChange_ColorHDRShader, 24, 2, {{0, 0, 3, 0}, {5, 12, 2, 0}, {2, 20, 4, 1}}},
    };
    RecordingCanvas canvas;
    RecordingSceneManager scene(&canvas);
    for (size_t i = 0; i < cases.size(); ++i) {
        const LayoutCase& c = cases[i];
        qel_refptr<Shader> shader = c.factory(&scene);
        EXPECT_EQ(shader->getPassMask(), c.mask) << i;
        CQelVertexDescription* layout = shader->getVertexDescription();
        ASSERT_NE(layout, nullptr);
        // Compares pointers: the shader hands out the layout object of its interface, not a second
        // one with equal contents.
        EXPECT_EQ(layout, interfaceOf(shader)->getVertexDescription());
        EXPECT_TRUE(layout->isFinished()) << i;
        EXPECT_EQ(layout->getStride(), c.stride) << i;
        // Fatal on a mismatch, because the loop below indexes the layout by the expected count.
        ASSERT_EQ(layout->getElementCount(), static_cast<int>(c.elements.size())) << i;
        for (size_t e = 0; e < c.elements.size(); ++e) {
            const CQelVertexProperty& p = layout->getElement(static_cast<int>(e));
            EXPECT_EQ(p.usage, c.elements[e].usage) << i << ":" << e;
            EXPECT_EQ(p.offset, c.elements[e].offset) << i << ":" << e;
            EXPECT_EQ(p.count, c.elements[e].count) << i << ":" << e;
            EXPECT_EQ(p.type, c.elements[e].type) << i << ":" << e;
        }
        // The interface must be tied to the scene manager given to the factory and, through it, to
        // that manager's canvas.
        EXPECT_FALSE(interfaceOf(shader)->isPerInstance());
        EXPECT_EQ(interfaceOf(shader)->getSceneManager(), &scene);
        EXPECT_EQ(interfaceOf(shader)->getCanvas(), &canvas);
    }
}

// ---------------------------------------------------------------------------
// On a real context

namespace {

// A recording canvas that makes the programs current, over a scene manager.
class GLHDRProgram : public GLTest {
protected:
    // The base set-up comes first. With applyPrograms set, a recorded setProgram also takes effect
    // in GL, which is what lets the tests compare GLSLProgram::current() with the journal.
    void SetUp() override
    {
        GLTest::SetUp();
        canvas.applyPrograms = true;
    }
    // The program is released before the base tear-down, so that it is not still current for
    // whatever runs next.
    void TearDown() override
    {
        GLSLProgram::useNone();
        GLTest::TearDown();
    }
    // Runs f and returns the canvas calls made during it, in order, so that one phase can be
    // checked apart from the others.
    Lines canvasCalls(const std::function<void()>& f) { return shadertest::canvasCallsOf(canvas, f); }

    // Must stay declared before scene, whose initialiser takes its address; members are destroyed
    // in reverse, so the scene also goes first. Both are constructed before SetUp runs.
    RecordingCanvas canvas;
    RecordingSceneManager scene{&canvas};
};

} // namespace

TEST_F(GLHDRProgram, BeginApplyAndEndSendTheTabledCanvasCalls)
{
    qel_refptr<CGLBitmap> texture = makeBitmap(CVector4(1, 1, 1, 1));
    // The call lists are compared as a whole, so order and repeated calls count as much as the
    // calls themselves.
    struct Case {
        Factory factory;
        Lines begin, end;
    };
    const Lines spriteEnd = {"setProgram(none)", "setAlphaTestMode(0)", "setBlendMode(0)", "bindTexture(0,none)"};
    // SpriteHDR is the row that touches depth mode and polygon offset: begin sets 5 and (1,-1,-2),
    // end puts back 12 and an offset of 0. The two NoZBufferChange rows leave both alone. In every
    // row end drops the program before it resets alpha test and blend.
    const std::vector<Case> cases = {
        {createColorShaderAlphaHDRShader,
         {"setLighting(0)", "setProgram(program)"},
         {"setProgram(none)", "setAlphaTestMode(0)", "setBlendMode(0)", "setLighting(0)"}},
        {createSpriteHDRShader,
         {"setLighting(0)", "setDepthMode(5)", "setPolygonOffset(1,-1,-2)", "setProgram(program)"},
         {"bindTexture(0,none)", "setProgram(none)", "setAlphaTestMode(0)", "setBlendMode(0)",
          "setPolygonOffset(0,0,0)", "bindTexture(0,none)", "setLighting(0)", "setDepthMode(12)"}},
        {createSpriteNoZBufferChangeHDRShader,
         {"setLighting(0)", "setProgram(program)"},
         {"bindTexture(0,none)", "setProgram(none)", "setAlphaTestMode(0)", "setBlendMode(0)", "bindTexture(0,none)"}},
        {createSpriteNoZBufferChange_ColorHDRShader,
         {"setLighting(0)", "setProgram(program)"},
         {"bindTexture(0,none)", "setProgram(none)", "setAlphaTestMode(0)", "setBlendMode(0)", "bindTexture(0,none)",
          "setLighting(0)"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        qel_refptr<Shader> shader = c.factory(&scene);
        CProgramShaderInterface* shaderInterface = interfaceOf(shader);
        // Row 0, the colour program, is the one without a texture, so the expected lists below
        // have no bindTexture for it.
        const bool sprite = i > 0;
        qel_refptr<ReferenceQelOB> values;
        if (sprite) {
            // Only the texture is set. The remaining values keep their defaults, which is what the
            // first apply below is expected to send: alpha test 0, blend 0 and reference 0.5.
            auto* m = new SpriteHDR_Material;
            m->BaseTexture = texture.get();
            values = m;
        } else {
            values = new ColorShaderAlphaHDR_Material;
        }
        qel_refptr<PixelMaterial> material = scene.createMaterial(shader, values, 0);
        scenemanager::PaintState* state = scene.getPaintState();

        EXPECT_EQ(canvasCalls([&] { shaderInterface->begin(state); }), c.begin) << i;
        EXPECT_TRUE(shaderInterface->isActive());
        // Usable already at this point, since begin builds the program when there is none yet.
        EXPECT_TRUE(programOf(shader)->isUsable()) << i;
        // The first material after begin sends texture and blend state even
        // with default values, then the uniforms (sprites: sampler unit and
        // binding again).
        const Lines firstApply =
            sprite ? Lines{"bindTexture(0,bitmap)", "setAlphaTestMode(0)", "setBlendMode(0)", "setAlphaReference(0.5)",
                           "bindTexture(0,bitmap)"}
                   : Lines{"setAlphaTestMode(0)", "setBlendMode(0)", "setAlphaReference(0.5)"};
        EXPECT_EQ(canvasCalls([&] { shaderInterface->applyMaterial(state, values); }), firstApply) << i;
        // The same values again: only the uploads of setUniforms.
        EXPECT_EQ(canvasCalls([&] { shaderInterface->applyMaterial(state, values); }),
                  sprite ? Lines{"bindTexture(0,bitmap)"} : Lines{})
            << i;
        // The resets in c.end are sent although the material only used default values, so end does
        // not depend on what was applied.
        EXPECT_EQ(canvasCalls([&] { shaderInterface->end(state); }), c.end) << i;
        EXPECT_FALSE(shaderInterface->isActive());
        // Holds because the canvas passes setProgram(none) on to GL; a purely recording canvas
        // would not change the current program.
        EXPECT_EQ(GLSLProgram::current(), nullptr);
        expectNoGLError("table");
    }
}

// Follows one program through begin, begin again without an end, end, and a new begin. Building
// happens once, binding once per activation.
TEST_F(GLHDRProgram, FirstBeginBuildsTheProgramAndASecondBeginSendsNothing)
{
    qel_refptr<Shader> shader = createSpriteHDRShader(&scene);
    CProgramShaderInterface* shaderInterface = interfaceOf(shader);
    CGeneratedShaderProgram* program = programOf(shader);
    scenemanager::PaintState* state = scene.getPaintState();
    GLCallCounter counter;
    shaderInterface->begin(state);
    // One compile for each of the two stages, then one link.
    EXPECT_EQ(counter.calls("glCompileShaderARB"), 2u);
    EXPECT_EQ(counter.calls("glLinkProgramARB"), 1u);
    ASSERT_TRUE(program->hasProgram());
    EXPECT_EQ(GLSLProgram::current(), program->getProgram());
    // The two indexes stand for the sprite's uniforms, BaseTexture and HDRColor. The fragment text
    // uses both, so the linker keeps them and neither location is -1.
    EXPECT_GE(program->location(0), 0);
    EXPECT_GE(program->location(1), 0);

    // The counter starts again from zero, so the first build does not hide work done by the second
    // begin. The interface is still active here, and begin must notice that and not bind the
    // program again.
    counter.restart();
    shaderInterface->begin(state);
    EXPECT_EQ(counter.calls("glCompileShaderARB"), 0u);
    EXPECT_EQ(counter.calls("glLinkProgramARB"), 0u);
    EXPECT_EQ(counter.calls("glUseProgramObjectARB"), 0u);
    shaderInterface->end(state);
    EXPECT_EQ(GLSLProgram::current(), nullptr);

    // After an end the program has to be bound again, hence one glUseProgramObjectARB, but the
    // compiled object was kept.
    counter.restart();
    shaderInterface->begin(state);
    EXPECT_EQ(counter.calls("glCompileShaderARB"), 0u);
    EXPECT_EQ(counter.calls("glUseProgramObjectARB"), 1u);
    shaderInterface->end(state);
}

namespace {

// A program frame with a text that does not compile.
class BrokenShader : public CProgramShaderInterface {
public:
    class Program : public CGeneratedShaderProgram {
    public:
        using CGeneratedShaderProgram::CGeneratedShaderProgram;
        // This stage is valid, so the failure comes from the fragment text alone.
        Lines vertexLines() const override { return {"#version 110", "void main()", "{", "    gl_Position = ftransform();", "}", ""}; }
        Lines fragmentLines() const override
        {
            // The undeclared name stands on the fourth line of the text; the test looks for that
            // number in the printed listing.
            return {"#version 110", "void main()", "{", "    gl_FragColor = not_declared;", "}", ""};
        }
        // One name makes index 0 a legal argument to location(), so the test can see the -1 of a
        // program that was not built.
        Lines uniformNames() const override { return {"HDRColor"}; }
    };
    BrokenShader() { setProgramObject(new Program(this)); }
    // The values are ignored, which is why the test may pass a material object that belongs to
    // another shader.
    void copyMaterial(ReferenceQelOB*) override {}
};

} // namespace

// A failed build must show in three ways: setMaterialState returns false, the error goes to
// stderr, and the material is reported as not drawable from then on. The failure is remembered, so
// a broken text costs one compile attempt and not one per draw.
TEST_F(GLHDRProgram, ABrokenTextLeavesTheProcessRunningAndItsDrawsAreSkipped)
{
    qel_refptr<Shader> shader = scene.createShader();
    qel_refptr<BrokenShader> broken = new BrokenShader;
    shader->setShaderInterface(0, broken);
    qel_refptr<PixelMaterial> material = scene.createMaterial(shader, new ColorShaderAlphaHDR_Material, 0);

    EXPECT_TRUE(scene.drawsMaterial(material, 1)); // not tried yet
    // The capture wraps just the call that triggers the build, and is ended before the checks so
    // that their own output is not swallowed.
    testing::internal::CaptureStderr();
    const bool drawable = scene.setMaterialState(material);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(drawable);
    EXPECT_NE(log.find("not_declared"), std::string::npos) << log; // the log and the listing
    // Line numbers in the listing count from 1, so the faulty assignment, the fourth line of the
    // text, is printed after this prefix.
    EXPECT_NE(log.find("   4: "), std::string::npos) << log;
    EXPECT_EQ(GLSLProgram::current(), nullptr);
    EXPECT_EQ(broken->getGeneratedProgram()->location(0), -1);
    EXPECT_FALSE(broken->canDraw());
    EXPECT_FALSE(scene.drawsMaterial(material, 1));
    // Nothing is tried again.
    GLCallCounter counter;
    // The material is dropped before the journal is cleared, so the journal holds only the retry
    // and the final drop.
    scene.setMaterialState(nullptr, true);
    canvas.clearJournal();
    EXPECT_FALSE(scene.setMaterialState(material));
    EXPECT_EQ(counter.calls("glCompileShaderARB"), 0u);
    scene.setMaterialState(nullptr, true);
    // One setProgram(none) belongs to the refused material and one to the drop after it. At no
    // point is the broken program itself handed to the canvas.
    EXPECT_EQ(canvas.journal().calls("setProgram"), (Lines{"setProgram(none)", "setProgram(none)"}));
    EXPECT_EQ(canvas.state().program, nullptr);
}

// ---------------------------------------------------------------------------
// Drawing on Mesa into a half-float target, through the OpenGL canvas

namespace {

// Side of the square target in pixels. The pixel read back is (4, 4), well inside the quad.
constexpr int kTarget = 8;

class GLHDRDraw : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // The canvas is made only now, once the base set-up has run, whereas the scene manager was
        // constructed together with the fixture; it therefore gets its canvas by a call and not
        // through its constructor.
        canvas = testsupport::makeGLTestCanvas();
        scene.setCanvas(canvas.get());
        ASSERT_TRUE(GLEW_EXT_framebuffer_object);
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        // Only level 0 is created. The default minifying filter expects mipmaps and would leave
        // the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F_ARB, kTarget, kTarget, 0, GL_RGBA, GL_FLOAT, nullptr);
        // Unbound before it becomes the colour attachment, so no draw can sample the texture it is
        // writing to.
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffersEXT(1, &frameBuffer);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colour, 0);
        ASSERT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
        glViewport(0, 0, kTarget, kTarget);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // With both matrices at identity, ftransform() passes positions through, and the corners
        // at -1 and 1 land on the corners of the target.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // Material and program are let go first, then the default framebuffer is bound again before
    // the objects are deleted. The base tear-down comes last because the deletes are GL calls that
    // need the context.
    void TearDown() override
    {
        scene.setMaterialState(nullptr, true);
        GLSLProgram::useNone();
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDeleteFramebuffersEXT(1, &frameBuffer);
        glDeleteTextures(1, &colour);
        GLTest::TearDown();
    }

    // One quad over the whole target with the vertex colour and texture
    // coordinates 0..1, drawn with the material current.
    CVector4 draw(PixelMaterial* material, const CVector4& vertexColour)
    {
        EXPECT_TRUE(scene.setMaterialState(material));
        // The colour is current state and applies to all four vertices, so the interpolated
        // gl_Color is the same at every pixel.
        glColor4f(vertexColour.x, vertexColour.y, vertexColour.z, vertexColour.w);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex3f(-1, -1, 0);
        glTexCoord2f(1, 0);
        glVertex3f(1, -1, 0);
        glTexCoord2f(1, 1);
        glVertex3f(1, 1, 0);
        glTexCoord2f(0, 1);
        glVertex3f(-1, 1, 0);
        glEnd();
        // The material is dropped before the read, so each draw ends without one and the next
        // starts from the same state.
        scene.setMaterialState(nullptr, true);
        float pixel[4] = {};
        glReadPixels(kTarget / 2, kTarget / 2, 1, 1, GL_RGBA, GL_FLOAT, pixel);
        expectNoGLError("draw");
        return CVector4(pixel[0], pixel[1], pixel[2], pixel[3]);
    }

    qel_refptr<CGLCanvas> canvas;
    scenemanager::SceneManager scene;
    // Zero until created. The delete calls in TearDown ignore the name 0, so a set-up that stopped
    // early does not delete anything by mistake.
    GLuint colour = 0, frameBuffer = 0;
};

// The tolerance covers byte and half-float rounding and still separates the cases: an alpha of
// 0.502 wrongly multiplied by an HDRColor.w of 0.25 would read about 0.126.
void expectNear(const CVector4& got, const CVector4& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 0.01) << what;
    EXPECT_NEAR(got.y, want.y, 0.01) << what;
    EXPECT_NEAR(got.z, want.z, 0.01) << what;
    EXPECT_NEAR(got.w, want.w, 0.01) << what;
}

} // namespace

TEST_F(GLHDRDraw, HDRColorScalesBeyondOneAndEachProgramTreatsAlphaAsTabled)
{
    // Texel (0.6, 0.4, 0.2, 0.5) in bytes: 153, 102, 51, 128.
    qel_refptr<CGLBitmap> texel = makeBitmap(CVector4(0.6f, 0.4f, 0.2f, 0.5f));
    // 0.5 * 255 is 127.5 and is stored as 128, so the expected alpha is about 0.502 and not 0.5.
    const float a = 128.0f / 255.0f;
    const CVector4 t(153.0f / 255.0f, 102.0f / 255.0f, 51.0f / 255.0f, a);

    qel_refptr<Shader> sprite = createSpriteHDRShader(&scene);
    auto* spriteValues = new SpriteHDR_Material;
    spriteValues->BaseTexture = texel.get();
    // Red is 2 * 0.6 = 1.2, above one on purpose. Expected: (1.2, 0.8, 0.4, 0.502).
    spriteValues->HDRColor = CVector4(2, 2, 2, 1);
    qel_refptr<PixelMaterial> spriteMaterial = scene.createMaterial(sprite, spriteValues, 0);
    expectNear(draw(spriteMaterial, CVector4(1, 1, 1, 1)), CVector4(2 * t.x, 2 * t.y, 2 * t.z, t.w), "sprite");

    qel_refptr<Shader> plain = createSpriteNoZBufferChangeHDRShader(&scene);
    auto* plainValues = new SpriteNoZBufferChangeHDR_Material;
    plainValues->BaseTexture = texel.get();
    plainValues->HDRColor = CVector4(2, 2, 2, 0.25f); // alpha of HDRColor is not used
    qel_refptr<PixelMaterial> plainMaterial = scene.createMaterial(plain, plainValues, 0);
    expectNear(draw(plainMaterial, CVector4(1, 1, 1, 1)), CVector4(2 * t.x, 2 * t.y, 2 * t.z, t.w), "no z change");

    qel_refptr<Shader> colourSprite = createSpriteNoZBufferChange_ColorHDRShader(&scene);
    auto* colourValues = new SpriteNoZBufferChange_ColorHDR_Material;
    colourValues->BaseTexture = texel.get();
    colourValues->HDRColor = CVector4(2, 2, 2, 0.5f);
    qel_refptr<PixelMaterial> colourMaterial = scene.createMaterial(colourSprite, colourValues, 0);
    // Green is 0.4 * 2 * 0.5 = 0.4, so the factors cancel and t.y remains. Alpha takes all three
    // factors: 0.502 * 0.5 * 0.8, about 0.2.
    expectNear(draw(colourMaterial, CVector4(1, 0.5f, 1, 0.8f)),
               CVector4(2 * t.x, t.y, 2 * t.z, t.w * 0.5f * 0.8f), "coloured sprite");

    qel_refptr<Shader> colourAlpha = createColorShaderAlphaHDRShader(&scene);
    auto* alphaValues = new ColorShaderAlphaHDR_Material;
    alphaValues->HDRColor = CVector4(2, 2, 2, 0.25f);
    qel_refptr<PixelMaterial> alphaMaterial = scene.createMaterial(colourAlpha, alphaValues, 0);
    // Colour is the vertex colour doubled, 0.75 to 1.5. Alpha is the vertex alpha 0.6; the 0.25 in
    // HDRColor must leave no trace.
    expectNear(draw(alphaMaterial, CVector4(0.75f, 0.5f, 0.25f, 0.6f)), CVector4(1.5f, 1.0f, 0.5f, 0.6f),
               "colour alpha");
}

TEST_F(GLHDRDraw, AChangeOfHDRColorAloneSendsOnlyTheUniform)
{
    qel_refptr<CGLBitmap> texel = makeBitmap(CVector4(1, 1, 1, 1));
    qel_refptr<Shader> sprite = createSpriteHDRShader(&scene);
    auto* first = new SpriteHDR_Material;
    first->BaseTexture = texel.get();
    auto* second = new SpriteHDR_Material;
    second->BaseTexture = texel.get();
    second->HDRColor = CVector4(3, 3, 3, 1);
    qel_refptr<PixelMaterial> m1 = scene.createMaterial(sprite, first, 0);
    qel_refptr<PixelMaterial> m2 = scene.createMaterial(sprite, second, 0);
    // The first material puts program, texture and blend state in place before counting starts, so
    // the counter sees only the step from m1 to m2.
    scene.setMaterialState(m1);
    GLCallCounter counter;
    scene.setMaterialState(m2);
    EXPECT_EQ(counter.calls("glUniform4fARB"), 1u);
    EXPECT_EQ(counter.calls("glUniform1iARB"), 0u) << "the sampler's unit is unchanged";
    // The total over all counted calls, not just uniforms. It equals the single HDRColor upload,
    // so a redundant bind or state call would show here.
    const uint64_t all = counter.calls();
    EXPECT_EQ(all, 1u) << "fixed-function calls besides the one upload";
    scene.setMaterialState(nullptr, true);
    EXPECT_EQ(GLSLProgram::current(), nullptr);
}

TEST_F(GLHDRDraw, FromTheRestStateEveryShaderLeavesTheRestState)
{
    // Starts from the state that SpriteHDR's end sends, depth mode 12 and no polygon offset; the
    // checks below show it in GL as GL_LEQUAL with depth writes on.
    canvas->setDepthMode(12);
    canvas->setPolygonOffset(false, 0, 0);
    qel_refptr<CGLBitmap> texel = makeBitmap(CVector4(1, 1, 1, 1));
    const Factory factories[] = {createColorShaderAlphaHDRShader, createSpriteHDRShader,
                                 createSpriteNoZBufferChangeHDRShader, createSpriteNoZBufferChange_ColorHDRShader};
    for (Factory factory : factories) {
        qel_refptr<Shader> shader = factory(&scene);
        auto* values = new SpriteHDR_Material;
        values->BaseTexture = texel.get();
        // Differs from the default 0, 0 and 0.5, so alpha test and blending are really switched on
        // and end has something to undo.
        values->AlphaBlend = AlphaBlendState{1, 1, 0.25f};
        // The cast gives both branches one common pointer type, which the conditional operator
        // needs.
        qel_refptr<ReferenceQelOB> parameters =
            factory == createColorShaderAlphaHDRShader ? static_cast<ReferenceQelOB*>(new ColorShaderAlphaHDR_Material)
                                                       : values;
        if (factory == createColorShaderAlphaHDRShader) {
            static_cast<ColorShaderAlphaHDR_Material*>(parameters.get())->AlphaBlend = AlphaBlendState{1, 1, 0.25f};
            // On this path no reference holder took the sprite values, so they are freed by hand.
            // For the sprite shaders, parameters owns them.
            delete values;
        }
        qel_refptr<PixelMaterial> material = scene.createMaterial(shader, parameters, 0);
        // Entering and leaving without a draw is enough, since only the state left behind is
        // checked.
        scene.setMaterialState(material);
        scene.setMaterialState(nullptr, true);
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
        EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
        EXPECT_EQ(testsupport::glInteger(GL_DEPTH_FUNC), GL_LEQUAL);
        // Starts as false, so the check passes only if GL reports that depth writes are on.
        GLboolean writes = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
        EXPECT_TRUE(writes);
        EXPECT_EQ(testsupport::glInteger(GL_CURRENT_PROGRAM), 0);
        expectNoGLError("rest");
    }
}
