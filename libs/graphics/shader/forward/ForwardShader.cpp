/*
 * Shared base of the forward shaders: vertex layouts, the begin, material and end cycle,
 * installation into a scene manager and light setup. installForwardShader hands an interface its
 * manager and canvas, and the vertex description is built from its layout at that point. While
 * drawing, begin sets the derived class's state and marks all properties, applyMaterial copies a
 * material and flushes the queued properties to the canvas, and end resets the state. The light
 * functions stand apart from this cycle and write directly to eight canvas light slots.
 */
#include "shader/forward/ForwardShader.h"

#include "canvas/Canvas.h"
#include "engine/IntLight.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"
#include "vertex/VertexDescription.h"

namespace forwardlayout {
namespace {
// Usage and type codes handed to setElement. Each element below reads usage, byte offset,
// component count, type.
constexpr int kPosition = 0, kNormal = 1, kColour = 2, kUnit0 = 5, kUnit1 = 6;
constexpr int kFloat = 0, kByte = 1;
} // namespace

const ForwardVertexLayout kColour16 = {16, 2, {{kPosition, 0, 3, kFloat}, {kColour, 12, 4, kByte}}};
const ForwardVertexLayout kSprite20 = {20, 2, {{kPosition, 0, 3, kFloat}, {kUnit0, 12, 2, kFloat}}};
// Elements are packed without gaps: three position floats take bytes 0 to 11, two unit 0 floats 12
// to 19 and four colour bytes 20 to 23, hence stride 24.
const ForwardVertexLayout kSpriteColour24 = {
    24, 3, {{kPosition, 0, 3, kFloat}, {kUnit0, 12, 2, kFloat}, {kColour, 20, 4, kByte}}};
const ForwardVertexLayout kTextured32 = {
    32, 3, {{kPosition, 0, 3, kFloat}, {kNormal, 12, 3, kFloat}, {kUnit0, 24, 2, kFloat}}};
const ForwardVertexLayout kVoxel52 = {52,
                                      5,
                                      {{kPosition, 0, 3, kFloat},
                                       {kNormal, 12, 3, kFloat},
                                       {kUnit0, 24, 2, kFloat},
                                       {kUnit1, 32, 4, kFloat},
                                       {kColour, 48, 4, kByte}}};
// Unit 1 has three floats here against four in kVoxel52, so the colour moves from offset 48 to 44
// and the stride shrinks by 4.
const ForwardVertexLayout kVoxelDepth48 = {48,
                                           5,
                                           {{kPosition, 0, 3, kFloat},
                                            {kNormal, 12, 3, kFloat},
                                            {kUnit0, 24, 2, kFloat},
                                            {kUnit1, 32, 3, kFloat},
                                            {kColour, 44, 4, kByte}}};
const ForwardVertexLayout kMultiTexture28 = {
    28, 3, {{kPosition, 0, 3, kFloat}, {kUnit0, 12, 2, kFloat}, {kUnit1, 20, 2, kFloat}}};
const ForwardVertexLayout kSkinned36 = {
    36, 3, {{kPosition, 0, 3, kFloat}, {kNormal, 12, 3, kFloat}, {kUnit0, 24, 3, kFloat}}};
const ForwardVertexLayout kSkinnedWeighted52 = {
    52,
    4,
    {{kPosition, 0, 3, kFloat}, {kNormal, 12, 3, kFloat}, {kUnit0, 24, 3, kFloat}, {kUnit1, 36, 4, kFloat}}};
} // namespace forwardlayout

// Returns null without a canvas, for a stride of zero or less, or when the canvas creates nothing,
// so callers must test the result.
CQelVertexDescription* makeVertexDescription(CQelCanvas* canvas, const ForwardVertexLayout& layout)
{
    if (!canvas || layout.stride <= 0)
        return nullptr;
    CQelVertexDescription* description = canvas->createVertexDescription(layout.stride, layout.count);
    if (!description)
        return nullptr;
    for (int i = 0; i < layout.count; ++i) {
        const ForwardVertexLayout::Element& e = layout.elements[i];
        description->setElement(i, e.usage, e.offset, e.components, e.type);
    }
    description->finish();
    return description;
}

CForwardShader::~CForwardShader() = default;

void CForwardShader::begin(scenemanager::PaintState* /*state*/)
{
    m_active = 1;
    if (m_canvas)
        beginState(*m_canvas);
    // The canvas may hold other values since the last end, so the next flush must send every
    // property, including those whose stored value does not change.
    m_updates.markAll();
}

void CForwardShader::end(scenemanager::PaintState* /*state*/)
{
    if (m_canvas)
        endState(*m_canvas);
    m_active = 0;
}

void CForwardShader::leaveMaterial(scenemanager::PaintState* /*state*/, ReferenceQelOB* /*parameters*/)
{
    m_material = 0;
}

void CForwardShader::applyMaterial(scenemanager::PaintState* /*state*/, ReferenceQelOB* parameters)
{
    m_material = 1;
    // Must precede the flush: the setters called from here queue the changes that it sends.
    copyMaterial(parameters);
    flushChanges();
}

void CForwardShader::flushChanges()
{
    const int count = m_updates.getCount();
    const int properties = propertyCount();
    for (int i = 0; i < count && m_canvas; ++i) {
        const int index = m_updates.get(i);
        // An entry of -1 stands for all properties; other indices outside the range are skipped.
        // With two properties, the entries 1 and -1 send 1, then 0 and 1.
        if (index == -1) {
            for (int p = 0; p < properties; ++p)
                sendProperty(*m_canvas, p);
        } else if (index >= 0 && index < properties) {
            sendProperty(*m_canvas, index);
        }
    }
    // Runs without a canvas too, although nothing was sent then; setCanvas marks everything again
    // for the canvas that follows.
    m_updates.update();
}

void CForwardShader::attachCanvas(CQelCanvas* canvas)
{
    // The qualified call bypasses the override below and its markAll; begin marks everything
    // before drawing anyway.
    frShaderInterface::setCanvas(canvas);
    // getVertexLayout is virtual, so this has to run on a fully constructed object; called from
    // the base constructor it would see the empty layout.
    m_description = makeVertexDescription(canvas, getVertexLayout());
}

void CForwardShader::setCanvas(CQelCanvas* canvas)
{
    frShaderInterface::setCanvas(canvas);
    // A different canvas has received none of the stored values, so all of them are due again.
    m_updates.markAll();
}

const ForwardVertexLayout& CForwardShader::getVertexLayout() const
{
    static const ForwardVertexLayout none;
    return none;
}

scenemanager::Shader* installForwardShader(scenemanager::SceneManager* manager, CForwardShader* pass0,
                                           CForwardShader* pass1, int32_t passMask)
{
    // The interfaces are owned by the shader from here on, or freed.
    qel_refptr<CForwardShader> first(pass0), second(pass1);
    // On this and the next early return the two local references free both interfaces, unless
    // someone else holds them.
    if (!manager || !pass0)
        return nullptr;
    scenemanager::Shader* shader = manager->createShader();
    if (!shader)
        return nullptr;
    for (CForwardShader* i : {pass0, pass1}) {
        if (!i)
            continue;
        i->setSceneManager(manager);
        // Builds the vertex description, so it has to come before the getVertexDescription test
        // below.
        i->attachCanvas(manager->getCanvas());
    }
    // Only pass 0's description is given to the shader; the one built for pass 1 stays with its
    // interface.
    if (pass0->getVertexDescription())
        shader->setVertexDescription(pass0->getVertexDescription());
    shader->setPassMask(passMask);
    shader->setShaderInterface(0, pass0);
    if (pass1)
        shader->setShaderInterface(1, pass1);
    return shader;
}

void resetLightColours(CQelCanvas* canvas)
{
    if (!canvas)
        return;
    // setupLightsAtPoint sets neither ambient nor specular, so the values written here stay in
    // force through its calls.
    for (int j = 0; j < 8; ++j) {
        canvas->setLightAmbient(j, CVector4(0.0f, 0.0f, 0.0f, 1.0f));
        canvas->setLightSpecular(j, CVector4(1.0f, 1.0f, 1.0f, 1.0f));
        canvas->setLightSpot(j, 180.0f, 0.0f);
    }
}

void setupLightsAtPoint(CQelCanvas* canvas, const CVector3& point, scenemanager::SceneManager* manager)
{
    if (!canvas)
        return;
    scenemanager::IntLight* lights[8] = {};
    // Goes in as the capacity of the array and comes back as the number of lights found.
    int found = 8;
    if (manager)
        manager->collectInstances(point, lights, &found);
    else
        found = 0;
    if (found < 0)
        found = 0;
    // Keeps the loop inside both the array and the eight canvas slots.
    if (found > 8)
        found = 8;
    int j = 0;
    for (int i = 0; i < found; ++i) {
        const scenemanager::IntLight* light = lights[i];
        if (!light)
            continue;
        switch (light->getType()) {
        case scenemanager::IntLight::kDirectional: canvas->setLightEnabled(j, 1); break;
        case scenemanager::IntLight::kPoint: canvas->setLightEnabled(j, 2); break;
        case scenemanager::IntLight::kSpot: canvas->setLightEnabled(j, 3); break;
        default: break;
        }
        const CVector3 p = light->getPosition();
        canvas->setLightPosition(j, CVector4(p.x, p.y, p.z, 1.0f));
        canvas->setLightDirection(j, light->getDirection());
        canvas->setLightSpot(j, light->getSpotCutoff(), light->getSpotCutoff());
        // Scales the colour but not alpha: intensity 2 with appearance factor 0.5 gives 1 and
        // leaves the colour unchanged, while factor 0 makes the light black yet still uses a slot.
        const float intensity = light->getIntensity() * light->getAppearanceFactor();
        const CVector3 c = light->getColor();
        canvas->setLightDiffuse(j, CVector4(c.x * intensity, c.y * intensity, c.z * intensity, 1.0f));
        canvas->setLightAttenuation(j, 16.0f, 1.0f, light->getLinearAttenuation(), light->getQuadraticAttenuation());
        // Advances only for non-null lights, so used slots stay contiguous: A, null, B fill slots
        // 0 and 1.
        ++j;
    }
    // Switches off the remaining slots, which could still be enabled from an earlier point with
    // more lights. With no manager this covers all eight.
    for (; j < 8; ++j)
        canvas->setLightEnabled(j, 0);
}
