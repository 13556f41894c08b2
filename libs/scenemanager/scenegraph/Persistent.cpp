#include "scenegraph/Persistent.h"

#include <algorithm>

#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "scenegraph/World.h"

C3DPersistent::C3DPersistent(CGroup* parent, CWorld* world) : C3DObject(parent, world) {}

C3DPersistent::~C3DPersistent() = default;

CMaterial* C3DPersistent::getMaterial()
{
    if (!m_material && !m_materialCode.isNull()) {
        C3DEngine* engine = getWorld() ? getWorld()->get3DEngine() : nullptr;
        CMaterial* found = engine ? engine->findMaterialById(m_materialCode) : nullptr;
        if (found)
            m_material = found;
        else
            m_materialCode = SCode();
    }
    return m_material.get();
}

void C3DPersistent::setMaterial(CMaterial* material)
{
    m_material = material;
    m_materialCode = material ? material->getId() : SCode();
}

CBox C3DPersistent::computeBoundingBox()
{
    const CVertices* v = m_vertices.get();
    bool any = false;
    CBox box;
    for (int32_t index : corners) {
        if (!v || index < 0 || static_cast<size_t>(index) >= v->positions.size())
            continue;
        const CVector3& p = v->positions[static_cast<size_t>(index)];
        if (!any) {
            box = CBox(p, p);
            any = true;
            continue;
        }
        box.m_min = CVector3(std::min(box.m_min.x, p.x), std::min(box.m_min.y, p.y), std::min(box.m_min.z, p.z));
        box.m_max = CVector3(std::max(box.m_max.x, p.x), std::max(box.m_max.y, p.y), std::max(box.m_max.z, p.z));
    }
    return any ? box : CBox(0, 0, 0, 0, 0, 0);
}
