/*
 * Registers placed objects and later draws them. A place call moves or completes the accepted
 * point and passes it to the creator, where addObject checks the variant before the derived class
 * stores it. A later generate call gets only the voxel and variant back and appends post elements
 * for them. Offsets and headings depend on the position and the noise seed, not on the order in
 * which jobs run.
 */
#include "voxel/generate/population/PlacedObjects.h"

#include <cstring>
#include <string>

#include "core/Log.h"
#include "core/Random.h"
#include "math/Noise.h"
#include "voxel/generate/PostElements.h"

bool COzeCreatorInterface::addObject(COstrelEntity* object, int variant, const CVector3& position)
{
    if (!object)
        return false;
    // Stored variants have 12 bits, so 4096 could not be read back and is refused here, before
    // storeObject sees it.
    if (variant < 0 || variant > kMaxVariant) {
        qelLogLine("Placed object variant " + std::to_string(variant) + " refused (0.." +
                   std::to_string(kMaxVariant) + ")");
        return false;
    }
    storeObject(object, variant, position);
    return true;
}

void COstrelEntity::place(const CVector3* position, const SPlacementInfo*, COzeCreatorInterface* creator)
{
    const CVector3& p = *position;
    // Shifting the sample's y by 2, 3 and 4 gives each axis its own noise value; with one shared
    // sample the point would move along a fixed direction only. A zero offset component leaves its
    // axis unmoved.
    const CVector3 d(m_randomOffset.x * interpolatedNoise3D(CVector3(4.0f * p.x, 4.0f * p.y + 2.0f, 4.0f * p.z)),
                     m_randomOffset.y * interpolatedNoise3D(CVector3(4.0f * p.x, 4.0f * p.y + 3.0f, 4.0f * p.z)),
                     m_randomOffset.z * interpolatedNoise3D(CVector3(4.0f * p.x, 4.0f * p.y + 4.0f, 4.0f * p.z)));
    if (creator)
        creator->addObject(this, 0, p + d);
    // Counts the accepted point even when there is no creator to store it.
    countPlacement();
}

bool COstrelEntity::checkConditions(const SPlacementInfo* info, int* counter)
{
    for (int i = 0; i < m_conditions.getCount(); ++i)
        if (!m_conditions.get(i)->check(info, counter))
            return false;
    return true;
}

void COstrelEntity::setName(const CQelString& name)
{
    if (!refuses("setName"))
        m_name = name;
}

void COstrelEntity::setDistributionType(CDistributionType* type)
{
    if (!refuses("setDistributionType") && type != m_distributionType.get())
        m_distributionType = type;
}

void COstrelEntity::setLevel(int32_t level)
{
    if (!refuses("setLevel"))
        m_level = level;
}

void COstrelEntity::setObjectID(int32_t id)
{
    if (!refuses("setObjectID"))
        m_objectId = id;
}

void COstrelEntity::setRandomOffset(CVector3 offset)
{
    if (!refuses("setRandomOffset"))
        m_randomOffset = offset;
}

void COstrelEntity::freezeAll()
{
    // Freezing reaches the distribution type too, so other objects that share the type find it
    // frozen as well.
    freeze();
    for (int i = 0; i < m_conditions.getCount(); ++i)
        m_conditions.get(i)->freeze();
    if (m_distributionType)
        m_distributionType->freezeAll();
}

void COstrelSimplePlantEntity::generate(SObjectGenerateInfo* context, COzeCreatorInterface*)
{
    if (!context || !context->elements || !context->world)
        return;
    const CIVector3 v(context->voxel.x, context->voxel.y + 1, context->voxel.z);
    // Only the low 16 bits of the type go into the cell: 65578 would be drawn as 42.
    const TOstrelData cell(static_cast<uint32_t>(m_plantType) & 0xFFFFu, 0, 0);
    context->elements->push_back(qel_refptr<CGeneratePostElement>(new CGenerateSingleDotElement(*context->world, v, cell)));
}

void COstrelSimplePlantEntity::setPlantType(int32_t type)
{
    if (!refuseChange("COstrelSimplePlantEntity", "setPlantType"))
        m_plantType = type;
}

float COstrelGameEntity::headingAt(const CVector3& position)
{
    // The raw float bits are hashed, so the smallest change of position gives another seed, and
    // even 0.0 and -0.0 differ.
    uint32_t bits[3];
    std::memcpy(bits, &position.x, sizeof(float));
    std::memcpy(bits + 1, &position.y, sizeof(float));
    std::memcpy(bits + 2, &position.z, sizeof(float));
    uint32_t h = static_cast<uint32_t>(getNoiseSeed()) * 2654435761u;
    // Multiplying between the coordinates makes their order count, so swapping x and z generally
    // changes the heading.
    for (uint32_t b : bits)
        h = (h ^ b) * 16777619u + 0x9E3779B9u;
    CQelRandom random(h);
    random.next();
    // Scales the draw to degrees: half of QEL_RAND_MAX + 1 gives 180.
    return static_cast<float>(random.next()) / static_cast<float>(QEL_RAND_MAX + 1) * 360.0f;
}

void COstrelGameEntity::place(const CVector3* position, const SPlacementInfo*, COzeCreatorInterface* creator)
{
    countPlacement();
    const CVector3& p0 = *position;
    TCreateGameEntity record;
    record.entityClass = m_entityClass;
    record.position = CVector3(p0.x, p0.y + m_yOffset, p0.z);
    // Uses the point before the y offset, so changing m_yOffset does not turn the spawns.
    record.rotation[2] = m_randomRotation ? headingAt(p0) : 0.0f;
    // The box is relative to the raised position: at y = 20 with the default offset 1.5 and box
    // -1..1, it spans y 20.5 to 22.5.
    record.boxMin = m_box.m_min + record.position;
    record.boxMax = m_box.m_max + record.position;
    if (!creator)
        return;
    creator->addEntity(record);
    // The cleared space belongs to the original point, without the y offset. This record is what
    // later brings the object to generate; without it only the spawn is stored.
    if (m_generateSpace)
        creator->addObject(this, 0, p0);
}

void COstrelGameEntity::generate(SObjectGenerateInfo* context, COzeCreatorInterface*)
{
    if (!context || !context->elements || !context->world)
        return;
    // The space box is an offset from the instance's voxel, not centred on it: the default box at
    // voxel (10, 20, 30) has the corners (10, 20, 30) and (18, 28, 38).
    const CIntBox box(m_spaceBox.m_min + context->voxel, m_spaceBox.m_max + context->voxel);
    context->elements->push_back(
        qel_refptr<CGeneratePostElement>(new CGenerateBuildBoxElement(*context->world, box, TOstrelData())));
}

ORB_FROZEN_SETTER(COstrelGameEntity, setEntityClass, const CQelString&, m_entityClass)
ORB_FROZEN_SETTER(COstrelGameEntity, setBox, CBox, m_box)
ORB_FROZEN_SETTER(COstrelGameEntity, setYOffset, float, m_yOffset)
ORB_FROZEN_SETTER(COstrelGameEntity, setRandomRotation, bool, m_randomRotation)
ORB_FROZEN_SETTER(COstrelGameEntity, setGenerateSpace, bool, m_generateSpace)
ORB_FROZEN_SETTER(COstrelGameEntity, setSpaceBox, CIntBox, m_spaceBox)
