/*
 * Draws a small noise texture once per view size and hands the same texture back until the size
 * changes. ensure() is the way in: it checks its arguments, builds the program on first need,
 * creates the bitmap and calls draw(), which renders one rectangle into it through a temporary
 * frame buffer. The view size is recorded only after a draw that worked, so a recorded size stands
 * for a finished table. A failed program build is remembered until release(), while a failed
 * bitmap or draw is tried again on the next call.
 */
#include "shader/deferred/ShadowJitter.h"

#include "bitmap/PixelFormat.h"
#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "core/Log.h"
#include "gl/FrameBuffer.h"
#include "gl/GLApi.h"
#include "shader/GLSLProgram.h"
#include "shader/GLSLShader.h"

namespace {

const int32_t kJitterFormat = TBitmapFormat{2, 32, 32, true}.pack();

// Takes the vertex as the clip-space position with no matrix, so the rectangle from -1 to 1 in
// draw() fills the target whatever matrices are set.
const char* const kJitterVertex = "#version 110\n"
                            "void main()\n"
                            "{\n"
                            "    gl_Position = gl_Vertex;\n"
                            "}\n";

} // namespace

// The text is built on the first call and lives until the program ends, so callers may keep the
// reference. fract gives 0 up to 1 and the -0.5 centres it: 0.75 becomes 0.25, so the jitter goes
// both ways.
const std::string& shadowJitterRandFunction()
{
    static const std::string text = "float rand(vec2 co) {\n"
                                    " return fract(sin(dot(co.xy, vec2(12.9898,78.233)))*43758.5453)-0.5;\n"
                                    "}\n";
    return text;
}

CShadowJitterTable::CShadowJitterTable() = default;

CShadowJitterTable::~CShadowJitterTable() = default;

void CShadowJitterTable::release()
{
    // Clearing the failure flag as well lets the next ensure() compile the program again.
    m_bitmap = nullptr;
    m_program = nullptr;
    m_programFailed = false;
    m_width = m_height = 0;
}

CQelBitmap* CShadowJitterTable::ensure(CQelCanvas* canvas, int width, int height)
{
    if (!canvas || width <= 0 || height <= 0)
        return nullptr;
    if (m_bitmap && m_width == width && m_height == height)
        return m_bitmap.get();
    // The old table goes before any step that can fail, so getBitmap() cannot return one of a
    // former size.
    m_bitmap = nullptr;
    m_width = m_height = 0;
    if (m_programFailed)
        return nullptr;
    // m_program is set only once both shaders compile and the link succeeds, so a non-null pointer
    // means a usable program.
    if (!m_program) {
        qel_refptr<GLSLShader> vs(new GLSLShader(CBaseShader::kVertex));
        qel_refptr<GLSLShader> fs(new GLSLShader(CBaseShader::kFragment));
        vs->setSource(kJitterVertex);
        fs->setSource("#version 110\n" + shadowJitterRandFunction() +
                      "void main()\n"
                      "{\n"
                      "    gl_FragColor = vec4(rand(gl_FragCoord.xy), rand(gl_FragCoord.xy+vec2(1.0,0.0)),\n"
                      "                        rand(gl_FragCoord.xy+vec2(1.0,1.0)), 0.0);\n"
                      "}\n");
        qel_refptr<GLSLProgram> program(new GLSLProgram);
        if (vs->compile() && fs->compile()) {
            program->setVertexShader(vs.get());
            program->setFragmentShader(fs.get());
            if (program->link())
                m_program = program;
        }
        if (!m_program) {
            m_programFailed = true;
            qelLogLine("CShadowJitterTable: the jitter program cannot be used; soft cube shadows are not jittered");
            return nullptr;
        }
    }
    qel_refptr<CQelBitmap> bitmap(canvas->createBitmap());
    if (!bitmap)
        return nullptr;
    // Read at texel centres only, and never between two texels.
    bitmap->setWrapS(3);
    bitmap->setWrapT(3);
    bitmap->setMagFilter(0);
    bitmap->setMinFilter(0);
    // The margin covers offsets past the right and top edges: a 1920 x 1080 view gets a 1928 x
    // 1088 table.
    bitmap->setSize(width + kMargin, height + kMargin, kJitterFormat);
    // draw() takes its target and size from m_bitmap, so it is set first and dropped again on
    // failure.
    m_bitmap = bitmap;
    if (!draw()) {
        m_bitmap = nullptr;
        return nullptr;
    }
    // The view size without the margin is kept, since it is compared with the next call's
    // arguments.
    m_width = width;
    m_height = height;
    return m_bitmap.get();
}

bool CShadowJitterTable::draw()
{
    const int w = m_bitmap->getWidth(), h = m_bitmap->getHeight();
    // Read before fbo->bind() replaces the current frame buffer.
    CFrameBufferObject* previous = CFrameBufferObject::current();
    GLSLProgram* previousProgram = GLSLProgram::current();
    qel_refptr<CFrameBufferObject> fbo(new CFrameBufferObject(w, h));
    fbo->bind();
    fbo->attachTexture(0, 0, m_bitmap.get());
    fbo->setDrawBuffers({0});
    const bool complete = CFrameBufferObject::checkStatus();
    if (complete) {
        // Blending, tests, a colour mask or line mode left by the caller would alter or drop
        // texels, so each is set here and brought back by glPopAttrib.
        ORB_GL(glPushAttrib)(GL_VIEWPORT_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                             GL_STENCIL_BUFFER_BIT | GL_POLYGON_BIT | GL_SCISSOR_BIT);
        ORB_GL(glViewport)(0, 0, w, h);
        ORB_GL(glDisable)(GL_BLEND);
        ORB_GL(glDisable)(GL_DEPTH_TEST);
        ORB_GL(glDisable)(GL_STENCIL_TEST);
        ORB_GL(glDisable)(GL_SCISSOR_TEST);
        ORB_GL(glDisable)(GL_CULL_FACE);
        ORB_GL(glDisable)(GL_ALPHA_TEST);
        ORB_GL(glColorMask)(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        ORB_GL(glPolygonMode)(GL_FRONT_AND_BACK, GL_FILL);
        m_program->use();
        ORB_GL(glRectf)(-1.0f, -1.0f, 1.0f, 1.0f);
        ORB_GL(glPopAttrib)();
    } else {
        qelLogLine("CShadowJitterTable: the jitter target is incomplete");
    }
    // The attribute stack holds neither the program nor the frame buffer, so both are restored by
    // hand, also when the target was incomplete.
    if (previousProgram)
        GLSLProgram::useProgram(previousProgram);
    else
        GLSLProgram::useNone();
    if (previous) {
        previous->bind();
    } else {
        CFrameBufferObject::unbind();
        CFrameBufferObject::restoreDrawBuffer();
    }
    return complete;
}
