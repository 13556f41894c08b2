#include "description/ModelDescription.h"

#include <unordered_set>

#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"
#include "io/XNode.h"
#include "undo/ReferenceAdapter.h"

namespace {

template <class T>
bool inRange(const CReferenceList<T>& list, int index)
{
    return index >= 0 && index < list.getCount();
}

// The children list as the archive fills it: an entry that would make the
// owner its own descendant (a link back to an ancestor) is stored as null.
class CChildListAdapter : public CListReferenceAdapter<CAdvBaseMesh> {
public:
    CChildListAdapter(CAdvBaseMesh* owner, CReferenceList<CAdvBaseMesh>* list)
        : CListReferenceAdapter<CAdvBaseMesh>(list), m_owner(owner)
    {
    }
    void set(int index, ReferenceQelOB* object) override
    {
        CListReferenceAdapter<CAdvBaseMesh>::set(index, accepted(object));
    }
    void add(ReferenceQelOB* object) override { CListReferenceAdapter<CAdvBaseMesh>::add(accepted(object)); }
    void insert(int index, ReferenceQelOB* object) override
    {
        CListReferenceAdapter<CAdvBaseMesh>::insert(index, accepted(object));
    }

private:
    ReferenceQelOB* accepted(ReferenceQelOB* object) const
    {
        auto* element = dynamic_cast<CAdvBaseMesh*>(object);
        return element && m_owner->wouldCycle(element) ? nullptr : object;
    }

    CAdvBaseMesh* m_owner;
};

} // namespace

CAdvBaseMesh::~CAdvBaseMesh() = default;

bool CAdvBaseMesh::reaches(const CAdvBaseMesh* candidate) const
{
    if (!candidate)
        return false;
    std::unordered_set<const CAdvBaseMesh*> seen;
    std::vector<const CAdvBaseMesh*> pending{this};
    while (!pending.empty()) {
        const CAdvBaseMesh* node = pending.back();
        pending.pop_back();
        if (node == candidate)
            return true;
        if (!seen.insert(node).second)
            continue;
        node->collectBelow(pending);
    }
    return false;
}

void CAdvBaseMesh::collectBelow(std::vector<const CAdvBaseMesh*>& out) const
{
    for (CAdvBaseMesh* child : m_children) {
        if (child)
            out.push_back(child);
    }
}

CAdvBaseMesh* CAdvBaseMesh::getChildren(int index) const
{
    return inRange(m_children, index) ? m_children.get(index) : nullptr;
}

CAdvBaseMesh* CAdvBaseMesh::addChildren(CAdvBaseMesh* element)
{
    if (wouldCycle(element))
        return nullptr;
    return m_children.pushBack(element);
}

void CAdvBaseMesh::insertChildren(int index, CAdvBaseMesh* element)
{
    if (index < 0 || index > m_children.getCount() || wouldCycle(element))
        return;
    m_children.insertAt(index, element);
}

void CAdvBaseMesh::removeChildren(CAdvBaseMesh* element)
{
    m_children.removeValue(element);
}

void CAdvBaseMesh::deleteChildren(int index)
{
    if (inRange(m_children, index))
        m_children.removeAt(index);
}

CAdvMaterialReplace* CAdvBaseMesh::getMaterialReplace(int index) const
{
    return inRange(m_materialReplace, index) ? m_materialReplace.get(index) : nullptr;
}

CAdvMaterialReplace* CAdvBaseMesh::addMaterialReplace(CAdvMaterialReplace* element)
{
    return m_materialReplace.pushBack(element);
}

void CAdvBaseMesh::insertMaterialReplace(int index, CAdvMaterialReplace* element)
{
    if (index < 0 || index > m_materialReplace.getCount())
        return;
    m_materialReplace.insertAt(index, element);
}

void CAdvBaseMesh::removeMaterialReplace(CAdvMaterialReplace* element)
{
    m_materialReplace.removeValue(element);
}

void CAdvBaseMesh::deleteMaterialReplace(int index)
{
    if (inRange(m_materialReplace, index))
        m_materialReplace.removeAt(index);
}

int CAdvBaseMesh::indexOfMaterialReplace(CAdvMaterialReplace* element) const
{
    return m_materialReplace.indexOf(element);
}

void CAdvBaseMesh::xread(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xread(node, info);
    m_name = node->getPropInt(u"Name", 0);
    xreadReferenceList(new CChildListAdapter(this, &m_children), node, info, u"Children");
    m_position = node->getPropVector(u"Position", CVector3(0.0f, 0.0f, 0.0f));
    m_rotation = node->getPropVector(u"Rotation", CVector3(0.0f, 0.0f, 0.0f));
    m_scal = node->getPropVector(u"Scal", CVector3(1.0f, 1.0f, 1.0f));
    m_visible = node->getPropBool(u"Visible", true);
    xreadReferenceList(new CListReferenceAdapter<CAdvMaterialReplace>(&m_materialReplace), node, info,
                       u"MaterialReplace");
    m_meshMode = node->getPropInt(u"MeshMode", 4);
    m_meshFlags = node->getPropInt(u"MeshFlags", -1);
    m_meshMaxDistance = node->getPropFloat(u"MeshMaxDistance", -1.0f);
}

void CAdvBaseMesh::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xwrite(node, info);
    node->setPropInt(u"Name", m_name);
    xwriteReferenceList(new CListReferenceAdapter<CAdvBaseMesh>(&m_children), node, info, u"Children");
    node->setPropVector(u"Position", m_position);
    node->setPropVector(u"Rotation", m_rotation);
    node->setPropVector(u"Scal", m_scal);
    node->setPropBool(u"Visible", m_visible);
    xwriteReferenceList(new CListReferenceAdapter<CAdvMaterialReplace>(&m_materialReplace), node, info,
                        u"MaterialReplace");
    node->setPropInt(u"MeshMode", m_meshMode);
    node->setPropInt(u"MeshFlags", m_meshFlags);
    node->setPropFloat(u"MeshMaxDistance", m_meshMaxDistance);
}

CAdvModel::~CAdvModel() = default;

CAdvancedMeshController::~CAdvancedMeshController() = default;

void CAdvancedMeshController::setMesh(CAdvBaseMesh* mesh)
{
    if (mesh == m_mesh.get() || wouldCycle(mesh))
        return;
    m_mesh = mesh; // qel_refptr: the new reference is taken before the old goes
}

void CAdvancedMeshController::collectBelow(std::vector<const CAdvBaseMesh*>& out) const
{
    CAdvBaseMesh::collectBelow(out);
    if (m_mesh)
        out.push_back(m_mesh.get());
}

CAdvMaterialReplace::~CAdvMaterialReplace() = default;

void CAdvMaterialReplace::xread(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xread(node, info);
    m_oldInternName = node->getPropString(u"Material_Old_InternName", CQelString());
    m_newPrecacheName = node->getPropString(u"Material_New_PrecacheName", CQelString());
}

void CAdvMaterialReplace::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xwrite(node, info);
    node->setPropString(u"Material_Old_InternName", m_oldInternName);
    node->setPropString(u"Material_New_PrecacheName", m_newPrecacheName);
}

CHangInDesc::~CHangInDesc() = default;

QEL_REGISTER_CLASS(CAdvBaseMesh, CAdvBaseMesh::typeCode());
QEL_REGISTER_CLASS(CAdvMaterialReplace, CAdvMaterialReplace::typeCode());
