/*
 * Builds up and tears down a port over a canvas and a render mode, and carries out its work
 * outside the paint passes: placing instances, filling meshes, switching materials and drawing
 * full-target quads. Callers set a matrix on the selected stack, then add or move an instance,
 * which copies the model stack's top matrix and inverse. Material, instance, paint data and stage
 * meet in one shared paint state, so changing the stage or the paint data first takes the bound
 * material off. A frame runs from here to the render mode, which asks for passes that go on to the
 * structure. Geometry deferred inside an update bracket is painted when the outermost bracket
 * closes.
 */
#include "port/SystemPort.h"

#include <algorithm>
#include <cstring>

#include "builder/MeshBuilder.h"
#include "canvas/Canvas.h"
#include "core/BaseLogging.h"
#include "engine/DeferredVertexBlaster.h"
#include "engine/RenderMode.h"
#include "port/RetainedScenePort.h"
#include "scene/PaintFrame.h"
#include "gl/FrameBuffer.h"
#include "gl/texture/NearestSampling.h"
#include "shader/forward/SceneShader.h"
#include "vertex/VertexDescription.h"

namespace scenemanager {

namespace {

// Answers a reference so that the setter can assign through it. The pointer is a function-local
// static, hence one factory shared by all ports of the process, null until one is installed.
SpriteMeshFactory& spriteFactory()
{
    static SpriteMeshFactory factory = nullptr;
    return factory;
}

} // namespace

SystemPort::SystemPort(CQelCanvas* canvas, ::RenderMode* renderMode, SceneManagerStructure* structure,
                       int paintListCapacity)
    : SceneCore(canvas, structure), m_renderModeRef(renderMode)
{
    // The counted member initialised above holds the render mode; the relays further down go
    // through the base's m_renderMode.
    setRenderMode(renderMode);
    // Has to exist before the next lines, because the near geometry sink and the particle renderer
    // are both handed its bare pointer.
    m_deferredPainter = new DeferredPainter(this);
    setNearGeometrySink(m_deferredPainter.get());
    m_particles = new CParticleController();
    m_particles->setMaxParticles(kMaxParticles);
    m_particles->setRenderer(new CSceneParticleRenderer(m_deferredPainter.get()));
    clearPaintState();

    m_builder = new MeshBuilder(this);
    m_collection.resize(kCollectionCapacity);
    // A capacity of 0 or below still gives a pool of one node. Instances and the paint list point
    // into this vector, so resizing it while a list is built would leave those pointers dangling.
    m_nodePool.resize(static_cast<size_t>(std::max(1, paintListCapacity)));
    m_planes.reserve(16);
    // From here on m_current points at one of the two member stacks, since selectMatrixStack
    // assigns nothing else; the matrix operations use it without a null check.
    m_current = &m_modelStack;
    m_paintState.cycle = 0;

    // A port may be made without a canvas; it then sets no drawing state and creates no occlusion
    // cube.
    if (canvas) {
        canvas->setDrawMode(0);
        canvas->setClearColor(CVector4(0.0f, 0.0f, 0.0f, 0.0f));
        canvas->setLighting(true);
        canvas->setLightEnabled(0, true);
        canvas->setDepthMode(12);
        // The box the occlusion queries draw, made with the port (its
        // buffers belong to the port from its start).
        if (canvas->supportsOcclusionQuery())
            m_occlusionCube.create(canvas);
    }
}

SystemPort::~SystemPort()
{
    // Its instances leave the port while the port is whole.
    releaseOcclusionQueries();
    m_retainedScene.reset();
    clearViews();
    emptyPaintList();
    // Force takes the shader off as well as the material. This and the next call need the base and
    // the paint state intact, so they run in the destructor's body, where virtual calls still
    // reach this class.
    setMaterialState(nullptr, true);
    setInstance(nullptr);
    delete m_builder;
    m_builder = nullptr;
    m_builderMaterial = nullptr;
    m_cycleObjects.clear();
    // Members are destroyed after this body but before the base class. A sink left set would
    // therefore name a painter whose reference the port has already given up.
    setNearGeometrySink(nullptr);
}

CSystemPortRetainedScene* SystemPort::getRetainedScene()
{
    if (!m_retainedScene)
        m_retainedScene = std::make_unique<CSystemPortRetainedScene>(this);
    return m_retainedScene.get();
}

void SystemPort::setStructure(SceneManagerStructure* structure)
{
    // A null structure leaves the present one in place, and passing the same one again does no
    // work.
    if (!structure || structure == m_structure.get())
        return;
    // Holds the new structure through the whole move, whatever the calls below do with their own
    // references.
    qel_refptr<SceneManagerStructure> keep = structure;
    if (!m_structure) {
        SceneCore::setStructure(structure);
        return;
    }
    // Out of the old cells: the instances, then the registered views, which
    // become dirty and are registered again in the new structure.
    for (SceneInstance* instance : m_instances)
        unregisterInstanceFromCells(instance);
    for (BaseView* view : m_allViews)
        if (view->registered) {
            // Withdrawal needs the old cells, so it comes before the base switches structures.
            // Marking the view dirty is what makes registerDirtyViews pick it up afterwards; views
            // that were not registered are left as they are.
            withdrawFromCells(view);
            markDirty(view);
        }
    // m_structure still names the old structure here; after the next line it could no longer be
    // reached through the member to clear its owner.
    m_structure->setOwner(nullptr);
    SceneCore::setStructure(structure);
    registerDirtyViews();
    for (SceneInstance* instance : m_instances)
        registerInstanceInCells(instance);
}

// --- camera and view settings

void SystemPort::setPerspective(float fieldOfView, float aspect, float nearPlane, float farPlane)
{
    // The casts keep the fraction: a 1920 x 1080 canvas gives about 1.78, where integer division
    // would give 1. Without a canvas both sizes count as 0 and the aspect becomes 1.
    if (aspect == 0.0f) {
        const int width = m_canvas ? m_canvas->getWidth() : 0;
        const int height = m_canvas ? m_canvas->getHeight() : 0;
        aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    }
    m_viewSettings.fieldOfView = fieldOfView;
    m_viewSettings.aspect = aspect;
    m_viewSettings.nearPlane = nearPlane;
    m_viewSettings.farPlane = farPlane;
    m_viewSettings.orthographic = false;
}

void SystemPort::setOrthographic(const float rectangle[4], float nearPlane, float farPlane)
{
    // A null rectangle stores four zeros. The field of view and aspect keep their last perspective
    // values, so their getters still answer those while the projection is orthographic.
    for (int i = 0; i < 4; ++i)
        m_viewSettings.orthoRect[i] = rectangle ? rectangle[i] : 0.0f;
    m_viewSettings.nearPlane = nearPlane;
    m_viewSettings.farPlane = farPlane;
    m_viewSettings.orthographic = true;
}

void SystemPort::applyViewSettings(const ViewSettings& settings)
{
    // Goes through the setters, so a stored aspect of 0 is worked out again from the canvas.
    // Orthographic settings do not carry their field of view and aspect over.
    if (settings.orthographic)
        setOrthographic(settings.orthoRect, settings.nearPlane, settings.farPlane);
    else
        setPerspective(settings.fieldOfView, settings.aspect, settings.nearPlane, settings.farPlane);
}

void SystemPort::computeCameraFrame()
{
    // Subtracting the transformed origin cancels the translation and leaves the axis alone. With a
    // view that only translates by (0, 0, 5), the origin maps to (0, 0, -5) and the point (0, 0,
    // 1) to (0, 0, -4), so the direction is (0, 0, 1). The axes are not normalised: a scale in the
    // view matrix shows in their lengths.
    const CMatrix& inverse = m_viewStack.getInverse();
    m_cameraPosition = inverse.TransformP(CVector3(0.0f, 0.0f, 0.0f));
    m_cameraRight = inverse.TransformP(CVector3(1.0f, 0.0f, 0.0f)) - m_cameraPosition;
    m_cameraUp = inverse.TransformP(CVector3(0.0f, 1.0f, 0.0f)) - m_cameraPosition;
    m_cameraDirection = inverse.TransformP(CVector3(0.0f, 0.0f, 1.0f)) - m_cameraPosition;
}

// --- matrix stacks

void SystemPort::selectMatrixStack(int which)
{
    if (which == kModelStack)
        m_current = &m_modelStack;
    else if (which == kViewStack)
        m_current = &m_viewStack;
}

CVector3 SystemPort::getCurrentTranslation() const
{
    // Reads the model stack even while the view stack is selected. The translation sits in the
    // fourth column of a matrix stored row by row, hence elements 3, 7 and 11.
    const CMatrix& m = m_modelStack.top().matrix;
    return CVector3(m.m[3], m.m[7], m.m[11]);
}

// --- factories

TriMesh* SystemPort::createTriMesh(const CQelString& name, std::vector<MeshPart> parts)
{
    TriMesh* mesh = new TriMesh(this);
    mesh->setName(name);
    mesh->setParts(std::move(parts));
    return mesh;
}

DummyMesh* SystemPort::createDummyMesh(const CQelString& name, const float box[6], DummyMeshHandler* handler,
                                       ReferenceQelOB* user)
{
    // With no box given, the bounds are those of a default-constructed CBox.
    const CBox bounds = box ? CBox(box[0], box[1], box[2], box[3], box[4], box[5]) : CBox();
    DummyMesh* mesh = new DummyMesh(this, bounds, handler, user);
    mesh->setName(name);
    return mesh;
}

LODMesh* SystemPort::createLODMesh(const CQelString& name)
{
    LODMesh* mesh = new LODMesh(this);
    mesh->setName(name);
    return mesh;
}

BaseMesh* SystemPort::createSpriteMesh(float size, int32_t columns, int32_t rows, int32_t orientation,
                                       const CVector4& uv, ReferenceQelOB* controller)
{
    if (isBuildingMesh() || !spriteFactory())
        return nullptr;
    return spriteFactory()(this, m_builderMaterial.get(), size, columns, rows, orientation, uv, controller);
}

// Replaces the factory for all ports at once; null makes createSpriteMesh answer none again.
void SystemPort::setSpriteMeshFactory(SpriteMeshFactory factory) { spriteFactory() = factory; }

void SystemPort::setCurrentMaterial(PixelMaterial* material)
{
    // Kept here as well as in the builder, because sprite meshes take it from the port and
    // beginTriMesh hands it to the builder again.
    m_builderMaterial = material;
    if (m_builder)
        m_builder->setMaterial(material);
}

// --- the immediate builder

TriMesh* SystemPort::beginTriMesh(const CQelString& name)
{
    if (isBuildingMesh())
        return nullptr;
    TriMesh* mesh = createTriMesh(name, {});
    m_builder->setMaterial(m_builderMaterial.get());
    if (!m_builder->openMesh(mesh)) {
        // The mesh is new and unreferenced, and the caller gets only null, so a refused mesh has
        // to be deleted here.
        delete mesh;
        return nullptr;
    }
    return mesh;
}

TriMesh* SystemPort::endTriMesh()
{
    std::vector<MeshPart> parts;
    // The mesh was begun with an empty part list; its finished parts arrive only now, after the
    // builder has closed it. With no mesh open the collected parts are dropped.
    TriMesh* mesh = m_builder->closeMesh(parts);
    if (mesh)
        mesh->setParts(std::move(parts));
    return mesh;
}

// Tolerates a missing builder, unlike the relays below, which rely on it existing from the
// constructor to the destructor.
bool SystemPort::isBuildingMesh() const { return m_builder && m_builder->isMeshOpen(); }
void SystemPort::beginPrimitive(int type) { m_builder->beginPrimitive(type); }
void SystemPort::endPrimitive() { m_builder->endPrimitive(); }
// Components left out here and in the texture coordinate relays take 0, and the last one 1:
// addVertex2(3, 4) passes on (3, 4, 0, 1).
void SystemPort::addVertex2(float x, float y) { m_builder->addVertex(x, y, 0.0f, 1.0f); }
void SystemPort::addVertex3(float x, float y, float z) { m_builder->addVertex(x, y, z, 1.0f); }
void SystemPort::addVertex4(float x, float y, float z, float w) { m_builder->addVertex(x, y, z, w); }
void SystemPort::setNormal(float x, float y, float z) { m_builder->setNormal(x, y, z); }
void SystemPort::setColor(float r, float g, float b, float a) { m_builder->setColor(r, g, b, a); }
void SystemPort::setTexCoord2(float s, float t) { m_builder->setTexCoord(s, t, 0.0f, 1.0f); }
void SystemPort::setTexCoord3(float s, float t, float r) { m_builder->setTexCoord(s, t, r, 1.0f); }
void SystemPort::setTexCoord4(float s, float t, float r, float q) { m_builder->setTexCoord(s, t, r, q); }
void SystemPort::setSecondTexCoord2(float s, float t) { m_builder->setSecondTexCoord(s, t, 0.0f, 1.0f); }
void SystemPort::setSecondTexCoord3(float s, float t, float r) { m_builder->setSecondTexCoord(s, t, r, 1.0f); }
void SystemPort::setSecondTexCoord4(float s, float t, float r, float q)
{
    m_builder->setSecondTexCoord(s, t, r, q);
}

// --- instances

SceneInstance* SystemPort::addInstance(BaseMesh* mesh, const TMeshDescription& description,
                                       InstancePaintListener* listener, ReferenceQelOB* paintData)
{
    if (!mesh)
        return nullptr;
    // The local reference keeps the new instance alive until adoptInstance has taken it over; the
    // bare pointer answered at the end relies on the port's hold.
    qel_refptr<SceneInstance> instance = mesh->createInstance(description);
    if (!instance)
        return nullptr;
    instance->setMesh(mesh);
    instance->setPaintListener(listener);
    // The stack's inverse is brought up to date on request, so this must come before the inverse
    // is copied two lines down.
    m_modelStack.updateInverse();
    instance->matrix = m_modelStack.top().matrix;
    instance->inverse = m_modelStack.top().inverse;
    instance->setPaintData(paintData);
    // Comes last because adopting registers the instance in the cells, which needs its mesh and
    // matrix in place.
    adoptInstance(instance.get());
    return instance.get();
}

void SystemPort::updateInstanceTransform(SceneInstance* instance)
{
    if (!instance)
        return;
    const CMatrix& current = m_modelStack.top().matrix;
    // The comparison is on bytes, not on float values: 0.0 against -0.0 counts as a change and
    // merely costs a move. It comes before the inverse is updated, so an instance that stayed put
    // costs no inversion.
    if (std::memcmp(current.m, instance->matrix.m, sizeof current.m) == 0)
        return;
    m_modelStack.updateInverse();
    moveInstance(instance, current, m_modelStack.top().inverse);
}

void SystemPort::removeInstance(SceneInstance* instance)
{
    if (!instance)
        return;
    // The listener's owner may go once its instance is removed, while a
    // holder of the instance keeps it.
    if (ownsInstance(instance))
        instance->setPaintListener(nullptr);
    // Done before the release so that the material state does not go on holding an instance that
    // has left the port.
    forgetCurrentInstance(instance);
    releaseInstance(instance);
}

PixelMaterial* SystemPort::findMeshPart(BaseMesh* mesh, int32_t id) { return mesh ? mesh->findPart(id) : nullptr; }

PixelMaterial* SystemPort::findMeshPartFor(BaseMesh* mesh, const void* source)
{
    return mesh ? mesh->findPartFor(source) : nullptr;
}

void SystemPort::addMaterialReplacement(SceneInstance* instance, PixelMaterial* partMaterial,
                                        PixelMaterial* replacement)
{
    if (instance)
        instance->addReplacement(partMaterial, replacement);
}

void SystemPort::removeMaterialReplacement(SceneInstance* instance, PixelMaterial* partMaterial)
{
    if (instance)
        instance->removeReplacement(partMaterial);
}

// --- material state

bool SystemPort::setMaterialState(PixelMaterial* material, bool force)
{
    if (!material && !force) {
        // No material and no force: the wanted shader stays the current one,
        // so only the current material is left.
        if (m_currentShader && m_currentMaterial) {
            // The shader reads the stage and paint data from the paint state, so both are
            // refreshed before it is told to leave the material.
            m_paintState.pass = m_pass;
            m_paintState.instanceObject = currentPaintData();
            m_currentShader->leaveMaterial(&m_paintState, m_currentMaterial.get());
            m_currentMaterial = nullptr;
        }
        // Cleared even when no material was bound, so that nothing draws until a later bind allows
        // it.
        m_paintState.drawEnabled = false;
        return false;
    }
    // Takes every other case, including null with force, which unbinds the shader too. The base's
    // answer becomes the draw flag.
    const bool drawable = SceneManager::setMaterialState(material, force);
    m_paintState.drawEnabled = drawable;
    return drawable;
}

void SystemPort::setInstance(BaseInstance* instance)
{
    // Compared before the base call, which replaces the current instance and would make the two
    // equal.
    const bool changed = instance != m_currentInstance.get();
    SceneManager::setInstance(instance);
    if (changed && m_currentShader && instance) {
        frShaderInterface* shaderInterface = m_currentShader->getShaderInterface();
        // The flag is worked out again because the interface may answer differently once it is set
        // up for another instance. A null instance leaves the flag as it was.
        m_paintState.drawEnabled = m_currentMaterial && shaderInterface && shaderInterface->canDraw();
    }
}

void SystemPort::forgetCurrentInstance(SceneInstance* instance)
{
    // Only drops the reference; unlike setInstance, it does not go through the shader or touch the
    // draw flag.
    if (instance && m_currentInstance.get() == instance)
        m_currentInstance = nullptr;
}

void SystemPort::setPaintData(ReferenceQelOB* data)
{
    // Without this check, repeating the same data would take the material off and make the next
    // bind apply it again for nothing.
    if (data == m_paintData)
        return;
    SceneCore::setPaintData(data);
    m_paintState.instanceObject = data;
    // Same shader, no material: the material is left, so that the next bind
    // applies it again with the new paint data.
    setMaterialState(nullptr, false);
}

void SystemPort::setStage(int32_t stage)
{
    if (stage == m_pass)
        return;
    // Must come before m_pass changes, so that the old shader and material are left under the
    // stage they were bound in.
    setMaterialState(nullptr, true);
    m_pass = stage;
    m_paintState.pass = stage;
}

// --- update brackets and direct painting

void SystemPort::endUpdate()
{
    // An end without a begin is ignored, so the depth does not go below 0. After two begins, the
    // first end lowers the depth to 1 and returns; the second reaches 0 and paints.
    if (m_updateDepth <= 0)
        return;
    if (--m_updateDepth > 0)
        return;
    setStage(0);
    if (m_deferredPainter) {
        m_deferredPainter->paint();
        // Emptied after painting, so that the next bracket starts without this one's geometry.
        m_deferredPainter->reset();
    }
}

int32_t SystemPort::takeChangedFlag()
{
    const int32_t flag = m_changedFlag;
    m_changedFlag = 0;
    return flag;
}

void SystemPort::paintMeshList(int32_t stage, const CMatrix& matrix, BaseMesh* const* meshes, int count,
                               bool bracket)
{
    setPaintData(nullptr);
    setStage(stage);
    if (bracket)
        beginUpdate();
    // A null array paints nothing, and null entries are skipped.
    for (int i = 0; meshes && i < count; ++i) {
        BaseMesh* mesh = meshes[i];
        if (!mesh)
            continue;
        // The matrix goes onto the canvas for this mesh alone. Without a canvas, a mesh that uses
        // a matrix is painted through the other branch, with no matrix applied.
        if (mesh->usesInstanceMatrix() && m_canvas) {
            m_canvas->pushMatrix();
            m_canvas->multMatrix(matrix);
            mesh->paint(nullptr, kPaintAll);
            m_canvas->popMatrix();
        } else {
            mesh->paint(nullptr, kPaintAll);
        }
    }
    if (bracket)
        endUpdate();
    // Needed when no bracket was asked for, or when it was nested in a caller's and endUpdate
    // returned early. After an outermost end the stage is already 0 and this changes nothing.
    setStage(0);
}

// --- render mode relays

void SystemPort::paintPass(int32_t stage, int32_t flags, ReferenceQelOB* object)
{
    if (m_structure)
        m_structure->paintPass(stage, flags, object);
}

void SystemPort::paintFrame(double time, RenderMode_AdvancedPaintControl* control)
{
    setTime(time);
    DeferredVertexBlaster_Controller::instance().trim(time);
    // ~0u marks an instance hidden in no frame.
    m_frameNumber = m_frameNumber + 1u == ~0u ? 0u : m_frameNumber + 1u;
    // Reopens the query pass: the first fitting opaque pass of this frame may ask its occlusion
    // boxes again.
    m_occlusionQueried = false;
    // The passes of this frame: a joint instance poses its skinned parts once
    // for all of them while nothing it is posed from changes.
    const CPaintFrame frame;
    if (m_renderMode)
        m_renderMode->paintFrame(control);
}

void SystemPort::invokePaintCallback(CMaterial* first, CMaterial* second, int32_t flags)
{
    if (m_canvas)
        m_canvas->setDrawMode(0);
    if (m_renderMode)
        m_renderMode->bindMaterial(first, second, flags);
}

bool SystemPort::bindRenderModeMaterial(CMaterial* material, int32_t flags, int32_t index)
{
    return m_renderMode && m_renderMode->bindMaterialIndexed(material, flags, index);
}

void SystemPort::forwardToParticleRenderer(double time, int32_t /*what*/)
{
    if (m_particles)
        m_particles->updateParticles(time);
}

// The cast is unchecked and relies on the global view having been set as a BaseView, as
// setPaintCallback does.
BaseView* SystemPort::getPaintCallback() const { return static_cast<BaseView*>(getGlobalView()); }

bool SystemPort::renderToBitmap(SystemPort* port, PixelMaterial* material, CQelBitmap* target, int face,
                                const int rectangle[4], int flags, const CQelString& name, const int* nearest,
                                CQelBitmap* nearestSource)
{
    if (!target)
        return false;
    return renderStage(port, material, target, face, target->getWidth(), target->getHeight(), rectangle, flags, name,
                       nearest, nearestSource);
}

bool SystemPort::renderToCanvas(SystemPort* port, PixelMaterial* material, int width, int height,
                                const int rectangle[4], const CQelString& name)
{
    // Passing no target selects the canvas's own frame buffer, and flags of 0 leave out the clear.
    return renderStage(port, material, nullptr, 0, width, height, rectangle, 0, name, nullptr, nullptr);
}

bool SystemPort::renderStage(SystemPort* port, PixelMaterial* material, CQelBitmap* target, int face, int width,
                             int height, const int rectangle[4], int flags, const CQelString& name,
                             const int* nearest, CQelBitmap* nearestSource)
{
    CQelCanvas* canvas = port ? port->getCanvas() : nullptr;
    // The early exits, this one and the missing frame buffer below, come before any canvas state
    // is changed, so they have nothing to restore.
    if (!canvas || width <= 0 || height <= 0)
        return false;
    if (target) {
        CFrameBufferObject* fbo = CFrameBufferObject::get(width, height, 2);
        if (!fbo)
            return false;
        fbo->bind();
        fbo->attachTexture(0, face, target);
        // The frame-buffer object is shared, so a depth attachment from an earlier use is taken
        // off.
        fbo->attachTexture(CFrameBufferObject::kDepth, 0, nullptr);
        fbo->setDrawBuffers({0});
    } else {
        // The canvas's own frame buffer. A stage target has neither depth
        // nor stencil: the depth test is off below, the stencil test in the
        // 2D bracket the chain draws in.
        CFrameBufferObject::unbind();
    }

    // The canvas's viewport counts rows from the top of its drawable: the
    // bitmap's rows start at its bottom.
    const CIntRect oldViewport = canvas->getViewport();
    // Puts the pass on the bottom rows: with a drawable 1080 pixels high and a target of 256, the
    // viewport starts at row 824 from the top.
    canvas->setViewport(0, canvas->getPixelHeight() - height, width, height);
    canvas->setMatrixMode(1);
    canvas->pushMatrix();
    canvas->loadIdentity();
    // One unit is one pixel of the target with y growing upwards, so the quads below can be given
    // in pixels.
    canvas->ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f);
    canvas->setMatrixMode(0);
    canvas->pushMatrix();
    canvas->loadIdentity();
    // The canvas pass (no target) passes no clear.
    if (flags & 1) {
        canvas->setClearColor(CVector4(0.0f, 0.0f, 0.0f, 1.0f));
        canvas->clearColor();
    }
    // The rectangle is one textured quad drawn through the 3D path, so that
    // what the material bound (program, textures, blending) applies to it.
    const int depthMode = canvas->getDepthMode();
    canvas->setDepthMode(0);
    // When the material cannot draw or there is no rectangle, the quad is left out, but the state
    // is still restored, the image logged and true answered.
    if (port->setMaterialState(material, false) && rectangle) {
        // A vertex is five floats, 20 bytes: a position of three at offset 0 and a texture
        // coordinate of two at offset 12. It has to match the rows of the quad array below.
        qel_refptr<CQelVertexDescription> layout = canvas->createVertexDescription(20, 2);
        if (layout) {
            layout->setElement(0, 0, 0, 3, 0);
            layout->setElement(1, 5, 12, 2, 0);
            layout->finish();
            // The rectangle counts rows from the top, as the canvas's
            // viewport does (the chain's view rectangles "at the top" name
            // the rows where a frame's view lies in the targets); the quad's
            // texture coordinates grow with the bitmap's rows. A part of it
            // is a quad with the part's share of those coordinates.
            const int* r = rectangle;
            auto drawPart = [&](int px0, int py0, int px1, int py1) {
                // Empty parts end here, which also keeps a rectangle of no width or height away
                // from the divisions below.
                if (px0 >= px1 || py0 >= py1)
                    return;
                const float w = static_cast<float>(r[2] - r[0]), h = static_cast<float>(r[3] - r[1]);
                // Outer edges take exactly 0 or 1; inner ones are shares of the whole rectangle,
                // so neighbouring parts agree on their common edge. For a rectangle (0, 0, 800,
                // 600) in a target 600 high, the part (0, 0, 800, 150) gets t0 = 450 / 600 = 0.75,
                // t1 = 1, and runs from y = 450 to 600.
                const float s0 = px0 == r[0] ? 0.0f : static_cast<float>(px0 - r[0]) / w;
                const float s1 = px1 == r[2] ? 1.0f : static_cast<float>(px1 - r[0]) / w;
                const float t0 = py1 == r[3] ? 0.0f : static_cast<float>(r[3] - py1) / h;
                const float t1 = py0 == r[1] ? 1.0f : static_cast<float>(r[3] - py0) / h;
                const float x0 = static_cast<float>(px0), y0 = static_cast<float>(height - py1);
                const float x1 = static_cast<float>(px1), y1 = static_cast<float>(height - py0);
                const float quad[4][5] = {
                    {x0, y0, 0.0f, s0, t0},
                    {x1, y0, 0.0f, s1, t0},
                    {x1, y1, 0.0f, s1, t1},
                    {x0, y1, 0.0f, s0, t1},
                };
                canvas->drawMesh(layout.get(), quad, 4);
                canvas->drawArrays(4, 0, 4);
                canvas->endVertexArrays();
            };
            if (!nearest || !nearestSource) {
                drawPart(r[0], r[1], r[2], r[3]);
            } else {
                // The inner part cut to the rectangle; the strips around it.
                const int n0 = std::clamp(nearest[0], r[0], r[2]), n2 = std::clamp(nearest[2], r[0], r[2]);
                // std::clamp needs the rectangle's minimum not above its maximum. A nearest area
                // entirely to the right gives n0 = n2 = r[2]: the inner part is empty and the left
                // strip fills the middle.
                const int n1 = std::clamp(nearest[1], r[1], r[3]), n3 = std::clamp(nearest[3], r[1], r[3]);
                // The top and bottom strips span the full width, the side strips only the rows
                // between, so no pixel is drawn twice, which would show under blending. For 0..100
                // both ways with nearest (20, 30, 60, 70), they are rows 0..30 and 70..100, then
                // columns 0..20 and 60..100 of rows 30..70.
                drawPart(r[0], r[1], r[2], n1);
                drawPart(r[0], n3, r[2], r[3]);
                drawPart(r[0], n1, n0, n3);
                drawPart(n2, n1, r[2], n3);
                // Lives to the end of this block and is made after the strips, so the nearest
                // filter applies to the inner part alone.
                CNearestSampling sampling({nearestSource});
                drawPart(n0, n1, n2, n3);
            }
        }
    }
    // Force takes the shader off too, so the next user of the port binds from the start and not on
    // top of this pass's material.
    port->setMaterialState(nullptr, true);
    canvas->setDepthMode(depthMode);
    if (CBaseLogging* log = canvas->getLogging())
        log->addImage(name, CVector3(0.0f, 0.0f, 0.0f), 0, width, height, 1);
    // Matrix mode 0 is still selected, so its matrix is popped first, then that of mode 1. Each
    // pop answers one push above, and mode 0 is left selected.
    canvas->popMatrix();
    canvas->setMatrixMode(1);
    canvas->popMatrix();
    canvas->setMatrixMode(0);
    // The saved rectangle holds corners while setViewport takes a width and height, hence the
    // differences.
    canvas->setViewport(oldViewport.m_min.x, oldViewport.m_min.y, oldViewport.m_max.x - oldViewport.m_min.x,
                        oldViewport.m_max.y - oldViewport.m_min.y);
    CFrameBufferObject::unbind();
    return true;
}

// --- paint slots

void SystemPort::setDeferredPainter(DeferredPainter* painter)
{
    m_deferredPainter = painter;
    // The sink has to follow the painter, or it would go on naming one the port has let go. Null
    // clears both, and endUpdate then skips the deferred painting.
    setNearGeometrySink(painter);
}

void SystemPort::addCycleObject(CycleObject* object)
{
    // The list holds a reference and does not look for duplicates: an object added twice is in it
    // twice.
    if (object)
        m_cycleObjects.emplace_back(object);
}

void SystemPort::removeCycleObject(CycleObject* object)
{
    for (auto it = m_cycleObjects.begin(); it != m_cycleObjects.end(); ++it)
        if (it->get() == object) {
            // Removes the first match and returns at once, as erase invalidates the iterator. An
            // object added twice needs two removals; the others keep their order.
            m_cycleObjects.erase(it);
            return;
        }
}

} // namespace scenemanager
