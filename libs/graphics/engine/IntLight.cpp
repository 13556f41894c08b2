/*
 * Keeps the lights of a scene and plans their shadow-map sizes against a memory budget. Setters
 * store their value first and then pass it to the view or the advanced light, so
 * applyToAdvancedLight can later fill a new record from the stored state. The controller's think
 * compares the counted shadow memory with the budget, adjusts the resolution factor the lights
 * share, recomputes wanted sizes and retires shadows built for another size. Retiring only moves
 * the current shader and advanced light into the previous slots; the byte count changes later,
 * through setShadowMapSize or the light's destructor.
 */
#include "engine/IntLight.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/Numeric.h"
#include "engine/MeshDescription.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/forward/SceneShader.h"
#include "shader/forward/SceneManager.h"

namespace scenemanager {

// --- IntLight

IntLight::IntLight(IntLightController* controller) : m_controller(controller)
{
    SceneManager* scene = m_controller ? m_controller->getSceneManager() : nullptr;
    if (scene) {
        m_view = scene->createView(0);
        if (m_view) {
            m_view->user = this;
            m_view->level = kMonsterMeshMode;
            m_view->onChanged = &IntLight::onViewChanged;
            // This box matches the default state, position 0 and radius 4, so the view agrees with
            // the light before any setter runs.
            scene->updateViewBox(m_view, CVector3(-4.0f, -4.0f, -4.0f), CVector3(4.0f, 4.0f, 4.0f));
        }
    }
    // A new light keeps the wanted size 128 until the next recomputation;
    // the others do not depend on it.
}

// Reads the scene manager through the plain m_controller pointer, so a non-null controller must
// still exist when the last reference to the light goes.
IntLight::~IntLight()
{
    SceneManager* scene = m_controller ? m_controller->getSceneManager() : nullptr;
    if (scene) {
        // A negative radius means setRadius made this light's view the global one; it is withdrawn
        // before the view itself is removed.
        if (m_radius < 0.0f)
            scene->setGlobalView(nullptr);
        if (m_view)
            scene->removeView(m_view);
        m_view = nullptr;
        if (m_countedBytes != 0)
            m_controller->addShadowMemory(-m_countedBytes);
    }
    m_countedBytes = 0;
    m_shadowMapWidth = 0;
    m_shadowMapHeight = 0;
    m_shadowExcludedGroups.clear();
    m_previousLightShader = nullptr;
    detach(m_previousAdvancedLight);
    m_lightShader = nullptr;
    detach(m_advancedLight);
}

// The owner is cleared only when it is this light, because setAdvancedLight on another light may
// have taken the record over. This happens before the slot is emptied, since dropping the
// reference may free the record.
void IntLight::detach(qel_refptr<CAdvancedLight>& slot)
{
    if (slot && slot->getOwner() == this)
        slot->setOwner(nullptr);
    slot = nullptr;
}

// The cast relies on the owner being an IntLight, which is what setAdvancedLight stores.
IntLight* IntLight::ownerOf(const CAdvancedLight* light)
{
    return light ? static_cast<IntLight*>(light->getOwner()) : nullptr;
}

void IntLight::setViewBox()
{
    SceneManager* scene = m_controller->getSceneManager();
    if (!scene || !m_view)
        return;
    // The box is a cube around the light: position (10, 0, 0) with radius 4 spans 6 to 14 in x and
    // -4 to 4 in y and z.
    const CVector3 half(m_radius, m_radius, m_radius);
    scene->updateViewBox(m_view, m_position - half, m_position + half);
}

void IntLight::setPosition(const CVector3& position)
{
    m_position = position;
    if (!m_controller->getSceneManager())
        return;
    setViewBox();
    if (m_advancedLight)
        m_advancedLight->setPosition(position);
    m_controller->computeWantedShadowSize(this);
}

void IntLight::setDirection(const CVector3& direction)
{
    m_direction = direction;
    if (m_controller->getSceneManager() && m_advancedLight)
        m_advancedLight->setDirection(-direction);
}

void IntLight::setSpotExponent(float exponent)
{
    m_spotExponent = exponent;
    if (m_controller->getSceneManager() && m_advancedLight)
        m_advancedLight->setSpotExponent(exponent);
}

void IntLight::setSpotCutoff(float degrees)
{
    m_spotCutoff = degrees;
    if (m_controller->getSceneManager() && m_advancedLight)
        m_advancedLight->setSpotCutoff(degrees);
}

void IntLight::setRadius(float radius)
{
    // The old sign must be read before m_radius is overwritten, as the global view is switched
    // only when the sign changes. Radius 0 is neither global nor spatial.
    const bool wasGlobal = m_radius < 0.0f;
    m_radius = radius;
    SceneManager* scene = m_controller->getSceneManager();
    if (!scene)
        return;
    if (m_view)
        m_view->spatial = radius > 0.0f;
    const bool isGlobal = radius < 0.0f;
    if (!isGlobal && wasGlobal)
        scene->setGlobalView(nullptr);
    else if (isGlobal && !wasGlobal)
        scene->setGlobalView(m_view);
    setViewBox();
    applyToAdvancedLight();
    m_controller->computeWantedShadowSize(this);
}

void IntLight::setAttenuation(float linear, float quadratic)
{
    m_linearAttenuation = linear;
    m_quadraticAttenuation = quadratic;
    applyToAdvancedLight();
}

void IntLight::setColor(const CVector3& color)
{
    m_color = color;
    applyToAdvancedLight();
}

void IntLight::setIntensity(float intensity)
{
    m_intensity = intensity;
    applyToAdvancedLight();
}

// Picks a letter by elapsed steps. With pattern "abz", step 0.5 and start 0, time 1.25 gives
// quotient 2.5, index 2 and 'z', so 25/26. Time -1.25 gives -2.5, truncated to -2, then -2 + 3 = 1
// and 'b', so 1/26.
float IntLight::getAppearanceFactor() const
{
    const int length = m_appearance.length();
    if (length <= 0)
        return 1.0f;
    SceneManager* scene = m_controller ? m_controller->getSceneManager() : nullptr;
    const double t = scene ? scene->getTime() : 0.0;
    int index = 0;
    if (m_appearanceStep > 0.0) {
        const double q = (t - m_appearanceStart) / m_appearanceStep;
        if (std::isfinite(q)) {
            // The remainder is taken in double, before the cast, so a huge quotient cannot
            // overflow an int.
            double r = std::fmod(std::trunc(q), static_cast<double>(length));
            if (r < 0.0)
                r += length;
            index = std::clamp(static_cast<int>(r), 0, length - 1);
        }
    }
    const int code = std::clamp(static_cast<int>(*m_appearance.at(index)), int('a'), int('z'));
    return static_cast<float>(code - 'a') / 26.0f;
}

// Unlike retireShadow, this keeps nothing as the previous pair, and it drops the objects even when
// the flag is unchanged.
void IntLight::setCastShadow(int32_t flag)
{
    m_castShadow = flag;
    detach(m_advancedLight);
    m_lightShader = nullptr;
}

int64_t IntLight::shadowBytes(int32_t type, int32_t width, int32_t height)
{
    const int64_t perTexel = type == kDirectional ? 4 : 24;
    return static_cast<int64_t>(width) * static_cast<int64_t>(height) * perTexel;
}

void IntLight::setShadowMapSize(int32_t width, int32_t height)
{
    if (width == m_shadowMapWidth && height == m_shadowMapHeight)
        return;
    if (m_controller->getSceneManager()) {
        // Subtract what was counted, whatever the type is now.
        const int64_t bytes = shadowBytes(m_type, width, height);
        // Only the difference is booked. A point light going from 128x128 to 256x256 adds 1572864
        // - 393216 = 1179648 bytes, and m_countedBytes lets the destructor give back exactly what
        // was added.
        m_controller->addShadowMemory(bytes - m_countedBytes);
        m_countedBytes = bytes;
    }
    m_shadowMapWidth = width;
    m_shadowMapHeight = height;
}

void IntLight::setAdvancedLight(CAdvancedLight* light)
{
    if (light == m_advancedLight.get())
        return;
    // Holds the new record while the old one is released, in case that release would drop the last
    // other reference to it.
    qel_refptr<CAdvancedLight> keep(light);
    detach(m_advancedLight);
    m_advancedLight = light;
    if (light)
        light->setOwner(this);
}

void IntLight::releasePrevious()
{
    m_previousLightShader = nullptr;
    detach(m_previousAdvancedLight);
}

void IntLight::applyToAdvancedLight()
{
    CAdvancedLight* a = m_advancedLight;
    if (!a)
        return;
    a->setRadius(m_radius < 0.0f ? 512.0f : m_radius);
    a->setQuadraticAttenuation(m_quadraticAttenuation);
    a->setPosition(m_position);
    a->setType(m_type);
    a->setDirection(-m_direction);
    a->setSpotExponent(m_spotExponent);
    a->setSpotCutoff(m_spotCutoff);
    a->setColor(m_color);
    a->setIntensity(m_intensity);
}

// Without a light shader there is no finished shadow to keep, so nothing moves. That also makes a
// second call harmless: the first one emptied m_lightShader, and the previous pair is not
// overwritten with nulls.
void IntLight::retireShadow()
{
    if (!m_lightShader)
        return;
    detach(m_previousAdvancedLight);
    m_previousLightShader = m_lightShader;
    m_previousAdvancedLight = m_advancedLight;
    m_lightShader = nullptr;
    // Emptied without detach on purpose: the same record now sits in the previous slot and must
    // keep this light as its owner until releasePrevious or the next retirement.
    m_advancedLight = nullptr;
}

// The stored value counts think calls, since think is what advances the frame counter.
void IntLight::markPainted() { m_lastPaintedFrame = m_controller->getFrameCounter(); }

void IntLight::clearShadowExcludedGroups()
{
    m_shadowExcludedGroups.clear();
    if (m_advancedLight)
        m_advancedLight->invalidateSurfaces();
}

void IntLight::addShadowExcludedGroup(void* group)
{
    m_shadowExcludedGroups.push_back(group);
    if (m_advancedLight)
        m_advancedLight->invalidateSurfaces();
}

void IntLight::onViewChanged(SceneView* /*view*/, void* light, const CBox& box, const CMatrix* transform)
{
    auto* self = static_cast<IntLight*>(light);
    if (!self)
        return;
    // A surface may change the light's advanced light or its list while it
    // is told: both are read again before every call.
    for (int i = 0; self->m_advancedLight && i < self->m_advancedLight->getSurfaceCount(); ++i) {
        // The strong reference keeps the surface alive through the call, even if the call removes
        // it from the advanced light.
        qel_refptr<CBaseDrawAbleSurface> surface = self->m_advancedLight->getSurface(i);
        if (surface)
            surface->invalidateRegion(box, transform, 0);
    }
}

// --- IntLightController

IntLightController::IntLightController(SceneManager* sceneManager) : m_sceneManager(sceneManager)
{
    m_lights.reserve(20);
}

IntLightController::~IntLightController()
{
    std::vector<IntLight*> lights;
    // The list is emptied before the lights are released, so a removeLight call made meanwhile
    // finds index -1 and returns.
    lights.swap(m_lights);
    for (IntLight* light : lights) {
        light->m_listIndex = -1;
        light->decRef();
    }
}

IntLight* IntLightController::createLight()
{
    auto* light = new IntLight(this);
    // This reference belongs to the list and is given back by removeLight or the controller's
    // destructor. The caller gets a plain pointer and needs its own reference to outlive that.
    light->incRef();
    light->m_listIndex = static_cast<int32_t>(m_lights.size());
    m_lights.push_back(light);
    return light;
}

void IntLightController::removeLight(IntLight* light)
{
    if (!light)
        return;
    const int32_t index = light->m_listIndex;
    // The slot is compared as well as the range, so a light from another controller with a valid
    // index is not mistaken for one of this list.
    if (index < 0 || index >= static_cast<int32_t>(m_lights.size()) || m_lights[static_cast<size_t>(index)] != light)
        return;
    // The last light fills the gap: removing B from A, B, C, D leaves A, D, C. List indices are
    // therefore not stable. When the light is itself the last, its index is written here and then
    // set to -1 below, so that order matters.
    IntLight* last = m_lights.back();
    m_lights[static_cast<size_t>(index)] = last;
    last->m_listIndex = index;
    m_lights.pop_back();
    light->m_listIndex = -1;
    light->decRef();
}

void IntLightController::setCameraPosition(const CVector3& position)
{
    // The distance is measured from the last accepted position, so small moves add up: three steps
    // of 0.9 in one direction trigger at 2.7. The negated test also rejects a NaN distance.
    if (!(position.distanceTo(m_cameraPosition) > 2.0f))
        return;
    m_cameraPosition = position;
    computeAllWantedShadowSizes();
}

namespace {

// x / w of the projection of p, with |w| below 0.0001 replaced by 0.0001.
float projectedX(const CMatrix& m, float x, float y, float z)
{
    // Elements 12 to 15 are the row that yields w and 0 to 3 the row that yields x. A tiny
    // negative w also becomes +0.0001.
    float w = m.m[12] * x + m.m[13] * y + m.m[14] * z + m.m[15];
    if (std::fabs(w) < 0.0001f)
        w = 0.0001f;
    return (m.m[0] * x + m.m[1] * y + m.m[2] * z + m.m[3]) / w;
}

const CMatrix& perspective(float fovy)
{
    static const CMatrix p60 = [] {
        CMatrix m;
        m.SetPerspective(60.0f, 1.0f, 0.01f, 1024.0f);
        return m;
    }();
    static const CMatrix p90 = [] {
        CMatrix m;
        m.SetPerspective(90.0f, 1.0f, 0.01f, 1024.0f);
        return m;
    }();
    // Any angle other than 60 selects the 90 degree matrix.
    return fovy == 60.0f ? p60 : p90;
}

} // namespace

// With a standard perspective matrix the quotient is about 887 * radius / (D * factor). Radius 4,
// distance 10 and factor 8 give 44.3, so 44 goes to textureSizeFor; doubling the factor halves it
// to 22. A radius of zero or below ends at the lower clamp, 16.
int32_t IntLightController::wantedShadowSize(float radius, float distance, int32_t factor)
{
    // Distances under 2 count as 2, which stops the size growing further as the camera reaches the
    // light.
    const float D = distance < 2.0f ? 2.0f : distance;
    const CMatrix& p60 = perspective(60.0f);
    const float s1 = (projectedX(p60, 1.0f, 0.0f, -D) - projectedX(p60, 0.0f, 0.0f, -D)) * 0.5f * 512.0f;
    const float texel = (1.0f / s1) * static_cast<float>(factor);
    const CMatrix& p90 = perspective(90.0f);
    const float s2 = (projectedX(p90, texel, 0.0f, -radius) - projectedX(p90, 0.0f, 0.0f, -radius)) * 0.5f;
    const float n = 1.0f / s2;
    int32_t size;
    // Catches NaN, zero, denormal and infinite quotients before the integer cast; a NaN distance
    // ends here and yields 128.
    if (std::isnan(n) || std::fabs(n) < FLT_MIN || std::fabs(n) > FLT_MAX)
        size = 128;
    else
        size = static_cast<int32_t>(std::clamp(std::trunc(n), 16.0f, 1024.0f));
    return textureSizeFor(size);
}

// Also refreshes m_distance, which think uses to rank lights. Existing shadow maps stay as they
// are until the light is retired.
void IntLightController::computeWantedShadowSize(IntLight* light)
{
    if (!light)
        return;
    const float d = light->m_position.distanceTo(m_cameraPosition);
    light->m_distance = d;
    light->setWantedSize(wantedShadowSize(light->m_radius, d, m_resolutionFactor));
    ++m_recomputeCount;
}

void IntLightController::computeAllWantedShadowSizes()
{
    for (IntLight* light : m_lights)
        computeWantedShadowSize(light);
}

int64_t IntLightController::retireOversizedShadows(const std::vector<IntLight*>& lights)
{
    const int64_t memory = m_shadowMemory;
    for (IntLight* light : lights)
        if (light->m_wantedWidth < light->createdWantedWidth && light->m_wantedHeight < light->createdWantedHeight &&
            light->m_type != IntLight::kDirectional && light->m_lightShader)
            light->retireShadow();
    return memory;
}

void IntLightController::think(double /*dt*/)
{
    ++m_frameCounter;
    // The counter has already advanced, so the budget step runs on calls 10, 20, 30 and so on.
    if (m_frameCounter % 10 != 0)
        return;
    const int64_t used = m_shadowMemory;
    const int64_t budget = m_shadowBudget;

    if (used > budget) {
        // Sorting works on a copy, because m_lights must keep the order that m_listIndex refers
        // to.
        std::vector<IntLight*> work = m_lights;
        std::stable_sort(work.begin(), work.end(),
                         [](const IntLight* a, const IntLight* b) { return a->m_distance > b->m_distance; });
        retireOversizedShadows(work);
        // Lights already too large at the old factor were retired above. Doubling the factor, at
        // most to 64, shrinks the wanted sizes and lets the second pass catch more; lights retired
        // in the first pass are skipped, having no shader left.
        m_resolutionFactor = std::min(2 * m_resolutionFactor, 64);
        computeAllWantedShadowSizes();
        retireOversizedShadows(work);
        return;
    }

    auto differs = [](const IntLight* l) {
        return l->m_wantedWidth != l->createdWantedWidth || l->m_wantedHeight != l->createdWantedHeight;
    };

    // Below a quarter of the budget, 128 MiB by default, the factor is halved towards 8 for finer
    // shadows. Once it is 8 nothing changes here and control falls through to the single-light
    // step.
    if (used * 4 < budget) {
        const int32_t factor = std::max(m_resolutionFactor / 2, 8);
        if (factor != m_resolutionFactor) {
            m_resolutionFactor = factor;
            computeAllWantedShadowSizes();
            for (IntLight* light : m_lights)
                if (differs(light) && light->m_lightShader && light->m_type != IntLight::kDirectional)
                    light->retireShadow();
            return;
        }
    }

    // With the factor settled, at most one light is retired per budget step, the nearest whose
    // wanted size differs from the created one, which spreads the rebuilding over time.
    computeAllWantedShadowSizes();
    IntLight* nearest = nullptr;
    for (IntLight* light : m_lights)
        if (differs(light) && light->m_lightShader && (!nearest || light->m_distance < nearest->m_distance))
            nearest = light;
    if (nearest && nearest->m_type != IntLight::kDirectional)
        nearest->retireShadow();
}

} // namespace scenemanager
