// A scene material as the server's physics-material assignment sees it,
// made for one call: its name, and the physics material the server gives
// it.
#pragma once

#include "engine/Material.h"
#include "server/NetInterfaces.h"

namespace QelGame {

class LocalMaterial : public NetMaterial {
public:
    explicit LocalMaterial(CMaterial* material) : m_material(material) {}
    CQelString getClassName() override { return CQelString(u"LocalMaterial"); }
    CQelString getName() override { return m_material ? m_material->getName() : CQelString(); }
    void setPhysicsMaterial(CQelPHMaterial* material) override
    {
        if (m_material)
            m_material->setPhysicsMaterial(material);
    }

private:
    CMaterial* m_material;
};

} // namespace QelGame
