/*
 * Emits, moves, fades and draws short-lived particles that share one slot store. An emission rolls
 * its random values, fills a record from its class and places it in a freed or new slot. Updates
 * then move, fade and retire the live slots, and painting turns each into a quad or hands it to
 * the class's controller. Both walks start at slot 0 and stop once they have met as many live
 * slots as the live count gave at their start, so the alive flags and that count must agree.
 */
#include "particles/FreeParticles.h"

#include <algorithm>
#include <cmath>

#include "math/Numeric.h"
#include "particles/DeferredPainter.h"
#include "particles/SpriteEffects.h"

namespace scenemanager {

namespace {

// A reversed pair works too: {1.0, 0.5} with u = 0.25 gives 0.875.
float between(float u, const float range[2]) { return range[0] + u * (range[1] - range[0]); }

} // namespace

// The record is copied, so later changes to the caller's record do not reach the class. Painting
// reads the orientation member, not parameters.Orientation.
Free_ParticleClass::Free_ParticleClass(PixelMaterial* m, const NetParticleEffectData& p, SpriteController* c)
    : parameters(p), material(m, CVector4(p.UVRect[0], p.UVRect[1], p.UVRect[2], p.UVRect[3]), p.Images[0], p.Images[1]),
      orientation(p.Orientation), controller(c)
{
}

Free_ParticleMeshContainer::Free_ParticleMeshContainer(SceneCore* owner, uint32_t seed)
    : SpriteMesh(owner, nullptr, 1.0f, 1, 1, 0, CVector4(0, 0, 1, 1), nullptr), m_cursor(&m_store), m_random(seed)
{
    m_classes.reserve(20);
}

Free_ParticleMeshContainer::~Free_ParticleMeshContainer() = default;

Free_ParticleClass* Free_ParticleMeshContainer::createClass(PixelMaterial* material,
                                                           const NetParticleEffectData& parameters)
{
    return new Free_ParticleClass(material, parameters, m_controller.get());
}

int32_t Free_ParticleMeshContainer::addClass(Free_ParticleClass* particleClass)
{
    if (!particleClass)
        return -1;
    // Classes are only appended, so an index stays good and the plain class pointers inside
    // particles stay valid while the container lives.
    m_classes.emplace_back(particleClass);
    return static_cast<int32_t>(m_classes.size() - 1);
}

void Free_ParticleMeshContainer::emit(const CVector3& position, const CVector3& direction, int32_t classIndex)
{
    if (classIndex < 0 || classIndex >= static_cast<int32_t>(m_classes.size()))
        return;
    Free_ParticleClass* c = m_classes[static_cast<size_t>(classIndex)].get();
    const NetParticleEffectData& d = c->parameters;
    // One draw per statement fixes the order in which the generator is used. Reordering these
    // lines, or folding them into the arguments of one call, would change the particles a given
    // seed produces.
    const float speed = between(unit(), d.ParticleSpeed);
    const float fullAlpha = between(unit(), d.Alpha);
    float lifetime = between(unit(), d.LifeTime);
    const int32_t firstFrame = saturatedToInt(between(unit(), d.FirstImage));
    const float angle = between(unit(), d.RotationSpeed);
    const float r = unit();
    const float sz = unit() - 0.5f;
    const float sy = unit() - 0.5f;
    const float sx = unit() - 0.5f;
    const float accelerationLength = between(unit(), d.RandomAcceleration);
    // A NaN or positive infinite lifetime would never compare below the age, so the particle would
    // hold its slot for good.
    if (!std::isfinite(lifetime))
        lifetime = 0.0f;

    Free_Particle p{};
    p.alive = 1;
    p.position = position;
    p.velocity = direction * speed;
    CVector3 spread(sx, sy, sz);
    spread.normalize();
    p.acceleration = spread * accelerationLength;
    // One draw scales both sides: sizes {1, 2, 3, 4} with r = 0.5 give 2 by 3.
    p.width = d.ParticleSize[0] + r * (d.ParticleSize[2] - d.ParticleSize[0]);
    p.height = d.ParticleSize[1] + r * (d.ParticleSize[3] - d.ParticleSize[1]);
    p.alpha = fullAlpha;
    // Kept beside alpha because each update computes alpha anew from it; fading the faded value
    // would compound.
    p.fullAlpha = fullAlpha;
    p.angle = angle;
    p.firstFrame = firstFrame;
    p.lifetime = lifetime;
    p.age = 0.0;
    p.particleClass = c;
    storeParticle(p);
}

bool Free_ParticleMeshContainer::storeParticle(const Free_Particle& particle)
{
    int index;
    if (!m_freeSlots.isEmpty()) {
        index = static_cast<int>(m_freeSlots.top());
        m_freeSlots.pop();
    } else {
        // The limit matters only when no freed slot is left. A refused particle is lost, but emit
        // has already spent its random draws.
        if (m_cursor.getCount() >= kMaxSlots)
            return false;
        index = m_cursor.addEmpty();
    }
    m_store[index] = particle;
    m_store[index].alive = 1;
    ++m_liveCount;
    return true;
}

void Free_ParticleMeshContainer::releaseSlot(int index)
{
    // Needs a live slot: releasing one twice would put its index in the heap twice and hand it to
    // two particles.
    m_store[index].alive = 0;
    m_freeSlots.push(static_cast<uint32_t>(index));
    --m_liveCount;
}

void Free_ParticleMeshContainer::update(double dt)
{
    if (!std::isfinite(dt) || dt < 0.0)
        return;
    const float fdt = static_cast<float>(dt);
    // Taken before the walk because deaths lower m_liveCount. With three live particles and the
    // first dying, a test against the member would stop after two.
    const int32_t live = m_liveCount;
    const int end = m_cursor.getCount();
    int32_t visited = 0;
    Free_Particle* page = nullptr;
    for (int i = 0; i < end && visited < live; ++i) {
        // Slots of one page lie together: one table walk per 1024 slots.
        if ((i & (kPageSlots - 1)) == 0 || !page)
            page = &m_store[i] - (i & (kPageSlots - 1));
        Free_Particle& p = page[i & (kPageSlots - 1)];
        if (!p.alive)
            continue;
        ++visited;
        const NetParticleEffectData& d = p.particleClass->parameters;
        if (d.Physic) {
            p.velocity += (d.Gravity + p.acceleration) * fdt;
            // A limit of 100 or more means no limit. The length is read before normalize()
            // destroys it: speed 20 with limit 16 becomes 16, speed 5 stays 5.
            if (d.MaxSpeed < 100.0f) {
                const float length = p.velocity.length();
                p.velocity.normalize();
                p.velocity *= std::min(length, d.MaxSpeed);
            }
        }
        // The chance grows with the time step, so kicks per second hardly depend on the frame
        // rate. Without disturbance no random number is used.
        if (d.Disturbance != 0.0f && unit() < fdt * d.DisturbanceFactor) {
            const float k = fdt * unit() * d.Disturbance;
            p.velocity.x += k * (0.5f - unit());
            p.velocity.y += k * (0.5f - unit());
            p.velocity.z += k * (0.5f - unit());
        }
        // Fades use the age before this step, and fading in wins over fading out. With lifetime 1,
        // FadeOutTime 0.25 and age 0.9, alpha is 0.4 of the full value.
        const double age = p.age;
        if (d.FadeInTime > age)
            p.alpha = static_cast<float>(age / d.FadeInTime) * p.fullAlpha;
        else if (d.FadeOutTime > 0.0f && age > p.lifetime - d.FadeOutTime)
            p.alpha = p.fullAlpha * static_cast<float>(1.0 - (age - (p.lifetime - d.FadeOutTime)) / d.FadeOutTime);
        else
            p.alpha = p.fullAlpha;
        p.position += p.velocity * fdt;
        p.age += dt;
        if (p.lifetime < p.age)
            releaseSlot(i);
    }
}

void Free_ParticleMeshContainer::paint(SceneInstance* instance, int32_t)
{
    DeferredPainter* painter = getPainter();
    auto* sprite = dynamic_cast<SpriteInstance*>(instance);
    const int32_t live = m_liveCount;
    const int end = m_cursor.getCount();
    int32_t visited = 0;
    for (int i = 0; i < end && visited < live; ++i) {
        Free_Particle& p = m_store[i];
        if (!p.alive)
            continue;
        ++visited;
        Free_ParticleClass* c = p.particleClass;
        // A controller draws by itself and needs no painter, so the painter is tested only
        // afterwards.
        if (c->controller && sprite) {
            m_interface->setCurrent(sprite, p.position);
            c->controller->paint(m_interface.get());
            m_interface->setCurrent(nullptr, CVector3(0.0f, 0.0f, 0.0f));
            continue;
        }
        if (!painter)
            continue;
        // The frame advances with the share of life spent: first frame 4 and TextureIndices 8 at
        // half life give 8. A lifetime of 0 or less keeps the first frame and avoids the division.
        int32_t frame = p.firstFrame;
        if (p.lifetime > 0.0) {
            const float part = static_cast<float>(p.age / p.lifetime);
            frame = saturatedToInt(static_cast<double>(p.firstFrame) + part * static_cast<float>(c->parameters.TextureIndices));
        }
        const CVector4 colour(1.0f, 1.0f, 1.0f, p.alpha);
        switch (c->orientation) {
        case 0:
            painter->addBillboard(&c->material, instance, sprite && sprite->frame >= 0 ? sprite->frame : frame,
                                  p.position, p.width, p.height, p.angle, colour);
            break;
        case 1:
            painter->addUprightBillboard(&c->material, instance, sprite ? sprite->frame : frame, p.position, p.width,
                                         p.height, p.angle, colour);
            break;
        case 2:
            painter->addSurfaceQuad(&c->material, instance, sprite ? sprite->frame : frame, p.position,
                                    CVector3(0.0f, 1.0f, 0.0f), p.width, p.height, p.angle, colour);
            break;
        // Other orientations draw nothing, though such particles still age and hold their slots.
        default:
            break;
        }
    }
}

} // namespace scenemanager
