// Takes up, every tick, the entities of one class group that come within a
// radius of its entity, by handing each to a use-item module.
#pragma once

#include "modul/EntityModulContainer.h"

namespace QelGame {

class GameClassDescription;
class UseItemModul;

class PickUpModul : public EntityModulContainer {
public:
    explicit PickUpModul(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"PickUpModul"); }

    // The module that takes the found entities (not held).
    void setUseItemModul(UseItemModul* modul) { m_useItem = modul; }
    UseItemModul* getUseItemModul() const { return m_useItem; }
    void setRadius(float radius) { m_radius = radius; }
    float getRadius() const { return m_radius; }
    // The group whose entities are taken; every entity without one (not
    // held).
    void setClassGroup(GameClassDescription* group) { m_group = group; }
    GameClassDescription* getClassGroup() const { return m_group; }

    // The children's tick; then, with a use-item module, the server's
    // sphere query around the entity (the entity itself left out, no
    // visibility test), each found entity handed on in the order found.
    // Without a use-item module nothing is asked.
    void think(EntityInterface* entity, double seconds) override;
    bool needThink() override { return true; }

private:
    UseItemModul* m_useItem = nullptr;
    float m_radius = 1.0f;
    GameClassDescription* m_group = nullptr;
};

} // namespace QelGame
