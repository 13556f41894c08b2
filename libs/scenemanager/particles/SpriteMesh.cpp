/*
 * Draws sprite instances by turning each into calls on the deferred painter. SpriteMesh::paint
 * either emits one quad from the instance's own values or makes the instance current in the sprite
 * interface and lets the controller paint. Controller calls go through MySpriteInterface, which
 * fills in the instance, material and frame, and back to the mesh's add methods, where the painter
 * is looked up. Without a painter those methods do nothing. Plant classes share the container's
 * controller but each has a material of its own.
 */
#include "particles/SpriteMesh.h"

#include <algorithm>
#include <cstring>

#include "particles/DeferredPainter.h"
#include "port/SystemPort.h"
#include "shader/forward/SceneShader.h"

namespace scenemanager {

// --- SpriteInstance

SpriteInstance::SpriteInstance(double start, uint32_t number, ReferenceQelOB* state)
    : SceneInstance(TMeshDescription{0, -1, -1.0f}), startTime(start), m_state(state), m_number(number)
{
}

SpriteInstance::~SpriteInstance() = default;

void SpriteInstance::setSize(float w, float h, const CVector3& d)
{
    // A negative size keeps the present one, and so does NaN, which fails the comparison: -1 and 2
    // change only the height.
    if (w >= 0.0f)
        width = w;
    if (h >= 0.0f)
        height = h;
    direction = d;
}

void SpriteInstance::setLook(float a, float al, int32_t f)
{
    angle = a;
    alpha = al;
    frame = f;
}

// --- MySpriteInterface

DeferredPainter* MySpriteInterface::painter() const { return m_mesh ? m_mesh->getPainter() : nullptr; }

// Lets a controller pass a null material to mean the mesh's own. The mesh pointer is not tested
// here, so the drawing calls need an interface built with a mesh.
DeferredMaterial* MySpriteInterface::materialOr(DeferredMaterial* material) const
{
    return material ? material : &m_mesh->getMaterial();
}

CVector3 MySpriteInterface::getCameraPosition()
{
    // Without a painter the camera is reported at the origin.
    DeferredPainter* p = painter();
    return p ? p->getCameraPosition() : CVector3(0.0f, 0.0f, 0.0f);
}

double MySpriteInterface::getTime() { return m_mesh && m_mesh->getOwner() ? m_mesh->getOwner()->getTime() : 0.0; }

ReferenceQelOB* MySpriteInterface::getControllerState()
{
    return m_instance ? m_instance->getControllerState() : nullptr;
}

// Both times come from the owner's clock, as createInstance stamps the start with it. With no
// current instance the start counts as 0 and the age equals the owner's time.
double MySpriteInterface::getAge() { return getTime() - getStartTime(); }

double MySpriteInterface::getStartTime() { return m_instance ? m_instance->startTime : 0.0; }

// Adds the instance number in unsigned arithmetic, which wraps around instead of overflowing: seed
// 3 in instance 2 seeds with 5, and does so again in every paint.
void MySpriteInterface::seedRandom(int32_t seed)
{
    m_random.seed(static_cast<uint32_t>(seed) + (m_instance ? m_instance->getNumber() : 0u));
}

void MySpriteInterface::getDirectionBasis(CVector3& side, CVector3& direction, CVector3& up)
{
    // With no current instance the basis is built around the y axis, which is also the default
    // direction of an instance.
    makeOrthonormalBasis(m_instance ? m_instance->direction : CVector3(0.0f, 1.0f, 0.0f), side, direction, up);
}

// The instance's frame replaces the argument whenever there is an instance, even if it is
// negative. addScreenQuad follows the same rule, addBillboard does not.
void MySpriteInterface::addSurfaceQuad(const CVector3& position, const CVector3& normal, float width, float height,
                                       float angle, int32_t, float alpha, DeferredMaterial* material, int32_t frame)
{
    m_mesh->addSurfaceQuad(m_instance, position, normal, width, height, angle, alpha, materialOr(material),
                           m_instance ? m_instance->frame : frame);
}

void MySpriteInterface::addBillboard(const CVector3& position, float width, float height, float angle, int32_t,
                                     float alpha, DeferredMaterial* material, int32_t frame)
{
    // Only an instance frame of 0 or more overrides the argument. A new instance has frame 0, so a
    // controller's own frames, such as those of ParticleEffect, show only after setLook has given
    // the instance a negative one.
    m_mesh->addBillboard(m_instance, position, width, height, angle, alpha, materialOr(material),
                         m_instance && m_instance->frame >= 0 ? m_instance->frame : frame);
}

void MySpriteInterface::addUprightBillboard(const CVector3& position, float width, float height, float angle,
                                            int32_t, float alpha, DeferredMaterial* material, int32_t)
{
    // The mesh method takes the frame from the instance, so without one there is nothing to draw
    // and the call is dropped.
    if (m_instance)
        m_mesh->addUprightBillboard(m_instance, position, width, height, angle, alpha, materialOr(material));
}

void MySpriteInterface::addViewUprightBillboard(const CVector3& position, float width, float height, float angle,
                                                int32_t, float alpha, DeferredMaterial* material, int32_t)
{
    if (m_instance)
        m_mesh->addViewUprightBillboard(m_instance, position, width, height, angle, alpha, materialOr(material));
}

void MySpriteInterface::addScreenQuad(const CVector3& position, float width, float height, float angle, int32_t,
                                      float alpha, DeferredMaterial* material, int32_t frame)
{
    m_mesh->addScreenQuad(m_instance, position, width, height, angle, alpha, materialOr(material),
                          m_instance ? m_instance->frame : frame);
}

void MySpriteInterface::addRibbon(const CVector3* points, int32_t count, float width, float alpha,
                                  float textureLength, float textureOffset, DeferredMaterial* material, int32_t)
{
    // A ribbon has no frame; it is placed on the texture by length and offset instead. The
    // instance may be null here.
    m_mesh->addRibbon(m_instance, points, count, width, alpha, textureLength, textureOffset, materialOr(material));
}

// --- SpriteMesh

SpriteMesh::SpriteMesh(SceneCore* owner, PixelMaterial* material, float size, int32_t columns, int32_t rows,
                       int32_t orientation, const CVector4& uv, SpriteController* controller)
    : BaseMesh(owner), m_size(size), m_material(material, uv, columns, rows), m_orientation(orientation),
      m_controller(controller), m_interface(new MySpriteInterface(this))
{
    // Reads m_size and m_controller, so it has to follow the initialiser list. The interface
    // created there points back with a plain pointer, so mesh and interface do not keep each other
    // alive.
    computeBounds();
}

SpriteMesh::~SpriteMesh() = default;

// An object that is not a SpriteController casts to null, and the mesh then draws a plain quad per
// instance as if no controller had been given.
BaseMesh* SpriteMesh::create(SceneCore* owner, PixelMaterial* material, float size, int32_t columns, int32_t rows,
                             int32_t orientation, const CVector4& uv, ReferenceQelOB* controller)
{
    return new SpriteMesh(owner, material, size, columns, rows, orientation, uv,
                          dynamic_cast<SpriteController*>(controller));
}

// The box is centred on the instance's position. A controller's extent replaces the mesh size
// altogether: size 2 without a controller gives -1 to 1 on each axis.
void SpriteMesh::computeBounds()
{
    CVector3 e(m_size, m_size, m_size);
    if (m_controller)
        e = m_controller->getExtent();
    m_box = CBox(-e.x * 0.5f, -e.y * 0.5f, -e.z * 0.5f, e.x * 0.5f, e.y * 0.5f, e.z * 0.5f);
}

// Only an owner that is a SystemPort has a painter. The lookup is made at each call and nothing is
// cached, so callers test the result every time.
DeferredPainter* SpriteMesh::getPainter() const
{
    auto* port = dynamic_cast<SystemPort*>(m_owner);
    return port ? port->getDeferredPainter() : nullptr;
}

int32_t SpriteMesh::getRenderFlags() const
{
    PixelMaterial* m = m_material.getMaterial();
    // A mesh without material or shader reports no passes.
    return m && m->getShader() ? m->getShader()->getPassMask() : 0;
}

bool SpriteMesh::materialDrawsNow() const
{
    PixelMaterial* m = m_material.getMaterial();
    return m && m->getShader() && m->getShader()->getShaderInterface();
}

SceneInstance* SpriteMesh::createInstance(const TMeshDescription&)
{
    const double start = m_owner ? m_owner->getTime() : 0.0;
    // Numbers are handed out in order of creation and not reused by this counter, which gives each
    // instance its own random sequence. The state comes from the controller and stays null without
    // one.
    return new SpriteInstance(start, m_nextNumber++, m_controller ? m_controller->createInstanceState() : nullptr);
}

void SpriteMesh::paint(SceneInstance* instance, int32_t kind)
{
    // Other kinds of painting are ignored, and so is a stage in which the material's shader offers
    // no interface.
    if ((kind & kPaintDeferred) == 0 || !materialDrawsNow())
        return;
    auto* sprite = dynamic_cast<SpriteInstance*>(instance);
    if (!sprite)
        return;
    // These three elements are the translation of the matrix. Rotation and scale are not read;
    // size and turning come from the instance's own fields.
    const CVector3 position(sprite->matrix.m[3], sprite->matrix.m[7], sprite->matrix.m[11]);
    if (m_controller) {
        // The instance is current only during the controller's paint. Resetting it afterwards
        // keeps the interface from holding a pointer to an instance that may be deleted before the
        // next paint.
        m_interface->setCurrent(sprite, position);
        m_controller->paint(m_interface.get());
        m_interface->setCurrent(nullptr, CVector3(0.0f, 0.0f, 0.0f));
        return;
    }
    // The box was computed from m_size, so a wider instance is cut down to it: width 3 in a mesh
    // of size 2 draws as 2. Controllers are not limited this way and state their reach through
    // getExtent.
    const float width = std::min(sprite->width, m_size);
    const float height = std::min(sprite->height, m_size);
    // 0 is a billboard, 1 an upright one and 2 a quad facing along the instance's direction; other
    // values draw nothing. Only the billboard case turns a negative frame into 0.
    switch (m_orientation) {
    case 0:
        addBillboard(sprite, position, width, height, sprite->angle, sprite->alpha, &m_material,
                     sprite->frame >= 0 ? sprite->frame : 0);
        break;
    case 1:
        addUprightBillboard(sprite, position, width, height, sprite->angle, sprite->alpha, &m_material);
        break;
    case 2:
        addSurfaceQuad(sprite, position, sprite->direction, width, height, sprite->angle, sprite->alpha,
                       &m_material, sprite->frame);
        break;
    default:
        break;
    }
}

// The sprite's alpha travels as the fourth part of an otherwise white colour, here and in the
// other add methods. The instance is passed on untested and may be null.
void SpriteMesh::addBillboard(SpriteInstance* instance, const CVector3& position, float width, float height,
                              float angle, float alpha, DeferredMaterial* material, int32_t frame)
{
    if (DeferredPainter* p = getPainter())
        p->addBillboard(material, instance, frame, position, width, height, angle, CVector4(1, 1, 1, alpha));
}

void SpriteMesh::addUprightBillboard(SpriteInstance* instance, const CVector3& position, float width, float height,
                                     float angle, float alpha, DeferredMaterial* material)
{
    DeferredPainter* p = getPainter();
    // Unlike the plain billboard this one needs an instance, because the frame is read from it.
    if (p && instance)
        p->addUprightBillboard(material, instance, instance->frame, position, width, height, angle,
                               CVector4(1, 1, 1, alpha));
}

void SpriteMesh::addViewUprightBillboard(SpriteInstance* instance, const CVector3& position, float width,
                                         float height, float angle, float alpha, DeferredMaterial* material)
{
    DeferredPainter* p = getPainter();
    if (p && instance)
        p->addViewUprightBillboard(material, instance, instance->frame, position, width, height, angle,
                                   CVector4(1, 1, 1, alpha));
}

void SpriteMesh::addScreenQuad(SpriteInstance* instance, const CVector3& position, float width, float height,
                               float angle, float alpha, DeferredMaterial* material, int32_t frame)
{
    if (DeferredPainter* p = getPainter())
        p->addScreenQuad(material, instance, frame, position, width, height, angle, CVector4(1, 1, 1, alpha));
}

void SpriteMesh::addSurfaceQuad(SpriteInstance* instance, const CVector3& position, const CVector3& normal,
                                float width, float height, float angle, float alpha, DeferredMaterial* material,
                                int32_t frame)
{
    if (DeferredPainter* p = getPainter())
        p->addSurfaceQuad(material, instance, frame, position, normal, width, height, angle,
                          CVector4(1, 1, 1, alpha));
}

void SpriteMesh::addRibbon(SpriteInstance* instance, const CVector3* points, int32_t count, float width,
                           float alpha, float textureLength, float textureOffset, DeferredMaterial* material)
{
    if (DeferredPainter* p = getPainter())
        p->addRibbon(material, instance, points, count, width, CVector4(1, 1, 1, alpha), textureLength,
                     textureOffset);
}

// Takes no material argument and uses the mesh's own in every case.
void SpriteMesh::addFrameQuad(SpriteInstance* instance, DeferredVertex* corners, int32_t frame, float alpha)
{
    if (DeferredPainter* p = getPainter())
        p->addFrameQuad(&m_material, instance, corners, frame, CVector4(1, 1, 1, alpha));
}

// --- plants

CPlantClass::CPlantClass(PixelMaterial* m, const int32_t words[10], SpriteController* c) : controller(c)
{
    // Copies all ten words, so the caller's array must have that many. Words 2 to 5 hold the bits
    // of four floats, the texture rectangle, and are copied as bytes because a numeric conversion
    // would change them: the word 0x3F800000 stands for 1.0. Words 0 and 1 go where the sprite
    // mesh passes columns and rows.
    std::memcpy(description, words, sizeof description);
    float uv[4];
    std::memcpy(uv, words + 2, sizeof uv);
    material.set(m, CVector4(uv[0], uv[1], uv[2], uv[3]), words[0], words[1]);
}

// The base mesh is set up as a plain billboard with a single frame over the whole texture; the
// layouts of the plants are in their classes.
PlantParticleContainer::PlantParticleContainer(SceneCore* owner, PixelMaterial* material, float size,
                                               SpriteController* controller)
    : SpriteMesh(owner, material, size, 1, 1, 0, CVector4(0, 0, 1, 1), controller)
{
    // Only saves reallocations; more than 20 classes can be added.
    m_classes.reserve(20);
}

CPlantClass* PlantParticleContainer::addPlantClass(PixelMaterial* material, const int32_t description[10])
{
    if (!description)
        return nullptr;
    // The list holds references to separately allocated classes, so a returned pointer stays valid
    // when the vector grows, for as long as the container keeps the class.
    m_classes.emplace_back(new CPlantClass(material, description, m_controller.get()));
    return m_classes.back().get();
}

} // namespace scenemanager
