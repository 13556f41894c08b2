/*
 * Holds a scene light's animated settings and copies them to the IntLight made by the world's
 * light controller. One four-component value serves both kinds of light: w is 1 for a position and
 * 0 for a direction. The setters and read() fill the stored values, and update() brings position
 * and direction out of the parent group and hands everything over; without a render light it does
 * nothing. The evaluation methods work separately from the stored values, computing falloff, spot
 * cone and shading for a point.
 */
#include "scenegraph/Light.h"

#include <cmath>

#include "core/Log.h"
#include "engine/IntLight.h"
#include "engine/Material.h"
#include "engine/SoftEngine.h"
#include "io/Stream.h"
#include "math/Numeric.h"
#include "scenegraph/Group.h"
#include "scenegraph/World.h"

namespace {

void setFloat(CAnimationValueClass_float& value, float v)
{
    // Base and current value are set together so that the two agree after a setter call.
    value.setBaseValue(v);
    value.setValue(v);
}

// Messages reach a composite member only when it is animated.
void passToVector(CVector4Class& v, SAnimationMessage& message)
{
    if (v.animated)
        v.receiveCommand(message);
}

// Takes its argument by value because normalize() works in place; the caller's vector stays as it
// was.
CVector3 normalised(CVector3 v)
{
    v.normalize();
    return v;
}

} // namespace

CLight::CLight(CGroup* parent, CWorld* world) : C3DObject(parent, world)
{
    m_value102.setValueInfo(this, 102);
    m_spotDirection.setComponents(0.0f, 0.0f, 1.0f);
    m_spotDirection.setValueInfo(this, 0);
    m_ambient.setComponents(0.1f, 0.1f, 0.1f, 1.0f);
    m_diffuse.setComponents(0.8f, 0.8f, 0.8f, 1.0f);
    m_specular.setComponents(0.1f, 0.1f, 0.1f, 1.0f);
    m_position.setComponents(0.0f, 0.0f, 0.0f, 1.0f);
    for (CVector4Class* c : {&m_ambient, &m_diffuse, &m_specular, &m_position})
        c->setValueInfo(this, 100);
    // A light without a world or light controller keeps a null render light; its settings can
    // still be stored, read and evaluated.
    if (world && world->getLightController())
        m_renderLight = world->getLightController()->createLight();
}

CLight::~CLight()
{
    if (m_renderLight && m_world && m_world->getLightController())
        m_world->getLightController()->removeLight(m_renderLight);
    // The world holds a plain reference to its sun light, which must be cleared before this object
    // is gone.
    if (m_world && m_world->getSunLight() == this)
        m_world->setSunLight(nullptr);
}

CLight* CGroup::createLight()
{
    auto* light = new CLight(this, getWorld());
    addChild(light);
    return light;
}

// --- accessors

void CLight::setAmbient(const CVector4& colour)
{
    m_ambient.setValue(colour);
    markChanged();
}

void CLight::setDiffuse(const CVector4& colour)
{
    m_diffuse.setValue(colour);
    markChanged();
}

void CLight::setSpecular(const CVector4& colour)
{
    m_specular.setValue(colour);
    markChanged();
}

void CLight::setPosition(const CVector3& v)
{
    // The w of 1 also turns a directional light into a positional one.
    m_position.setComponents(v.x, v.y, v.z, 1.0f);
    markChanged();
}

void CLight::setDirection(const CVector3& v)
{
    // Shares storage with setPosition(): the direction overwrites any position, and w of 0 marks
    // the light as directional.
    m_position.setComponents(v.x, v.y, v.z, 0.0f);
    markChanged();
}

void CLight::setSpotDirection(const CVector3& v)
{
    m_spotDirection.setValue(v);
    markChanged();
}

CVector3 CLight::getAttenuation() const
{
    return CVector3(m_constant.getValue(), m_linear.getValue(), m_quadratic.getValue());
}

void CLight::setAttenuation(const CVector3& v)
{
    setFloat(m_constant, v.x);
    setFloat(m_linear, v.y);
    setFloat(m_quadratic, v.z);
    markChanged();
}

void CLight::setSpotCutoff(float degrees)
{
    setFloat(m_cutoff, degrees);
    markChanged();
}

void CLight::setSpotExponent(float exponent)
{
    setFloat(m_spotExponent, exponent);
    markChanged();
}

void CLight::setRange(float range)
{
    setFloat(m_range, range);
    markChanged();
}

// Gives the position from the last update(), which for a directional light is its stored vector.
CVector3 CLight::getRenderPosition() const { return m_renderLight ? m_renderLight->getPosition() : CVector3(); }

// --- update

void CLight::update()
{
    if (!m_renderLight)
        return;
    const CVector4 stored = m_position.getValue();
    CVector3 p(stored.x, stored.y, stored.z);
    CVector3 direction;
    const bool isPositional = stored.w >= 0.5f;
    if (isPositional) {
        // A second point one spot direction away is transformed along with the position, and their
        // difference is the direction, so translation cancels out. With p (1,0,0) and direction
        // (0,0,1), q is (1,0,1); a parent shifted by (5,0,0) gives (6,0,0) and (6,0,1), and the
        // direction stays (0,0,1).
        CVector3 q = p + m_spotDirection.getValue();
        CGroup* parent = getParentGroup();
        CGroup* main = m_world ? m_world->getMainGroup() : nullptr;
        C3DEngine* engine = m_world ? m_world->getSoftEngine() : nullptr;
        // Lights directly in the main group need no transform. If the engine is absent or its
        // matrix push fails, the local coordinates are used as they are; popMatrix() runs only
        // after a successful push.
        if (parent && parent != main && engine && engine->pushMatrix()) {
            engine->loadIdentity();
            CGroup::multPathTransform(engine, this, main);
            engine->transformPoint(p);
            engine->transformPoint(q);
            engine->popMatrix();
        }
        direction = q - p;
    } else {
        // A directional light shines along its stored vector.
        direction = p;
    }

    IntLight* r = m_renderLight;
    r->setPosition(p);
    r->setDirection(direction);
    r->setSpotExponent(m_spotExponent.getValue());
    r->setSpotCutoff(m_cutoff.getValue());
    r->setRadius(m_range.getValue());
    r->setAttenuation(m_linear.getValue(), m_quadratic.getValue());
    const CVector4 diffuse = m_diffuse.getValue();
    r->setColor(CVector3(diffuse.x, diffuse.y, diffuse.z));
    r->setIntensity(m_intensity);
    r->setAppearance(m_style);
    r->setAppearanceStep(m_styleStep);
    double start = 0.0;
    // The start is a random part of the style's whole duration: 10 characters at a step of 100
    // span 1000, so a factor of 0.25 starts at 250. Each update() draws a new factor.
    if (m_randomStylePhase)
        start = static_cast<double>(m_style.length()) * m_styleStep * static_cast<double>(randomUnit());
    r->setAppearanceStart(start);
    int32_t kind = IntLight::kDirectional;
    // The cut-off matters only for positional lights: 45 or 90 degrees makes a spot, 180 a point
    // light.
    if (isPositional)
        kind = m_cutoff.getValue() <= 90.0f ? IntLight::kSpot : IntLight::kPoint;
    r->setType(kind);
}

// --- messages

void CLight::handleAnimationMessage(SAnimationMessage& message)
{
    m_value102.receiveCommand(message);
    passToVector(m_ambient, message);
    passToVector(m_diffuse, message);
    passToVector(m_specular, message);
    passToVector(m_position, message);
    if (m_spotDirection.animated)
        m_spotDirection.receiveCommand(message);
    for (CAnimationValueClass_float* v : {&m_spotExponent, &m_cutoff, &m_constant, &m_linear, &m_quadratic})
        v->receiveCommand(message);
}

// --- binary form

int CLight::write(CStream* stream, int flags, int version)
{
    // read() takes the members in this same order, so a change here must be made there too.
    C3DObject::write(stream, flags, version);
    writeStringVersioned(stream, m_name, version);
    m_value102.write(stream, flags, version);
    for (CVector4Class* c : {&m_ambient, &m_diffuse, &m_specular, &m_position})
        c->write(stream, flags, version);
    m_spotDirection.write(stream, flags, version);
    // The cut-off comes before the exponent.
    for (CAnimationValueClass_float* v : {&m_cutoff, &m_spotExponent, &m_constant, &m_linear, &m_quadratic})
        v->write(stream, flags, version);
    if (version >= kRangeVersion)
        m_range.write(stream, flags, version);
    return 0;
}

int CLight::read(CStream* stream, int flags, int version)
{
    int rc = kSceneReadOk;
    // Records below version 3 are read without the base part and the name; rc stays kSceneReadOk
    // and the light's own members follow at once.
    if (version >= 3) {
        rc = C3DObject::read(stream, flags, version);
        if (rc == kSceneReadOk) {
            // A name record that the stream cannot hold reads as empty; the
            // members after it then find the stream short.
            readStringVersioned(stream, m_name, version);
        }
    }
    // After the first failure the remaining steps do nothing, so their members keep their earlier
    // values and the first result code survives.
    auto step = [&](auto& member) {
        if (rc == kSceneReadOk && member.read(stream, flags, version) != 0)
            rc = kSceneReadShort;
    };
    step(m_value102);
    step(m_ambient);
    step(m_diffuse);
    step(m_specular);
    step(m_position);
    step(m_spotDirection);
    step(m_cutoff);
    step(m_spotExponent);
    step(m_constant);
    step(m_linear);
    step(m_quadratic);
    if (version >= kRangeVersion)
        step(m_range);
    if (rc != kSceneReadOk)
        qelLogLine("Light record is cut short");
    for (CVector4Class* c : {&m_ambient, &m_diffuse, &m_specular, &m_position})
        c->setValueInfo(this, 100);
    m_value102.setValueInfo(this, 102);
    m_dynamic = m_name == CQelString(u"DYNAMIC") ? 1 : 0;
    // Runs after a failed read as well, so the render light reflects whatever the members hold
    // now.
    update();
    return rc;
}

// --- evaluation

float CLight::estimateRange() const
{
    const float c = m_constant.getValue(), l = m_linear.getValue(), q = m_quadratic.getValue();
    // Solves constant + linear * d + quadratic * d * d = 10, the distance where the light has
    // fallen to a tenth. Tiny coefficients are replaced by 1e-7, here already squared or
    // multiplied by 4, which keeps the division below away from zero. For 1, 0, 1 the discriminant
    // is 36 and the distance 3, so the result is 3 / 1.2 = 2.5.
    const float a = l < 1e-6f ? 1e-14f : l * l;
    const float b = q < 1e-6f ? 4e-7f : 4.0f * q;
    const float d = a - b * (c - 10.0f);
    // Not positive when the constant term is so far above 10 that no real distance solves the
    // equation; the negated test also catches NaN.
    if (!(d > 0.0f))
        return 3.3333333f;
    const float lp = l < 1e-6f ? 1e-7f : l;
    const float qp = q < 1e-6f ? 1e-7f : q;
    const float distance = (std::sqrt(d) - lp) / (2.0f * qp);
    // Caps lights that hardly fade: with 1, 0, 0 the distance comes out near 9487. The returned
    // value is about 937.5 / 1.2, so the result does not jump at the limit.
    if (distance > 937.5f)
        return 781.24994f;
    return distance / 1.2f;
}

float CLight::attenuationAt(const CVector3& point) const
{
    // Directional lights do not fade with distance. For a positional light with terms 1, 0, 1 a
    // point 3 away gets 1 / 10, the level that estimateRange() solves for.
    if (m_position.w.getValue() <= 0.1f)
        return 1.0f;
    const float d = (point - lightPoint()).length();
    const float denominator = m_constant.getValue() + m_linear.getValue() * d + m_quadratic.getValue() * d * d;
    return 1.0f / denominator;
}

void CLight::halfVector(CVector3& out, const CVector3& point) const
{
    lightDirection(point, true, lightPoint(), positional(), out);
    // The sum is not of unit length; shadeColour() normalizes it before use.
    out.z += 1.0f;
}

float CLight::diffuseFactor(const CVector3& point, const CVector3& normal) const
{
    CVector3 l;
    lightDirection(point, true, lightPoint(), positional(), l);
    return normal.dotProduct(l);
}

float CLight::spotFactor(const CVector3& point) const
{
    const float cutoff = m_cutoff.getValue();
    // The cast drops fractions, so values from 180 up to just below 181 mean no cone at all.
    if (static_cast<int>(cutoff) == 180)
        return 1.0f;
    CVector3 v;
    lightDirection(lightPoint(), positional(), point, true, v);
    // Here v runs from the point towards the light, so the spot direction is reversed to match;
    // their product is then the cosine of the angle off the spot's axis. With a cut-off of 60
    // (cosine 0.5) and exponent 2, a point 45 degrees off gives 0.707 squared, about 0.5, and one
    // 75 degrees off gives 0.
    const CVector3 s = normalised(CVector3() - m_spotDirection.getValue());
    const float cosine = v.dotProduct(s);
    if (std::cos(cutoff * 0.017453292f) > cosine)
        return 0.0f;
    return std::pow(cosine, m_spotExponent.getValue());
}

void CLight::shadeColour(const CVector3& point, const CVector3& normal, CMaterial* material,
                         CVector4Class& out) const
{
    CVector3 h;
    halfVector(h, point);
    h.normalize();
    CVector3 l;
    lightDirection(point, true, lightPoint(), positional(), l);
    const float nh = normal.dotProduct(h);
    const float nl = normal.dotProduct(l);
    const float shininess = material ? material->shininess.getValue() : 0.0f;
    // pow(0, 0) is 1, so without the zero test a shininess of 0 would leave a specular part where
    // normal and half vector are perpendicular.
    const float specular = nh == 0.0f ? 0.0f : nl * std::pow(nh, shininess);
    // Without a material all its colours are zero, and so are the products built from them.
    const CVector4 ma = material ? material->colour2.getValue() : CVector4(0, 0, 0, 0);
    const CVector4 md = material ? material->colour3.getValue() : CVector4(0, 0, 0, 0);
    const CVector4 ms = material ? material->colour4.getValue() : CVector4(0, 0, 0, 0);
    const CVector4 la = m_ambient.getValue(), ld = m_diffuse.getValue(), ls = m_specular.getValue();
    const float factor = spotFactor(point) * attenuationAt(point);
    // The factor scales the ambient part too, so a point outside the spot cone gets 0 in all four
    // channels. With material values of 1, light values of 0.1, 0.8 and 0.1, nl 0.5, specular 0.25
    // and factor 1, a channel is 0.1 + 0.4 + 0.025 = 0.525; nothing is clamped.
    auto channel = [&](float a, float b, float c, float d, float e, float f) {
        return (a * b + (c * d) * nl + (e * f) * specular) * factor;
    };
    out.setComponents(channel(ma.x, la.x, md.x, ld.x, ms.x, ls.x), channel(ma.y, la.y, md.y, ld.y, ms.y, ls.y),
                      channel(ma.z, la.z, md.z, ld.z, ms.z, ls.z), channel(ma.w, la.w, md.w, ld.w, ms.w, ls.w));
}

void CLight::computeClipVolume(SLightClipVolume& out) const
{
    out.valid = 1;
    const CVector3 c = lightPoint();
    out.centre = c;
    // Half the edge of a cube around the light: an estimated range of 2.5 gives 2, so the cube is
    // 4 wide.
    const float h = 0.8f * estimateRange();
    boxToPlanes(out.planes, CBox(c - CVector3(h, h, h), c + CVector3(h, h, h)));
    out.planeCount = 6;
}

// --- free helpers

void lightDirection(const CVector3& a, bool aPositional, const CVector3& b, bool bPositional, CVector3& out)
{
    // Two points give the unit vector from b to a: (3,0,0) and (1,0,0) yield (1,0,0). When just
    // one argument is a point, the other's vector is returned at its own length, negated if it is
    // a, so callers needing a unit vector must store one.
    if (aPositional && bPositional) {
        out = a - b;
        out.normalize();
    } else if (!aPositional && !bPositional) {
        out = b - a;
        out.normalize();
    } else if (aPositional) {
        out = b;
    } else {
        out = CVector3() - a;
    }
}

void boxToPlanes(CVector4 out[6], const CBox& box)
{
    const CVector3& m = box.m_min;
    const CVector3& n = box.m_max;
    // Normals point outwards, and a point is inside when its dot product with the normal is at
    // most w. A minimum x of 2 gives (-1,0,0,-2): x = 3 yields -3, which is inside, while x = 1
    // yields -1, which is outside.
    out[0] = CVector4(0, -1, 0, -m.y);
    out[1] = CVector4(-1, 0, 0, -m.x);
    out[2] = CVector4(0, 0, -1, -m.z);
    out[3] = CVector4(0, 1, 0, n.y);
    out[4] = CVector4(1, 0, 0, n.x);
    out[5] = CVector4(0, 0, 1, n.z);
}

bool isFarFromAll(const CVector3* points, float r, int count, const CVector3& p)
{
    // A distance of exactly r still counts as far, and an empty list gives true.
    for (int i = 0; i < count; ++i)
        if ((points[i] - p).length() < r)
            return false;
    return true;
}
