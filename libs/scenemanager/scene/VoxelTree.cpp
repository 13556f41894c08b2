#include "scene/VoxelTree.h"

namespace scenemanager {

bool VoxelOcclusionElement::isEmpty() const { return lists.isEmpty(); }
void VoxelOcclusionElement::setViewBit(int n, bool value)
{
    const uint32_t bit = 1u << (static_cast<unsigned>(n) & 31u);
    viewBits = value ? (viewBits | bit) : (viewBits & ~bit);
}
bool VoxelOcclusionElement::getViewBit(int n) const { return (viewBits >> (static_cast<unsigned>(n) & 31u)) & 1u; }

VoxelOcclusionNode::~VoxelOcclusionNode() = default;
bool VoxelOcclusionNode::isEmpty() const { return false; }
bool VoxelOcclusionNode::isHiddenInView(int /*n*/) const { return false; }
void VoxelOcclusionNode::prune() {}

qel_refptr<VoxelTreeStructure> VoxelTreeStructure::create(CQelCanvas*, int, int, int, const CVector3&)
{
    return nullptr;
}
VoxelTreeStructure::VoxelTreeStructure(CQelCanvas* canvas, int halfWidth, int cellSize, int halfDepth,
                                       const CVector3& unit)
    : m_canvas(canvas), m_halfWidth(halfWidth), m_cellSize(cellSize), m_halfDepth(halfDepth), m_unit(unit),
      m_leafDepth(leafDepthForCellSize(cellSize)), m_offsetX(0), m_offsetZ(0), m_gridWidth(0), m_gridHeight(0)
{
    for (int32_t& q : m_queryPool)
        q = -1;
}
VoxelTreeStructure::~VoxelTreeStructure() = default;
void VoxelTreeStructure::walkVisible(const CVector3&, const PlaneList&, StructureCallback, void*, int) {}
void VoxelTreeStructure::query(const CVector3&, const PlaneList&, StructureCallback, void*, int) {}
CBox VoxelTreeStructure::getExtent() const { return CBox(); }
int VoxelTreeStructure::getCellAt(const CVector3&, ChildElement**, int) { return 0; }
void VoxelTreeStructure::getCellCoords(const CVector3&, int& cx, int& cz) const { cx = cz = 0; }
CBox VoxelTreeStructure::getCellBox(int, int) const { return CBox(); }
VoxelOcclusionNode* VoxelTreeStructure::getCellNode(int, int) { return nullptr; }
VoxelOcclusionNode* VoxelTreeStructure::getCellNode(const CVector3&) { return nullptr; }
VoxelOcclusionNode* VoxelTreeStructure::peekCellNode(int, int) const { return nullptr; }
int VoxelTreeStructure::leafDepthForCellSize(int) { return 5; }
void VoxelTreeStructure::walkVisiblePartial(VoxelOcclusionElement*, const CBox&, const CCullPlane*, int, int,
                                            StructureCallback, void*)
{
}
void VoxelTreeStructure::walkVisibleFull(VoxelOcclusionElement*, const CBox&, int, StructureCallback, void*) {}
VoxelOcclusionLeaf* VoxelTreeStructure::findLeaf(const CVector3&) { return nullptr; }
void VoxelTreeStructure::queueOcclusionBox(const CBox&, VoxelOcclusionElement*) {}
int VoxelTreeStructure::flushOcclusionBoxes() { return 0; }
void VoxelTreeStructure::drawOcclusionBox(const CBox&, VoxelOcclusionElement*) {}
int VoxelTreeStructure::beginOcclusionQuery(const CBox&, VoxelOcclusionElement*) { return -1; }
void VoxelTreeStructure::endOcclusionQuery() {}
bool VoxelTreeStructure::isOcclusionResultReady() { return false; }
bool VoxelTreeStructure::takeOcclusionResult(OcclusionRecord&) { return false; }
void VoxelTreeStructure::setDepthWrite(bool) {}
void VoxelTreeStructure::deletePooledQueries() {}
void VoxelTreeStructure::splitIntoOctants(const CBox&, CBox[8]) {}
void VoxelTreeStructure::createOcclusionGeometry() {}
void VoxelTreeStructure::walk(const CVector3&, const PlaneList&, StructureCallback, void*, int) {}
void VoxelTreeStructure::walkPartial(VoxelOcclusionElement*, const CBox&, const CCullPlane*, int, bool, int,
                                     StructureCallback, void*)
{
}
void VoxelTreeStructure::walkFull(VoxelOcclusionElement*, const CBox&, bool, int, StructureCallback, void*) {}
void VoxelTreeStructure::visitLeaf(VoxelOcclusionElement*, const CBox&, const CCullPlane*, int, StructureCallback,
                                   void*)
{
}
qel_refptr<VoxelOcclusionElement> VoxelTreeStructure::makeChild(VoxelOcclusionNode*, int) const { return nullptr; }

} // namespace scenemanager
