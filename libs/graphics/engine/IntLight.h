// IntLight and IntLightController: the engine's record of every light of a
// world, and the planning of the lights' shadow-map sizes against a memory
// budget.
//
// The world creates one controller with its scene manager (which may be
// null: then lights get no view and no shadow memory is counted). The scene
// graph's light creates its IntLight through createLight, pushes its values
// into it on every update (setters in this order: position, direction, spot
// exponent, spot cutoff, radius, attenuation, colour, intensity, appearance,
// appearance step, appearance start, then the type directly) and removes it
// with removeLight. The render mode builds the advanced light, its shadow
// surfaces and the light shader on demand and stores them in the light; the
// controller decides when they are retired so that the render mode rebuilds
// them at a new size.
//
// The wanted size of a light depends only on that light, the camera
// position and the resolution factor, so a change of one light recomputes
// only that light. Shadow memory and the budget are counted in 64 bits.
//
// The advanced light keeps a plain pointer to its IntLight (its owner). The
// light's destructor clears the owner of its current and previous advanced
// lights, so a record still held elsewhere never points at a freed light.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CAdvancedLight;
struct CBox;
class CMatrix;

namespace scenemanager {

class SceneManager;
class SceneView;
class IntLightController;

class IntLight : public ReferenceQelOB {
public:
    static constexpr int32_t kDirectional = 0;
    static constexpr int32_t kPoint = 1;
    static constexpr int32_t kSpot = 2;

    // Registers a view with the controller's scene manager when there is one.
    explicit IntLight(IntLightController* controller);
    ~IntLight() override;
    IntLight(const IntLight&) = delete;
    IntLight& operator=(const IntLight&) = delete;

    // --- the owner's setters, in the owner's order
    void setPosition(const CVector3& position);
    void setDirection(const CVector3& direction);
    void setSpotExponent(float exponent);
    void setSpotCutoff(float degrees);
    // Negative: the light is global (directional); see the controller.
    void setRadius(float radius);
    void setAttenuation(float linear, float quadratic);
    void setColor(const CVector3& color);
    void setIntensity(float intensity);
    void setAppearance(const CQelString& pattern) { m_appearance = pattern; }
    void setAppearanceStep(double seconds) { m_appearanceStep = seconds; }
    void setAppearanceStart(double time) { m_appearanceStart = time; }
    void setType(int32_t type) { m_type = type; }

    // Brightness of the pattern's letter at the scene time: 'a' 0.0 to 'z'
    // 0.9615; 1.0 without a pattern. A step of 0 or less, or a time quotient
    // that is not finite, uses the first letter; times before the start are
    // valid (true modulo); letters outside 'a'..'z' are clamped.
    float getAppearanceFactor() const;

    // --- getters
    CVector3 getPosition() const { return m_position; }
    CVector3 getDirection() const { return m_direction; }
    CVector3 getColor() const { return m_color; }
    float getSpotExponent() const { return m_spotExponent; }
    float getSpotCutoff() const { return m_spotCutoff; }
    float getRadius() const { return m_radius; }
    float getLinearAttenuation() const { return m_linearAttenuation; }
    float getQuadraticAttenuation() const { return m_quadraticAttenuation; }
    float getIntensity() const { return m_intensity; }
    int32_t getType() const { return m_type; }
    float getDistance() const { return m_distance; }
    const CQelString& getAppearance() const { return m_appearance; }
    double getAppearanceStep() const { return m_appearanceStep; }
    double getAppearanceStart() const { return m_appearanceStart; }
    int32_t getListIndex() const { return m_listIndex; }
    IntLightController* getController() const { return m_controller; }
    SceneView* getView() const { return m_view; }

    // --- shadows
    // Stores the flag and drops the advanced light and the light shader so
    // that the render mode rebuilds them.
    void setCastShadow(int32_t flag);
    int32_t getCastShadow() const { return m_castShadow; }
    // The size of the shadow maps the render mode created; counted in the
    // controller's shadow memory when it has a scene manager.
    void setShadowMapSize(int32_t width, int32_t height);
    int32_t getShadowMapWidth() const { return m_shadowMapWidth; }
    int32_t getShadowMapHeight() const { return m_shadowMapHeight; }
    // Bytes of one light's shadow maps of that size and type (24 per texel
    // for point and spot, 4 for directional).
    static int64_t shadowBytes(int32_t type, int32_t width, int32_t height);

    int32_t getWantedWidth() const { return m_wantedWidth; }
    int32_t getWantedHeight() const { return m_wantedHeight; }
    // Written by the controller's recomputation.
    void setWantedSize(int32_t size)
    {
        m_wantedWidth = size;
        m_wantedHeight = size;
    }
    void setDistance(float distance) { m_distance = distance; }

    // What the render mode records when it creates the shadow surfaces.
    int32_t shadowWidth = 128;
    int32_t shadowHeight = 128;
    int32_t createdWantedWidth = 128;
    int32_t createdWantedHeight = 128;

    // The render mode's objects. Setting an advanced light makes this light
    // its owner.
    CAdvancedLight* getAdvancedLight() const { return m_advancedLight; }
    void setAdvancedLight(CAdvancedLight* light);
    ReferenceQelOB* getLightShader() const { return m_lightShader; }
    void setLightShader(ReferenceQelOB* shader) { m_lightShader = shader; }
    CAdvancedLight* getPreviousAdvancedLight() const { return m_previousAdvancedLight; }
    ReferenceQelOB* getPreviousLightShader() const { return m_previousLightShader; }
    // Releases the previous pair once the replacement is ready.
    void releasePrevious();
    // The light an advanced light belongs to; null once that light was
    // removed or dropped the record. Callers skip the record's surfaces then.
    static IntLight* ownerOf(const CAdvancedLight* light);

    // Copies radius (512 when negative), quadratic attenuation, position,
    // type, negated direction, spot exponent and cutoff, colour and
    // intensity into the advanced light when there is one.
    void applyToAdvancedLight();
    // With a light shader: current pair becomes the previous pair.
    void retireShadow();

    void markPainted();
    int32_t getLastPaintedFrame() const { return m_lastPaintedFrame; }

    // Groups whose meshes are hidden while this light's shadow maps are
    // drawn; a change invalidates the shadow surfaces.
    void clearShadowExcludedGroups();
    void addShadowExcludedGroup(void* group);
    const std::vector<void*>& getShadowExcludedGroups() const { return m_shadowExcludedGroups; }

    // The view's change callback: invalidates the covered part of every
    // shadow surface of the advanced light.
    static void onViewChanged(SceneView* view, void* light, const CBox& box, const CMatrix* transform);

private:
    friend class IntLightController;

    void setViewBox();
    // Clears the record's owner when it is this light, then forgets it.
    void detach(qel_refptr<CAdvancedLight>& slot);

    int32_t m_listIndex = -1;
    IntLightController* m_controller;
    int32_t m_castShadow = 1;
    float m_distance = 0.0f;
    CVector3 m_position{0.0f, 0.0f, 0.0f};
    CVector3 m_color{1.0f, 1.0f, 1.0f};
    int32_t m_shadowMapWidth = 0;
    int32_t m_shadowMapHeight = 0;
    int32_t m_wantedWidth = 128;
    int32_t m_wantedHeight = 128;
    int32_t m_type = kPoint;
    float m_spotCutoff = 180.0f;
    float m_spotExponent = 1.0f;
    CVector3 m_direction{0.0f, 0.0f, 1.0f};
    float m_intensity = 1.0f;
    float m_radius = 4.0f;
    float m_linearAttenuation = 0.0f;
    float m_quadraticAttenuation = 0.1f;
    CQelString m_appearance;
    double m_appearanceStart = 0.0;
    double m_appearanceStep = 0.0;
    SceneView* m_view = nullptr;
    qel_refptr<CAdvancedLight> m_advancedLight;
    qel_refptr<ReferenceQelOB> m_lightShader;
    qel_refptr<CAdvancedLight> m_previousAdvancedLight;
    qel_refptr<ReferenceQelOB> m_previousLightShader;
    int32_t m_lastPaintedFrame = 0;
    // Bytes this light added to the controller's shadow memory.
    int64_t m_countedBytes = 0;
    std::vector<void*> m_shadowExcludedGroups;
};

class IntLightController : public ReferenceQelOB {
public:
    static constexpr int64_t kDefaultBudget = 536870912; // 512 MiB

    explicit IntLightController(SceneManager* sceneManager);
    ~IntLightController() override;
    IntLightController(const IntLightController&) = delete;
    IntLightController& operator=(const IntLightController&) = delete;

    // A new light, appended to the list; it keeps the wanted size 128 until
    // the next recomputation.
    IntLight* createLight();
    // Swap-removes and destroys the light; a light not in the list is left alone.
    void removeLight(IntLight* light);

    // Moves of more than 2 units recompute every light's wanted size.
    void setCameraPosition(const CVector3& position);
    CVector3 getCameraPosition() const { return m_cameraPosition; }
    // Every tenth call: the budget step.
    void think(double dt);

    // Distance and wanted size of one light.
    void computeWantedShadowSize(IntLight* light);
    void computeAllWantedShadowSizes();
    // The wanted size for a radius at a distance with a resolution factor:
    // a power of two from 16 to 1024 (128 when the quotient is not usable).
    static int32_t wantedShadowSize(float radius, float distance, int32_t factor);
    // Retires, in list order, the shadow of each light whose wanted size is
    // below its created wanted size in both directions, that is not
    // directional and has a light shader. Answers the shadow memory read at
    // the start.
    int64_t retireOversizedShadows(const std::vector<IntLight*>& lights);

    int getLightCount() const { return static_cast<int>(m_lights.size()); }
    IntLight* getLight(int i) const { return m_lights[static_cast<size_t>(i)]; }
    SceneManager* getSceneManager() const { return m_sceneManager; }
    int32_t getFrameCounter() const { return m_frameCounter; }
    int32_t getResolutionFactor() const { return m_resolutionFactor; }
    void setResolutionFactor(int32_t factor) { m_resolutionFactor = factor; }
    int64_t getShadowMemory() const { return m_shadowMemory; }
    void addShadowMemory(int64_t bytes) { m_shadowMemory += bytes; }
    int64_t getShadowBudget() const { return m_shadowBudget; }
    void setShadowBudget(int64_t bytes) { m_shadowBudget = bytes; }
    // How many single-light recomputations ran (for measurements).
    int64_t getRecomputeCount() const { return m_recomputeCount; }

private:
    std::vector<IntLight*> m_lights;
    CVector3 m_cameraPosition{0.0f, 0.0f, 0.0f};
    int32_t m_resolutionFactor = 8;
    int32_t m_frameCounter = 0;
    SceneManager* m_sceneManager;
    int64_t m_shadowMemory = 0;
    int64_t m_shadowBudget = kDefaultBudget;
    int64_t m_recomputeCount = 0;
};

} // namespace scenemanager

using scenemanager::IntLight;
using scenemanager::IntLightController;
