/*
 * Draws the materials of one pass by choosing, for each material, which of its configurations the
 * draw protocol runs. supportsPass decides whether a material takes part, applyMaterial picks the
 * index through indexFor and starts the protocol, and setupInstance draws with that same index, so
 * it must follow applyMaterial. leaveMaterial undoes the culling change, and end closes the
 * protocol. The index applied last is the state that links these calls.
 */
#include "shader/advanced/AdvancedShaderShader.h"

#include <cmath>
#include <limits>

#include "canvas/Canvas.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/advanced/AdvancedShaderMaterial.h"
#include "shader/forward/SkinnedShaders.h"

namespace {

bool twoSided(const AdvancedShader_Material* material)
{
    return material && material->getMaterial() && material->getMaterial()->getTwoSided();
}

// False for a null material, an index without a configuration and a configuration without a
// program, so callers can pass any index, even a negative one.
bool hasProgram(const AdvancedShader_Material* material, int pass)
{
    const CComposeShaderConfiguration* c = material ? material->getCombination(pass) : nullptr;
    return c && c->hasProgram();
}

// What a missing program of the pass means for the frame.
const char* missingProgramConsequence(const AdvancedShader_Material* material, int pass)
{
    switch (pass) {
    case 1:
    case 5: return "its meshes cast no shadow";
    case 2:
        // The shading pass still draws the meshes, over G-buffer texels that
        // are not theirs.
        return hasProgram(material, 3) ? "its meshes are left out of the G-buffer and drawn flat and unlit"
                                       : "its meshes are not drawn";
    case 4: return "its light is not drawn";
    default: return "its meshes are not drawn";
    }
}

} // namespace

AdvancedShader_Shader::AdvancedShader_Shader(scenemanager::SceneManager* manager, CQelCanvas* canvas, int passIndex)
    : m_passIndex(passIndex), m_appliedIndex(passIndex), m_protocol(canvas)
{
    m_sceneManager = manager;
    m_canvas = canvas;
}

AdvancedShader_Shader::~AdvancedShader_Shader() = default;

float AdvancedShader_Shader::farthestFogDepth(const CMatrix& projection)
{
    const float infinity = std::numeric_limits<float>::infinity();
    auto row = [&projection](int r, float a, float b, float c, float d) {
        return projection.get(r, 0) == a && projection.get(r, 1) == b && projection.get(r, 2) == c &&
               projection.get(r, 3) == d;
    };
    if (row(3, 0.0f, 0.0f, 0.0f, 1.0f))
        return 1.0f; // w = 1: the fog depth is the window depth
    // w = s z_eye (s = -1 looking down -z, +1 down +z), and z_clip = a z_eye
    // + b meets w at the far plane z_eye = b / (s - a), where w = s b / (s - a).
    // The fog depth is the window depth (at most 1) times w.
    const float s = projection.get(3, 2);
    // w may depend on eye z alone, and clip z must not depend on x or y, or the far plane would
    // not lie at one depth. Rows 0 and 1 are not tested, so off-centre frustums qualify.
    if (!(row(3, 0.0f, 0.0f, s, 0.0f) && (s == 1.0f || s == -1.0f)) || projection.get(2, 0) != 0.0f ||
        projection.get(2, 1) != 0.0f)
        return infinity;
    const float a = projection.get(2, 2), b = projection.get(2, 3);
    // With near 1 and far 3, looking down -z, a = -2 and b = -3, so this gives 3 / (-1 + 2) = 3. A
    // projection without a far plane has a = s; the division then gives no finite value and
    // infinity is returned.
    const float far = s * b / (s - a);
    return std::isfinite(far) && far > 0.0f ? far : infinity;
}

int AdvancedShader_Shader::indexFor(const AdvancedShader_Material* material) const
{
    // The composed configuration wins over the fog-free twin, and is used in passes 2 and 4 only.
    if ((m_passIndex == 2 || m_passIndex == 4) && m_composedIndex >= 0 && hasProgram(material, m_composedIndex))
        return m_composedIndex;
    if (m_fogFreeTwin < 0 || !m_canvas || !hasProgram(material, m_fogFreeTwin))
        return m_passIndex;
    // The projection and fog are read at each application, so the same material can get the twin
    // in one and the pass's own index in the next.
    const float depth = farthestFogDepth(m_canvas->getProjectionTransform());
    return m_canvas->fogFactorIsZeroUpTo(depth) ? m_fogFreeTwin : m_passIndex;
}

CPropertyLoadInfo AdvancedShader_Shader::loadInfoFor(AdvancedShader_Material* material, int index) const
{
    CPropertyLoadInfo info;
    if (material) {
        info.material = material->getMaterial();
        info.light = material->getLight();
        info.configuration = material->getCombination(index);
    }
    info.canvas = m_canvas;
    return info;
}

bool AdvancedShader_Shader::supportsPass(ReferenceQelOB* parameters, int pass)
{
    auto* material = dynamic_cast<AdvancedShader_Material*>(parameters);
    if (!material)
        return false;
    // The pass's own configuration is required even where a composed or fog-free one may be
    // applied, because indexFor falls back to it.
    CComposeShaderConfiguration* configuration = material->getCombination(m_passIndex);
    if (!configuration)
        return false;
    // Tested before the program check, so a composed material without a shading program of its own
    // is not reported as missing one.
    if (m_passIndex == 3 && m_composedIndex >= 0 && hasProgram(material, m_composedIndex))
        return false; // the composition shades it
    if (!configuration->hasProgram()) {
        configuration->reportMissingProgram(missingProgramConsequence(material, m_passIndex));
        return false;
    }
    const CAdvancedMaterial* description = material->getMaterial();
    if (description && description->getCastsShadow())
        return true;
    // Reached without a material record too, which counts as casting no shadow. The pass argument
    // decides here, not m_passIndex.
    return pass != 1 && pass != 5;
}

bool AdvancedShader_Shader::castsShadow(ReferenceQelOB* parameters) const
{
    const auto* material = dynamic_cast<const AdvancedShader_Material*>(parameters);
    const CAdvancedMaterial* description = material ? material->getMaterial() : nullptr;
    return description && description->getCastsShadow();
}

void AdvancedShader_Shader::begin(scenemanager::PaintState* /*state*/) { m_lastLeft = nullptr; }

void AdvancedShader_Shader::applyMaterial(scenemanager::PaintState* /*state*/, ReferenceQelOB* parameters)
{
    auto* material = dynamic_cast<AdvancedShader_Material*>(parameters);
    // Kept for setupInstance, which must fill its load info from the configuration applied here
    // and not choose again. Parameters of another class cast to null, which gives the pass's own
    // index and a load info holding just the canvas.
    m_appliedIndex = indexFor(material);
    ++m_applications;
    if (m_appliedIndex != m_passIndex)
        ++m_twinApplications;
    CPropertyLoadInfo info = loadInfoFor(material, m_appliedIndex);
    m_protocol.setCanvas(m_canvas);
    m_protocol.apply(info);
    if (twoSided(material) && m_canvas)
        m_canvas->setCullMode(0);
}

void AdvancedShader_Shader::leaveMaterial(scenemanager::PaintState* /*state*/, ReferenceQelOB* parameters)
{
    auto* material = dynamic_cast<AdvancedShader_Material*>(parameters);
    // A counted reference, so the material stays alive until begin clears it or another one is
    // left.
    m_lastLeft = material;
    // Mode 2 is set outright, not restored from a saved value, so a different cull mode set before
    // a two-sided material does not survive it.
    if (twoSided(material) && m_canvas)
        m_canvas->setCullMode(2);
}

void AdvancedShader_Shader::end(scenemanager::PaintState* /*state*/)
{
    m_protocol.setCanvas(m_canvas);
    m_protocol.end();
}

void AdvancedShader_Shader::setupInstance(const CMatrix& /*matrix*/, const CMatrix& /*inverse*/,
                                          scenemanager::PaintState* state, ReferenceQelOB* parameters)
{
    auto* material = dynamic_cast<AdvancedShader_Material*>(parameters);
    CPropertyLoadInfo info = loadInfoFor(material, m_appliedIndex);
    info.instanceData = poseOfPaintState(state);
    // The configuration in use is the one applied last.
    m_protocol.drawInstance(info, 0, 0);
}
