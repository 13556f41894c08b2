/*
 * Decides which materials can be shaded in one screen-wide draw and performs that draw. The two
 * programs, without and with fog, are built together on first use, and the outcome is remembered
 * as built or failed. A draw takes its inputs from the deferred global data, changes the GL state
 * for one quad and puts state and program back.
 */
#include "shader/deferred/Composition.h"

#include <string>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "core/Log.h"
#include "gl/GLApi.h"
#include "shader/GLSLProgram.h"
#include "shader/GLSLShader.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/deferred/DeferredGenerators.h"
#include "shader/deferred/DeferredGlobalData.h"

namespace {

// The quad lies on the far plane: the depth test "greater" keeps it off the
// pixels the G-buffer left at the far depth (the sky).
const char* const kVertexText = "#version 110\n"
                                "void main()\n"
                                "{\n"
                                "    gl_Position = vec4(gl_Vertex.xy, 1.0, 1.0);\n"
                                "}\n";

std::string fragmentText(bool fog)
{
    std::string text = "#version 110\n"
                       "uniform sampler2D qel_composedcolour;\n"
                       "uniform sampler2D qel_composeddiffuse;\n"
                       "uniform vec2 qel_composedscale;\n";
    // The colour target's alpha holds the fog factor its G-buffer program
    // took from the fragment's fog depth.
    text += "void main()\n"
            "{\n"
            "    vec2 uv = gl_FragCoord.xy*qel_composedscale;\n"
            "    vec4 colour = texture2D(qel_composedcolour, uv);\n"
            "    vec4 fragcolor = (texture2D(qel_composeddiffuse, uv)+gl_LightModel.ambient)*"
            "vec4(colour.rgb, 1.0);\n";
    // The two texts differ only here, so the choice of fog is made when the programs are built and
    // not by a uniform.
    if (fog)
        text += "    gl_FragColor = mix(fragcolor, gl_Fog.color, colour.a);\n";
    else
        text += "    gl_FragColor = fragcolor;\n";
    text += "}\n";
    return text;
}

} // namespace

bool deferredComposable(const CAdvancedMaterial* material)
{
    // The null test has to stand first, since the later calls read the material. A normal map of
    // mode 1 does not rule a material out, because deferredParallaxApplies is false for it.
    return material && material->getBlendMode() == 0 && !material->getSpecularSource() &&
           !material->getEmissionSource() && deferredRefractionCode(material) == 0 &&
           !deferredParallaxApplies(material) && material->getSkinningBones() == 0 &&
           material->getDiffuseSource() != nullptr;
}

CDeferredComposition::CDeferredComposition() = default;

CDeferredComposition::~CDeferredComposition() = default;

void CDeferredComposition::release()
{
    for (SProgram& p : m_programs)
        p = SProgram();
    // Clearing both flags lets the next ensurePrograms build again, also after a failure.
    m_built = false;
    m_failed = false;
}

bool CDeferredComposition::build(SProgram& p, bool fog)
{
    qel_refptr<GLSLShader> vs(new GLSLShader(CBaseShader::kVertex));
    qel_refptr<GLSLShader> fs(new GLSLShader(CBaseShader::kFragment));
    vs->setSource(kVertexText);
    fs->setSource(fragmentText(fog));
    qel_refptr<GLSLProgram> program(new GLSLProgram);
    if (!vs->compile() || !fs->compile())
        return false;
    program->setVertexShader(vs.get());
    program->setFragmentShader(fs.get());
    if (!program->link())
        return false;
    // The slot is filled only after a successful link, so a failed build leaves it as it was.
    p.program = program;
    p.colour = program->getUniformLocation("qel_composedcolour");
    p.light = program->getUniformLocation("qel_composeddiffuse");
    p.scale = program->getUniformLocation("qel_composedscale");
    return true;
}

bool CDeferredComposition::ensurePrograms()
{
    // A failure is kept as well as a success; otherwise each draw would compile again and log
    // again.
    if (!m_built && !m_failed) {
        m_built = build(m_programs[0], false) && build(m_programs[1], true);
        if (!m_built) {
            // Drops the first program when only the second failed. It has to come before m_failed
            // is set, because release clears that flag.
            release();
            m_failed = true;
            qelLogLine("CDeferredComposition: the composition program cannot be used; every material is shaded "
                       "over its geometry");
        }
    }
    return m_built;
}

bool CDeferredComposition::draw(CQelCanvas* canvas, bool fog)
{
    CDeferredGlobalData* g = CDeferredGlobalData::getInstance();
    CQelBitmap* colour = g->materialColourTarget.get();
    CQelBitmap* light = g->diffuseLightTarget.get();
    if (!canvas || !colour || !light || !ensurePrograms())
        return false;
    const int w = colour->getWidth(), h = colour->getHeight();
    if (w <= 0 || h <= 0)
        return false;
    SProgram& p = m_programs[fog ? 1 : 0];
    // The attribute stack does not cover the program in use, so it is remembered here and restored
    // by hand at the end.
    GLSLProgram* previous = GLSLProgram::current();
    canvas->bindTexture(0, colour);
    canvas->bindTexture(1, light);
    ORB_GL(glPushAttrib)(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT);
    ORB_GL(glDisable)(GL_BLEND);
    ORB_GL(glDisable)(GL_ALPHA_TEST);
    ORB_GL(glDisable)(GL_CULL_FACE);
    ORB_GL(glEnable)(GL_DEPTH_TEST);
    // The quad has depth 1.0, so "greater" passes only where the stored depth is below 1.0.
    ORB_GL(glDepthFunc)(GL_GREATER);
    // Writing the quad's depth would replace the G-buffer's, which the shading pass compares with
    // "equal".
    ORB_GL(glDepthMask)(GL_FALSE);
    ORB_GL(glPolygonMode)(GL_FRONT_AND_BACK, GL_FILL);
    p.program->use();
    p.program->setUniform1i(p.colour, 0);
    p.program->setUniform1i(p.light, 1);
    // Turns pixel positions into texture coordinates: at a width of 800 the first pixel's centre,
    // 0.5, becomes 0.5/800, the centre of the first texel.
    p.program->setUniform2f(p.scale, 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
    ORB_GL(glRectf)(-1.0f, -1.0f, 1.0f, 1.0f);
    ORB_GL(glPopAttrib)();
    if (previous)
        GLSLProgram::useProgram(previous);
    else
        GLSLProgram::useNone();
    return true;
}
