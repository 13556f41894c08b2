// The HUD a mod reaches: the element tree of a game class (its HUD manager,
// containers, items, slots, inventories and lists) and the layouts and
// layout infos the client arranges the widgets by.
// The elements are modules of their class (no constructor: no mod makes a
// module); each proxy holds one reference. Reading answers every mod;
// changing an element needs permission_gui (Permissions.i). The layouts and
// infos are plain counted records a mod makes and fills freely; they change
// the HUD only once an element holds them.
%{
#include "hud/BaseHUD.h"
#include "hud/HUDContainer.h"
#include "hud/HUDInventory.h"
#include "hud/HUDInventoryList.h"
#include "hud/HUDItem.h"
#include "hud/HUDLayout.h"
#include "hud/HUDManager.h"
#include "hud/HUDSlot.h"
#include "modul/Value.h"

namespace Orbendal {
// An element reads its text, visible and enabled sources raw for every
// entity and holds none of them: only a module of the element's own class
// lives as long as the element does. Null disconnects.
template <class T>
bool hudSourceFits(QelGame::IValue<T>* source, QelGame::BaseHUD* element)
{
    if (!source)
        return true;
    auto* modul = dynamic_cast<QelGame::EntityModul*>(source);
    return modul && element && modul->getEntityClass() == element->getEntityClass();
}
} // namespace Orbendal
%}

namespace QelGame {


// ---- layouts of a container's children

%nodefaultctor HUDLayout;
class HUDLayout : public ReferenceADR {
};

// The four values (edges) are read and written by index, checked.
ORB_CHECKED(HUDBorderLayout::getValue, arg2 < 0 || arg2 >= 4, SWIG_JavaIndexOutOfBoundsException,
            "layout index out of range")
ORB_CHECKED(HUDBorderLayout::setValue, arg2 < 0 || arg2 >= 4, SWIG_JavaIndexOutOfBoundsException,
            "layout index out of range")
class HUDBorderLayout : public HUDLayout {
public:
    HUDBorderLayout();
};
%extend HUDBorderLayout {
    int getValue(int index) const { return $self->values[index]; }
    void setValue(int index, int value) { $self->values[index] = value; }
}

class HUDLayerLayout : public HUDLayout {
public:
    HUDLayerLayout();
};

// A grid of at least one column (the client divides by it).
ORB_CHECKED(HUDGridLayout::HUDGridLayout, arg1 < 1, SWIG_JavaIllegalArgumentException,
            "a grid has at least one column")
%immutable HUDGridLayout::columns;
class HUDGridLayout : public HUDLayout {
public:
    HUDGridLayout(int32_t columns, float xBorder, float yBorder);
    int32_t columns;
    float xBorder;
    float yBorder;
};

class HUDTextLayout : public HUDLayout {
public:
    HUDTextLayout(float xBorder, float yBorder);
    float xBorder;
    float yBorder;
};

// ---- an element's place in its parent's layout

%nodefaultctor HUDLayoutInfo;
class HUDLayoutInfo : public ReferenceADR {
};

class HUDNoLayoutInfo : public HUDLayoutInfo {
public:
    HUDNoLayoutInfo();
};

class HUDLayerLayoutInfo : public HUDLayoutInfo {
public:
    HUDLayerLayoutInfo(float border);
    float border;
};

// Position 0 left, 1 right, 2 top, 3 bottom, 4 the centre, 5 a box of the
// size centred in the rest and moved by the shift.
class HUDBorderLayoutInfo : public HUDLayoutInfo {
public:
    HUDBorderLayoutInfo(int32_t position, float shiftX, float shiftY, float sizeX, float sizeY);
    int32_t position;
};
%extend HUDBorderLayoutInfo {
    float getShiftX() const { return $self->shift[0]; }
    float getShiftY() const { return $self->shift[1]; }
    void setShift(float x, float y) { $self->shift[0] = x; $self->shift[1] = y; }
    float getSizeX() const { return $self->size[0]; }
    float getSizeY() const { return $self->size[1]; }
    void setSize(float x, float y) { $self->size[0] = x; $self->size[1] = y; }
}

// ---- the elements

// The four margins by index (0 left, 1 top, 2 right, 3 bottom), checked.
ORB_CHECKED(BaseHUD::getMargin, arg2 < 0 || arg2 >= 4, SWIG_JavaIndexOutOfBoundsException,
            "margin index out of range")
%nodefaultctor BaseHUD;
class BaseHUD : public EntityModulContainer {
public:
    virtual void setMargins(float left, float top, float right, float bottom);
    virtual BaseHUD* getHUDParent();
    virtual BaseHUD* getHUDManager();
    void setPosition(float left, float top, float width, float height);
    float getLeft() const;
    void setLeft(float v);
    float getTop() const;
    void setTop(float v);
    float getWidth() const;
    void setWidth(float v);
    float getHeight() const;
    void setHeight(float v);
    CQelString getCaption(Entity* entity);
    void setPainter(int painter);
    int getPainter() const;
    bool getVisibleValue(Entity* entity);
    bool getEnabledValue(Entity* entity);
    // The sources (null when unconnected); a source set must be a module of
    // the element's class (IllegalArgumentException otherwise).
    void setText(IValue<CQelString>* source);
    IValue<CQelString>* getText() const;
    void setVisible(IValue<bool>* source);
    IValue<bool>* getVisible() const;
    void setEnabled(IValue<bool>* source);
    IValue<bool>* getEnabled() const;
    void setInteractive(bool interactive);
    bool getInteractive() const;
    void setLayoutInfo(HUDLayoutInfo* info);
    HUDLayoutInfo* getLayoutInfo() const;
    int getBridgeCount() const;
    void notifyDataChange(Entity* entity);
};
%extend BaseHUD {
    float getMargin(int index) const { return $self->getMargins()[index]; }
}
ORB_GAME_CAST(BaseHUD, EntityModul)

%nodefaultctor HUDContainer;
class HUDContainer : public BaseHUD {
public:
    void setLayout(HUDLayout* layout);
    HUDLayout* getLayout() const;
};
ORB_GAME_CAST(HUDContainer, EntityModul)

%nodefaultctor HUDItem;
class HUDItem : public HUDContainer {
};
ORB_GAME_CAST(HUDItem, EntityModul)

%nodefaultctor HUDSlot;
class HUDSlot : public BaseHUD {
public:
    void setSlot(Entity* entity, Entity* slotEntity, const CQelString& itemName);
    Entity* getSlotEntity(Entity* entity);
    CQelString getSlotName(Entity* entity);
    BaseHUD* getSlotItem(Entity* entity);
};
ORB_GAME_CAST(HUDSlot, EntityModul)

ORB_CHECKED(HUDManager::getSlotAt, arg2 < 0 || arg2 >= arg1->getSlotCount(), SWIG_JavaIndexOutOfBoundsException,
            "slot index out of range")
ORB_CHECKED(HUDManager::getItemAt, arg2 < 0 || arg2 >= arg1->getItemCount(), SWIG_JavaIndexOutOfBoundsException,
            "item index out of range")
%nodefaultctor HUDManager;
class HUDManager : public BaseHUD {
public:
    HUDSlot* getSlot(const CQelString& name) const;
    BaseHUD* getItem(const CQelString& name) const;
    int getSlotCount() const;
    int getItemCount() const;
    void loadSlot(Entity* entity, const CQelString& slotName, Entity* slotEntity, const CQelString& itemName);
    void unloadSlot(Entity* entity, const CQelString& slotName);
};
%extend HUDManager {
    // The slots and items in the order added, by a checked index.
    HUDSlot* getSlotAt(int index) const { return $self->getSlots()[index]; }
    BaseHUD* getItemAt(int index) const { return $self->getItems()[index]; }
}
ORB_GAME_CAST(HUDManager, EntityModul)

// An inventory display: which inventory it shows, its mode, its value
// switch and default, and per entity its selection, value and trade
// partner. The switch and the default decide the per-entity value when the
// class is compiled; switched on later, the value reads the default and
// takes no writes.
%nodefaultctor HUDInventory;
class HUDInventory : public BaseHUD {
public:
    InventoryModul* getInventoryModul() const;
    HUDInventory* getOtherHUDInventory() const;
    int getInventoryMode() const;
    void setInventoryMode(int mode);
    bool isInventoryValueEnabled() const;
    void setInventoryValueEnabled(bool enabled);
    int getInventoryValueDefault() const;
    void setInventoryValueDefault(int value);
    Entity* getEventItem(Entity* entity);
    Entity* getForeignEntity(Entity* entity);
    int getValue(Entity* entity);
    void setInventoryValue(Entity* entity, int value);
    void selectItem(Entity* entity, int index, int flag);
    void setForeignEntity(Entity* entity, Entity* foreign);
    int getTradeModus(Entity* entity);
    CQelString getCraftingTool(Entity* entity);
};
ORB_GAME_CAST(HUDInventory, EntityModul)

%nodefaultctor HUDInventoryList;
class HUDInventoryList : public BaseHUD {
public:
    virtual void addItem(Entity* owner, const CQelString& className, int count);
};
ORB_GAME_CAST(HUDInventoryList, EntityModul)

// The HUD tree of a game class (null before one is set).
%extend GameEntity {
    QelGame::HUDManager* getHUDManager() const { return $self->getHUDManager(); }
}

} // namespace QelGame
