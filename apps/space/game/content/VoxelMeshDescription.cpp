/*
 * Turns voxel boxes into the orientations in which a mesh object can be placed.
 * createAutoOrientations adds a single orientation, while the four createAuto4 variants all lead
 * to appendFour. The geometry comes back from autoOrientation and auto4Orientations as specs, and
 * appendOrientation copies each one into a new list entry. Nothing here clears the list, so calls
 * accumulate, yet each generator call overwrites OrientationType.
 */
#include "content/VoxelMeshDescription.h"

#include "server/VoxelOrientations.h"

namespace QelGame {

namespace {

// The flag alone picks the target list; the order of the specs is kept.
void addBoxes(CVoxelMeshDescription_Orientation* o, const std::vector<SVoxelMeshBoxSpec>& boxes, bool connectors)
{
    for (const SVoxelMeshBoxSpec& b : boxes) {
        auto* made = new CVoxelMeshDescription_MeshBox(b.box, b.kind);
        if (connectors)
            o->addConnectorBox(made);
        else
            o->addBox(made);
    }
}

} // namespace

void CVoxelMeshDescription::appendOrientation(const SVoxelMeshOrientationSpec& spec)
{
    auto* o = new CVoxelMeshDescription_Orientation();
    o->setOrigin(spec.origin);
    o->setModelShift(spec.modelShift);
    o->setModelRotation(spec.modelRotation);
    addBoxes(o, spec.boxes, false);
    addBoxes(o, spec.connectors, true);
    o->setVoxelData(spec.voxelData.get());
    // Joins the list last, once its boxes and voxel data are set.
    addOrientations(o);
}

void CVoxelMeshDescription::createAutoOrientations(const CIntBox& box, const CIVector3& origin,
                                                   const CVector3& modelShift, Array3DYContainer<TOstrelData>* voxelData)
{
    setOrientationType(0);
    appendOrientation(autoOrientation(box, origin, modelShift, voxelData));
}

// Common path of the createAuto4 variants.
void CVoxelMeshDescription::appendFour(const std::vector<CIntBox>& boxes, const CIVector3& origin,
                                       const CVector3& modelShift, Array3DYContainer<TOstrelData>* voxelData,
                                       const MeshBoxList* connectorBoxes)
{
    std::vector<SVoxelMeshBoxSpec> connectors;
    // Null entries in the list are skipped. A missing list reaches auto4Orientations as null, an
    // empty one as an empty vector.
    if (connectorBoxes)
        for (int i = 0; i < connectorBoxes->getCount(); ++i)
            if (const CVoxelMeshDescription_MeshBox* c = connectorBoxes->get(i))
                connectors.push_back({c->getBox(), c->getBoxKind()});
    // Overwrites an earlier 0 even when a single orientation is already listed.
    setOrientationType(1);
    for (const SVoxelMeshOrientationSpec& spec :
         auto4Orientations(boxes, origin, modelShift, voxelData, connectorBoxes ? &connectors : nullptr))
        appendOrientation(spec);
}

void CVoxelMeshDescription::createAuto4Orientations(const CIntBox& box, const CIVector3& origin,
                                                    const CVector3& modelShift,
                                                    Array3DYContainer<TOstrelData>* voxelData,
                                                    const MeshBoxList* connectorBoxes)
{
    // One box is passed as a sequence of one, so it takes the same path as the multi variant.
    appendFour({box}, origin, modelShift, voxelData, connectorBoxes);
}

void CVoxelMeshDescription::createAuto4Corner(const CIntBox& box, Array3DYContainer<TOstrelData>* voxelData,
                                              const MeshBoxList* connectorBoxes)
{
    // The corner form is the general one with zero origin and zero shift.
    appendFour({box}, CIVector3(0, 0, 0), CVector3(0, 0, 0), voxelData, connectorBoxes);
}

void CVoxelMeshDescription::createAuto4OrientationsMulti(const std::vector<CIntBox>& boxes, const CIVector3& origin,
                                                         const CVector3& modelShift,
                                                         Array3DYContainer<TOstrelData>* voxelData,
                                                         const MeshBoxList* connectorBoxes)
{
    appendFour(boxes, origin, modelShift, voxelData, connectorBoxes);
}

void CVoxelMeshDescription::createAuto4CornerMulti(const std::vector<CIntBox>& boxes,
                                                   Array3DYContainer<TOstrelData>* voxelData,
                                                   const MeshBoxList* connectorBoxes)
{
    appendFour(boxes, CIVector3(0, 0, 0), CVector3(0, 0, 0), voxelData, connectorBoxes);
}

} // namespace QelGame
