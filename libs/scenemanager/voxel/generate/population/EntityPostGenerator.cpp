/*
 * Runs the object's generate on a temporary list and hands back the front element, so a growing
 * plant is drawn by the same code as a placed one.
 */
#include "voxel/generate/population/EntityPostGenerator.h"

#include <vector>

CEntityPostGenerator::CEntityPostGenerator(COstrelEntity* object, int variant) : m_object(object), m_variant(variant) {}

qel_refptr<CGeneratePostElement> CEntityPostGenerator::createElement(const SGeneratorWorld& world,
                                                                     const CIVector3& voxel)
{
    if (!m_object)
        return qel_refptr<CGeneratePostElement>();
    std::vector<qel_refptr<CGeneratePostElement>> elements;
    SObjectGenerateInfo info;
    info.voxel = voxel;
    info.position = CVector3(static_cast<float>(voxel.x) * world.voxelSize, static_cast<float>(voxel.y) * world.voxelSize,
                             static_cast<float>(voxel.z) * world.voxelSize);
    info.variant = m_variant;
    info.elements = &elements;
    info.world = &world;
    // No creator is passed, so a generate reached from here must work without one. The context
    // points at locals and must not be kept after the call.
    m_object->generate(&info, nullptr);
    if (elements.empty())
        return qel_refptr<CGeneratePostElement>();
    return elements.front();
}
