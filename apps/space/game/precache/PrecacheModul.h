// The resource files a class needs on the client before it is used: model,
// skeleton, sound and material names, handed to the net system in that
// order when the class precaches. Its children are not precached by it.
#pragma once

#include <vector>

#include "modul/EntityModulContainer.h"
#include "text/QelString.h"

namespace QelGame {

class PrecacheModul : public EntityModulContainer {
public:
    explicit PrecacheModul(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"PrecacheModul"); }

    void addModel(const CQelString& file) { m_models.push_back(file); }
    void addSkelet(const CQelString& file) { m_skelets.push_back(file); }
    void addSound(const CQelString& file) { m_sounds.push_back(file); }
    void addMaterial(const CQelString& file) { m_materials.push_back(file); }
    void precache() override;

private:
    std::vector<CQelString> m_models;
    std::vector<CQelString> m_skelets;
    std::vector<CQelString> m_sounds;
    std::vector<CQelString> m_materials;
};

} // namespace QelGame
