/*
 * Creates sprite, decal and particle effects and places instances of them in the world's scene. An
 * effect holds the shared material and mesh and keeps its instances in a linked list, while each
 * instance holds its own position, size and remaining time. Particle effects with a negative
 * lifetime own no mesh: their instances emit into the world's shared free-particle container on
 * update. Scene objects are reached through the manager's world and its port, so scene instances
 * must be removed before the link to the manager is cut. Manager and effect may end in either
 * order, and managerGone and effectGone tell the survivors which pointers to drop.
 */
#include "effect/LocalEffect.h"

#include <cmath>

#include "engine/Material.h"
#include "engine/RenderMode.h"
#include "math/Numeric.h"
#include "particles/FreeParticles.h"
#include "particles/SpriteEffects.h"
#include "particles/SpriteMesh.h"
#include "port/SystemPort.h"
#include "scenegraph/Camera.h"
#include "scenegraph/World.h"
#include "scene/Mesh.h"

namespace QelGame {

namespace {

SSpriteMaterialDesc spriteMaterialDesc(const NetParticleMaterial& material)
{
    SSpriteMaterialDesc desc;
    desc.name = material.textureFile;
    desc.alphaName = material.alphaFile;
    desc.loadKind = material.bitmapType;
    desc.flag = material.lighting ? 1 : 0;
    desc.alphaTestMode = material.alphaTest;
    desc.alphaRef = material.alphaValue;
    desc.blendMode = material.blendingMode;
    desc.brightness = material.brightness;
    return desc;
}

scenemanager::PixelMaterial* cachedSpriteMaterial(scenemanager::SystemPort* port,
                                                  const NetParticleMaterial& material)
{
    ::RenderMode* mode = port ? port->getRenderModeObject() : nullptr;
    // Without a port or render mode there is no material, and callers go on with a null pointer.
    return mode ? mode->getCachedMaterial(spriteMaterialDesc(material)) : nullptr;
}

scenemanager::Free_ParticleMeshContainer* freeParticles(CWorld* world)
{
    // The world hands out its container under a more general type; a container of another kind
    // counts as none.
    auto* holder = world ? dynamic_cast<CFreeParticleWorldContainer*>(world->getFreeParticleContainer()) : nullptr;
    return holder ? holder->getContainer() : nullptr;
}

// A new free-particle class of the world's container from the material and
// the data; its index, or -1 without a container.
int32_t addFreeParticleClass(LocalEntityManager* manager, const NetParticleMaterial& material,
                             const NetParticleEffectData& data)
{
    CWorld* world = manager ? manager->getWorld() : nullptr;
    scenemanager::Free_ParticleMeshContainer* container = freeParticles(world);
    if (!container)
        return -1;
    // The world can be used unchecked here, since freeParticles gives a container only for a world
    // that exists.
    scenemanager::PixelMaterial* pixel = cachedSpriteMaterial(world->getSystemPort(), material);
    qel_refptr<scenemanager::Free_ParticleClass> made(container->createClass(pixel, data));
    return container->addClass(made.get());
}

// v normalised unless it is (nearly) zero.
CVector3 normalisedOrSame(CVector3 v)
{
    // A vector shorter than this has no usable direction, and dividing by its length would give
    // huge or undefined components.
    if (v.length() >= 0.00001f)
        v.normalize();
    return v;
}

CVector3 randomDirection()
{
    // Separate declarators fix the order of the three draws as x, y, z; as constructor arguments
    // their order would be left to the compiler. The result is not normalised, and callers do that
    // themselves.
    const float x = randomUnit() - 0.5f, y = randomUnit() - 0.5f, z = randomUnit() - 0.5f;
    return CVector3(x, y, z);
}

} // namespace

// ---------------------------------------------------------------------------
LocalEffect::LocalEffect(LocalEntityManager* manager, const NetParticleMaterial& material)
    : m_manager(manager), m_material(material)
{
    // A texture file takes precedence over a named material, so at most one of the two material
    // members is set. port() may already be called here because m_manager is initialised before
    // the body runs.
    if (!material.textureFile.isEmpty())
        m_spriteMaterial = cachedSpriteMaterial(port(), material);
    else if (m_manager && !material.material.isEmpty())
        m_materialHandle = m_manager->findMaterial(material.material);
    if (m_manager)
        m_manager->registerEffect(this);
}

LocalEffect::~LocalEffect()
{
    // Whatever is still listed goes with the effect (see effectGone).
    while (m_first) {
        // The instance is unlinked before it is told, because effectGone may delete it. The
        // destructor's own unlink call then finds it unlinked and does nothing, and the loop ends
        // because each pass takes the head off the list.
        LocalEffectInstance* instance = m_first;
        unlinkInstance(instance);
        instance->effectGone();
    }
    // Comes after the loop: the instances need the manager to reach the port and remove themselves
    // from the scene.
    if (m_manager)
        m_manager->unregisterEffect(this);
    m_mesh = nullptr;
    m_spriteMaterial = nullptr;
    m_materialHandle = nullptr;
}

// Deletes the object, so it must have been created with new and must not be touched afterwards.
void LocalEffect::Destroy() { delete this; }

scenemanager::SystemPort* LocalEffect::port() const
{
    CWorld* world = m_manager ? m_manager->getWorld() : nullptr;
    return world ? world->getSystemPort() : nullptr;
}

void LocalEffect::managerGone()
{
    // The instances leave the scene while the port is still reachable; the
    // mesh goes before the world and its port.
    for (LocalEffectInstance* instance = m_first; instance; instance = instance->m_next)
        instance->managerGone();
    // From here on port() gives null and the destructor no longer unregisters. The instances stay
    // linked, so the effect's own end still reaches them.
    m_manager = nullptr;
    m_mesh = nullptr;
}

// Puts the instance at the head of the list in constant time. The linked flag makes a second call
// harmless; without it an instance could end up pointing to itself.
void LocalEffect::linkInstance(LocalEffectInstance* instance)
{
    if (!instance || instance->m_linked)
        return;
    instance->m_previous = nullptr;
    instance->m_next = m_first;
    if (m_first)
        m_first->m_previous = instance;
    m_first = instance;
    instance->m_linked = true;
    ++m_linkedCount;
}

// Taking B out of A, B, C joins A and C; taking out A makes B the head. An instance that is not
// linked is ignored, which lets both the destructor and the effect's teardown call this.
void LocalEffect::unlinkInstance(LocalEffectInstance* instance)
{
    if (!instance || !instance->m_linked)
        return;
    if (instance->m_previous)
        instance->m_previous->m_next = instance->m_next;
    else
        m_first = instance->m_next;
    if (instance->m_next)
        instance->m_next->m_previous = instance->m_previous;
    instance->m_next = instance->m_previous = nullptr;
    instance->m_linked = false;
    --m_linkedCount;
}

LocalEffectInstance* LocalEffect::createInstance(const CVector3& position, const CVector3& orientation, float width,
                                                 float height, int32_t image, float rotation)
{
    return new LocalEffectInstance(this, position, orientation, width, height, image, rotation);
}

void LocalEffect::makeMaterialCurrent(int32_t mode)
{
    scenemanager::SystemPort* target = port();
    if (!target)
        return;
    // A named material is painted through its callback with the given mode; a sprite material is
    // simply set and the mode has no effect on it.
    if (m_materialHandle)
        target->invokePaintCallback(m_materialHandle.get(), nullptr, mode);
    else
        target->setCurrentMaterial(m_spriteMaterial.get());
}

// The mesh call gets no material argument, so the constructors below make theirs current first.
// Without a port the mesh stays null, and instances then get no place in the scene.
void LocalEffect::createMesh(float size, int32_t columns, int32_t rows, int32_t orientation, const CVector4& uv,
                             ReferenceQelOB* controller)
{
    if (scenemanager::SystemPort* target = port())
        m_mesh = target->createSpriteMesh(size, columns, rows, orientation, uv, controller);
}

// Sprites show one image: the size is a length, not an image count.
LocalSpriteEffect::LocalSpriteEffect(LocalEntityManager* manager, const NetParticleMaterial& material,
                                     const CVector4& uvRect, float size, float lifetime)
    : LocalEffect(manager, material), width(size), height(size)
{
    m_lifetime = lifetime;
    makeMaterialCurrent(kSpriteMaterialMode);
    createMesh(std::max(width, height), 1, 1, 0, uvRect, nullptr);
}

LocalDecalEffect::LocalDecalEffect(LocalEntityManager* manager, const NetParticleMaterial& material,
                                   const CVector4& uvRect, float width, float height, int32_t columns, int32_t rows,
                                   float lifetime)
    : LocalEffect(manager, material), width(width), height(height)
{
    m_lifetime = lifetime;
    makeMaterialCurrent(kSpriteMaterialMode);
    // One size covers both sides, so the larger one is used: a decal of 2 by 3 gets a mesh of size
    // 3. Each instance sets its own width and height later.
    createMesh(std::max(width, height), columns, rows, 2, uvRect, nullptr);
}

LocalParticleEffect::LocalParticleEffect(LocalEntityManager* manager, const NetParticleMaterial& material,
                                         const CVector4& uvRect, float lifetime, const NetParticleEffectData& data)
    : LocalEffect(manager, material), m_data(data)
{
    m_lifetime = lifetime;
    // The sign of the lifetime chooses the kind: from zero up the effect gets a mesh driven by its
    // own controller, below zero it gets a class in the world's container.
    if (m_lifetime >= 0) {
        makeMaterialCurrent(kParticleMaterialMode);
        qel_refptr<ParticleEffect> controller(new ParticleEffect(data.Size));
        controller->parameters() = data;
        createMesh(256.0f, data.Images[0], data.Images[1], 0, uvRect, controller.get());
    } else {
        // Without a container the index would be -1 and becomes 0. Emission looks for the
        // container again before it uses the index.
        m_freeClass = std::max(0, addFreeParticleClass(m_manager, material, data));
    }
}

// ---------------------------------------------------------------------------
LocalEffectInstance::LocalEffectInstance(LocalEffect* effect, const CVector3& position, const CVector3& orientation,
                                         float width, float height, int32_t image, float rotation)
    : m_manager(effect->getManager()), m_effect(effect), m_remaining(effect->getLifetime()), m_position(position),
      m_orientation(orientation), m_width(width), m_height(height), m_rotation(rotation), m_image(image)
{
    // Counted once per instance and given back once, either in the destructor or in effectGone,
    // which clears the pointer so that the destructor does not do it again.
    effect->addUse();
    scenemanager::SystemPort* port = effect->port();
    if ((effect->usesSceneInstances() || !effect->isParticleEffect()) && port && effect->getMesh()) {
        // The scene instance takes its place from the port's current matrix, so that is reset and
        // moved to the position; push and pop keep the caller's matrix intact.
        port->pushMatrix();
        port->loadIdentity();
        port->translate(position.x, position.y, position.z);
        m_sceneInstance = port->addInstance(effect->getMesh(), TMeshDescription{}, nullptr, nullptr);
        if (auto* sprite = dynamic_cast<scenemanager::SpriteInstance*>(m_sceneInstance)) {
            sprite->setSize(width, height, orientation);
            sprite->setLook(rotation, 1.0f, effect->isParticleEffect() ? -1 : image);
        }
        port->popMatrix();
    }
    // Every instance is listed with its effect, so that the effect's end
    // reaches it.
    effect->linkInstance(this);
}

LocalEffectInstance::~LocalEffectInstance()
{
    // Comes first because the port is reached through the effect, which is let go below.
    removeSceneInstance();
    if (m_manager)
        m_manager->unregisterEffectInstance(this);
    if (m_effect) {
        m_effect->unlinkInstance(this);
        m_effect->releaseUse();
    }
}

void LocalEffectInstance::Destroy() { delete this; }

void LocalEffectInstance::removeSceneInstance()
{
    if (!m_sceneInstance)
        return;
    // When the port can no longer be reached, the pointer is just forgotten. Clearing it in either
    // case makes a repeated call do nothing.
    if (scenemanager::SystemPort* port = m_effect ? m_effect->port() : nullptr)
        port->removeInstance(m_sceneInstance);
    m_sceneInstance = nullptr;
}

void LocalEffectInstance::managerGone()
{
    // The scene goes with the manager's world; the instance keeps only its
    // values.
    removeSceneInstance();
    // Keeps the destructor from unregistering with a manager that is gone. The effect pointer
    // stays, so the instance is still listed and still counted as a use.
    m_manager = nullptr;
}

void LocalEffectInstance::effectGone()
{
    // Only an instance with time left is deleted here. One without a time limit was returned to
    // its creator by createEffectInstance, so it has to stay valid as an empty shell without scene
    // or effect.
    if (m_remaining > 0) {
        // Timed: nobody else knows it.
        delete this;
        return;
    }
    // Must run before m_effect is cleared, since removal goes through the effect's port.
    removeSceneInstance();
    if (m_manager)
        m_manager->unregisterEffectInstance(this);
    m_manager = nullptr;
    m_effect->releaseUse();
    m_effect = nullptr;
}

CVector3 LocalEffectInstance::worldPosition() const
{
    // With a parent, m_position is a point in the parent's own space and is converted at each
    // call; without one it is already a world position.
    return m_parent ? entityPointToWorld(m_parent, m_position) : m_position;
}

void LocalEffectInstance::placeSceneInstance(const CVector3& world)
{
    scenemanager::SystemPort* port = m_effect ? m_effect->port() : nullptr;
    if (!m_sceneInstance || !port)
        return;
    port->pushMatrix();
    port->loadIdentity();
    port->translate(world.x, world.y, world.z);
    port->updateInstanceTransform(m_sceneInstance);
    port->popMatrix();
}

void LocalEffectInstance::setPosition(const CVector3& position)
{
    m_position = position;
    // For an instance with a parent the new position is taken as relative to it, so it is
    // converted before it reaches the scene.
    placeSceneInstance(worldPosition());
}

void LocalEffectInstance::setOrientation(const CVector3& direction)
{
    m_orientation = direction;
    // The sprite takes size and direction in one call, so the stored size is passed again. Without
    // a sprite the stored direction still counts, as free particles are emitted along it.
    if (auto* sprite = dynamic_cast<scenemanager::SpriteInstance*>(m_sceneInstance))
        sprite->setSize(m_width, m_height, direction);
}

void LocalEffectInstance::setRotation(float rotation)
{
    m_rotation = rotation;
    if (auto* sprite = dynamic_cast<scenemanager::SpriteInstance*>(m_sceneInstance))
        sprite->setLook(rotation, 1.0f, m_image);
}

// Returns false once the instance has deleted itself; the caller must then drop its pointer
// without using it.
bool LocalEffectInstance::update(double dt)
{
    if (!m_effect)
        return true;
    const CVector3 world = worldPosition();
    // A parent can move between updates, so the scene place is refreshed each time. Without a
    // parent only setPosition moves the instance.
    if (m_parent && m_sceneInstance)
        placeSceneInstance(world);
    if (!m_sceneInstance && m_effect->getLifetime() < 0)
        if (auto* particles = dynamic_cast<LocalParticleEffect*>(m_effect))
            emitFreeParticles(particles, world, dt);
    // A negative value means no time limit. With 0.05 left and steps of 0.02 the value goes 0.03,
    // 0.01, -0.01, and the third update ends the instance. The finite check catches NaN, which
    // never compares below zero and would keep the instance for good.
    if (m_remaining >= 0) {
        m_remaining -= dt;
        if (m_remaining < 0 || !std::isfinite(m_remaining)) {
            Destroy();
            return false;
        }
    }
    return true;
}

void LocalEffectInstance::emitFreeParticles(LocalParticleEffect* effect, const CVector3& world, double dt)
{
    CWorld* scene = m_manager ? m_manager->getWorld() : nullptr;
    scenemanager::Free_ParticleMeshContainer* container = freeParticles(scene);
    if (!container)
        return;
    const NetParticleEffectData& data = effect->getData();
    CCamera* camera = scene->getCamera();
    const CVector3 eye = camera ? camera->getPosition() : CVector3(0, 0, 0);
    const float distance = (world - eye).length();
    const float nearEnd = data.Reserved[0], farEnd = data.Reserved[1];
    // Written as a negation so that a NaN distance is turned away as well as one beyond the far
    // limit.
    if (!(distance <= farEnd))
        return;
    CVector3 side, forward, up;
    // The basis turns directions from the emitter's space, where y points along the orientation,
    // into world directions.
    makeOrthonormalBasis(normalisedOrSame(m_orientation), side, forward, up);

    // The expected number is the mean of the two counts times the step: counts of 20 and 40 with a
    // step of 0.1 give 3.
    const float n = static_cast<float>(dt * (data.ParticleCount[0] + data.ParticleCount[1]) * 0.5);
    if (!(n > 0))
        return;
    // Limited while still a float, because converting a float beyond the int range is undefined.
    // The cap also keeps one long step from flooding the container.
    const float capped = std::min(n, static_cast<float>(kMaxEmitPerUpdate));
    int32_t count = static_cast<int32_t>(capped);
    // The fraction becomes a chance of one more particle: 2.25 gives 2, and a third when the draw
    // is below 0.25. Without this, short steps that give less than one particle would never emit.
    if (randomUnit() < capped - static_cast<float>(count))
        ++count;
    count = std::min(count, kMaxEmitPerUpdate);

    const float openMin = data.OpenRadius[0], openMax = data.OpenRadius[1];
    for (int32_t i = 0; i < count; ++i) {
        // Thins the particles out between the two limits. With limits of 100 and 300 and a
        // distance of 200, a particle is dropped when its draw is below 0.5.
        if (distance > nearEnd + randomUnit() * (farEnd - nearEnd))
            continue;
        const float r = randomUnit();
        randomUnit();
        randomUnit();
        CVector3 start = world;
        if (data.CreationRadius != 0) {
            CVector3 offset = randomDirection();
            offset.normalize();
            // The start is moved by a random share of the radius in a random direction, so it lies
            // within the radius around the emitter.
            start = start + offset * (data.CreationRadius * randomUnit());
        }
        CVector3 local;
        // Up to 180 the value is an opening angle in degrees, and the factor turns it into
        // radians. With both angles at 45 the tangent is 1, so a and b lie between -1 and 1 beside
        // a y of 1. The spread is therefore square, reaching further at the corners than at the
        // sides. Above 180 the particle may go in any direction.
        if (openMin <= 180.0f) {
            const float t = std::tan((openMin + (openMax - openMin) * r) * 0.017453292f);
            const float a = 2.0f * t * (0.5f - randomUnit());
            const float b = 2.0f * t * (0.5f - randomUnit());
            local = CVector3(a, 1.0f, b);
        } else {
            local = randomDirection();
        }
        local = normalisedOrSame(local);
        // The local y axis is the orientation.
        const CVector3 direction = normalisedOrSame(side * local.x + forward * local.y + up * local.z);
        container->emit(start, direction, effect->getFreeParticleClass());
    }
}

// ---------------------------------------------------------------------------
// The world interface's effect operations.
int32_t LocalEntityManager::createFree_ParticleController(const NetParticleMaterial& material,
                                                          const NetParticleEffectData& data)
{
    return addFreeParticleClass(this, material, data);
}

NetEffect* LocalEntityManager::createSpriteEffect(const NetParticleMaterial& material, const CVector4& textureRect,
                                                  float size, float time, int /*unused*/)
{
    // The new effect registers itself with this manager in its base constructor.
    return new LocalSpriteEffect(this, material, textureRect, size, time);
}

NetEffect* LocalEntityManager::createParticleEffect(const NetParticleMaterial& material,
                                                    const CVector4& textureRect, float time,
                                                    const NetParticleEffectData& data)
{
    return new LocalParticleEffect(this, material, textureRect, time, data);
}

NetEffect* LocalEntityManager::createDecalEffect(const NetParticleMaterial& material, const CVector4& textureRect,
                                                 float sizeX, float sizeY, int columns, int rows, float time,
                                                 int /*flags*/)
{
    return new LocalDecalEffect(this, material, textureRect, sizeX, sizeY, columns, rows, time);
}

NetEffectInstance* LocalEntityManager::createEffectInstance(NetEffect* net, const CVector3& position,
                                                            const CVector3& direction, float sizeX, float sizeY,
                                                            int image, float rotation)
{
    // Only this manager's own effects, and none that went with a former
    // manager.
    auto* effect = dynamic_cast<LocalEffect*>(net);
    // An effect whose manager has gone holds a null manager and is refused here too.
    if (!effect || effect->getManager() != this)
        return nullptr;
    LocalEffectInstance* instance = effect->createInstance(position, direction, sizeX, sizeY, image, rotation);
    registerEffectInstance(instance);
    // A timed instance ends itself in update, so no pointer is handed out that could go stale. For
    // the caller, null therefore means either a refused effect or a timed instance that is
    // running.
    return effect->getLifetime() <= 0 ? instance : nullptr;
}

} // namespace QelGame
