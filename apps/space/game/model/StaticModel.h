// The model module of entities whose look is a fixed model (doors,
// furniture, placed blocks, map objects): on entering the world the entity's
// world object gets the map group it was placed from as its static model,
// and the module hides and shows the entity. With UseVisible on, every
// entity keeps a visible flag (item "<name>visible", saved; new entities
// start at DefaultVisible, true without it): a hidden entity is neither
// drawn nor collides. With UseVisible off the flag is still stored, and
// InVisible alone hides the entity. NoMass takes the collision from a shown
// entity. Built by content code; not registered for creation by name.
#pragma once

#include "model/ModelModul.h"
#include "modul/Value.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class StaticModel : public ModelModul {
public:
    explicit StaticModel(EntityClass* owner) : ModelModul(owner) {}

    // The children's items, then "<name>visible" (true).
    void doRegister(CNodeDescription* stateDescription) override;
    // The children's; then, for a new entity with UseVisible on, the flag
    // takes the DefaultVisible value.
    void aftercreate(EntityInterface* entity) override;
    // The children's; then the static model and the visibility.
    void createEntity(EntityInterface* entity) override;
    // The children are not precached through this module.
    void precache() override {}

    // Nothing when the flag already has the value; else stores it and
    // applies the visibility.
    void setVisible(EntityInterface* entity, bool visible) override;
    void swapVisible(EntityInterface* entity) override;
    // UseVisible off, or the flag true.
    bool isVisible(Entity* entity);
    bool getVisibleFlag(Entity* entity);

    void setNoMass(bool noMass) { m_noMass = noMass; }
    bool getNoMass() const { return m_noMass; }
    void setInVisible(bool invisible) { m_inVisible = invisible; }
    bool getInVisible() const { return m_inVisible; }
    void setUseVisible(bool use) { m_useVisible = use; }
    bool getUseVisible() const { return m_useVisible; }
    void setDefaultVisible(IValue<bool>* source) { m_defaultVisible = source; }
    IValue<bool>* getDefaultVisible() const { return m_defaultVisible; }
    // true without a source.
    bool getDefaultVisibleValue(Entity* entity)
    {
        return m_defaultVisible ? m_defaultVisible->getValue(entity) : true;
    }

private:
    // The entity's view mode and collision on its world object.
    void applyVisibility(EntityInterface* entity);

    bool m_noMass = false;
    bool m_inVisible = false;
    bool m_useVisible = false;
    IValue<bool>* m_defaultVisible = nullptr; // not held
    CDefaultItem<bool>* m_visible = nullptr;  // owned by the state description
};

} // namespace QelGame
