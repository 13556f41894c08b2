/*
 * Archives model descriptions and material replacements, and keeps the description tree free of
 * cycles. Each node type reports its direct descendants through collectBelow, and reaches walks
 * the tree with it. Both setMesh and the archive's child adapter ask wouldCycle, which rests on
 * that walk, before they link a node.
 */
#include "description/ModelDescription.h"

#include "description/DescriptionCycles.h"
#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"
#include "io/XNode.h"
#include "undo/ReferenceAdapter.h"

CAdvBaseMesh::~CAdvBaseMesh() = default;

bool CAdvBaseMesh::reaches(const CAdvBaseMesh* candidate) const
{
    // The walk tests its starting node too, so a description reaches itself and cannot be added as
    // its own child.
    return descriptionReaches(this, candidate, [](const CAdvBaseMesh* node, std::vector<const CAdvBaseMesh*>& out) {
        node->collectBelow(out);
    });
}

void CAdvBaseMesh::collectBelow(std::vector<const CAdvBaseMesh*>& out) const
{
    // Lists can contain null, for instance where the archive adapter refused an entry; the walk
    // dereferences what it is given, so nulls are left out.
    for (CAdvBaseMesh* child : m_children) {
        if (child)
            out.push_back(child);
    }
}

void CAdvBaseMesh::xread(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xread(node, info);
    m_name = node->getPropInt(u"Name", 0);
    // This adapter checks every entry against the tree and stores null for one that would close a
    // cycle. The entry keeps its slot, so later indices do not shift.
    xreadReferenceList(new CRefusingListAdapter<CAdvBaseMesh>(this, &m_children), node, info, u"Children");
    m_position = node->getPropVector(u"Position", CVector3(0.0f, 0.0f, 0.0f));
    m_rotation = node->getPropVector(u"Rotation", CVector3(0.0f, 0.0f, 0.0f));
    m_scal = node->getPropVector(u"Scal", CVector3(1.0f, 1.0f, 1.0f));
    m_visible = node->getPropBool(u"Visible", true);
    xreadReferenceList(new CListReferenceAdapter<CAdvMaterialReplace>(&m_materialReplace), node, info,
                       u"MaterialReplace");
    // The fallbacks here equal the member initialisers, so a node without these properties reads
    // like a newly created description.
    m_meshMode = node->getPropInt(u"MeshMode", 4);
    m_meshFlags = node->getPropInt(u"MeshFlags", -1);
    m_meshMaxDistance = node->getPropFloat(u"MeshMaxDistance", -1.0f);
}

void CAdvBaseMesh::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xwrite(node, info);
    node->setPropInt(u"Name", m_name);
    // Writing adds no links, so the plain adapter without the cycle check is enough.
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
    // Null passes both tests unless the Mesh is already null, and so clears it. If A has this
    // controller among its children, A reaches the controller and setMesh(A) changes nothing.
    if (mesh == m_mesh.get() || wouldCycle(mesh))
        return;
    m_mesh = mesh; // qel_refptr: the new reference is taken before the old goes
}

void CAdvancedMeshController::collectBelow(std::vector<const CAdvBaseMesh*>& out) const
{
    // The Mesh is held outside the child list, so it must be reported here; otherwise a cycle
    // running through it would go unnoticed.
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
