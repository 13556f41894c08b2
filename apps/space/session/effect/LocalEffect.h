// The client's effects and their instances: sprites (a textured quad facing
// the viewer or a direction), decals (quads lying on surfaces) and particle
// effects. The server makes an effect once through the world interface and
// places instances of it; each instance shows the effect at a position,
// optionally attached to a world object, and lives for the effect's lifetime
// or until it is destroyed.
//
// An effect holds its material (a sprite material of the render mode's
// cache, or a named material of the manager) and its sprite mesh; a
// free-particle effect (a particle effect with a negative lifetime) holds a
// particle class of the world's free-particle container instead, and its
// instances emit free particles every frame while the camera is near.
//
// Lifetimes: > 0 the instance is timed, ends by itself and is not handed to
// the caller; = 0 it is handed out and ends at its next update; < 0 it is
// handed out and lives until Destroy.
//
// The effect keeps every instance of it in its list. Destroying the effect
// deletes its timed instances (nobody else knows them) and ends the others:
// they leave the scene and the manager's list and forget the effect, and
// their holder's Destroy then only deletes them. So no instance ever points
// to a deleted effect and no holder to a deleted instance.
//
// Both stay registered with the manager (index-keeping arrays); when the
// manager goes first they forget it and drop their scene parts. Main thread
// only.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "manager/LocalEntityManager.h"
#include "math/Vector.h"
#include "particles/NetParticleEffectData.h"
#include "server/NetInterfaces.h"


class CMaterial;
class CWorld;

namespace scenemanager {
class BaseMesh;
class PixelMaterial;
class SceneInstance;
class SystemPort;
} // namespace scenemanager

namespace QelGame {

class LocalEffectInstance;

class LocalEffect : public NetEffect, public LocalManagerRegistrant {
public:
    // The paint-callback modes that make a named material current: sprites
    // and decals, and sprite-particle effects.
    static constexpr int32_t kSpriteMaterialMode = 4;
    static constexpr int32_t kParticleMaterialMode = 2;

    LocalEffect(LocalEntityManager* manager, const NetParticleMaterial& material);
    ~LocalEffect() override;
    CQelString getClassName() override { return CQelString(u"LocalEffect"); }

    // ---- NetEffect
    virtual bool usesSceneInstances() { return true; }
    void setName(const CQelString& name) override { m_name = name; }
    void Destroy() override;

    // ---- the effect's own operations
    scenemanager::BaseMesh* getMesh() const { return m_mesh.get(); }
    void addUse() { ++m_useCount; }
    void releaseUse() { --m_useCount; }
    // Pushes the instance to the front of the list, respectively takes it
    // out (nothing for one that is not in it).
    void linkInstance(LocalEffectInstance* instance);
    void unlinkInstance(LocalEffectInstance* instance);
    virtual LocalEffectInstance* createInstance(const CVector3& position, const CVector3& orientation, float width,
                                                float height, int32_t image, float rotation);
    // The particle effect's own form of the image of its scene instances.
    virtual bool isParticleEffect() const { return false; }

    void managerGone() override;

    LocalEntityManager* getManager() const { return m_manager; }
    const CQelString& getName() const { return m_name; }
    int32_t getUseCount() const { return m_useCount; }
    int32_t getLinkedCount() const { return m_linkedCount; }
    double getLifetime() const { return m_lifetime; }
    CMaterial* getMaterialHandle() const { return m_materialHandle.get(); }
    scenemanager::PixelMaterial* getSpriteMaterial() const { return m_spriteMaterial.get(); }
    LocalEffectInstance* getFirstInstance() const { return m_first; }
    // The world's system port (null without one, or once the manager went).
    scenemanager::SystemPort* port() const;

protected:
    // The named material (paint callback in the mode) or the sprite material
    // becomes the port's current material, which the next sprite mesh takes.
    void makeMaterialCurrent(int32_t mode);
    // The sprite mesh of the port (none without a port or a sprite factory).
    void createMesh(float size, int32_t columns, int32_t rows, int32_t orientation, const CVector4& uv,
                    ReferenceQelOB* controller);

    LocalEntityManager* m_manager;
    NetParticleMaterial m_material;
    int32_t m_useCount = 0;
    int32_t m_linkedCount = 0;
    double m_lifetime = -1.0;
    CQelString m_name;
    qel_refptr<CMaterial> m_materialHandle;
    qel_refptr<scenemanager::PixelMaterial> m_spriteMaterial;
    qel_refptr<scenemanager::BaseMesh> m_mesh;
    LocalEffectInstance* m_first = nullptr;
};

class LocalSpriteEffect : public LocalEffect {
public:
    LocalSpriteEffect(LocalEntityManager* manager, const NetParticleMaterial& material, const CVector4& uvRect,
                      float size, float lifetime);
    CQelString getClassName() override { return CQelString(u"LocalSpriteEffect"); }
    float width, height;
};

class LocalDecalEffect : public LocalEffect {
public:
    LocalDecalEffect(LocalEntityManager* manager, const NetParticleMaterial& material, const CVector4& uvRect,
                     float width, float height, int32_t columns, int32_t rows, float lifetime);
    CQelString getClassName() override { return CQelString(u"LocalDecalEffect"); }
    float width, height;
};

class LocalParticleEffect : public LocalEffect {
public:
    LocalParticleEffect(LocalEntityManager* manager, const NetParticleMaterial& material, const CVector4& uvRect,
                        float lifetime, const NetParticleEffectData& data);
    CQelString getClassName() override { return CQelString(u"LocalParticleEffect"); }
    bool usesSceneInstances() override { return m_lifetime >= 0; }
    bool isParticleEffect() const override { return true; }
    int32_t getFreeParticleClass() const { return m_freeClass; }
    const NetParticleEffectData& getData() const { return m_data; }

private:
    int32_t m_freeClass = 0;
    NetParticleEffectData m_data;
};

class LocalEffectInstance : public NetEffectInstance, public LocalSteppedInstance {
public:
    // At most this many free particles leave one instance in one update,
    // whatever the effect's count and the frame's step.
    static constexpr int32_t kMaxEmitPerUpdate = 256;

    LocalEffectInstance(LocalEffect* effect, const CVector3& position, const CVector3& orientation, float width,
                        float height, int32_t image, float rotation);
    ~LocalEffectInstance() override;
    CQelString getClassName() override { return CQelString(u"LocalEffectInstance"); }

    // ---- NetEffectInstance
    void Destroy() override;
    void setParent(NetEntity* net) override { m_parent = net; }
    NetEntity* getParent() override { return m_parent; }
    void setPosition(const CVector3& position) override;
    void setOrientation(const CVector3& direction) override;
    void setRotation(float rotation) override;

    // World position, free particles, lifetime; false once the instance
    // ended (it has deleted itself then).
    bool update(double dt) override;
    void managerGone() override;
    // The effect goes: a timed instance is deleted, any other leaves the
    // scene and the manager and forgets the effect.
    void effectGone();

    LocalEffect* getEffect() const { return m_effect; }
    scenemanager::SceneInstance* getSceneInstance() const { return m_sceneInstance; }
    double getRemaining() const { return m_remaining; }
    const CVector3& getPosition() const { return m_position; }
    const CVector3& getOrientation() const { return m_orientation; }
    float getRotation() const { return m_rotation; }
    int32_t getImage() const { return m_image; }
    // The stored position, or with a parent that position from the parent's
    // model node into the world.
    CVector3 worldPosition() const;

    // The links of the effect's instance list.
    LocalEffectInstance* m_next = nullptr;
    LocalEffectInstance* m_previous = nullptr;
    bool m_linked = false;

private:
    void placeSceneInstance(const CVector3& world);
    void removeSceneInstance();
    void emitFreeParticles(LocalParticleEffect* effect, const CVector3& world, double dt);

    LocalEntityManager* m_manager;
    LocalEffect* m_effect;
    scenemanager::SceneInstance* m_sceneInstance = nullptr;
    double m_remaining;
    CVector3 m_position;
    CVector3 m_orientation;
    NetEntity* m_parent = nullptr;
    float m_width, m_height;
    float m_rotation;
    int32_t m_image;
};

} // namespace QelGame
