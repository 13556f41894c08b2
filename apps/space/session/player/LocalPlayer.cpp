/*
 * Binds the local viewer to one entity of the client world and turns that binding into a camera
 * place, a source position for the voxel world, the player's own visual model and debug drawing.
 * The entity and the player point at each other: setEntity registers listener and viewer, and
 * releaseEntity or entityDestroyed undoes the link. The model setters share one path,
 * releaseModel, init, installModel, and fall back to the empty model when they lack what they
 * need. Shakes, timed figures, boxes and the fire timer are kept here between frames and read by
 * the shake sum, the drawing and the particle emission.
 */
#include "player/LocalPlayer.h"

#include "debug/PlayerDebugPanel.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundEngine.h"
#include "canvas/Canvas.h"
#include "core/Log.h"
#include "manager/LocalEntityManager.h"
#include "math/Noise.h"
#include "math/Numeric.h"
#include "mirror/LocalEntityModel.h"
#include "mirror/Rotations.h"
#include "particles/FreeParticles.h"
#include "scenegraph/AdvancedModel.h"
#include "graphic/ClientGraphicObject.h"
#include "scenegraph/Camera.h"
#include "scenegraph/Group.h"
#include "scenegraph/World.h"
#include "server/NetClient.h"
#include "settings/EngineData.h"
#include "system/Console.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/OstrelPlayer.h"

namespace QelGame {

namespace {

// A direction of unit length, left as it is when it is nearly zero.
CVector3 unitOrSame(const CVector3& v)
{
    // Dividing by a length near zero would give infinite or undefined components, which
    // placeCamera would carry into its ray and the camera position.
    const float length = v.length();
    return length < 0.00001f ? v : v / length;
}

} // namespace

void LocalPlayer::SmoothedValue::step(double dt)
{
    // The max and min stop the value on the target instead of past it. With speed 0.2 and dt 0.5
    // the change is 0.1, so 0.5 moves to 0.6 towards a target of 1, while 0.95 lands exactly on 1.
    const float change = float(double(speed) * dt);
    if (current > target)
        current = std::max(target, current - change);
    else if (current < target)
        current = std::min(target, current + change);
}

LocalPlayer::LocalPlayer(CWorld* world, CGroup* root, LocalEntityManager* manager)
    : m_world(world), m_root(root), m_manager(manager)
{
    // The empty model stands in from the start, so m_model is null only between releaseModel and
    // the next installModel, and during destruction.
    auto* none = new LocalEntityModel_None();
    none->setOwner(nullptr, manager);
    m_model = none;
    if (manager)
        if (COstrelController* controller = manager->getVoxelController()) {
            // The player keeps the reference and the manager is given the bare pointer, which is
            // why the destructor has to take it back.
            m_voxelPlayer = controller->createPlayer();
            manager->setVoxelPlayer(m_voxelPlayer.get());
        }
    m_focusDistances.assign(kFocusSampleCount, 5.0f);
    m_environmentWeights.assign(LocalEntityManager::kEnvironmentCount, 0.0f);
    // The indices before kVolume8 are the fog values. At 0.05 a second they need 20 seconds for a
    // change of 1; the volumes at 0.2 need 5.
    for (int i = 0; i < kSmoothedCount; ++i)
        m_smoothed[i].speed = i < kVolume8 ? 0.05f : 0.2f;
}

LocalPlayer::~LocalPlayer()
{
    // The client is reached through the manager, so without a manager the player object is simply
    // forgotten.
    NetClient* client = m_manager ? m_manager->getClient() : nullptr;
    if (m_playerObject && client)
        client->removePlayer(m_playerObject);
    m_playerObject = nullptr;
    // This takes the player out of the entity's destroy listeners and viewer, so the entity keeps
    // no pointer to a player that is gone.
    releaseEntity();
    releaseModel();
    m_regions.clear();
    m_regionWeights.clear();
    m_figures.clear();
    // A box is reference counted and can outlive this list when someone else holds it. It is
    // detached while the player still exists, before the list drops its own reference.
    for (const qel_refptr<ClientGraphicObject>& box : m_boxes)
        box->detachPlayer();
    m_boxes.clear();
    m_shakes.clear();
    // Another player record may have been set in the manager since, and that one must stay. Ours
    // is taken out before the reference below is let go.
    if (m_manager && m_voxelPlayer && m_manager->getVoxelPlayer() == m_voxelPlayer.get())
        m_manager->setVoxelPlayer(nullptr);
    m_voxelPlayer = nullptr;
}

// ---------------------------------------------------------------------------
// Messages, the player object and the menu.
void LocalPlayer::sendMessageString(int value, int kind, const CQelString& text)
{
    // The console kinds do not use the value; it only reaches the client's help text with kind 2.
    if (kind == 0 || kind == 1) {
        CDataConsoleStream* stream = getConsoleStream();
        if (!stream)
            return;
        stream->setKind(kind == 0 ? 3 : 4);
        stream->writeString(text);
        stream->newLine();
        return;
    }
    if (kind == 2)
        if (NetClient* client = m_manager ? m_manager->getClient() : nullptr)
            client->showHelpText(value, 2, text);
}

void LocalPlayer::setPlayerObject(Entity* entity)
{
    NetClient* client = m_manager ? m_manager->getClient() : nullptr;
    // The old object is removed first, even when the same one is set again. A null entity
    // therefore just clears the player object, and without a client only the pointer changes.
    if (m_playerObject && client)
        client->removePlayer(m_playerObject);
    m_playerObject = entity;
    if (entity && client)
        client->setPlayer(entity);
}

void LocalPlayer::changeToMenu()
{
    if (m_menuSwitch)
        m_menuSwitch();
    else
        qelLogLine("LocalPlayer::changeToMenu: no menu to switch to");
}

// ---------------------------------------------------------------------------
// The entity.
void LocalPlayer::releaseEntity()
{
    if (!m_entity)
        return;
    // The member is cleared before the entity is called, so whatever these calls lead back to
    // already finds no bound entity here.
    LocalEntity* entity = m_entity;
    m_entity = nullptr;
    entity->removeDestroyListener(this);
    // The flag has to be set before the model is refreshed, since the refresh is what follows the
    // change of view.
    entity->setThirdPerson(true);
    if (LocalEntityModel* model = entity->getVisualModel())
        model->refresh();
    // The entity may have been given another viewer in the meantime; only our own entry is
    // cleared.
    if (entity->getViewer() == this)
        entity->setViewer(nullptr);
}

void LocalPlayer::setEntity(NetEntity* net)
{
    // A null pointer and an object that is no LocalEntity both become null here, so either one
    // just unbinds the current entity.
    auto* entity = dynamic_cast<LocalEntity*>(net);
    // Binding the same entity again must stop here, or it would be released and registered a
    // second time for nothing.
    if (entity == m_entity)
        return;
    releaseEntity();
    m_entity = entity;
    if (!entity)
        return;
    entity->addDestroyListener(this);
    entity->setThirdPerson(m_viewMode != kFirstPerson);
    if (LocalEntityModel* model = entity->getVisualModel())
        model->refresh();
    entity->setViewer(this);
}

void LocalPlayer::entityDestroyed(LocalEntity* entity)
{
    // The entity is already on its way out, so only the pointer is dropped and none of the calls
    // of releaseEntity are made on it.
    if (entity == m_entity)
        m_entity = nullptr;
}

void LocalPlayer::setViewMode(int mode)
{
    // The mode is kept even without an entity; setEntity applies it to the next one that is bound.
    m_viewMode = mode;
    if (!m_entity)
        return;
    m_entity->setThirdPerson(mode != kFirstPerson);
    if (LocalEntityModel* model = m_entity->getVisualModel())
        model->refresh();
}

void LocalPlayer::updatePlayerPosition()
{
    if (!m_voxelPlayer || !m_entity)
        return;
    // The direction is taken from the entity in every case, but the position may be the free view
    // position when the entity is not the source.
    const CVector3 direction = m_entity->toWorldFromViewNormal(CVector3(0, 0, 1));
    m_voxelPlayer->setPosition(getSourcePosition(), direction);
}

CVector3 LocalPlayer::getEyePoint()
{
    if (m_entity && m_useEntityAsSource)
        return m_entity->toWorld(m_eyePos);
    return m_viewPosition;
}

CVector3 LocalPlayer::getSourcePosition()
{
    if (m_entity && m_useEntityAsSource)
        return m_entity->getPosition();
    return m_viewPosition;
}

void LocalPlayer::resetViewOffset()
{
    m_viewOffset = CVector3(0, 0, 0);
    m_viewRotationOffset = CVector3(0, 0, 0);
}

// ---------------------------------------------------------------------------
// Shakes.
void LocalPlayer::addShake(const void* key, float strength, float frequency)
{
    // One amplitude that is no number would spoil the whole sum in shakeOffset, and an infinite
    // frequency could not be turned into a noise cell there.
    if (!std::isfinite(strength) || !std::isfinite(frequency))
        return;
    m_shakes.emplace(key, Shake{strength, frequency});
}

void LocalPlayer::removeShake(const void* key) { m_shakes.erase(key); }

CVector3 LocalPlayer::shakeOffset() const
{
    CVector3 offset(0, 0, 0);
    const double time = m_manager ? m_manager->getTime() : 0.0;
    for (const auto& [key, shake] : m_shakes) {
        // The product splits into a noise cell and the fraction within it. Time 2.5 at frequency 3
        // gives 7.5, so cell 7 and cell 8 are mixed half and half, which keeps the motion
        // continuous from one cell to the next.
        const float t = float(time * double(shake.frequency));
        const int i = noiseFloor(t);
        const float f = t - float(i);
        float axis[3];
        for (int k = 0; k < 3; ++k) {
            // Each axis reads its own row k of the noise, so the three move independently. The key
            // plays no part, so two shakes of equal frequency swing together and their amplitudes
            // add up.
            const float n = noiseLerp(noise3D(CIVector3(i, k, 0)), noise3D(CIVector3(i + 1, k, 0)), f);
            // The noise value is centred on zero: 0.5 gives no offset, and 0.75 with amplitude 0.2
            // gives 0.1.
            axis[k] = shake.amplitude * (2.0f * n - 1.0f);
        }
        offset = offset + CVector3(axis[0], axis[1], axis[2]);
    }
    return offset;
}

// ---------------------------------------------------------------------------
// The player's own model.
void LocalPlayer::releaseModel()
{
    if (!m_model)
        return;
    // The model lets go of what it holds before it is deleted, and the pointer is cleared so that
    // a second call does nothing.
    m_model->release();
    delete m_model;
    m_model = nullptr;
}

void LocalPlayer::installModel(LocalEntityModel* model)
{
    // Takes ownership of the model without freeing the one before it; callers must have called
    // releaseModel first, or the old model leaks.
    m_model = model;
    m_model->refresh();
}

void LocalPlayer::setNone()
{
    releaseModel();
    auto* model = new LocalEntityModel_None();
    model->setOwner(nullptr, m_manager);
    installModel(model);
}

void LocalPlayer::setStaticModel(CGroup* group)
{
    releaseModel();
    auto* model = new LocalEntityModel_Static();
    model->init(nullptr, m_manager, group);
    installModel(model);
}

void LocalPlayer::setCloneModel(const CQelString& file, const TMeshDescription& mesh)
{
    // Without a mesh manager the old model does not stay: setNone replaces it with the empty one.
    if (!m_manager || !m_manager->getMeshManager()) {
        setNone();
        return;
    }
    releaseModel();
    auto* model = new LocalEntityModel_Clone();
    model->init(nullptr, mesh, m_manager, file);
    installModel(model);
}

CAdvMeshControl* LocalPlayer::setModel(CAdvancedMeshController* description)
{
    // A missing description is handled like a missing mesh manager: the current model is lost, the
    // empty one is installed and the caller gets null.
    if (!m_manager || !m_manager->getMeshManager() || !description) {
        setNone();
        return nullptr;
    }
    releaseModel();
    auto* model = new LocalEntityModel_AdvClone();
    model->init(nullptr, m_manager, description);
    installModel(model);
    // The control belongs to the model just installed, so it should be asked for again after
    // another model setter has run.
    return model->getMeshControl();
}

void LocalPlayer::setSkelet(const CQelString& file, const TMeshDescription& mesh, CTraceController* traceController,
                            const CVector3& position, const CVector3& rotation, const CVector3& scal)
{
    if (!m_manager || !m_manager->getMeshManager()) {
        setNone();
        return;
    }
    releaseModel();
    auto* model = new LocalEntityModel_Skelet();
    model->init(nullptr, m_manager, file, mesh, traceController, position, rotation, scal);
    installModel(model);
}

CQelString LocalPlayer::getModel() { return m_model ? m_model->getModel() : CQelString(); }
CQelString LocalPlayer::getSkelet() { return m_model ? m_model->getSkelet() : CQelString(); }
CQelString LocalPlayer::getModel(int slot) { return m_model ? m_model->getModel(slot) : CQelString(); }
CQelString LocalPlayer::getHangIn(const CQelString& name) { return m_model ? m_model->getHangIn(name) : CQelString(); }

void LocalPlayer::setModel(int slot, const CQelString& skin)
{
    if (m_model)
        m_model->setModel(slot, skin);
}

void LocalPlayer::resetModel(int slot)
{
    if (m_model)
        m_model->resetModel(slot);
}

void LocalPlayer::setHangIn(const CQelString& name, const CQelString& file, const TMeshDescription& mesh)
{
    if (m_model)
        m_model->setHangInModel(name, file, mesh);
}

void LocalPlayer::setHangInCoordinates(const CQelString& name, const CQelString& file, const TMeshDescription& mesh,
                                       const CVector3& position, const CVector3& rotation, const CVector3& scal)
{
    if (m_model)
        m_model->setHangInCoordinates(name, file, mesh, position, rotation, scal);
}

void LocalPlayer::resetHangIn(const CQelString& name)
{
    if (m_model)
        m_model->resetHangIn(name);
}

void LocalPlayer::playAnimation(int layer, const CQelString& animation, float speed, float a, float b)
{
    if (m_model)
        m_model->playAnimation(layer, animation, speed, a, b);
}

void LocalPlayer::resetAnimation(int layer)
{
    if (m_model)
        m_model->resetAnimation(layer);
}

void LocalPlayer::setAnimationSpeed(int layer, float speed)
{
    if (m_model)
        m_model->setAnimationSpeed(layer, speed);
}

float LocalPlayer::getAnimationSpeed(int layer) { return m_model ? m_model->getAnimationSpeed(layer) : 1.0f; }

void LocalPlayer::getSkeletPosition(const CQelString& node, const CVector3& position, const CVector3& direction,
                                    CVector3& worldPosition, CVector3& worldDirection)
{
    // Without a model the two output vectors keep whatever the caller had put in them; the same
    // holds for getHangInPosition.
    if (m_model)
        m_model->getSkeletPosition(node, position, direction, worldPosition, worldDirection);
}

void LocalPlayer::getHangInPosition(const CQelString& node, const CVector3& position, const CVector3& direction,
                                    CVector3& worldPosition, CVector3& worldDirection)
{
    if (m_model)
        m_model->getHangInPosition(node, position, direction, worldPosition, worldDirection);
}

// ---------------------------------------------------------------------------
// The camera, the fire and the time of day.
void LocalPlayer::placeCamera(float dt, const CVector3& eye, const NetRotationInfo& rotation, const CVector3& shake)
{
    CCamera* camera = m_world ? m_world->getCamera() : nullptr;
    // View modes other than the two known ones leave both the camera and the remembered
    // third-person place as they are.
    if (!camera || (m_viewMode != kFirstPerson && m_viewMode != kThirdPerson))
        return;
    const CVector3 angles(rotation.values[0], rotation.values[1], rotation.values[2]);
    if (m_viewMode == kFirstPerson) {
        camera->setRotation(angles);
        camera->setPosition(eye + shake);
        return;
    }
    CMatrix turn;
    turn.Rotation(rotation);
    // The camera looks along the forward direction from behind the eye; the
    // ray towards it runs backwards from the eye.
    CVector3 direction = unitOrSame(turn.TransformNormal(CVector3(0, 0, 1))) * -1.0f;
    // This is the wanted place, before blending and walls: with distance 4 and a view along +z it
    // lies 4 units from the eye towards -z.
    CVector3 position = eye + direction * m_thirdPersonDistance;
    if ((position - m_thirdPersonCamera).length() <= kCameraJump) {
        const float c = std::min(0.5f * dt, 0.5f);
        position = position * (1.0f - c) + m_thirdPersonCamera * c;
        // The blended place no longer lies on the old line behind the eye, so the direction is
        // taken again; the ray below must run towards where the camera will really be.
        direction = unitOrSame(position - eye);
    }
    if (m_entity && m_manager) {
        NetRayResult hit;
        // The ray reaches one gap further than the camera distance, because the gap is taken off
        // again below. A hit at 3 puts the camera 2.9 from the eye, and a reported 4.1 at distance
        // 4 gives back the full 4. The bound entity is handed over with the ray that starts at its
        // eye.
        m_manager->throwRay(m_entity, eye, direction, m_thirdPersonDistance + kCameraWallGap, NetRayControl(), hit);
        position = eye + direction * (hit.distance - kCameraWallGap);
    }
    // The place is remembered without the shake, so that one frame's shake does not enter the next
    // frame's blend.
    m_thirdPersonCamera = position;
    camera->setRotation(angles);
    camera->setPosition(position + shake);
}

void LocalPlayer::emitParticle(const CVector3& position, const CVector3& direction, int32_t classIndex)
{
    // A world without a free-particle container, or with one of another type, emits nothing.
    auto* container = m_world ? dynamic_cast<CFreeParticleWorldContainer*>(m_world->getFreeParticleContainer())
                              : nullptr;
    if (scenemanager::Free_ParticleMeshContainer* particles = container ? container->getContainer() : nullptr)
        particles->emit(position, direction, classIndex);
}

void LocalPlayer::emitFireParticles(double dt)
{
    if (!m_manager)
        return;
    // The timer runs even when there are no fire points, since the refresh at the end is what
    // finds them.
    m_fireTimer -= float(dt);
    const std::vector<CVector4>& points = m_manager->getFirePoints();
    const EnvironmentDescription& fire = m_manager->getEnvironment(QEL_ENVIRONMENT_FIRE);
    const int count = std::min(int(points.size()), kMaxFirePoints);
    if (count > 0)
        for (const auto& [classIndex, emitter] : fire.particles) {
            // The expected number for this frame is seldom whole. With dt 0.016, 50 points and
            // rate 2 it is 1.6: one particle is certain and a second one appears with a chance of
            // 0.6, so the rate holds on average at different frame rates.
            const double n = dt * double(count) * double(emitter.rate);
            // Written as a negated comparison so that a value that is no number is skipped too,
            // along with zero and negative rates.
            if (!(n > 0) || !std::isfinite(n))
                continue;
            // The limit is applied before the conversion, so that a huge rate cannot overflow the
            // int.
            int particles = int(std::floor(std::min(n, double(kMaxFirePoints))));
            if (double(randomUnit()) < n - std::floor(n))
                ++particles;
            for (int i = 0; i < particles; ++i) {
                const float x = randomUnit(), y = randomUnit(), z = randomUnit();
                const CVector3 direction = unitOrSame(CVector3(x - 0.5f, y - 0.5f, z - 0.5f));
                // The point is drawn from the first count entries only, so points beyond
                // kMaxFirePoints emit nothing. The particle starts 0.2 away from it in the
                // direction it is sent.
                const CVector4& point = points[size_t(randomInt(count))];
                emitParticle(CVector3(point.x, point.y, point.z) + direction * 0.2f, direction, classIndex);
            }
        }
    if (m_fireTimer <= 0) {
        // The timer restarts at the full period instead of adding it, so a long frame leads to one
        // refresh and not several. The refresh comes after the emission, when the list of points
        // is no longer being read.
        m_fireTimer = m_firePeriod;
        if (m_voxelPlayer)
            m_manager->updatePlayerVoxelArea(m_voxelPlayer->getVoxel());
    }
}

bool LocalPlayer::isTimeOfDay(int filter)
{
    if (filter != 1 && filter != 2)
        return true;
    const double time = m_manager ? m_manager->getDayTime() : 12.0;
    const bool day = time >= kDayBegins && time <= kDayEnds;
    return filter == 1 ? day : !day;
}

// ---------------------------------------------------------------------------
// Debug figures.
void LocalPlayer::createLine(const CVector3& from, const CVector3& to, const CVector4& colour, float seconds)
{
    // Kind 1 makes draw3D read the two end points, and the box stays unused. An infinite time also
    // ends up as 0, so a line cannot be made permanent that way.
    TimedFigure figure;
    figure.kind = 1;
    figure.from = from;
    figure.to = to;
    figure.colour = colour;
    // A time that is no number counts as 0, so the figure still goes.
    figure.remaining = std::isfinite(seconds) ? seconds : 0.0f;
    m_figures.push_back(figure);
}

void LocalPlayer::createPoint(const CBox& box, const CVector4& colour, float seconds)
{
    TimedFigure figure;
    figure.kind = 0;
    figure.box = box;
    figure.colour = colour;
    // A time that is no number counts as 0, so the figure still goes.
    figure.remaining = std::isfinite(seconds) ? seconds : 0.0f;
    m_figures.push_back(figure);
}

NetGraphicObject* LocalPlayer::createBox(const CBox& box, const CVector4& colour, int value)
{
    // The count is taken before the entry is added, so it is the index the new box will have;
    // removeBox relies on this match.
    m_boxes.emplace_back(new ClientGraphicObject(this, box, colour, value, getBoxCount()));
    return m_boxes.back().get();
}

void LocalPlayer::removeBox(ClientGraphicObject* box)
{
    // The stored index finds the box without a search, and the pointer comparison turns away a box
    // that is not listed here.
    const int index = box ? box->getIndex() : -1;
    if (index < 0 || index >= getBoxCount() || m_boxes[size_t(index)].get() != box)
        return;
    // This reference keeps the box alive until the function ends; the list's own may be the last
    // one, and the box is still written to below.
    qel_refptr<ClientGraphicObject> hold = std::move(m_boxes[size_t(index)]);
    if (size_t(index) + 1 != m_boxes.size()) {
        // With boxes A, B, C, removing A moves C to index 0 and leaves C, B. The order is not
        // kept, and the moved box must learn its new index to be removable later.
        m_boxes[size_t(index)] = std::move(m_boxes.back());
        m_boxes[size_t(index)]->setIndex(index);
    }
    m_boxes.pop_back();
    box->setIndex(-1);
}

void LocalPlayer::draw(CQelCanvas* canvas)
{
    if (!canvas)
        return;
    if (m_manager)
        m_manager->draw(canvas);
    if (m_viewMode == kThirdPerson)
        canvas->TextOutXY(0, 100, CQelString(u"The third person model is a placeholder!"));
    drawPlayerDebugPanel(*this, canvas);
}

void LocalPlayer::draw3D(CQelCanvas* canvas)
{
    if (!canvas)
        return;
    if (m_manager)
        m_manager->draw3D(canvas);
    if (!m_boxes.empty()) {
        CCamera* camera = m_world ? m_world->getCamera() : nullptr;
        const CVector3 eye = camera ? camera->getPosition() : CVector3(0, 0, 0);
        for (const qel_refptr<ClientGraphicObject>& box : m_boxes)
            box->paint(canvas, eye);
    }
    for (const TimedFigure& figure : m_figures) {
        // Only the first three colour components are used. Figures are drawn here without being
        // aged, so drawing twice does not shorten their time.
        canvas->debug_BeginLines(CVector3(figure.colour.x, figure.colour.y, figure.colour.z));
        if (figure.kind == 0)
            canvas->debug_Box(figure.box);
        else
            canvas->debug_Line(figure.from, figure.to);
        canvas->debug_EndLines();
    }
    // Settings can only come from a manager, so past the check below the manager is known to exist
    // and is used without further tests.
    CEngineData* settings = m_manager ? m_manager->getEngineSettings() : nullptr;
    if (!settings || !settings->getDebugMode())
        return;
    canvas->debug_BeginLines(CVector3(0, 0, 1));
    for (int i = 0; i < LocalEntityManager::kAudioChannelCount; ++i) {
        LocalAudioChannel* channel = m_manager->getAudioChannelObject(i);
        CChannel* voice = channel ? channel->getVoice() : nullptr;
        if (!voice)
            continue;
        const CVector3 p = voice->getPosition();
        const CVector3 big(0.25f, 0.25f, 0.25f), small(0.0625f, 0.0625f, 0.0625f);
        canvas->debug_Box(CBox(p - big, p + big));
        // The number of small boxes shows the channel index: channel 3 has three, at heights 0,
        // 0.125 and 0.25 above the voice, and channel 0 has none.
        for (int k = 0; k < i; ++k) {
            const CVector3 q = p + CVector3(0, 0.125f * float(k), 0);
            canvas->debug_Box(CBox(q - small, q + small));
        }
        canvas->debug_Line(p, p + CVector3(0, 64, 0));
    }
    canvas->debug_EndLines();
    canvas->debug_BeginLines(CVector3(1, 0, 0));
    for (int i = 0; i < m_manager->getEntityCount(); ++i) {
        LocalEntity* entity = m_manager->getEntity(i);
        const CBox box = entity->getBoundingBox();
        const CVector3 p = entity->getPosition();
        // The bounding box is only shifted by the entity's position here; no rotation is applied
        // to it.
        canvas->debug_Box(CBox(box.m_min + p, box.m_max + p));
    }
    canvas->debug_EndLines();
}

} // namespace QelGame
