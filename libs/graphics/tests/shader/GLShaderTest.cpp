// GLSL shader and program objects on a real context: compiling and linking
// the engine's text form, the failure reports on standard error, uniforms,
// attaching stages, destruction, and the one record of the current program
// that the OpenGL canvas shares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/BaseProgram.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "shader/GLSLProgram.h"
#include "shader/GLSLShader.h"

using orb::gl::GLCallCounter;
using testsupport::GLTest;
using testsupport::makeGLTestCanvas;

namespace {

// The engine's form: no #version line, fixed-function built-ins.
const char* const kVertexText = "uniform mat4 shift;\n"
                                "void main()\n"
                                "{\n"
                                "    gl_Position = shift * ftransform();\n"
                                "    gl_FrontColor = gl_Color;\n"
                                "}\n";
// The pixel is the vertex colour times tint, so drawing in white gives the tint itself. Both
// uniforms are read by the shaders, so both get a location when the program links.
const char* const kFragmentText = "uniform vec4 tint;\n"
                                  "void main()\n"
                                  "{\n"
                                  "    gl_FragColor = gl_Color * tint;\n"
                                  "}\n";

// A failed compile is reported here with the text, but the shader is returned all the same,
// because the check does not stop the test. The caller gets the only reference: handed straight to
// a program's setter, the shader then lives exactly as long as the program keeps it.
qel_refptr<GLSLShader> compiledShader(int kind, const std::string& text)
{
    qel_refptr<GLSLShader> shader = new GLSLShader(kind);
    shader->setSource(text);
    EXPECT_TRUE(shader->compile()) << text;
    return shader;
}

// A linked program of the two texts above.
qel_refptr<GLSLProgram> linkedProgram()
{
    // Each call makes its own program with its own two shaders, so two programs from here share no
    // state. Both stages are attached before the link. Linking does not make the program current;
    // a test has to call use() before it sets uniforms or draws.
    qel_refptr<GLSLProgram> program = new GLSLProgram;
    program->setVertexShader(compiledShader(CBaseShader::kVertex, kVertexText));
    program->setFragmentShader(compiledShader(CBaseShader::kFragment, kFragmentText));
    EXPECT_TRUE(program->link());
    return program;
}

// The program object OpenGL has bound.
GLhandleARB boundProgram() { return glGetHandleARB(GL_PROGRAM_OBJECT_ARB); }

// Whatever the test bound is unbound afterwards; the record starts empty.
class GLShader : public GLTest {
protected:
    // The base fixture is set up first because useNone() calls OpenGL even when the record is
    // already empty.
    void SetUp() override
    {
        GLTest::SetUp();
        GLSLProgram::useNone();
    }
    // The reverse order of SetUp: unbinding still calls OpenGL, so it comes before the base
    // fixture is taken down.
    void TearDown() override
    {
        GLSLProgram::useNone();
        GLTest::TearDown();
    }
};

// Goes the whole way from text to pixel: compile, link, bind, set both uniforms, draw and read
// back. It covers what the status flags alone cannot show, that the uniform values reach the
// running shaders.
TEST_F(GLShader, FixedFunctionTextWithoutVersionCompilesLinksAndDraws)
{
    ASSERT_TRUE(GLSLProgram::isSupported());
    qel_refptr<GLSLProgram> program = linkedProgram();
    EXPECT_TRUE(program->getVertexShader()->isCompiled());
    EXPECT_TRUE(program->getFragmentShader()->isCompiled());
    EXPECT_EQ(program->readiness(), 2);

    // The program really runs: a white quad over the window comes out in
    // the tint.
    program->use();
    // Uniform values go to the current program, so use() has to come before the setters. The
    // default matrix has to leave positions unchanged for the quad to land over the window.
    program->setUniformMatrix4(program->getUniformLocation("shift"), CMatrix());
    program->setUniformVec4(program->getUniformLocation("tint"), CVector4(0.0f, 1.0f, 0.0f, 1.0f));
    // With both matrices at identity, ftransform() passes the corners through, so -1 to 1 spans
    // the whole viewport and the pixel read at 10, 10 lies inside the quad.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Without this, depth values already in the buffer could reject the quad.
    glDisable(GL_DEPTH_TEST);
    // White (1, 1, 1, 1) times the tint (0, 1, 0, 1) is (0, 1, 0, 1), read back as the bytes 0,
    // 255, 0.
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    GLubyte pixel[4] = {};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);
}

// Checks the listing twice for each text: as the tail of what compile() writes to standard error,
// and as the direct result of numberedListing().
TEST_F(GLShader, FailedCompileWritesTheLogThenTheNumberedText)
{
    struct Case {
        const char* text;
        const char* listing;
    };
    const Case cases[] = {
        {"a\nb", "   1: a\n   2: b\n"},
        {"a\nb\n", "   1: a\n   2: b\n"},                 // no empty last line
        {"a\n\nb\n", "   1: a\n   2: \n   3: b\n"},      // an empty line counts
        {"\n", "   1: \n"},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10", "   1: 1\n   2: 2\n   3: 3\n   4: 4\n   5: 5\n"
                                         "   6: 6\n   7: 7\n   8: 8\n   9: 9\n  10: 10\n"},
    };
    for (const Case& c : cases) {
        qel_refptr<GLSLShader> shader = new GLSLShader(CBaseShader::kFragment);
        shader->setSource(c.text);
        // The capture opens right before compile() and closes right after it, so the text holds
        // only what that call wrote and can be compared exactly.
        testing::internal::CaptureStderr();
        const bool compiled = shader->compile();
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(compiled) << c.text;
        EXPECT_FALSE(shader->isCompiled());
        const std::string log = shader->getInfoLog();
        EXPECT_FALSE(log.empty());
        // The order is the log as getInfoLog() returns it, one newline, then the listing. For
        // "a\nb" the output ends in "   1: a\n   2: b\n".
        EXPECT_EQ(written, log + "\n" + c.listing) << c.text;
        EXPECT_EQ(GLSLShader::numberedListing(c.text), c.listing);
    }

    // The shader keeps working: new text compiles.
    qel_refptr<GLSLShader> shader = new GLSLShader(CBaseShader::kFragment);
    // The first line is valid by itself; the stray word on the second makes the compile fail.
    shader->setSource("void main() { gl_FragColor = vec4(1.0); }\nbroken");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(shader->compile());
    // The output is dropped here, but the capture still has to be closed before another one can
    // start.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(shader->getSource(), "void main() { gl_FragColor = vec4(1.0); }\nbroken");
    shader->setSource(kFragmentText);
    EXPECT_TRUE(shader->compile());
    EXPECT_TRUE(shader->isCompiled());
    // The text is the same as the one just compiled, and the state is cleared even so: setSource()
    // does not compare.
    shader->setSource(kFragmentText);
    EXPECT_FALSE(shader->isCompiled()); // new text is not compiled yet
}

// Guards against a log cut off at a fixed buffer size, for a shader and for a program. The names
// are longer than the 300 characters asked for, so finding one whole in the log shows that it was
// not shortened.
TEST_F(GLShader, LongLogsAreWrittenWhole)
{
    // Names of 400 characters end up in the driver's messages.
    const std::string name(400, 'q');
    qel_refptr<GLSLShader> broken = new GLSLShader(CBaseShader::kFragment);
    // The name with the "z" is declared nowhere, so the compiler has to report it, all 401
    // characters of it.
    broken->setSource("void main() { gl_FragColor = vec4(" + name + "z); }\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(broken->compile());
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_GT(broken->getInfoLog().size(), 300u);
    EXPECT_NE(broken->getInfoLog().find(name + "z"), std::string::npos) << broken->getInfoLog();
    // Position 0 means the output starts with the complete log. The listing that follows is not
    // compared here.
    EXPECT_EQ(written.find(broken->getInfoLog() + "\n"), 0u);

    // A call of a function that is declared but nowhere defined fails the
    // link, which writes the program's log (no listing).
    qel_refptr<GLSLProgram> program = new GLSLProgram;
    program->setVertexShader(compiledShader(CBaseShader::kVertex, kVertexText));
    // A declared function without a body is valid within one shader, so compiledShader() still
    // expects success; the missing body comes to light only at the link.
    program->setFragmentShader(compiledShader(
        CBaseShader::kFragment, "vec4 " + name + "y();\nvoid main() { gl_FragColor = " + name + "y(); }\n"));
    // Opened after both stages have compiled, so only the link's output is captured.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(program->link());
    written = testing::internal::GetCapturedStderr();
    EXPECT_GT(program->getInfoLog().size(), 300u);
    EXPECT_NE(program->getInfoLog().find(name + "y"), std::string::npos) << program->getInfoLog();
    EXPECT_EQ(written, program->getInfoLog() + "\n");
}

// The record of the current program decides whether a bind is sent. The call counts show what was
// sent, and boundProgram() shows what OpenGL really has, so a record that drifts from the context
// is noticed.
TEST_F(GLShader, UseSkipsTheCurrentProgramAndUseNoneAlwaysUnbinds)
{
    qel_refptr<GLSLProgram> first = linkedProgram();
    qel_refptr<GLSLProgram> second = linkedProgram();
    // Created after both programs are linked, so the calls made in building them are not counted.
    GLCallCounter counter;
    first->use();
    EXPECT_EQ(counter.calls("glUseProgramObjectARB"), 1u);
    EXPECT_EQ(boundProgram(), first->getHandle());
    EXPECT_TRUE(GLSLProgram::isCurrent(first.get()));

    counter.restart();
    first->use();
    GLSLProgram::useProgram(first.get());
    // The total over all functions is zero: a repeated bind does not even ask OpenGL what is
    // bound.
    EXPECT_EQ(counter.calls(), 0u);

    GLSLProgram::useProgram(second.get());
    EXPECT_EQ(counter.calls("glUseProgramObjectARB"), 1u);
    EXPECT_EQ(boundProgram(), second->getHandle());
    EXPECT_FALSE(GLSLProgram::isCurrent(first.get()));

    counter.restart();
    GLSLProgram::useNone();
    GLSLProgram::useNone();
    // Two calls for two useNone(), although the record was empty before the second. Unlike use(),
    // it does not rely on the record, so the fixture can call it whatever the record says.
    EXPECT_EQ(counter.calls("glUseProgramObjectARB"), 2u);
    EXPECT_EQ(boundProgram(), 0u);
    EXPECT_EQ(GLSLProgram::current(), nullptr);
    // Null stands for "no program", so it counts as current while the record is empty.
    EXPECT_TRUE(GLSLProgram::isCurrent(nullptr));
}

// OpenGL puts off deleting a program that is in use, so deletion alone would leave the old handle
// bound. Destruction therefore has to unbind the program as well as clear the record.
TEST_F(GLShader, DestroyingTheCurrentProgramUnbindsItAndEmptiesTheRecord)
{
    qel_refptr<GLSLProgram> program = linkedProgram();
    program->use();
    // This drops the only reference, so the destructor runs here while the program is still
    // current.
    program.release();
    EXPECT_EQ(GLSLProgram::current(), nullptr);
    // Nothing draws with the deleted program afterwards.
    EXPECT_EQ(boundProgram(), 0u);

    // The next program binds, even one made at the same address.
    program = linkedProgram();
    GLCallCounter counter;
    program->use();
    // If the record still held the old pointer, a new program at that address would look current
    // and use() would skip the bind.
    EXPECT_EQ(counter.calls("glUseProgramObjectARB"), 1u);
    EXPECT_EQ(boundProgram(), program->getHandle());
}

TEST_F(GLShader, SettersSendNothingForLocationMinusOne)
{
    qel_refptr<GLSLProgram> program = linkedProgram();
    program->use();
    // This is the answer for a name the program does not have, so callers may pass a lookup's
    // result straight to a setter.
    EXPECT_EQ(program->getUniformLocation("notThere"), -1);
    // Started after the lookup, so only the setters are counted. The program is current, so it is
    // the location that keeps them quiet.
    GLCallCounter counter;
    program->setUniform1f(-1, 1);
    program->setUniform2f(-1, 1, 2);
    program->setUniform3f(-1, 1, 2, 3);
    program->setUniform4f(-1, 1, 2, 3, 4);
    program->setUniformVec2(-1, CVector2(1, 2));
    program->setUniformVec3(-1, CVector3(1, 2, 3));
    program->setUniformVec4(-1, CVector4(1, 2, 3, 4));
    program->setUniform1i(-1, 1);
    program->setUniform2i(-1, 1, 2);
    program->setUniform3i(-1, 1, 2, 3);
    program->setUniform4i(-1, 1, 2, 3, 4);
    program->setUniformMatrix4(-1, CMatrix());
    EXPECT_EQ(counter.calls(), 0u);
}

// A value the program holds is not sent again; what reaches OpenGL is
// always what was set last.
TEST_F(GLShader, AnUnchangedUniformIsNotSentAgain)
{
    qel_refptr<GLSLProgram> program = linkedProgram();
    qel_refptr<GLSLProgram> other = linkedProgram();
    // Looked up in one program but used with the other too, which relies on the same texts getting
    // the same locations in both.
    const int tint = program->getUniformLocation("tint");
    ASSERT_NE(tint, -1);
    // Reads the value from OpenGL by handle, not from what the program object remembers, and works
    // whether or not the program is bound.
    auto held = [&](GLSLProgram* p) {
        GLfloat v[4] = {};
        glGetUniformfvARB(p->getHandle(), tint, v);
        return CVector4(v[0], v[1], v[2], v[3]);
    };
    program->use();
    GLCallCounter counter;
    program->setUniform4f(tint, 1, 2, 3, 4);
    program->setUniform4f(tint, 1, 2, 3, 4);
    program->setUniformVec4(tint, CVector4(1, 2, 3, 4));
    // Three calls, one send: the four-float setter and the vector setter share one remembered
    // value.
    EXPECT_EQ(counter.calls("glUniform4fARB"), 1u);
    // One changed component, 4 to 5, is enough for the whole vector to be sent again.
    program->setUniform4f(tint, 1, 2, 3, 5);
    EXPECT_EQ(counter.calls("glUniform4fARB"), 2u);
    EXPECT_EQ(held(program.get()), CVector4(1, 2, 3, 5));

    // Bound again later, the program still holds its value: nothing is sent.
    other->use();
    // The other program is current here, so the nines go into its own storage and leave the first
    // program's value alone.
    other->setUniform4f(tint, 9, 9, 9, 9);
    program->use();
    counter.restart();
    program->setUniform4f(tint, 1, 2, 3, 5);
    EXPECT_EQ(counter.calls("glUniform4fARB"), 0u);

    // A setter of the other program object while this one is current sends
    // to the current program, which then forgets what it held there.
    other->setUniform4f(tint, 7, 7, 7, 7);
    EXPECT_EQ(held(program.get()), CVector4(7, 7, 7, 7));
    counter.restart();
    // The value equals the last one set through this object, but OpenGL now holds sevens. Skipping
    // it as unchanged would leave (7, 7, 7, 7) in place.
    program->setUniform4f(tint, 1, 2, 3, 5);
    EXPECT_EQ(counter.calls("glUniform4fARB"), 1u);
    EXPECT_EQ(held(program.get()), CVector4(1, 2, 3, 5));

    // Linking again resets every uniform: the next value is sent.
    ASSERT_TRUE(program->link());
    program->use();
    counter.restart();
    program->setUniform4f(tint, 1, 2, 3, 5);
    // The link put tint back to zero. Had the remembered (1, 2, 3, 5) survived it, this call would
    // be skipped and the program would draw with zeros.
    EXPECT_EQ(counter.calls("glUniform4fARB"), 1u);
    EXPECT_EQ(held(program.get()), CVector4(1, 2, 3, 5));
    expectNoGLError("uniform values");
}

// Fixes the layout at the border: CMatrix stores rows one after another, while OpenGL hands the
// values back column by column.
TEST_F(GLShader, MatrixGoesInByRowsAndReadsBackByColumns)
{
    qel_refptr<GLSLProgram> program = linkedProgram();
    program->use();
    const int location = program->getUniformLocation("shift");
    ASSERT_NE(location, -1);
    CMatrix rows;
    // The values 1 to 16 are all different, so any misplaced element shows. Row 0, column 1 is
    // m[1] = 2 and must come back at index 4; row 1, column 0 is m[4] = 5 and must come back at
    // index 1.
    for (int i = 0; i < 16; ++i)
        rows.m[i] = float(i + 1);
    GLCallCounter counter;
    program->setUniformMatrix4(location, rows);
    EXPECT_EQ(counter.calls("glUniformMatrix4fvARB"), 1u);
    float columns[16] = {};
    glGetUniformfvARB(program->getHandle(), location, columns);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(columns[c * 4 + r], rows.m[r * 4 + c]) << "row " << r << " column " << c;
}

// Follows one stage slot through set, set again, replace and clear, checking the reference counts,
// the attach and detach calls and OpenGL's own list of attached objects together.
TEST_F(GLShader, SettingAStageAgainReattachesItAndNullReleasesIt)
{
    qel_refptr<GLSLProgram> program = new GLSLProgram;
    // Asks OpenGL what is attached. There is room for four handles, and count tells how many were
    // filled in.
    auto attached = [&] {
        GLsizei count = 0;
        GLhandleARB objects[4] = {};
        glGetAttachedObjectsARB(program->getHandle(), 4, &count, objects);
        return std::vector<GLhandleARB>(objects, objects + count);
    };
    // A plain pointer holds no reference, so once set, the program is the only owner. The pointer
    // is good only until another shader takes the slot.
    GLSLShader* vertex = new GLSLShader(CBaseShader::kVertex);
    GLCallCounter counter;
    program->setVertexShader(vertex);
    EXPECT_EQ(counter.calls("glAttachObjectARB"), 1u);
    EXPECT_EQ(counter.calls("glDetachObjectARB"), 0u);
    EXPECT_EQ(vertex->getRefCount(), 1);
    EXPECT_EQ(program->getVertexShader(), vertex);
    EXPECT_EQ(program->getFragmentShader(), nullptr);

    counter.restart();
    // The program holds the last reference to the very shader it is given. Letting go of the old
    // one before taking the new one would destroy it, so the count has to stay at 1 throughout.
    program->setVertexShader(vertex);
    EXPECT_EQ(counter.calls("glDetachObjectARB"), 1u);
    EXPECT_EQ(counter.calls("glAttachObjectARB"), 1u);
    EXPECT_EQ(vertex->getRefCount(), 1);
    EXPECT_EQ(attached(), std::vector<GLhandleARB>{vertex->getHandle()});

    // Another shader replaces it; the old one, held by nobody else, goes.
    qel_refptr<GLSLShader> other = new GLSLShader(CBaseShader::kVertex);
    counter.restart();
    program->setVertexShader(other);
    EXPECT_EQ(counter.calls("glDetachObjectARB"), 1u);
    EXPECT_EQ(counter.calls("glDeleteObjectARB"), 1u);
    EXPECT_EQ(counter.calls("glAttachObjectARB"), 1u);
    // One reference is this test's, the other the program's.
    EXPECT_EQ(other->getRefCount(), 2);
    EXPECT_EQ(attached(), std::vector<GLhandleARB>{other->getHandle()});

    counter.restart();
    // Null only detaches. The test's own reference remains, so the shader is not deleted.
    program->setVertexShader(nullptr);
    EXPECT_EQ(counter.calls("glDetachObjectARB"), 1u);
    EXPECT_EQ(counter.calls("glAttachObjectARB"), 0u);
    EXPECT_EQ(other->getRefCount(), 1);
    EXPECT_EQ(program->getVertexShader(), nullptr);
    EXPECT_TRUE(attached().empty());
}

TEST_F(GLShader, DestroyingAProgramDeletesItThenReleasesItsShaders)
{
    // Held by the test as well as the program, unlike the vertex shader below, so the two show
    // both outcomes of the release.
    qel_refptr<GLSLShader> kept = compiledShader(CBaseShader::kFragment, kFragmentText);
    qel_refptr<GLSLProgram> program = new GLSLProgram;
    program->setVertexShader(compiledShader(CBaseShader::kVertex, kVertexText));
    program->setFragmentShader(kept);
    GLCallCounter counter;
    program.release();
    // The program and its vertex shader; the fragment shader lives on.
    EXPECT_EQ(counter.calls("glDeleteObjectARB"), 2u);
    // No explicit detach is needed: deleting a program object detaches its shaders.
    EXPECT_EQ(counter.calls("glDetachObjectARB"), 0u);
    EXPECT_EQ(kept->getRefCount(), 1);
    EXPECT_TRUE(kept->isCompiled());
}

// The OpenGL canvas switches programs through the same record.
class GLProgramSwitch : public GLShader {};

TEST_F(GLProgramSwitch, CanvasSwitchesThroughTheRecord)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    qel_refptr<GLSLProgram> program = linkedProgram();
    // The program is set through the base canvas type, as code that does not know the OpenGL
    // canvas would do it.
    CQelCanvas* base = canvas.get();
    GLCallCounter counter;
    base->setProgram(program);
    EXPECT_EQ(counter.calls("glUseProgramObjectARB"), 1u);
    EXPECT_EQ(boundProgram(), program->getHandle());
    EXPECT_EQ(canvas->getProgram(), program.get());

    counter.restart();
    base->setProgram(program);
    program->use();
    // Both ways of binding find the program in the shared record, so neither sends anything.
    EXPECT_EQ(counter.calls(), 0u);

    // After the canvas switched to no program, the program binds again.
    base->setProgram(nullptr);
    EXPECT_EQ(boundProgram(), 0u);
    EXPECT_EQ(GLSLProgram::current(), nullptr);
    counter.restart();
    program->use();
    EXPECT_EQ(counter.calls("glUseProgramObjectARB"), 1u);
    EXPECT_EQ(boundProgram(), program->getHandle());
    // The canvas sees a program bound elsewhere.
    EXPECT_EQ(canvas->getProgram(), program.get());
}

// Modes 3 and 4 are the 2D ones here, 0 and 1 the 3D ones. Entering 2D unbinds the program and
// remembers it; going back to 3D binds whatever is remembered by then.
TEST_F(GLProgramSwitch, TwoDModesTakeTheProgramOffAndThreeDModesBindItAgain)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    qel_refptr<GLSLProgram> program = linkedProgram();
    // Starts from a 3D mode, so the switch to mode 3 below is a real change from 3D to 2D.
    canvas->switchDrawMode(0);
    GLSLProgram::useProgram(program); // bound by the engine, not the canvas
    canvas->switchDrawMode(3);
    EXPECT_EQ(boundProgram(), 0u);
    EXPECT_EQ(GLSLProgram::current(), nullptr);
    canvas->switchDrawMode(0);
    // The canvas was never given this program, so it must have taken it from the record when it
    // entered 2D.
    EXPECT_EQ(boundProgram(), program->getHandle());
    EXPECT_TRUE(GLSLProgram::isCurrent(program));

    // A program set while in 2D is the one the 3D mode binds.
    qel_refptr<GLSLProgram> other = linkedProgram();
    canvas->switchDrawMode(4);
    canvas->setProgram(other);
    // The last setting made in 2D counts, null included: the program set just before is dropped
    // and mode 1 binds nothing.
    canvas->setProgram(nullptr);
    canvas->switchDrawMode(1);
    EXPECT_EQ(boundProgram(), 0u);
    canvas->setProgram(other);
    canvas->switchDrawMode(3);
    // Setting the program again while it is off must not lose it: mode 0 still binds it.
    canvas->setProgram(other);
    canvas->switchDrawMode(0);
    EXPECT_EQ(boundProgram(), other->getHandle());
}

// A remembered program can be destroyed before the 3D mode returns. The canvas must then neither
// keep it alive nor bind it from a leftover pointer.
TEST_F(GLProgramSwitch, ProgramDestroyedDuringTwoDIsNotBoundAgain)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    qel_refptr<GLSLProgram> program = linkedProgram();
    canvas->switchDrawMode(0);
    canvas->setProgram(program);
    canvas->switchDrawMode(3);
    // The program is not current at this moment, so clearing the current record is not enough;
    // what the canvas remembered has to go too.
    program.release();
    GLCallCounter counter;
    canvas->switchDrawMode(0);
    // Not even an unbinding call is sent, as nothing is bound and nothing is left to bind.
    EXPECT_EQ(counter.calls("glUseProgramObjectARB"), 0u);
    EXPECT_EQ(boundProgram(), 0u);
    EXPECT_EQ(canvas->getProgram(), nullptr);
}

} // namespace
