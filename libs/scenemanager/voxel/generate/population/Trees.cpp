/*
 * Draws a tree in two stages. The entity picks a model index and trunk height from noise of the
 * instance's voxel and appends one element. Later apply paints that element into a voxel buffer,
 * either as a procedural fir with stacked leaf cells or through a plant model. Every draw depends
 * on position alone, so buffers that each hold part of one tree agree on its shape. The element
 * reads leaf and wood types from the tree when it is applied, so the tree must outlive it and stay
 * unchanged.
 */
#include "voxel/generate/population/Trees.h"

#include <algorithm>
#include <cmath>

#include "containers/Array2D.h"
#include "containers/Array3DYContainer.h"
#include "containers/ImagePyramid.h"
#include "math/Noise.h"
#include "voxel/generate/GeneratorMath.h"
#include "voxel/generate/plants/VoxelGenerateTarget.h"

using generator_math::nearestInt;

namespace {

// The % operator keeps the sign of a, so -3 % 5 is -3; adding m and reducing again gives 2. The
// result lies in 0..m-1 and m must be above 0.
int positiveModulo(int a, int m) { return ((a % m) + m) % m; }

// Noise 0.537 with m = 4 gives 537 % 4 = 1. The caller must rule out m = 0, which would divide by
// zero.
int noiseIndex(const CIVector3& p, int m) { return positiveModulo(floorToInt(noise3D(p) * 1000.0f), m); }

} // namespace

// ---------------------------------------------------------------------------
// COstrelTreeEntity

float COstrelTreeEntity::trunkHeightAt(const CIVector3& v) const
{
    const float n = noise3D(CIVector3(v.x, v.y + 1, v.z));
    return std::max(8.0f, m_startHeight + (m_startHeight - m_endHeight) * n);
}

void COstrelTreeEntity::generate(SObjectGenerateInfo* context, COzeCreatorInterface*)
{
    if (!context || !context->elements || !context->world)
        return;
    const int m = m_plants.getCount();
    // An empty list gets index 0 without calling noiseIndex. A fir still draws then, as it needs
    // no model.
    const int index = m > 0 ? noiseIndex(context->voxel, m) : 0;
    qel_refptr<CGenerateTreeElement> element(new CGenerateTreeElement(
        *context->world, *context, index, this, trunkHeightAt(context->voxel), m_treeRadius, !m_fir));
    if (context->variant == 1)
        element->setSmall(true);
    context->elements->push_back(qel_refptr<CGeneratePostElement>(element.get()));
}

void COstrelTreeEntity::freezeAll()
{
    COstrelPlantEntity::freezeAll();
    for (CALPlant* plant : m_plants)
        if (plant)
            plant->freezeAll();
}

// These setters test only the frozen flag. Unlike the rock sizes, values are stored without a
// range check.
ORB_FROZEN_SETTER(COstrelTreeEntity, setBoundingBox, CBox, m_boundingBox)
ORB_FROZEN_SETTER(COstrelTreeEntity, setStartHeight, float, m_startHeight)
ORB_FROZEN_SETTER(COstrelTreeEntity, setEndHeight, float, m_endHeight)
ORB_FROZEN_SETTER(COstrelTreeEntity, setTreeRadius, float, m_treeRadius)
ORB_FROZEN_SETTER(COstrelTreeEntity, setFir, bool, m_fir)
ORB_FROZEN_SETTER(COstrelTreeEntity, setLeafType, int, m_leafType)
ORB_FROZEN_SETTER(COstrelTreeEntity, setWoodType, int, m_woodType)
ORB_FROZEN_SETTER(COstrelTreeEntity, setLeafShape, bool, m_leafShape)

// ---------------------------------------------------------------------------
// CGenerateTreeElement

CGenerateTreeElement::CGenerateTreeElement(const SGeneratorWorld& world, const SObjectGenerateInfo& info,
                                           int modelIndex, COstrelTreeEntity* tree, float height, float radius,
                                           bool model)
    : CGeneratePostElement(world, worldToVoxel(world, info.position)),
      m_height(height),
      m_radius(radius),
      m_model(model),
      m_metres(info.position),
      m_tree(tree),
      m_modelIndex(modelIndex)
{
}

// The bounds in voxels, from half a metre below the base up to the trunk height. The half width is
// the tree radius, or half the height for a small tree. With 4 voxels per metre, x = 10 and radius
// 6 the box spans 16 to 64. Floor, not a cast, keeps negative coordinates rounding downwards.
CIntBox CGenerateTreeElement::getBox() const
{
    const float m = static_cast<float>(m_world.meter);
    const float b = m_small ? m_height * 0.5f : m_radius;
    const CVector3& p = m_metres;
    return CIntBox(CIVector3(floorToInt(m * (p.x - b)), floorToInt(m * (p.y - 0.5f)), floorToInt(m * (p.z - b))),
                   CIVector3(floorToInt(m * (p.x + b)), floorToInt(m * (p.y + m_height)), floorToInt(m * (p.z + b))));
}

bool CGenerateTreeElement::columnClimate(CArraySliceContainer* slices, int x, int z, float* climate) const
{
    if (!slices || !slices->m_slice || !climate)
        return false;
    const Array2D<TGeneratorSliceOutput>& slice = *slices->m_slice;
    // World column to slice index: with origin 64, column 70 is element 6. The slice's second axis
    // is z, hence its height() bounds k. On failure climate is left untouched.
    const int i = x - slices->m_originX, k = z - slices->m_originZ;
    if (i < 0 || k < 0 || i >= slice.width() || k >= slice.height() || !slice.getData())
        return false;
    *climate = slice.get(i, k).climate;
    return true;
}

int CGenerateTreeElement::firLeafVariant(CArraySliceContainer* slices) const
{
    float climate = 0.0f;
    if (!columnClimate(slices, m_position.x, m_position.z, &climate))
        return 16;
    if (climate < 0.25f)
        return 26;
    // Drawn once from the element's position, so all leaf cells of one fir share the variant and
    // each buffer computes the same one.
    return 16 + positiveModulo(floorToInt(1000.0f * noise3D(m_position)), 10);
}

void CGenerateTreeElement::apply(CVoxelBuffer* buffer, CArraySliceContainer* slices)
{
    if (!buffer || !m_tree)
        return;
    // Only the fir needs the slices, for the climate of its column.
    if (m_model)
        applyModel(buffer);
    else
        applyFir(buffer, slices);
}

void CGenerateTreeElement::applyFir(CVoxelBuffer* buffer, CArraySliceContainer* slices)
{
    const float x = m_metres.x, y = m_metres.y, z = m_metres.z, h = m_height;
    const TOstrelData wood(static_cast<uint32_t>(m_tree->getWoodType()), 0, 0);
    // The trunk stops 0.25 m below the top, while the last leaf cell is placed at the top itself.
    paintTube(m_world, buffer, m_metres, CVector3(x, y + h - 0.25f, z), 0.125f, 0.125f, wood);

    const float m = static_cast<float>(m_world.meter);
    const uint32_t variant = static_cast<uint32_t>(firLeafVariant(slices));
    const CIntBox inside = buffer->getBox();
    // Twelve steps from the crown start to the top.
    const float step = 0.8f * h / 12.0f;
    float r1 = 3.0f, r2 = 1.0f;
    // Thirteen cells, both ends included: r1 falls from 3 to 1 and r2 rises from 1 to 2. Both
    // change in the loop header, so a cell skipped by continue still advances them and the
    // remaining cells keep their sizes in every buffer.
    for (int i = 0; i <= 12; ++i, r1 -= 1.0f / 6.0f, r2 += 1.0f / 12.0f) {
        // The min stops rounding in the sum from lifting the last cell above the top.
        const float t = std::min(y + m_crownStart * h + static_cast<float>(i) * step, y + h);
        const CIVector3 v = worldToVoxel(m_world, CVector3(x, t, z));
        if (v.x < inside.m_min.x || v.y < inside.m_min.y || v.z < inside.m_min.z || v.x >= inside.m_max.x ||
            v.y >= inside.m_max.y || v.z >= inside.m_max.z)
            continue;
        // Height inside the voxel in eighths: m * t = 41.2 in voxel 41 gives 1.6, rounded to 2. A
        // fraction near 1 would round to 8, so the clamp keeps it within three bits.
        const uint32_t rise = static_cast<uint32_t>(std::clamp(nearestInt(8.0f * (m * t - static_cast<float>(v.y))), 0, 7));
        // The fraction of r1 in voxels, in quarters: 11.33 gives 1.33, rounded to 1. The clamp
        // keeps it within two bits.
        const uint32_t rest = static_cast<uint32_t>(std::clamp(nearestInt(4.0f * (m * r1 - std::floor(m * r1))), 0, 3));
        // Packs five-bit fields from bit 0 upwards: the variant, two constants of 16, r1 and r2 in
        // half voxels, then rise and rest together. With 4 voxels per metre, r1 = 3 is stored as
        // 24. The modulo keeps each radius inside its field, as a larger value would spill into
        // the next one; 4 * 7 + 3 = 31 just fits the last.
        const uint32_t word1 = variant | (16u << 5) | (16u << 10) |
                               (static_cast<uint32_t>(positiveModulo(nearestInt(2.0f * m * r1), 32)) << 15) |
                               (static_cast<uint32_t>(positiveModulo(nearestInt(2.0f * m * r2), 32)) << 20) |
                               ((4u * rise + rest) << 25);
        buffer->setData(v, TOstrelData(static_cast<uint32_t>(m_tree->getLeafType()), word1, 0));
    }
}

void CGenerateTreeElement::applyModel(CVoxelBuffer* buffer)
{
    CALPlant* plant = m_tree->getPlantsInstance(m_modelIndex);
    if (!plant)
        return; // no models: nothing is drawn
    // The block types must be set on the target before the first generate call, which already
    // paints with them.
    CVoxelGenerateTarget target(m_world, buffer);
    target.setWoodType(m_tree->getWoodType());
    target.setLeafType(m_tree->getLeafType());
    target.setLeafShape(m_tree->getLeafShape());
    const CIVector3& p = m_position;
    TPlantRandom random;
    random.seedX = p.x;
    random.seedY = p.y;
    random.seedZ = p.z;
    // Leans the tree by up to 5 degrees about x and z and turns it freely about y. Noise 0.75
    // gives a lean of 2.5 degrees. Each angle samples a different lattice point, so they vary
    // separately.
    const CVector3 rotation(10.0f * noise3D(CIVector3(p.x + 1, p.y + 3, p.z + 1)) - 5.0f,
                            360.0f * noise3D(CIVector3(p.x + 2, p.y + 3, p.z + 1)),
                            10.0f * noise3D(CIVector3(p.x + 1, p.y + 2, p.z + 1)) - 5.0f);
    plant->generate(random, m_metres, rotation, &target);
    target.setLeafPass(true);
    target.setLeafVariant(positiveModulo(floorToInt(1000.0f * noise3D(p)), 10));
    // The leaf pass starts from a fresh random with the same seeds and the same rotation, so it
    // follows the branches of the first pass. Different seeds would leave leaves away from the
    // wood.
    TPlantRandom leaves;
    leaves.seedX = p.x;
    leaves.seedY = p.y;
    leaves.seedZ = p.z;
    plant->generate(leaves, m_metres, rotation, &target);
}

void CGenerateTreeElement::drawBranches(CVoxelBuffer* buffer, const CMatrix& matrix, float length, float radius,
                                        int depth)
{
    if (!buffer)
        return;
    constexpr uint32_t kWood = 6, kLeaf = 35;
    const CVector3 origin = matrix.getPosition();
    CVector3 direction = matrix.TransformNormal(CVector3(0.0f, 1.0f, 0.0f));
    const float norm = direction.length();
    // Also stops on NaN. The division below needs a length above zero, and normalising removes any
    // scale in the matrix so that length stays in metres.
    if (!(norm > 0.0f))
        return;
    direction = direction * (1.0f / norm);
    const CVector3 end = origin + direction * length;
    paintTube(m_world, buffer, origin, end, radius, radius, TOstrelData(kWood, 0, 0));
    if (depth == 1) {
        // The leaf cell is skipped when it lies outside this buffer; the tube has been painted by
        // then.
        const CIVector3 at = worldToVoxel(m_world, origin + direction * 0.5f);
        const CIntBox inside = buffer->getBox();
        if (at.x < inside.m_min.x || at.y < inside.m_min.y || at.z < inside.m_min.z || at.x >= inside.m_max.x ||
            at.y >= inside.m_max.y || at.z >= inside.m_max.z)
            return;
        const CIVector3 tip = worldToVoxel(m_world, end);
        const CIVector3 d(tip.x - at.x, tip.y - at.y, tip.z - at.z);
        const float voxels = std::sqrt(static_cast<float>(d.x) * d.x + static_cast<float>(d.y) * d.y +
                                       static_cast<float>(d.z) * d.z);
        TOstrelData leaf(kLeaf, 0, 0);
        leaf.setTargetPosition(d);
        // Half the distance to the tip, given in voxels and in metres: an offset of (3, 4, 0) is 5
        // voxels, so half is 2.5, or 0.625 m at 4 voxels per metre. The max avoids a division by
        // zero.
        const float half = 0.5f * voxels;
        leaf.setLeafInfo(half, half / static_cast<float>(std::max(1, m_world.meter)), 0.0f, 0.0f);
        buffer->setData(at, leaf);
        return;
    }
    for (float turn : {0.0f, 120.0f, 240.0f}) {
        // Each branch starts from a copy of the incoming matrix; reusing one would add the turns
        // up to 0, 120 and 360 degrees.
        CMatrix branch = matrix;
        branch.setPosition(end);
        branch.Rotate(0.0f, turn, 0.0f);
        branch.Rotate(60.0f, 0.0f, 0.0f);
        // Passing 1 rather than a reduced depth ends the recursion after one level, whatever depth
        // came in: four tubes and up to three leaf cells.
        drawBranches(buffer, branch, length * 0.9f, radius, 1);
    }
}
