// LocalPlayer: the client side of the one local player and the one
// implementation of the player interface NetPlayer. The session makes it
// once the server and the client exist, hands it to the server as the
// player's identity and lets it go at shutdown.
//
// The server side reaches the viewer only through it: where the camera
// comes from (the bound entity, or a free view position and rotation), the
// eye and bobbing offsets, camera shakes, first- or third-person view, the
// opening angle, the player's own visual model (hands, held item), player
// messages, debug figures and the position the voxel world loads around.
// It also owns what the per-frame view update works on (LocalPlayerView.cpp):
// the shakes, the fire points' timer, the environment blend, its regions and
// the smoothed fog and ambient volumes.
//
//   player = new LocalPlayer(world, root, manager);
//   server->insertPlayer(player);             // binds the entity (setEntity)
//   every frame: player->updateView(dt); player->draw3D(canvas);
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <vector>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "mirror/LocalEntity.h"
#include "server/Environment.h"
#include "server/NetInterfaces.h"
#include "session/SessionPlayerView.h"
#include "voxel/world/OstrelControllerInterface.h"

class CGroup;
class COstrelPlayer;
class CQelCanvas;
class CWorld;

namespace QelGame {

class ClientGraphicObject;
class LocalEntityManager;
class LocalEntityModel;

class LocalPlayer : public NetPlayer,
                    public CSessionPlayerView,
                    public LocalEntityViewer,
                    public LocalEntityDestroyListener {
public:
    // The camera placement modes (setViewMode).
    static constexpr int kFirstPerson = 0;
    static constexpr int kThirdPerson = 1;
    // A wanted third-person camera further than this from the last one is
    // taken at once (a teleport); nearer ones are blended.
    static constexpr float kCameraJump = 10.0f;
    // The third-person camera stops this short of what the ray hits.
    static constexpr float kCameraWallGap = 0.1f;
    // The fire points: at most this many count for the emission, refreshed
    // every period (the first refresh after kFirstFireRefresh).
    static constexpr int kMaxFirePoints = 1000;
    static constexpr float kFirePointPeriod = 0.5f;
    static constexpr float kFirstFireRefresh = 10.0f;
    // The day of the time-of-day filter, in game seconds (both ends are day).
    static constexpr double kDayBegins = 21600.0;
    static constexpr double kDayEnds = 72000.0;
    // The number of focus samples.
    static constexpr int kFocusSampleCount = 5;

    // A camera shake: its amplitude and frequency.
    struct Shake {
        float amplitude = 0;
        float frequency = 0;
    };
    // A value that moves towards its target by speed x dt a second.
    struct SmoothedValue {
        float speed = 0;
        float current = 0;
        float target = 0;
        bool initialised = false;
        void step(double dt);
    };
    enum SmoothedIndex { kFogStart, kFogEnd, kFogRed, kFogGreen, kFogBlue, kVolume8, kVolume9, kVolume10,
                         kSmoothedCount };
    // A timed debug figure: a box (kind 0) or a line (kind 1) in a colour,
    // gone in the first frame that finds its time negative.
    struct TimedFigure {
        int kind = 0;
        CBox box;
        CVector3 from, to;
        CVector4 colour;
        float remaining = 0;
    };

    // The scene world and its root group (not held) and the client world.
    LocalPlayer(CWorld* world, CGroup* root, LocalEntityManager* manager);
    // The player object goes from the client, a bound entity is released as
    // on a new binding, the visual model goes, then the figures, the shakes
    // and the voxel world's player record.
    ~LocalPlayer() override;
    LocalPlayer(const LocalPlayer&) = delete;
    LocalPlayer& operator=(const LocalPlayer&) = delete;

    CQelString getClassName() override { return CQelString(u"LocalPlayer"); }

    // ---- NetPlayer
    // Kind 0 and 1: a console line of kind 3 respectively 4 (drawn centred);
    // kind 2: the client's help text; other kinds show nothing.
    void sendMessageString(int value, int kind, const CQelString& text) override;
    // The voxel world's player record takes the view direction of the bound
    // entity and the source position; nothing without a record or entity.
    void updatePlayerPosition() override;
    // A wire box drawn every frame in the 3D pass until its Destroy; the
    // player keeps one reference while it is listed. The flags value is kept
    // with the box (its face flags start clear).
    NetGraphicObject* createBox(const CBox& box, const CVector4& colour, int value) override;
    // Out of the list: the last entry takes its place and index.
    void removeBox(ClientGraphicObject* box);
    int getBoxCount() const { return static_cast<int>(m_boxes.size()); }
    ClientGraphicObject* getBox(int index) const
    {
        return index >= 0 && index < getBoxCount() ? m_boxes[size_t(index)].get() : nullptr;
    }
    // The previous entity is seen from outside again and forgets this
    // viewer; the new one is seen from outside only in a view mode other
    // than 0 (its own model hides in first person).
    void setEntity(NetEntity* net) override;
    // The client lets the previous object go and takes the new one.
    void setPlayerObject(Entity* entity) override;
    void setEyePos(const CVector3& offset) override { m_eyePos = offset; }
    void setBobbingPosition(const CVector3& offset) override { m_bobbingPosition = offset; }
    // A second shake under one key keeps the first.
    void addShake(const void* key, float strength, float frequency) override;
    void removeShake(const void* key) override;
    void getSkeletPosition(const CQelString& node, const CVector3& position, const CVector3& direction,
                           CVector3& worldPosition, CVector3& worldDirection) override;
    void getHangInPosition(const CQelString& node, const CVector3& position, const CVector3& direction,
                           CVector3& worldPosition, CVector3& worldDirection) override;
    // The player's own model: each replacement releases the current model
    // and makes the new one for the entity manager without an owner entity.
    void setSkelet(const CQelString& file, const TMeshDescription& mesh, CTraceController* traceController,
                   const CVector3& position, const CVector3& rotation, const CVector3& scal) override;
    void setModel(int slot, const CQelString& skin) override;
    void resetModel(int slot) override;
    void setHangIn(const CQelString& name, const CQelString& file, const TMeshDescription& mesh) override;
    void setHangInCoordinates(const CQelString& name, const CQelString& file, const TMeshDescription& mesh,
                              const CVector3& position, const CVector3& rotation, const CVector3& scal) override;
    void resetHangIn(const CQelString& name) override;
    void playAnimation(int layer, const CQelString& animation, float speed, float a, float b) override;
    void resetAnimation(int layer) override;
    void setNone() override;
    // The bound entity is told whether it is seen from outside.
    void setViewMode(int mode) override;
    void setViewThirdPersonPlayerDistance(float distance) override { m_thirdPersonDistance = distance; }
    // The game layer's switch to its menu (the session's owner installs
    // it; without one the request is logged).
    void changeToMenu() override;
    void setMenuSwitch(std::function<void()> menuSwitch) { m_menuSwitch = std::move(menuSwitch); }

    // ---- the rest of the player's operations
    CWorld* getWorld() const { return m_world; }
    CGroup* getRootGroup() const { return m_root; }
    NetEntity* getEntity() const { return m_entity; }
    LocalEntityManager* getManager() const { return m_manager; }
    LocalEntity* getLocalEntity() const { return m_entity; }
    Entity* getPlayerObject() const { return m_playerObject; }
    CVector3 getEyePos() override { return m_eyePos; }
    CVector3 getBobbingPosition() const { return m_bobbingPosition; }
    int getViewMode() const { return m_viewMode; }
    float getViewThirdPersonPlayerDistance() const { return m_thirdPersonDistance; }
    void setOpenAngle(float degrees) { m_openAngle = degrees; }
    float getOpenAngle() const { return m_openAngle; }
    void setViewPosition(const CVector3& position) { m_viewPosition = position; }
    CVector3 getViewPosition() const { return m_viewPosition; }
    void setViewRotation(const NetRotationInfo& rotation) { m_viewRotation = rotation; }
    NetRotationInfo getViewRotation() const { return m_viewRotation; }
    void setUseEntityAsSource(bool use) { m_useEntityAsSource = use; }
    bool getUseEntityAsSource() const { return m_useEntityAsSource; }
    // Both are ignored: the HUD and the models always show.
    void setDisplayHUD(bool /*show*/) {}
    bool getDisplayHUD() const { return true; }
    void setDisplayModels(bool /*show*/) {}
    bool getDisplayModels() const { return true; }
    void resetShake() { m_shakes.clear(); }
    const std::map<const void*, Shake>& getShakes() const { return m_shakes; }
    // A static group, a copy of a model file, or a described model as the
    // player's own model (the last answers its mesh control).
    void setStaticModel(CGroup* group);
    void setCloneModel(const CQelString& file, const TMeshDescription& mesh);
    CAdvMeshControl* setModel(CAdvancedMeshController* description);
    LocalEntityModel* getVisualModel() const { return m_model; }
    CQelString getModel();
    CQelString getSkelet();
    CQelString getModel(int slot);
    CQelString getHangIn(const CQelString& name);
    void setAnimationSpeed(int layer, float speed);
    float getAnimationSpeed(int layer);
    // Timed debug figures (seconds to live).
    void createLine(const CVector3& from, const CVector3& to, const CVector4& colour, float seconds);
    void createPoint(const CBox& box, const CVector4& colour, float seconds);
    const std::list<TimedFigure>& getTimedFigures() const { return m_figures; }
    // The death screen's offsets of the eye point and the view rotation.
    void setViewOffset(const CVector3& offset) { m_viewOffset = offset; }
    void setViewRotationOffset(const CVector3& offset) { m_viewRotationOffset = offset; }
    void resetViewOffset();

    // The bound entity went: the player forgets it.
    void entityDestroyed(LocalEntity* entity) override;

    // ---- the session's per-frame calls
    // The timed figures, the manager's debug figures and, in debug mode,
    // the boxes of the playing audio channels (blue) and of the entities
    // (red).
    void draw3D(CQelCanvas* canvas) override;
    // The entity manager's 2D debug figures, and in third person the
    // notice that its model is a placeholder (the developers' debug panel
    // comes with the debug output).
    void draw(CQelCanvas* canvas) override;
    // The frame's view update (LocalPlayerView.cpp).
    void updateView(double dt) override;

    // ---- what the view update uses
    // The bound entity's eye (its toWorld of the eye offset) when it is the
    // source, else the view position; the same for the entity's position.
    CVector3 getEyePoint();
    CVector3 getSourcePosition();
    // Mode 0: the camera takes the rotation and the eye + shake. Mode 1:
    // behind the eye by the third-person distance, blended towards the last
    // place unless it jumped, stopped short of walls; other modes leave the
    // camera.
    void placeCamera(float dt, const CVector3& eye, const NetRotationInfo& rotation, const CVector3& shake);
    // dt x min(points, 1000) x rate particles of each emitter of the fire
    // record at random fire points; the points are listed anew every 0.5 s.
    void emitFireParticles(double dt);
    // Filter 1: day (21600 .. 72000 s), 2: night, others always.
    bool isTimeOfDay(int filter);
    // The sum of the shakes at the manager's time.
    CVector3 shakeOffset() const;
    // One particle of the world's free-particle container (tests count
    // them here).
    virtual void emitParticle(const CVector3& position, const CVector3& direction, int32_t classIndex);
    // Where the view's entity is in water (out of it without an entity).
    virtual NetWaterLevel getViewWaterLevel();

    COstrelPlayer* getVoxelPlayer() const { return m_voxelPlayer.get(); }
    CVector3 getThirdPersonCamera() const { return m_thirdPersonCamera; }
    float getFireTimer() const { return m_fireTimer; }
    const std::vector<float>& getEnvironmentWeights() const { return m_environmentWeights; }
    // Until the next view update.
    void setEnvironmentWeights(std::vector<float> weights) { m_environmentWeights = std::move(weights); }
    const EnvironmentDescription& getEnvironment() const { return m_environment; }
    const std::vector<TOstrelEnvironmentBlock>& getRegions() const { return m_regions; }
    const std::vector<std::vector<float>>& getRegionWeights() const { return m_regionWeights; }
    double getEnvironmentTimer() const { return m_environmentTimer; }
    SmoothedValue& smoothed(int index) { return m_smoothed[index]; }
    std::vector<float>& focusDistances() { return m_focusDistances; }
    float getFarDistance() const { return m_farDistance; }
    bool isUnderWater() const { return m_underWater; }

    // The view update's pieces (LocalPlayerView.cpp).
    // Far distance max(256, 256 sqrt 2 r) of the load radius r (at least 1).
    static float farDistanceOf(int loadRadius);
    // The seventeen weights of the regions around the eye (heights count
    // four times); record 0 takes over when they nearly vanish.
    static std::vector<float> environmentWeights(const std::vector<TOstrelEnvironmentBlock>& regions,
                                                 const std::vector<std::vector<float>>& regionWeights,
                                                 const CVector3& eye);
    // The records weighted and summed (the maps merged by key).
    static void blendEnvironments(LocalEntityManager* manager, const std::vector<float>& weights,
                                  EnvironmentDescription& out);
    static void copyEnvironment(const EnvironmentDescription& from, EnvironmentDescription& to);

private:
    void releaseEntity();
    void releaseModel();
    void installModel(LocalEntityModel* model);
    void refreshRegions();
    void updateAmbientSounds(const EnvironmentDescription& blend);
    void emitAmbientParticles(double dt, const EnvironmentDescription& blend);

    CWorld* m_world;
    CGroup* m_root;
    LocalEntityManager* m_manager;
    bool m_useEntityAsSource = true;
    LocalEntityModel* m_model = nullptr;
    qel_refptr<COstrelPlayer> m_voxelPlayer;
    std::map<const void*, Shake> m_shakes;
    std::list<TimedFigure> m_figures;
    std::vector<qel_refptr<ClientGraphicObject>> m_boxes;
    float m_fireTimer = kFirstFireRefresh;
    float m_firePeriod = kFirePointPeriod;
    std::vector<float> m_focusDistances;
    std::vector<float> m_environmentWeights;
    EnvironmentDescription m_environment;
    std::vector<TOstrelEnvironmentBlock> m_regions;
    std::vector<std::vector<float>> m_regionWeights;
    double m_environmentTimer = 0;
    SmoothedValue m_smoothed[kSmoothedCount];
    LocalEntity* m_entity = nullptr;
    Entity* m_playerObject = nullptr;
    NetRotationInfo m_viewRotation;
    CVector3 m_viewPosition{0, 0, 0};
    CVector3 m_viewOffset{0, 0, 0};
    CVector3 m_viewRotationOffset{0, 0, 0};
    CVector3 m_eyePos{0, 0.75f, 0};
    CVector3 m_bobbingPosition{0, 0, 0};
    float m_openAngle = 60.0f;
    int m_viewMode = kFirstPerson;
    float m_thirdPersonDistance = 4.0f;
    CVector3 m_thirdPersonCamera{0, 0, 0};
    float m_farDistance = 512.0f;
    bool m_underWater = false;
    std::function<void()> m_menuSwitch;
};

} // namespace QelGame
