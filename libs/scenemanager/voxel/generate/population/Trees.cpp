#include "voxel/generate/population/Trees.h"

#include <algorithm>
#include <cmath>

#include "containers/Array3DYContainer.h"
#include "math/Noise.h"
#include "voxel/generate/GenerateNumbers.h"
#include "voxel/generate/plants/VoxelGenerateTarget.h"

using generate_numbers::nearestInt;

namespace {

int positiveModulo(int a, int m) { return ((a % m) + m) % m; }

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
    const int index = m > 0 ? noiseIndex(context->voxel, m) : 0;
    qel_refptr<CGenerateTreeElement> element(new CGenerateTreeElement(
        *context->world, *context, index, this, trunkHeightAt(context->voxel), m_treeRadius, !m_fir));
    if (context->variant == 1)
        element->setSmall(true);
    context->elements->push_back(qel_refptr<CGeneratePostElement>(element.get()));
}

#define ORB_TREE_SET(Setter, Type, member)                                                                            \
    void COstrelTreeEntity::Setter(Type v)                                                                            \
    {                                                                                                                 \
        if (!refuseChange("COstrelTreeEntity", #Setter))                                                              \
            member = v;                                                                                               \
    }

ORB_TREE_SET(setBoundingBox, CBox, m_boundingBox)
ORB_TREE_SET(setStartHeight, float, m_startHeight)
ORB_TREE_SET(setEndHeight, float, m_endHeight)
ORB_TREE_SET(setTreeRadius, float, m_treeRadius)
ORB_TREE_SET(setFir, bool, m_fir)
ORB_TREE_SET(setLeafType, int, m_leafType)
ORB_TREE_SET(setWoodType, int, m_woodType)
ORB_TREE_SET(setLeafShape, bool, m_leafShape)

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

CIntBox CGenerateTreeElement::getBox() const
{
    const float m = static_cast<float>(m_world.meter);
    const float b = m_small ? m_height * 0.5f : m_radius;
    const CVector3& p = m_metres;
    return CIntBox(CIVector3(floorToInt(m * (p.x - b)), floorToInt(m * (p.y - 0.5f)), floorToInt(m * (p.z - b))),
                   CIVector3(floorToInt(m * (p.x + b)), floorToInt(m * (p.y + m_height)), floorToInt(m * (p.z + b))));
}

bool CGenerateTreeElement::columnClimate(CArraySliceContainer*, int, int, float*) const { return false; }

int CGenerateTreeElement::firLeafVariant(CArraySliceContainer* slices) const
{
    float climate = 0.0f;
    if (!columnClimate(slices, m_position.x, m_position.z, &climate))
        return 16;
    if (climate < 0.25f)
        return 26;
    return 16 + positiveModulo(floorToInt(1000.0f * noise3D(m_position)), 10);
}

void CGenerateTreeElement::apply(CVoxelBuffer* buffer, CArraySliceContainer* slices)
{
    if (!buffer || !m_tree)
        return;
    if (m_model)
        applyModel(buffer);
    else
        applyFir(buffer, slices);
}

void CGenerateTreeElement::applyFir(CVoxelBuffer* buffer, CArraySliceContainer* slices)
{
    const float x = m_metres.x, y = m_metres.y, z = m_metres.z, h = m_height;
    const TOstrelData wood(static_cast<uint32_t>(m_tree->getWoodType()), 0, 0);
    paintTube(m_world, buffer, m_metres, CVector3(x, y + h - 0.25f, z), 0.125f, 0.125f, wood);

    const float m = static_cast<float>(m_world.meter);
    const uint32_t variant = static_cast<uint32_t>(firLeafVariant(slices));
    const CIntBox inside = buffer->getBox();
    // Twelve steps from the crown start to the top.
    const float step = 0.8f * h / 12.0f;
    float r1 = 3.0f, r2 = 1.0f;
    for (int i = 0; i <= 12; ++i, r1 -= 1.0f / 6.0f, r2 += 1.0f / 12.0f) {
        const float t = std::min(y + m_crownStart * h + static_cast<float>(i) * step, y + h);
        const CIVector3 v = worldToVoxel(m_world, CVector3(x, t, z));
        if (v.x < inside.m_min.x || v.y < inside.m_min.y || v.z < inside.m_min.z || v.x >= inside.m_max.x ||
            v.y >= inside.m_max.y || v.z >= inside.m_max.z)
            continue;
        const uint32_t rise = static_cast<uint32_t>(std::clamp(nearestInt(8.0f * (m * t - static_cast<float>(v.y))), 0, 7));
        const uint32_t rest = static_cast<uint32_t>(std::clamp(nearestInt(4.0f * (m * r1 - std::floor(m * r1))), 0, 3));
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
    CVoxelGenerateTarget target(m_world, buffer);
    target.setWoodType(m_tree->getWoodType());
    target.setLeafType(m_tree->getLeafType());
    target.setLeafShape(m_tree->getLeafShape());
    const CIVector3& p = m_position;
    TPlantRandom random;
    random.seedX = p.x;
    random.seedY = p.y;
    random.seedZ = p.z;
    const CVector3 rotation(10.0f * noise3D(CIVector3(p.x + 1, p.y + 3, p.z + 1)) - 5.0f,
                            360.0f * noise3D(CIVector3(p.x + 2, p.y + 3, p.z + 1)),
                            10.0f * noise3D(CIVector3(p.x + 1, p.y + 2, p.z + 1)) - 5.0f);
    plant->generate(random, m_metres, rotation, &target);
    target.setLeafPass(true);
    target.setLeafVariant(positiveModulo(floorToInt(1000.0f * noise3D(p)), 10));
    TPlantRandom leaves;
    leaves.seedX = p.x;
    leaves.seedY = p.y;
    leaves.seedZ = p.z;
    plant->generate(leaves, m_metres, rotation, &target);
}
