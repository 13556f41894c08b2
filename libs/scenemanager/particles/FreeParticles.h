// Free particles: simple, independent particles that client effects throw
// into the world with a position, a direction and a particle class. The
// world keeps one container; it updates them every frame (gravity, random
// acceleration, turbulence, speed limit, fades, death) and paints every
// live one as one quad through the deferred painter.
//
// Store: slots in pages of 1024 (Defrag_SegmentArray), handed out at the
// high-water mark or, lowest first, from the heap of freed slots; at most
// 16384 slots. Random draws come from the container's own generator, so
// emitting and updating never shift the game's random sequence.
//
// Effect data is hostile: a class index that addClass did not return emits
// nothing; a lifetime that is 0, negative or not finite shows the first
// frame and dies in the first update; fades of 0 or less do not fade; time
// steps that are negative or not finite are ignored.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/ArrayAccess.h"
#include "containers/MinIndexHeap.h"
#include "containers/SegmentArray.h"
#include "core/Random.h"
#include "particles/NetParticleEffectData.h"
#include "particles/SpriteMesh.h"

namespace scenemanager {

class Free_ParticleClass : public ReferenceQelOB {
public:
    Free_ParticleClass(PixelMaterial* material, const NetParticleEffectData& parameters, SpriteController* controller);

    NetParticleEffectData parameters;
    DeferredMaterial material;
    int32_t orientation;
    CQelString name;
    qel_refptr<SpriteController> controller;
};

struct Free_Particle {
    uint8_t alive;
    CVector3 position, velocity, acceleration;
    float width, height;
    float alpha, fullAlpha;
    float angle;
    int32_t firstFrame;
    double lifetime, age;
    Free_ParticleClass* particleClass;
};

class Free_ParticleMeshContainer : public SpriteMesh {
public:
    static constexpr int kMaxSlots = 16384;
    static constexpr int kPageSlots = 1024;
    using Store = Defrag_SegmentArray<Free_Particle, 13, 10>;

    explicit Free_ParticleMeshContainer(SceneCore* owner, uint32_t seed = 1);
    ~Free_ParticleMeshContainer() override;

    // A new class with the container's controller (not yet added).
    Free_ParticleClass* createClass(PixelMaterial* material, const NetParticleEffectData& parameters);
    // Appends the class (one reference) and answers its index; -1 for none.
    int32_t addClass(Free_ParticleClass* particleClass);
    int getClassCount() const { return static_cast<int>(m_classes.size()); }

    void emit(const CVector3& position, const CVector3& direction, int32_t classIndex);
    void update(double dt);
    void paint(SceneInstance* instance, int32_t kind) override;

    int32_t getLiveCount() const { return m_liveCount; }
    int getHighWaterMark() { return m_cursor.getCount(); }
    const Free_Particle& getSlot(int i) const { return m_store[i]; }
    Free_Particle& slot(int i) { return m_store[i]; }
    const CMinIndexHeap& getFreeSlots() const { return m_freeSlots; }
    CQelRandom& random() { return m_random; }

private:
    float unit() { return static_cast<float>(m_random.next()) / 32767.0f; }
    bool storeParticle(const Free_Particle& particle);
    void releaseSlot(int index);

    std::vector<qel_refptr<Free_ParticleClass>> m_classes;
    int32_t m_liveCount = 0;
    Store m_store;
    QelArrayAccessDefragGrow<Free_Particle, Store> m_cursor;
    CMinIndexHeap m_freeSlots{32};
    CQelRandom m_random;
};

} // namespace scenemanager
