// The HUD elements that show a line or a few values: a text label, the
// health and air bars, the compass and the label of the item in use (its
// ammunition or block count and its name). Their sources are modules of the
// same class, not owned; a source that is not set gives the fixed default of
// its getter. All are built by code.
#pragma once

#include "hud/BaseHUD.h"
#include "text/QelString.h"

namespace QelGame {

// The caption for the entity, in the look of the painter number.
class HUDLabel : public BaseHUD {
public:
    HUDLabel(EntityClass* owner, BaseHUD* hudParent) : BaseHUD(owner, hudParent) {}
};

// Two percentages: health and remaining air (0 without a source).
class HUDHealthLabel : public BaseHUD {
public:
    HUDHealthLabel(EntityClass* owner, BaseHUD* hudParent) : BaseHUD(owner, hudParent) {}
    CQelString getClassName() override { return CQelString(u"HUDHealthLabel"); }

    void setHealthSource(IValue<float>* source) { m_health = source; }
    IValue<float>* getHealthSource() const { return m_health; }
    float getHealth(Entity* entity);
    void setAirSource(IValue<float>* source) { m_air = source; }
    IValue<float>* getAirSource() const { return m_air; }
    float getAir(Entity* entity);

private:
    IValue<float>* m_health = nullptr;
    IValue<float>* m_air = nullptr;
};

// The compass rose, turned by the viewer's heading on the client.
class HUDCompassLabel : public BaseHUD {
public:
    HUDCompassLabel(EntityClass* owner, BaseHUD* hudParent) : BaseHUD(owner, hudParent) {}
    CQelString getClassName() override { return CQelString(u"HUDCompassLabel"); }
};

// Without sources: primary and secondary value -1 (no numbers shown), no
// slot item, an empty text, size index -1 (no size name), display mode 0
// (decimal).
class HUDWeaponLabel : public BaseHUD {
public:
    HUDWeaponLabel(EntityClass* owner, BaseHUD* hudParent) : BaseHUD(owner, hudParent) {}
    CQelString getClassName() override { return CQelString(u"HUDWeaponLabel"); }

    void setPrimaryValueSource(IValue<int>* source) { m_primary = source; }
    IValue<int>* getPrimaryValueSource() const { return m_primary; }
    int getPrimaryValue(Entity* entity);
    void setSecondaryValueSource(IValue<int>* source) { m_secondary = source; }
    IValue<int>* getSecondaryValueSource() const { return m_secondary; }
    int getSecondaryValue(Entity* entity);
    void setShowSlotItemSource(IValue<bool>* source) { m_showSlotItem = source; }
    IValue<bool>* getShowSlotItemSource() const { return m_showSlotItem; }
    bool getShowSlotItem(Entity* entity);
    void setTextSource(IValue<CQelString>* source) { m_text = source; }
    IValue<CQelString>* getTextSource() const { return m_text; }
    CQelString getTextValue(Entity* entity);
    void setSizeIndexSource(IValue<int>* source) { m_sizeIndex = source; }
    IValue<int>* getSizeIndexSource() const { return m_sizeIndex; }
    int getSizeIndex(Entity* entity);
    // 1: amounts are shown as stacks of 64.
    void setDisplayModeSource(IValue<int>* source) { m_displayMode = source; }
    IValue<int>* getDisplayModeSource() const { return m_displayMode; }
    int getDisplayMode(Entity* entity);

private:
    IValue<int>* m_primary = nullptr;
    IValue<int>* m_secondary = nullptr;
    IValue<bool>* m_showSlotItem = nullptr;
    IValue<CQelString>* m_text = nullptr;
    IValue<int>* m_sizeIndex = nullptr;
    IValue<int>* m_displayMode = nullptr;
};

} // namespace QelGame
