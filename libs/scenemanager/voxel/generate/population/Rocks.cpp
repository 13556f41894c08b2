/*
 * Turns one accepted point of the population into stones in two stages. A place call draws counts
 * and offsets from noise around the point and registers instances with the creator. Later a
 * generate call builds one stone element for one instance, sized from lattice noise of that
 * instance's voxel. No random state passes between the stages: each draw is noise at a fixed y
 * offset, so the same point or voxel yields the same stones in whatever order jobs run. Changing
 * an offset changes existing worlds.
 */
#include "voxel/generate/population/Rocks.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "math/Noise.h"
#include "math/RoundedTrig.h"
#include "voxel/generate/PostElements.h"

namespace {

float smooth(float x, float y, float z) { return interpolatedNoise3D(CVector3(x, y, z)); }

// Neighbouring voxels share draws: the value at dy 1 is the value at dy 0 of the voxel one higher.
float lattice(const CIVector3& v, int dy) { return noise3D(CIVector3(v.x, v.y + dy, v.z)); }

void appendStone(SObjectGenerateInfo* context, const CVector3& radii, float q, int blockType)
{
    context->elements->push_back(qel_refptr<CGeneratePostElement>(
        new CGenerateStoneElement(*context->world, context->voxel, radii, q, blockType)));
}

// Must pass before appendStone, which dereferences both the element list and the world.
bool canGenerate(const SObjectGenerateInfo* context)
{
    return context && context->elements && context->world;
}

// Written as "greater than" tests, so a NaN component fails as well as zero or a negative one.
bool positive(const CVector3& v) { return v.x > 0.0f && v.y > 0.0f && v.z > 0.0f; }

} // namespace

void COstrelRock::place(const CVector3* position, const SPlacementInfo*, COzeCreatorInterface* creator)
{
    // Counted before the creator is tested, so a call without a creator, or with a mode that
    // places nothing, still counts.
    countPlacement();
    if (!creator)
        return;
    const float x = position->x, y = position->y, z = position->z;
    switch (m_rockMode) {
    case 0:
        creator->addObject(this, 0, *position);
        break;
    case 1: {
        const float s = smooth(x, y + 39.0f, z) >= 0.5f ? 1.0f : 0.8f;
        // Between 0 and 20 stones at scale 1, up to 25 at 0.8. With noise 0.5 and scale 0.8, 20 *
        // 0.5 / 0.8 = 12.5 gives 12. Low noise gives 0 and the cluster stays empty.
        const int n = static_cast<int>(20.0f * smooth(x, y + 43.0f, z) / s);
        const float d = (smooth(x, y + 44.0f, z) * 0.35f + 0.5f) * 32.0f;
        for (int i = 0; i < n; ++i) {
            // Each stone reads its own pair of offsets (45 and 46, then 55 and 56), clear of 39,
            // 43 and 44 used above. The shift is at most half of d to either side of the point.
            const float k = static_cast<float>(45 + 10 * i);
            const float px = x + d * (smooth(x, y + k, z) - 0.5f);
            const float pz = z + d * (smooth(x, y + k + 1.0f, z) - 0.5f);
            const float py = creator->getHeight(CVector3(px, 0.0f, pz));
            creator->addObject(this, 0, CVector3(px, py, pz));
        }
        break;
    }
    case 2: {
        const float d = (smooth(x, y + 44.0f, z) * 0.35f + 0.5f) * 64.0f;
        // Tries grow with the area and shrink with the smallest footprint: noise 0.5, d = 40 and
        // radii of 2 give 0.8 * 1600 / 4 = 320. setMinSize refuses radii of 0 or less, which keeps
        // the divisor above zero.
        const float tries = (0.4f * smooth(x, y + 43.0f, z) + 0.6f) * d * d / (m_minSize.x * m_minSize.z);
        // The cap is applied while the value is still a float, because converting a float beyond
        // the int range is undefined.
        const int n = static_cast<int>(std::min(tries, static_cast<float>(kMaxFieldTries)));
        for (int i = 0; i < n; ++i) {
            const float k = static_cast<float>(45 + 10 * i);
            const float a = smooth(x, y + k, z);
            const float b = smooth(x, y + k + 1.0f, z);
            const float c = smooth(x, y + k + 2.0f, z);
            const float px = x + d * (a - 0.5f);
            const float pz = z + d * (b - 0.5f);
            // Dividing by 32 makes this noise change slowly over the ground, so nearby tries see
            // nearly the same value and the stones gather in patches. The try's own draw c is the
            // threshold.
            if (!(smooth(px / 32.0f, 0.0f, pz / 32.0f) < c))
                continue;
            if (!(std::sqrt((2.0f * a) * (2.0f * a) + (2.0f * b) * (2.0f * b)) < 1.0f))
                continue;
            const float py = creator->getHeight(CVector3(px, 0.0f, pz));
            creator->addObject(this, 0, CVector3(px, py, pz));
        }
        break;
    }
    case 3: {
        const float h = creator->getHeight(CVector3(x, 0.0f, z));
        // 4 to 9 stones, for noise below 1.
        const int n = static_cast<int>(6.0f * smooth(x, y + 43.0f, z) + 4.0f);
        // A stack: stone i centred at h + (2i + 1) * min size y, so each
        // stone of the least height rests on the one below.
        for (int i = 0; i < n; ++i)
            creator->addObject(this, 0, CVector3(x, h + static_cast<float>(2 * i + 1) * m_minSize.y, z));
        break;
    }
    default:
        break;
    }
}

void COstrelRock::generate(SObjectGenerateInfo* context, COzeCreatorInterface*)
{
    if (!canGenerate(context))
        return;
    const CIVector3& v = context->voxel;
    // Each axis has its own draw between the two sizes: 2 and 4 with noise 0.5 give 3. Nothing
    // compares the sizes with each other; if the minimum is the larger, the blend runs downwards
    // and stays above zero.
    const CVector3 r(m_minSize.x + (m_maxSize.x - m_minSize.x) * lattice(v, 0),
                     m_minSize.y + (m_maxSize.y - m_minSize.y) * lattice(v, 1),
                     m_minSize.z + (m_maxSize.z - m_minSize.z) * lattice(v, 2));
    appendStone(context, r, lattice(v, 3), m_blockType);
}

// A refused size leaves the old one in place. The frozen test comes first, so a frozen rock logs
// that reason even for a bad size.
void COstrelRock::setMinSize(CVector3 size)
{
    if (refuseChange("COstrelRock", "setMinSize"))
        return;
    if (!positive(size)) {
        qelLogLine("COstrelRock::setMinSize refused: every radius must be above 0");
        return;
    }
    m_minSize = size;
}

void COstrelRock::setMaxSize(CVector3 size)
{
    if (refuseChange("COstrelRock", "setMaxSize"))
        return;
    if (!positive(size)) {
        qelLogLine("COstrelRock::setMaxSize refused: every radius must be above 0");
        return;
    }
    m_maxSize = size;
}

void COstrelRock::setRockMode(int mode)
{
    if (!refuseChange("COstrelRock", "setRockMode"))
        m_rockMode = mode;
}

void COstrelRock::setBlockType(int type)
{
    if (!refuseChange("COstrelRock", "setBlockType"))
        m_blockType = type;
}

void COstrelStoneRing::place(const CVector3* position, const SPlacementInfo*, COzeCreatorInterface* creator)
{
    countPlacement();
    if (!creator)
        return;
    const float x = position->x, y = position->y, z = position->z;
    // 6 to 9 ring stones, for noise below 1. The offsets 1043 and 1044 differ from the 43 and 44
    // of a rock, so a rock and a ring at one point do not share these draws.
    const int n = static_cast<int>(smooth(x, y + 1043.0f, z) * 4.0f + 6.0f);
    const float d = (smooth(x, y + 1044.0f, z) * 0.35f + 0.5f) * 32.0f;
    for (int i = 0; i <= n; ++i) {
        // The extra pass after the last ring stone sets the centre stone, as variant 1, at the
        // given position without asking for the terrain height again.
        if (i == n) {
            creator->addObject(this, 1, *position);
            break;
        }
        // Equal steps around the circle: with n = 8, stone 3 stands at 135 degrees. The circle's
        // radius is half of d, from 8 to about 13.6.
        const float a = static_cast<float>(static_cast<double>(i) * 2.0 * 3.14159265358979323846 / n);
        CVector3 p(x + roundedCos(a) * 0.5f * d, 0.0f, z + roundedSin(a) * 0.5f * d);
        // Height is looked up at the stone's own x and z, so a ring on a slope follows the ground.
        p.y = creator->getHeight(p);
        creator->addObject(this, 0, p);
    }
}

void COstrelStoneRing::generate(SObjectGenerateInfo* context, COzeCreatorInterface*)
{
    if (!canGenerate(context))
        return;
    const CIVector3& v = context->voxel;
    // Ring stones get radii of 1 to 1.5 across and 2.5 to 3 upwards; any other variant gets the
    // flat shape, 2 to 4 across and 1 to 2 upwards.
    const CVector3 r = context->variant == 0
                           ? CVector3(1.0f + 0.5f * lattice(v, 2), 2.5f + 0.5f * lattice(v, 3), 1.0f + 0.5f * lattice(v, 4))
                           : CVector3(2.0f + 2.0f * lattice(v, 2), 1.0f + lattice(v, 3), 2.0f + 2.0f * lattice(v, 4));
    appendStone(context, r, lattice(v, 5), 2);
}
