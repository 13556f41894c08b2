/*
 * Drives one scene frame by frame and keeps the tables that loading fills. think steps the sky,
 * lights and particles and passes on animation messages. paint then refreshes the camera's view
 * record, lets the groups and terrain build what they show, and calls paintView, which sets the
 * same view on the canvas and on the scene frame. Calls to the port go through a handle that is
 * tested on each use, because the port may be destroyed before the world. Shared groups, code
 * mappings and face materials collect during a load and are settled by registerSharedGroup and
 * resolveFaceMaterials.
 */
#include "scenegraph/World.h"

#include <algorithm>
#include <cstdio>

#include "audio/SoundEngine.h"
#include "canvas/Canvas.h"
#include "core/BaseLogging.h"
#include "engine/Engine3D.h"
#include "engine/IntLight.h"
#include "engine/Material.h"
#include "engine/OpenGLEngine.h"
#include "engine/RenderMode.h"
#include "engine/SoftEngine.h"
#include "io/FileStream.h"
#include "io/FileSystem.h"
#include "particles/FreeParticles.h"
#include "port/RetainedScenePort.h"
#include "text/TextConvert.h"
#include "port/SystemPort.h"
#include "scenegraph/AdvancedModel.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Camera.h"
#include "scenegraph/Group.h"
#include "scenegraph/Light.h"
#include "scenegraph/Sound.h"
#include "settings/EngineData.h"

namespace {
// The handle that tells whether the port still exists: its own retained
// scene's, which the port destroys first when it goes.
CRetainedSceneHandle* portHandleOf(scenemanager::SystemPort* port)
{
    return port ? port->getRetainedScene()->handle() : nullptr;
}
} // namespace

CFreeParticleWorldContainer::CFreeParticleWorldContainer(scenemanager::Free_ParticleMeshContainer* container,
                                                         CRetainedSceneHandle* portHandle)
    : m_container(container), m_portHandle(portHandle)
{
}

CFreeParticleWorldContainer::~CFreeParticleWorldContainer() = default;

scenemanager::Free_ParticleMeshContainer* CFreeParticleWorldContainer::getContainer()
{
    // The mesh is released here, at the first request after the port has gone, not at the moment
    // it goes. A null handle skips the test, so an unbound container keeps its mesh.
    if (m_portHandle && !m_portHandle->get())
        m_container = nullptr;
    return m_container.get();
}

void CFreeParticleWorldContainer::think(double dt)
{
    if (auto* container = getContainer())
        container->update(dt);
}

namespace {
CWorldParticleContainer* makeFreeParticles(scenemanager::SceneManager* sceneManager)
{
    auto* port = dynamic_cast<scenemanager::SystemPort*>(sceneManager);
    auto* core = dynamic_cast<scenemanager::SceneCore*>(sceneManager);
    // A scene core that is no system port gives a null handle and so an unbound container. A
    // manager that is no scene core gives null, which addParticleContainer ignores.
    return core ? new CFreeParticleWorldContainer(new scenemanager::Free_ParticleMeshContainer(core),
                                                  portHandleOf(port))
                : nullptr;
}

// One factory serves all worlds. A change takes effect for worlds constructed later and at the
// next setSceneManager of existing ones.
CWorld::ParticleContainerFactory g_particleContainerFactory = &makeFreeParticles;
} // namespace

void CWorld::setParticleContainerFactory(ParticleContainerFactory factory) { g_particleContainerFactory = factory; }

CWorld::ParticleContainerFactory CWorld::defaultParticleContainerFactory() { return &makeFreeParticles; }

bool SCodeOrder::operator()(const SCode& a, const SCode& b) const
{
    // Compared as unsigned, a word0 of -1 becomes 0xFFFFFFFF and sorts after every non-negative
    // value instead of before them.
    const auto d1a = static_cast<uint32_t>(a.word0), d1b = static_cast<uint32_t>(b.word0);
    if (d1a != d1b)
        return d1a < d1b;
    if (a.word1 != b.word1)
        return a.word1 < b.word1;
    if (a.word2 != b.word2)
        return a.word2 < b.word2;
    for (int i = 0; i < 8; ++i)
        if (a.bytes[i] != b.bytes[i])
            return a.bytes[i] < b.bytes[i];
    // Equal codes answer false in both directions; std::map needs this to recognise them as the
    // same key.
    return false;
}

CWorld::CWorld(CCamera* camera, int /*unused*/, C3DEngine* engine, scenemanager::SceneManager* sceneManager,
               CSoundEngine* soundEngine, CQelCanvas* canvas)
    : m_engine(engine), m_sceneManager(sceneManager), m_canvas(canvas), m_soundEngine(soundEngine),
      m_defaultCamera(camera)
{
    // The port members and the scene handle are filled before the first group is made, because
    // groups take the scene handle at construction.
    m_lightController = new scenemanager::IntLightController(sceneManager);
    m_systemPort = dynamic_cast<scenemanager::SystemPort*>(sceneManager);
    m_portHandle = portHandleOf(m_systemPort);
    if (m_systemPort) {
        m_portFrame = std::make_unique<CSystemPortWorldFrame>(m_systemPort);
        m_frame = m_portFrame.get();
        // Groups made from here on paint into the port.
        m_sceneHandle = m_systemPort->getRetainedScene()->handle();
    }
    if (m_engine)
        m_engine->setWorld(this);
    m_mainGroup = new CMainGroup(nullptr, this);
    // A camera passed in takes the place of the default camera and belongs to the world from then
    // on: the destructor deletes it.
    if (!m_defaultCamera)
        m_defaultCamera = new CCamera(nullptr, this);
    m_skyGroup = new CGroup(nullptr, this);
    m_camera = m_defaultCamera;
    m_mainGroup->setName(CQelString(u"Hauptgruppe"));
    // Two engines keep two matrix stacks, so the turn that updateListener loads does not disturb
    // the matrices paint has pushed.
    m_softEngine = new CSoftEngine(canvas);
    m_paintEngine = new CSoftEngine(canvas);
    auto* view = new CRenderView(this);
    view->camera = m_defaultCamera;
    m_renderViews.push_back(view);
    if (sceneManager && g_particleContainerFactory) {
        // The free-particle container ends up with two references, one in m_freeParticles and one
        // taken by addParticleContainer for the list. Both have to be given back when it is
        // replaced or the world goes.
        m_freeParticles = g_particleContainerFactory(sceneManager);
        addParticleContainer(m_freeParticles.get());
    }
}

CSystemPortWorldFrame::CSystemPortWorldFrame(scenemanager::SystemPort* port)
    : m_port(port), m_portHandle(portHandleOf(port))
{
}

CSystemPortWorldFrame::~CSystemPortWorldFrame() = default;

scenemanager::SystemPort* CSystemPortWorldFrame::getPort() const
{
    // The stored address may outlive the port, so it is handed out only while the handle still
    // leads to a scene. Each forwarding method asks again instead of keeping the answer.
    return m_portHandle && m_portHandle->get() ? m_port : nullptr;
}

void CSystemPortWorldFrame::selectMatrix(int matrix)
{
    if (auto* port = getPort())
        port->selectMatrixStack(matrix);
}

void CSystemPortWorldFrame::loadIdentity()
{
    if (auto* port = getPort())
        port->loadIdentity();
}

void CSystemPortWorldFrame::setPerspective(float fov, float aspect, float nearPlane, float farPlane)
{
    if (auto* port = getPort())
        port->setPerspective(fov, aspect, nearPlane, farPlane);
}

void CSystemPortWorldFrame::rotate(const CVector3& a)
{
    // The view turns the world by the inverse of the camera's rotation.
    if (auto* port = getPort())
        port->rotateInverse(a.x, a.y, a.z);
}

void CSystemPortWorldFrame::translate(const CVector3& v)
{
    if (auto* port = getPort())
        port->translate(v.x, v.y, v.z);
}

void CSystemPortWorldFrame::setCameraPosition(const CVector3& position)
{
    // The levels of detail and the distance limits are chosen from the
    // camera, also in passes painted from other viewpoints.
    if (auto* port = getPort()) {
        // The camera frame is computed from the view stack, so the rotation and translation must
        // already be on it; paintView calls this after both.
        port->computeCameraFrame();
        port->setReferencePosition(position);
    }
}

void CSystemPortWorldFrame::paintFrame(double time, RenderMode_AdvancedPaintControl* control)
{
    if (auto* port = getPort())
        port->paintFrame(time, control);
}

CWorld::CWorld(C3DEngine* engine, CQelCanvas* canvas) : CWorld(nullptr, 0, engine, nullptr, nullptr, canvas) {}

CWorld::~CWorld()
{
    // Objects below the groups reach back to the world while they go.
    delete m_skyGroup;
    // Each pointer is cleared straight after its delete, so that objects destroyed later find null
    // here instead of a freed address.
    m_skyGroup = nullptr;
    delete m_mainGroup;
    m_mainGroup = nullptr;
    delete m_defaultCamera;
    m_defaultCamera = nullptr;
    for (CRenderView* v : m_renderViews)
        delete v;
    // Advanced models that outlive the world keep no pointer to it.
    for (CAdvInstancedMesh* mesh : std::vector<CAdvInstancedMesh*>(m_advancedMeshes))
        mesh->forgetWorld();
    // The loop above walks a copy, so a mesh that takes itself out of m_advancedMeshes meanwhile
    // does not upset the iteration.
    m_advancedMeshes.clear();
    // The particle containers made on a port keep its handle: a port that
    // went first left them without their mesh.
    for (CWorldParticleContainer* c : m_particles)
        c->decRef();
    m_particles.clear();
    // The list's reference was given back in the loop; this gives back the world's own, the last
    // one the world holds.
    m_freeParticles = nullptr;
    // A world constructed later on the same engine has already replaced this one there and must
    // stay set.
    if (m_engine && m_engine->getWorld() == this)
        m_engine->setWorld(nullptr);
}

void CWorld::addParticleContainer(CWorldParticleContainer* container)
{
    if (!container)
        return;
    // This reference belongs to the list entry. Whoever erases the entry has to call decRef, as
    // the destructor and setSceneManager do.
    container->incRef();
    m_particles.push_back(container);
}

CQelString CWorld::findInSearchFolders(const CQelString& path) { return findFile(path); }

float CWorld::viewAspect() const
{
    if (!m_canvas)
        return 1.0f;
    // The pixel size is preferred; the plain size serves only when the pixel height is not
    // positive. The cast before the division keeps the fraction: 1920 x 1080 gives about 1.78,
    // where integers would give 1.
    int w = m_canvas->getPixelWidth(), h = m_canvas->getPixelHeight();
    if (h <= 0) {
        w = m_canvas->getWidth();
        h = m_canvas->getHeight();
    }
    return h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
}

// This reads the view record that paint refreshes, not the camera itself, so between two paints it
// answers the values of the last one.
CVector3 CWorld::cameraRotation() const { return m_camera ? m_camera->getViewInfo().rotation : CVector3(); }

CVector3 CWorld::cameraPosition() const { return m_camera ? m_camera->getViewInfo().position : CVector3(); }

// --- the frame

void CWorld::think(double dt, int32_t value, int32_t kind)
{
    if (m_sky)
        m_sky->update(dt);
    if (m_lightController) {
        // The lights take the camera's own position because the view record is only brought up to
        // date in paint.
        m_lightController->setCameraPosition(m_camera ? m_camera->getPosition() : CVector3());
        m_lightController->think(dt);
    }
    for (CWorldParticleContainer* c : m_particles)
        c->think(dt);
    if (kind == 0)
        return;
    SAnimationMessage message;
    message.code = kind;
    message.time = dt;
    message.count = value;
    message.animationCode = nullptr;
    if (m_skyGroup)
        m_skyGroup->handleAnimationMessage(message);
    if (m_mainGroup)
        m_mainGroup->handleAnimationMessage(message);
    // A sound may be destroyed by what a message starts: walk a copy.
    const std::vector<CSound*> sounds = m_sounds;
    // A sound that has left m_sounds during the walk is recognised by its address alone, without
    // touching the object. Sounds added during the walk are not in the copy and miss this message.
    for (CSound* s : sounds)
        if (std::find(m_sounds.begin(), m_sounds.end(), s) != m_sounds.end())
            s->handleAnimationMessage(message);
    // The materials' animation hook does nothing.
}

void CWorld::setScene(CRetainedScene* scene)
{
    // Advanced models leave the old scene while it is still there.
    CRetainedScene* old = getScene();
    // The models leave while m_sceneHandle still holds the old scene and enter after it has been
    // exchanged, so getScene answers the matching scene in both calls. With an unchanged scene
    // they are not touched, though the groups are still told.
    if (scene != old)
        for (CAdvInstancedMesh* mesh : m_advancedMeshes)
            mesh->leaveScene();
    m_sceneHandle = scene ? scene->handle() : nullptr;
    for (CGroup* top : {static_cast<CGroup*>(m_mainGroup), m_skyGroup})
        if (top)
            top->moveToScene(scene);
    if (scene != old)
        for (CAdvInstancedMesh* mesh : m_advancedMeshes)
            mesh->enterScene();
}

void CWorld::addAdvancedMesh(CAdvInstancedMesh* mesh)
{
    // Adding a mesh again changes nothing; a second entry would make setScene move it twice.
    if (mesh && std::find(m_advancedMeshes.begin(), m_advancedMeshes.end(), mesh) == m_advancedMeshes.end())
        m_advancedMeshes.push_back(mesh);
}

void CWorld::removeAdvancedMesh(CAdvInstancedMesh* mesh) { std::erase(m_advancedMeshes, mesh); }

void CWorld::paint(double dt)
{
    // The frame is counted, logged and forwarded to the particle renderer even without an engine;
    // the world time, however, stands still then.
    ++m_frameCounter;
    if (m_frameLog) {
        char line[96];
        std::snprintf(line, sizeof line, "World paint %d, step %.4f s<br>", static_cast<int>(m_frameCounter), dt);
        m_frameLog->addMessage(fromUtf8(line), 0, 0);
    }
    if (auto* port = getSystemPort())
        port->forwardToParticleRenderer(dt, 0);
    if (!m_engine)
        return;
    // The time advances before anything is drawn, so the value paintView hands to the frame
    // already includes this step.
    m_worldTime += dt;
    m_frameStep = static_cast<float>(dt);
    if (m_camera) {
        // This has to come before the listener update and paintView, which both read position and
        // rotation from the record.
        CViewInfo& view = m_camera->getViewInfo();
        view.updateFromCamera(m_camera);
        view.trailing = 0;
        // Moving from x = 3 to x = 5 in 0.5 s gives (5 - 3) * 2 = 4 units per second. A step of
        // zero would divide by zero, so the former velocity is kept.
        if (dt > 0.0)
            m_cameraVelocity = (view.position - m_lastCameraPosition) * static_cast<float>(1.0 / dt);
        m_lastCameraPosition = view.position;
    }
    // The listener follows every 20th frame only, first at frame 20; between those it keeps its
    // former position and orientation.
    if (m_frameCounter % 20 == 0)
        updateListener();
    if (m_canvas) {
        m_canvas->setMatrixMode(0);
        m_canvas->loadIdentity();
    }
    // This push is matched by the pop at the end. A return added between the two would leave the
    // stack one level deeper.
    m_paintEngine->pushMatrix();
    m_paintEngine->loadIdentity();
    if (m_frame) {
        m_frame->selectMatrix(1);
        m_frame->loadIdentity();
    }
    // Groups build their instances when painted and terrain segments build their meshes, so both
    // come before paintView hands the frame over.
    if (m_mainGroup)
        m_mainGroup->paint();
    paintTerrainSegments();
    paintView(cameraPosition(), cameraRotation(), CVector3(1.0f, 1.0f, 1.0f));
    if (m_canvas && m_camera) {
        // The canvas is left with the camera's projection and an identity view matrix, in matrix
        // mode 0, for whatever draws on it next.
        m_canvas->loadIdentity();
        m_canvas->setMatrixMode(1);
        m_canvas->loadIdentity();
        m_canvas->perspective(m_camera->getFieldOfView(), viewAspect(), m_camera->getNearPlane(),
                              m_camera->getFarPlane());
        m_canvas->setMatrixMode(0);
        m_canvas->loadIdentity();
    }
    m_paintEngine->popMatrix();
}

void CWorld::visitTerrainCells(const std::function<void(int, int, CTerrainSegment*)>& visit)
{
    if (!m_terrain)
        return;
    const CIVector2 counts = m_terrain->getSegmentCounts();
    // Segment counts of (2, 1) visit x from -2 to 1 and z from -1 to 0, which makes 4 x 2 = 8
    // cells.
    for (int x = -counts.x; x < counts.x; ++x)
        for (int z = -counts.y; z < counts.y; ++z)
            visit(x, z, m_terrain->getSegment(x, z));
}

void CWorld::paintTerrainSegments()
{
    visitTerrainCells([](int, int, CTerrainSegment* segment) {
        if (segment)
            segment->buildMesh();
    });
}

bool CWorld::isTerrainDiskRoute() { return !m_currentFileName.isEmpty() && m_currentFileName.c_str()[0] == kDiskPathMark; }

void CWorld::setSkyAnchor(int which, const CVector3& position, bool present)
{
    // A which other than 1 or 2 changes nothing here, whereas the getters answer the second anchor
    // for every value but 1.
    if (which == 1) {
        m_skyAnchor1 = position;
        m_skyAnchor1Present = present;
    } else if (which == 2) {
        m_skyAnchor2 = position;
        m_skyAnchor2Present = present;
    }
}

void CWorld::paintView(const CVector3& position, const CVector3& rotation, const CVector3& scale)
{
    // The reference keeps the paint control alive for the whole call, as the frame receives only a
    // plain pointer.
    qel_refptr<World_AdvancedPaintControl> control = new World_AdvancedPaintControl(this);
    const float fov = m_camera ? m_camera->getFieldOfView() : 60.0f;
    const float nearPlane = m_camera ? m_camera->getNearPlane() : 0.015625f;
    const float farPlane = m_camera ? m_camera->getFarPlane() : 31.25f;
    // The world moves against the camera: a viewpoint at (10, 2, 0) shifts it by (-10, -2, 0).
    const CVector3 back = CVector3() - position;
    if (m_canvas) {
        m_canvas->setMatrixMode(1);
        m_canvas->loadIdentity();
        m_canvas->perspective(fov, viewAspect(), nearPlane, farPlane);
        m_canvas->setMatrixMode(0);
        m_canvas->loadIdentity();
        // The call made last acts on a point first: the world is shifted to the viewpoint, then
        // turned, then scaled. Swapping rotation and translation would turn it about the world's
        // origin instead of the camera.
        m_canvas->scale(scale);
        m_canvas->rotateInverse(rotation);
        m_canvas->translate(back);
    }
    if (m_frame) {
        // The numbering differs from the canvas, where 1 is the projection; here 2 takes the
        // projection and view and 1 is the model stack. The scale goes to the canvas alone.
        m_frame->selectMatrix(2);
        m_frame->loadIdentity();
        m_frame->setPerspective(fov, 0.0f, nearPlane, farPlane);
        m_frame->rotate(rotation);
        m_frame->translate(back);
        // The model stack is selected again before painting, so that later matrix calls do not
        // change the finished view.
        m_frame->selectMatrix(1);
        m_frame->setCameraPosition(position);
        m_frame->paintFrame(m_worldTime, control.get());
    }
    if (m_voxelController && m_engineSettings && m_engineSettings->getDebugDrawMode()) {
        // The cache is made at the first debug frame and reused in the later ones.
        if (!m_voxelCache)
            m_voxelCache = m_voxelController->createVoxelCache();
        const CVector3 reach(2.0f, 2.0f, 2.0f);
        // The box reaches 2 units to each side: around (10, 5, 0) it spans (8, 3, -2) to (12, 7,
        // 2).
        m_voxelController->collectDebugNodes(CBox(position - reach, position + reach), m_canvas, m_voxelCache.get(),
                                             m_engineSettings->getWaterLayer());
        m_voxelController->paintDebugNodes(m_canvas, m_voxelCache.get());
    }
}

void CWorld::paintSky(const CVector3& rotation, float fov, float aspect, float nearPlane, float farPlane,
                      bool behindDrawn)
{
    if (m_canvas) {
        m_canvas->setMatrixMode(1);
        // Both canvas stacks are pushed here and popped at the end, so the caller's projection and
        // view survive the sky.
        m_canvas->pushMatrix();
        m_canvas->loadIdentity();
        if (behindDrawn) {
            // The clip depth becomes the clip w: every sky point lies on the
            // far plane, at depth 1, whatever its distance from the eye.
            CMatrix far;
            // The new depth is 0 * z + 1 * w. A point with clip z 3 and w 4 gets z 4, and 4 / 4 is
            // depth 1. The matrix goes on before the perspective so that it acts on the result of
            // the projection.
            far.m[10] = 0.0f;
            far.m[11] = 1.0f;
            m_canvas->multMatrix(far);
        }
        m_canvas->perspective(fov, aspect, nearPlane, farPlane);
        m_canvas->setMatrixMode(0);
        m_canvas->pushMatrix();
        m_canvas->loadIdentity();
        m_canvas->scale(CVector3(1.0f, 1.0f, 1.0f));
        m_canvas->rotateInverse(rotation);
        // The sky keeps the camera at its centre.
        m_canvas->translate(CVector3(-0.0f, -0.0f, -0.0f));
        m_canvas->setDepthMode(behindDrawn ? 5 : 0);
    }
    // A sky object takes precedence; the paint group is used only when there is none.
    if (m_sky) {
        m_sky->paint();
    } else if (m_skyPaintGroup) {
        // The group makes its instances (building its meshes first) on its
        // first paint.
        if (!m_skyPaintGroup->instancesCreated())
            m_skyPaintGroup->paint();
        std::vector<CRetainedInstance*> instances;
        for (int i = 0; i < m_skyPaintGroup->getInstanceCount(); ++i)
            instances.push_back(m_skyPaintGroup->getInstance(i));
        if (m_frame)
            m_frame->paintInstances(instances, CMatrix());
    }
    if (m_canvas) {
        // The depth mode is set to a fixed value, not to the one found on entry; a caller that
        // needs another has to set it again.
        m_canvas->setDepthMode(12);
        m_canvas->setMatrixMode(1);
        m_canvas->popMatrix();
        m_canvas->setMatrixMode(0);
        m_canvas->popMatrix();
    }
}

void CWorld::paintEffects(const CVector3& position, const CVector3& rotation)
{
    // The lens values and their fallbacks are those of paintView. If they differed, the effects
    // would not line up with the scene already drawn.
    const float fov = m_camera ? m_camera->getFieldOfView() : 60.0f;
    const float nearPlane = m_camera ? m_camera->getNearPlane() : 0.015625f;
    const float farPlane = m_camera ? m_camera->getFarPlane() : 31.25f;
    const CVector3 back = CVector3() - position;
    if (m_canvas) {
        m_canvas->setMatrixMode(1);
        m_canvas->pushMatrix();
        m_canvas->loadIdentity();
        m_canvas->perspective(fov, viewAspect(), nearPlane, farPlane);
        m_canvas->setMatrixMode(0);
        m_canvas->pushMatrix();
        m_canvas->loadIdentity();
        m_canvas->rotateInverse(rotation);
        m_canvas->translate(back);
    }
    if (m_frame) {
        // Unlike the canvas matrices, the frame's view is overwritten and not restored, so it
        // keeps this viewpoint afterwards.
        m_frame->selectMatrix(2);
        m_frame->loadIdentity();
        m_frame->setPerspective(fov, 0.0f, nearPlane, farPlane);
        m_frame->rotate(rotation);
        m_frame->translate(back);
        m_frame->selectMatrix(1);
        m_frame->paintParticles(m_particles, CMatrix());
    }
    if (m_canvas) {
        m_canvas->setMatrixMode(1);
        m_canvas->popMatrix();
        m_canvas->setMatrixMode(0);
        m_canvas->popMatrix();
    }
}

void CWorld::updateListener()
{
    if (!m_soundEngine)
        return;
    const CVector3 position = cameraPosition();
    m_soundEngine->setListenerPosition(position.x, position.y, position.z);
    CSoftEngine* e = m_softEngine.get();
    e->setMatrixMode(CSoftEngine::kModeFirst);
    // The pop at the end depends on this answer: popping after a refused push would remove a level
    // that belongs to someone else.
    const bool pushed = e->pushMatrix();
    e->loadIdentity();
    const CVector3 r = cameraRotation();
    e->rotateInverse(r.x, r.y, r.z);
    // The axes start in camera space and are turned in place. With a zero rotation, forward stays
    // (0, 0, 1) and up (0, 1, 0).
    m_listenerForward = CVector3(0.0f, 0.0f, 1.0f);
    m_listenerUp = CVector3(0.0f, 1.0f, 0.0f);
    e->transformVector(m_listenerForward);
    e->transformVector(m_listenerUp);
    m_soundEngine->setListenerOrientation(m_listenerForward.x, m_listenerForward.y, m_listenerForward.z,
                                          m_listenerUp.x, m_listenerUp.y, m_listenerUp.z);
    // The right axis is kept for getListenerRight only; the sound engine receives just forward and
    // up.
    m_listenerRight = CVector3(1.0f, 0.0f, 0.0f);
    e->transformVector(m_listenerRight);
    if (pushed)
        e->popMatrix();
}

// --- loading bookkeeping

namespace {

// The table slot of a group: the first word of its code; -1 outside the table.
int64_t sharedGroupSlot(const CGroup* group)
{
    const int32_t data1 = group->getCode().word0;
    // A first word of 99999 is the last slot; 100000 and -1 both give -1, so a damaged code cannot
    // make the table grow without bound.
    return data1 >= 0 && data1 <= CWorld::kMaxSharedGroupIndex ? data1 : -1;
}

} // namespace

void CWorld::forgetSharedGroup(CGroup* group)
{
    if (!group)
        return;
    const int64_t index = sharedGroupSlot(group);
    // Several groups may carry the same code, but only the registered one may clear the slot. The
    // entry becomes null and is not erased, as erasing would shift all later indices. The group's
    // code must still be the one it was registered with.
    if (index >= 0 && static_cast<size_t>(index) < m_sharedGroups.size() &&
        m_sharedGroups[static_cast<size_t>(index)] == group)
        m_sharedGroups[static_cast<size_t>(index)] = nullptr;
}

void CWorld::registerSharedGroup(CGroup* group)
{
    if (!group)
        return;
    const int64_t index = sharedGroupSlot(group);
    if (index < 0)
        return;
    const auto at = static_cast<size_t>(index);
    // A group with first word 5 grows an empty table to 6 entries, with slots 0 to 4 null.
    if (m_sharedGroups.size() <= at)
        m_sharedGroups.resize(at + 1, nullptr);
    CGroup* registered = m_sharedGroups[at];
    if (registered && registered != group) {
        // A group never shows itself, an ancestor, a descendant or a group
        // whose own source leads back to it.
        if (!group->canShowContentOf(registered))
            return;
        // From here the group shows the content of the first group registered under its code. Its
        // own instances go before the content is exchanged, and the slot keeps the first group.
        group->removeSceneInstances();
        group->setContentGroup(registered);
        group->setMeshName(registered->getMeshName());
        group->setFlags(group->getFlags() | CGroup::kFlagContentSharing);
        return;
    }
    // Reached when the slot is free or already holds this very group, so registering twice does no
    // harm.
    m_sharedGroups[at] = group;
}

CGroup* CWorld::getSharedGroup(int index) const
{
    return index >= 0 && index < getSharedGroupCount() ? m_sharedGroups[static_cast<size_t>(index)] : nullptr;
}

void CWorld::addCodeMapping(const SCode& stored, const SCode& replacement)
{
    m_codeMapping.emplace(stored, replacement);
}

void CWorld::addFaceMaterial(std::function<void(CMaterial*)> setMaterial, const SCode& code)
{
    m_faceMaterials.push_back(SFaceMaterial{std::move(setMaterial), code});
}

void CWorld::resolveFaceMaterials()
{
    // The setters run inside this loop and must not call addFaceMaterial: growing the vector would
    // invalidate the iteration.
    for (SFaceMaterial& entry : m_faceMaterials) {
        SCode code = entry.code;
        // A code is replaced once, not along a chain: with A to B and B to C stored, a face with A
        // gets material B.
        if (auto it = m_codeMapping.find(code); it != m_codeMapping.end())
            code = it->second;
        CMaterial* material = m_engine ? m_engine->findMaterialById(code) : nullptr;
        // The setter is also called with null when the engine is missing or does not know the
        // code, so it has to accept that.
        if (entry.setMaterial)
            entry.setMaterial(material);
    }
    m_faceMaterials.clear();
    // The mappings go together with the bindings, so that those of one load do not redirect codes
    // of the next.
    m_codeMapping.clear();
}

bool CWorld::writeFile(const CQelString& path, int flags, int version)
{
    CFileStream stream(path, true, true);
    if (stream.hasError())
        return false;
    write(&stream, flags, version);
    // write answers 0 in every case, so a failure while writing shows only in the stream's error
    // state.
    return !stream.hasError();
}

// --- the sky's world

scenemanager::SystemPort* CWorld::getSkyPort() { return getSystemPort(); }

void CWorld::setSceneManager(scenemanager::SceneManager* sceneManager)
{
    // The old port and the scene test must be taken before the members below are overwritten,
    // since getSystemPort and getScene depend on them.
    scenemanager::SystemPort* former = getSystemPort();
    // The world follows with its scene when it painted into its port's own
    // scene, or when its port is gone (and the scene with it).
    const bool portScene = former ? getScene() && getScene() == former->getRetainedScene()
                                  : m_systemPort && !getScene();
    m_sceneManager = sceneManager;
    m_systemPort = dynamic_cast<scenemanager::SystemPort*>(sceneManager);
    m_portHandle = portHandleOf(m_systemPort);
    // A world that was given a different scene through setScene keeps it; only one that used its
    // port's scene moves along. With a manager that is no port, it ends up without a scene.
    if (portScene)
        setScene(m_systemPort ? m_systemPort->getRetainedScene() : nullptr);

    // The frame on the port is made again for the new port (a frame set by
    // hand stays).
    const bool portFrame = !m_frame || m_frame == m_portFrame.get();
    // The old frame stays alive until the method returns, because m_frame may still point to it
    // until it is reassigned below.
    std::unique_ptr<CSystemPortWorldFrame> formerFrame = std::move(m_portFrame);
    if (m_systemPort)
        m_portFrame = std::make_unique<CSystemPortWorldFrame>(m_systemPort);
    // Without a new port m_portFrame is empty after the move, and m_frame becomes null, so paint
    // skips the frame calls.
    if (portFrame)
        m_frame = m_portFrame.get();

    // The free particles are made again on the new scene manager.
    if (m_freeParticles) {
        auto at = std::find(m_particles.begin(), m_particles.end(), m_freeParticles.get());
        // The list's reference is given back only if the entry is still there, as
        // particleContainers lets callers change the list.
        if (at != m_particles.end()) {
            m_particles.erase(at);
            m_freeParticles->decRef();
        }
        m_freeParticles = nullptr;
    }
    if (sceneManager && g_particleContainerFactory) {
        m_freeParticles = g_particleContainerFactory(sceneManager);
        addParticleContainer(m_freeParticles.get());
    }
}

CSkyShaders CWorld::getSkyShaders() { return skyShadersOf(dynamic_cast<COpenGLEngine*>(m_engine)); }

CSkyLight* CWorld::getSkyLight() { return m_sunLight; }

const IRenderSettings* CWorld::getRenderSettings()
{
    if (m_skyRenderSettings)
        return m_skyRenderSettings;
    // Asking through getSceneManager gives null once the port has gone, where m_sceneManager would
    // still hold the old address.
    scenemanager::SceneManager* manager = getSceneManager();
    ::RenderMode* mode = manager ? manager->getRenderMode() : nullptr;
    return mode ? mode->getEngineSettings() : nullptr;
}
