// The inventory-related bridges: the inventory window (an inventory box with
// a column of view and filter tabs), the list of items just received, the
// slot that shows the HUD tree of whatever entity sits in it, and the
// quick-slot or crafting grid. They fill their widgets with inventory
// entries made from item classes (createInventoryElement) and turn clicks,
// Enter, drops and pings into calls on their HUD elements.
#pragma once

#include <vector>

#include "core/RefPtr.h"
#include "hud/HUDInventoryList.h"
#include "hudbridge/BaseHUDBridge.h"
#include "text/QelString.h"

class CECheckBox;
class CEInventoryBoxString;
class CEInventoryOwner;

namespace QelGame {

class CInventoryData;
class EntityClass;
class InventoryHUDBridge;

// Fills the entry from the class's item module: name, count, cost,
// category, crafting state (only with a bridge: its HUD inventory's recipe
// state for the bridge's entity), owner (the bridge's token), description,
// weight, both icons, icon mode, class name and the use-able flag. Nothing
// for a null class or a class without item module.
void fillInventoryElement(InventoryHUDBridge* bridge, CEInventoryBoxString* element, EntityClass* itemClass,
                          int count);
// A new entry (the caller takes the first reference); null for a null class.
CEInventoryBoxString* createInventoryElement(InventoryHUDBridge* bridge, EntityClass* itemClass, int count);
CEInventoryBoxString* createPlainInventoryElement(EntityClass* itemClass, int count);

class InventoryHUDBridge : public BaseHUDBridge {
public:
    static constexpr int tabCount = 10;

    // Out of line: the members hold types that only the source sees.
    explicit InventoryHUDBridge(BaseHUD* element);
    InventoryHUDBridge(BaseHUDBridge* parent, MainHUDBridge* root, BaseHUD* element);
    // Entries built here and dragged elsewhere no longer name this bridge.
    ~InventoryHUDBridge() override;
    CQelString getClassName() override { return CQelString(u"InventoryHUDBridge"); }

    // Tabs, box clicks, Enter, drops from the partner's box and onto the
    // own use-item row, and pings (2500) for this bridge's entity.
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override;
    // Marks the applied selection stale, so the next refresh applies the
    // HUD inventory's again.
    void updateSelf() override;
    void setupWidget() override;
    // Rebuild (only for a new data object or change id), the selection in
    // both directions, then the visibility (the tabs follow the box).
    void refresh(double dt) override;

    void layoutWidgets();
    void rebuildItems();
    void selectItem(int index);
    void applyTabs();
    void syncTabs();

    // The token every entry of this bridge carries; cleared when it goes.
    CEInventoryOwner* getOwnerToken() const { return m_owner.get(); }
    int getSelectedIndex() const { return m_selectedIndex; }
    CECheckBox* getViewTab(int index) const;
    CECheckBox* getFilterTab(int index) const;
    int getViewTabCount() const { return static_cast<int>(m_viewTabs.size()); }
    int getFilterTabCount() const { return static_cast<int>(m_filterTabs.size()); }

    // Geometry of the tab column, in pixels.
    int tabWidth = 65;
    int tabTop = 32;
    int tabHeight = 25;
    int tabGap = 0;
    int groupGap = 10;

private:
    CECheckBox* makeTab(const char16_t* caption, int group);

    int m_selectedIndex = -1;
    int m_lastChangeId = -1;
    // Held, so that a new object never takes the address of the old one.
    qel_refptr<CInventoryData> m_lastInventoryData;
    qel_refptr<CEInventoryOwner> m_owner;
    std::vector<qel_refptr<CECheckBox>> m_viewTabs;
    std::vector<qel_refptr<CECheckBox>> m_filterTabs;
};

class InventoryListHUDBridge : public BaseHUDBridge {
public:
    // What the HUD list calls for its entity: a line in the bridge's list.
    // The bridge detaches it when it goes; a detached one does nothing.
    class ClientData_class : public HUDInventoryListClient {
    public:
        explicit ClientData_class(InventoryListHUDBridge* bridge) : m_bridge(bridge) {}
        void addLine(const CQelString& className, int count) override;
        bool isDetached() const override { return m_bridge == nullptr; }
        void detach() { m_bridge = nullptr; }

    private:
        InventoryListHUDBridge* m_bridge;
    };

    using BaseHUDBridge::BaseHUDBridge;
    // Detaches the client data and takes it back from the HUD list.
    ~InventoryListHUDBridge() override;
    CQelString getClassName() override { return CQelString(u"InventoryListHUDBridge"); }

    int receiveEvent(CQelOB* /*sender*/, int /*type*/, int /*parameter*/, CQelOB* /*object*/,
                     bool* /*handled*/) override
    {
        return 0;
    }
    void setupWidget() override;
    // The oldest entry goes at the first refresh and then every 3 seconds.
    void refresh(double dt) override;
    // An entry for count items of the class of that name of the element's
    // server at the top; nothing for a name the server does not know.
    void addItemByName(const CQelString& name, int count);

    ClientData_class* getClientData() const { return m_clientData.get(); }
    double getDropTimer() const { return m_dropTimer; }

private:
    qel_refptr<ClientData_class> m_clientData;
    Entity* m_clientEntity = nullptr; // the key it was registered under
    double m_dropTimer = 0;
};

class SlotHUDBridge : public BaseHUDBridge {
public:
    using BaseHUDBridge::BaseHUDBridge;
    CQelString getClassName() override { return CQelString(u"SlotHUDBridge"); }

    void setupWidget() override;
    // The visibility while loaded, then the slot is followed.
    void refresh(double dt) override;
    // The slot entity: the children show its values.
    Entity* getEntity() override { return m_slotEntity.get(); }

    // Children are made when an entity comes into the slot, made again when
    // entity or name change, and dropped when the slot empties.
    void syncSlot();
    void buildChildren();
    bool isLoaded() const { return m_loaded; }

private:
    bool m_loaded = false;
    // Held while shown, so that another entity never takes its address.
    qel_refptr<Entity> m_slotEntity;
    CQelString m_slotName;
    BaseHUD* m_slotItem = nullptr;
};

class InventoryGridHUDBridge : public BaseHUDBridge {
public:
    using BaseHUDBridge::BaseHUDBridge;
    CQelString getClassName() override { return CQelString(u"InventoryGridHUDBridge"); }

    // A change of the cells (event 2 from the grid) is written back.
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override;
    void setupWidget() override;
    void refresh(double dt) override;
    // Only when the grid's change count or the inventory's change id moved.
    void rebuildCells();

private:
    bool m_built = false;
    int m_lastGridChange = -1;
    int m_lastInventoryChange = -1;
};

} // namespace QelGame
