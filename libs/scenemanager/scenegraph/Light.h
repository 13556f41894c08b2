// CLight: a light of the world object tree. Its values are animated members
// (colours, position, spot direction, spot and attenuation values, range)
// that follow the world's animation messages; whenever its parent group runs
// its update queue the light copies itself into its render light, the
// IntLight of the world's light controller. The position's w selects the
// kind: w >= 0.5 a positional light at (x, y, z), below 0.5 a directional
// light along (x, y, z). Also here: the light's evaluation operations used by
// lightmap shading and the deferred render mode (range estimate, clip volume,
// attenuation, spot and diffuse factors, shading) and three free helpers.
#pragma once

#include <cstdint>
#include <vector>

#include "animation/Animation.h"
#include "animation/CompositeValues.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "scenegraph/Object3D.h"
#include "sky/Sky.h"
#include "text/QelString.h"

class CMaterial;
namespace scenemanager {
class IntLight;
}

// A light's clip volume: the six planes (nx, ny, nz, d) of a box around it.
struct SLightClipVolume {
    int32_t valid = 0;
    CVector3 centre;
    CVector4 planes[6];
    int32_t planeCount = 0;
};

class CLight : public C3DObject, public CSkyLight {
public:
    // The first version whose light records carry the range.
    static constexpr int kRangeVersion = 14;

    CLight(CGroup* parent, CWorld* world);
    // Removes the render light from the world's light controller.
    ~CLight() override;

    // Code, second code and flags, the name, then the members. read returns
    // kSceneReadOk or kSceneReadShort (with a log line); the members read
    // before the damage keep their new values and the light updates anyway.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;
    void prepare(int pass) override { update(); }
    void handleAnimationMessage(SAnimationMessage& message) override;

    void setIntensity(float intensity) override { m_intensity = intensity; }
    virtual float getIntensity() { return m_intensity; }
    virtual void setStyle(const CQelString& style) { m_style = style; }
    virtual CQelString getStyle() { return m_style; }
    virtual void setStyleStep(float seconds) { m_styleStep = seconds; }
    virtual float getStyleStep() { return static_cast<float>(m_styleStep); }
    virtual void setRandomStylePhase(int on) { m_randomStylePhase = on; }
    virtual int getRandomStylePhase() { return m_randomStylePhase; }

    // --- accessors; the setters marked "queued" queue the light for update
    CVector4 getAmbient() const override { return m_ambient.getValue(); }
    void setAmbient(const CVector4& colour) override; // queued
    CVector4 getDiffuse() const override { return m_diffuse.getValue(); }
    void setDiffuse(const CVector4& colour) override; // queued
    CVector4 getSpecular() const { return m_specular.getValue(); }
    void setSpecular(const CVector4& colour); // queued
    CVector4 getPosition4() const { return m_position.getValue(); }
    // Position (v, 1) and direction (v, 0); both queued.
    void setPosition(const CVector3& v);
    void setDirection(const CVector3& v) override;
    CVector3 getSpotDirection() const { return m_spotDirection.getValue(); }
    void setSpotDirection(const CVector3& v); // queued
    // (constant, linear, quadratic)
    CVector3 getAttenuation() const;
    void setAttenuation(const CVector3& v); // queued
    float getSpotCutoff() const { return m_cutoff.getValue(); }
    void setSpotCutoff(float degrees); // queued
    float getSpotExponent() const { return m_spotExponent.getValue(); }
    void setSpotExponent(float exponent); // queued
    float getRange() const { return m_range.getValue(); }
    void setRange(float range); // queued
    CVector4 getGlobalColour() const { return m_globalColour; }
    void setGlobalColour(const CVector4& colour) { m_globalColour = colour; }
    const CQelString& getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    bool isDynamic() const { return m_dynamic != 0; }
    // The world-space position the render light holds (the last update's).
    CVector3 getRenderPosition() const;
    scenemanager::IntLight* getRenderLight() const { return m_renderLight; }
    // The scene instances the deferred render mode lights with this light.
    std::vector<ReferenceQelOB*>& getInstanceList() { return m_instances; }

    // Copies the light into its render light (see the source for the rules).
    void update();

    // --- evaluation
    // The distance at which the attenuation falls to a tenth (capped).
    float estimateRange() const;
    float attenuationAt(const CVector3& point) const;
    void halfVector(CVector3& out, const CVector3& point) const;
    float diffuseFactor(const CVector3& point, const CVector3& normal) const;
    float spotFactor(const CVector3& point) const;
    // The light's colour at the point for the material (its colour2 ambient,
    // colour3 diffuse, colour4 specular and shininess).
    void shadeColour(const CVector3& point, const CVector3& normal, CMaterial* material, CVector4Class& out) const;
    void computeClipVolume(SLightClipVolume& out) const;
    static void clearClipVolume(SLightClipVolume& out) { out.planeCount = 0; }

    // The animated members, for the reader, the messages and tests.
    CAnimationValueClass_float& firstValue() { return m_value102; }
    CVector4Class& ambientMember() { return m_ambient; }
    CVector4Class& positionMember() { return m_position; }
    C3DTriple& spotDirectionMember() { return m_spotDirection; }

private:
    bool positional() const { return m_position.w.getValue() != 0.0f; }
    CVector3 lightPoint() const { return m_position.getVector3(); }

    CQelString m_style;
    int32_t m_randomStylePhase = 0;
    double m_styleStep = 0.1;
    CVector4 m_globalColour{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_dynamic = 0;
    int32_t m_reserved[3] = {0, 0, 0};
    CAnimationValueClass_float m_value102{1.0f};
    C3DTriple m_spotDirection;
    CVector4Class m_ambient, m_diffuse, m_specular, m_position;
    CAnimationValueClass_float m_spotExponent{0.0f};
    CAnimationValueClass_float m_cutoff{180.0f};
    CAnimationValueClass_float m_constant{1.0f};
    CAnimationValueClass_float m_linear{0.0f};
    CAnimationValueClass_float m_quadratic{0.0f};
    CAnimationValueClass_float m_range{256.0f};
    CQelString m_name;
    float m_intensity = 1.0f;
    int32_t m_reservedB[2] = {0, 0};
    float m_reservedC = -1.0f;
    std::vector<ReferenceQelOB*> m_instances;
    scenemanager::IntLight* m_renderLight = nullptr;

public:
    // --- the sky's sun light (CSkyLight): the colours, intensity and
    // direction are the members above; the sky colour is what the deferred
    // frame takes as the sun's colour.
    void setSkyColor(const CVector4& colour) override { m_skyColour = colour; }
    CVector4 getSkyColor() const override { return m_skyColour; }

private:
    CVector4 m_skyColour{1.0f, 1.0f, 1.0f, 1.0f};
};

// The unit direction between two light points: both positional a - b,
// neither b - a (normalised; shorter than 0.00001 stays as it is); only a
// positional: b as it is; only b positional: -a.
void lightDirection(const CVector3& a, bool aPositional, const CVector3& b, bool bPositional, CVector3& out);
// The six planes of the box, in the clip volume's order.
void boxToPlanes(CVector4 out[6], const CBox& box);
// False as soon as one of the count points lies closer to p than r.
bool isFarFromAll(const CVector3* points, float r, int count, const CVector3& p);
