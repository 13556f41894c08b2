/*
 * Turns an instance's position, age and random sequence into billboards and ribbons, which are
 * handed to the sprite interface one by one. Glower seeds the generator once and walks a grid of
 * cells, while ParticleEffect seeds it again for each particle and computes the particle's place
 * directly from the age. As nothing is carried over between calls, the picture depends on the
 * order and number of random draws: adding, removing or moving a draw changes the values that
 * follow it in the same sequence.
 */
#include "particles/SpriteEffects.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "math/Numeric.h"
#include "particles/DeferredPainter.h"

namespace {

bool finite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float between(SpriteInterface* s, const float range[2]) { return range[0] + s->randomUnit() * (range[1] - range[0]); }

} // namespace

// --- Glower

Glower::Glower(const CVector3& box, int32_t cellsX, int32_t cellsY, int32_t cellsZ, float size, int32_t textureCount)
    : m_box(box), m_cells{cellsX, cellsY, cellsZ}, m_size(size), m_textureCount(textureCount)
{
}

// Adds one sprite size of margin on each side, because jittered sprites may sit right on the box's
// faces: a side of 10 with size 1.5 gives 13.
CVector3 Glower::getExtent() { return m_box + CVector3(2.0f * m_size, 2.0f * m_size, 2.0f * m_size); }

void Glower::paint(SpriteInterface* sprite)
{
    // The cell counts are divisors below, so zero has to be turned away first.
    if (!sprite || m_cells[0] <= 0 || m_cells[1] <= 0 || m_cells[2] <= 0)
        return;
    sprite->seedRandom(0);
    const CVector3 p = sprite->getPosition();
    // The instance's position is the centre of the box; the grid is counted from its lowest
    // corner.
    const CVector3 corner = p - m_box * 0.5f;
    const CVector3 cell(m_box.x / m_cells[0], m_box.y / m_cells[1], m_box.z / m_cells[2]);
    const int textures = std::max<int32_t>(1, m_textureCount);
    int budget = scenemanager::CUniversalDeferredPainter::kMaxPolygons;
    for (int32_t i = 0; i < m_cells[0]; ++i)
        for (int32_t j = 0; j < m_cells[1]; ++j)
            for (int32_t k = 0; k < m_cells[2]; ++k) {
                // z runs fastest and x slowest, so a grid with too many cells loses those with the
                // highest x.
                if (budget-- <= 0)
                    return;
                const float x = corner.x + cell.x * i + sprite->randomUnit() * cell.x;
                const float y = corner.y + cell.y * j + sprite->randomUnit() * cell.y;
                const float z = corner.z + cell.z * k + sprite->randomUnit() * cell.z;
                const int t = sprite->randomInt(textures);
                sprite->addBillboard(CVector3(x, y, z), m_size, m_size, 0.0f, t, 1.0f, nullptr, 0);
            }
}

// --- ParticleEffect

void ParticleEffect::paint(SpriteInterface* sprite)
{
    if (!sprite)
        return;
    const NetParticleEffectData& d = m_parameters;
    // This seed serves only the draw of the count; every particle then sets its own.
    sprite->seedRandom(0);
    const CVector3 origin0 = sprite->getPosition();
    CVector3 a1, a2, a3;
    sprite->getDirectionBasis(a1, a2, a3);
    const float age = static_cast<float>(sprite->getAge());
    // Written as a negated comparison so that a NaN age returns as well. Past the upper lifetime
    // the whole burst is over.
    if (!(age > 0.0f) || age > d.LifeTime[1])
        return;

    // The count: a range narrower than 1 gives the minimum (no draw).
    const int32_t width = saturatedToInt(static_cast<double>(d.ParticleCount[1]) - d.ParticleCount[0]);
    // The upper end is excluded: counts of 10 and 14 give a width of 4, a draw of 0 to 3 and so 10
    // to 13 particles.
    int64_t count = saturatedToInt(d.ParticleCount[0]);
    if (width > 0)
        count = saturatedToInt(static_cast<double>(d.ParticleCount[0]) + sprite->randomInt(width));
    count = std::min<int64_t>(count, scenemanager::CUniversalDeferredPainter::kMaxPolygons);
    if (count <= 0)
        return;

    const bool rotates = d.RotationSpeed[0] != 0.0f || d.RotationSpeed[1] != 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        // With a sequence of its own, a particle can be skipped or take fewer draws without
        // shifting the others.
        sprite->seedRandom(i);
        const float life = between(sprite, d.LifeTime);
        // A particle that passes has a life of at least its age, which is above 0, so the division
        // by life further down cannot be by zero.
        if (age > life || !std::isfinite(life))
            continue;
        // Elements 0 and 2 bound the width, 1 and 3 the height. A quadratic particle reuses the
        // width and takes no second draw.
        float w = d.ParticleSize[0] + sprite->randomUnit() * (d.ParticleSize[2] - d.ParticleSize[0]);
        float h = w;
        if (!d.Quadratic)
            h = d.ParticleSize[1] + sprite->randomUnit() * (d.ParticleSize[3] - d.ParticleSize[1]);
        const float speed = between(sprite, d.ParticleSpeed);
        const float uRot = sprite->randomUnit();
        const float startAngle = rotates ? sprite->randomUnit() * 360.0f : 0.0f;
        const float uOpen = sprite->randomUnit();
        // The two results are dropped, but the draws still advance the sequence, and the radius
        // and direction below depend on that.
        sprite->randomUnit();
        sprite->randomUnit();

        CVector3 origin = origin0;
        if (d.CreationRadius != 0.0f) {
            const float c1 = sprite->randomUnit() - 0.5f;
            const float c2 = sprite->randomUnit() - 0.5f;
            const float c3 = sprite->randomUnit() - 0.5f;
            CVector3 v(c3, c2, c1);
            v.normalize();
            // The distance is drawn evenly along the radius, so starting points lie denser near
            // the centre.
            const float r = sprite->randomUnit();
            origin = origin0 + v * (r * d.CreationRadius);
        }

        CVector3 local;
        if (d.OpenRadius[0] > 180.0f) {
            const float d1 = sprite->randomUnit() - 0.5f;
            const float d2 = sprite->randomUnit() - 0.5f;
            const float d3 = sprite->randomUnit() - 0.5f;
            local = CVector3(d1, d2, d3);
        } else {
            // Interpolates the opening angle in degrees: 0 to 30 with a draw of 0.5 gives 15. Each
            // sideways part then lies between minus and plus its tangent, against 1 along the
            // direction.
            float theta = (d.OpenRadius[1] - d.OpenRadius[0]) * uOpen + d.OpenRadius[0];
            // A cone of 90 degrees or more has no tangent: kept just below.
            if (!std::isfinite(theta))
                theta = 0.0f;
            theta = std::clamp(theta, -89.9f, 89.9f);
            const float tt = std::tan(theta * 0.017453292f);
            const float r1 = sprite->randomUnit();
            const float r2 = sprite->randomUnit();
            local = CVector3(2.0f * (0.5f - r1) * tt, 1.0f, 2.0f * (0.5f - r2) * tt);
        }
        local.normalize();
        // The local y axis is the sprite's direction, x goes to the up vector and z to the side
        // vector.
        const CVector3 world = a3 * local.x + a2 * local.y + a1 * local.z;

        const float rest = life - age;
        // Shrinks the particle over its last moments: with 0.5 left of a DecreaseSizeTime of 2 it
        // has a quarter of its size. The test also ensures a divisor above 0, as rest is never
        // negative here.
        if (d.DecreaseSizeTime > rest) {
            w *= rest / d.DecreaseSizeTime;
            h *= rest / d.DecreaseSizeTime;
        }
        const float alpha = d.FadeOutTime > rest ? rest / d.FadeOutTime : 1.0f;

        if (!d.UseLine) {
            const CVector3 position = origin + world * (speed * age) + d.Gravity * (0.5f * age * age);
            const int32_t frame = saturatedToInt(static_cast<double>(d.TextureIndices) * age / life);
            const float angle = age * (d.RotationSpeed[0] + uRot * (d.RotationSpeed[1] - d.RotationSpeed[0])) + startAngle;
            if (!finite(position) || !std::isfinite(w) || !std::isfinite(h) || !std::isfinite(angle) ||
                !std::isfinite(alpha))
                continue;
            sprite->addBillboard(position, w, h, angle, frame, alpha, nullptr, frame);
            continue;
        }

        const int32_t n = std::min<int32_t>(d.TrailSteps, kMaxTrailPoints);
        if (n <= 0)
            continue;
        // Uses the capped number of steps, so a trail cut to 17 points still spreads over
        // TrailTimeLength. A length of 1 with 4 steps puts points at 0, 0.25, 0.5 and 0.75 before
        // the present age.
        const float dt = d.TrailTimeLength / static_cast<float>(n);
        CVector3 points[kMaxTrailPoints];
        int32_t used = 0;
        float length = 0.0f;
        bool bad = false;
        for (int32_t k = 0; k < n; ++k) {
            float t = age - static_cast<float>(k) * dt;
            // A trail longer than the particle's age ends at its starting point; the break below
            // keeps that point from being repeated.
            if (t < 0.0f)
                t = 0.0f;
            points[used] = origin + world * (speed * t) + d.Gravity * (0.5f * t * t);
            bad = bad || !finite(points[used]);
            if (used > 0)
                length += (points[used] - points[used - 1]).length();
            ++used;
            if (t == 0.0f)
                break;
        }
        // A strip needs two points, so a single trail step draws nothing. One non-finite point
        // drops the whole trail.
        if (used >= 2 && !bad && std::isfinite(w) && std::isfinite(alpha))
            sprite->addRibbon(points, used, w, alpha, length, 0.0f, nullptr, 0);
    }
}
