// The root of an entity class's HUD tree, which the game entity class files
// into its HUD manager slot; it answers itself as the HUD manager of the
// tree. It indexes the tree's HUD slots and HUD items by module name: a slot
// shows, per entity, the item of a stored name from the HUD manager of a
// stored entity's class (the tool a player holds shows its own display).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hud/BaseHUD.h"

namespace QelGame {

class HUDSlot;

// Elements by module name; a second element of a name is not entered. The
// client asks every frame, so the names are kept as plain keys and found
// without making a text.
template <class T>
class HUDNameIndex {
public:
    void add(const CQelString& name, T* element) { m_map.try_emplace(std::u16string(view(name)), element); }
    T* find(const CQelString& name) const
    {
        auto it = m_map.find(view(name));
        return it == m_map.end() ? nullptr : it->second;
    }

private:
    static std::u16string_view view(const CQelString& name)
    {
        return {name.c_str(), static_cast<size_t>(name.length())};
    }
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>()(s); }
    };
    std::unordered_map<std::u16string, T*, Hash, std::equal_to<>> m_map;
};

class HUDManager : public BaseHUD {
public:
    explicit HUDManager(EntityClass* owner) : BaseHUD(owner, nullptr) {}
    CQelString getClassName() override { return CQelString(u"HUDManager"); }
    BaseHUD* getHUDManager() override { return this; }

    // Both keep every element in the order added; by name only the first
    // one of a name is found.
    void addSlot(HUDSlot* slot);
    void addItem(BaseHUD* item);
    // Null when no slot or item of the name was added.
    HUDSlot* getSlot(const CQelString& name) const;
    BaseHUD* getItem(const CQelString& name) const;
    int getSlotCount() const { return static_cast<int>(m_slots.size()); }
    int getItemCount() const { return static_cast<int>(m_items.size()); }
    // Every slot and item in the order added.
    const std::vector<HUDSlot*>& getSlots() const { return m_slots; }
    const std::vector<BaseHUD*>& getItems() const { return m_items; }

    // For this entity, the named slot shows the item of that name from the
    // slot entity's HUD; an unknown slot name does nothing.
    void loadSlot(Entity* entity, const CQelString& slotName, Entity* slotEntity, const CQelString& itemName);
    // For this entity, the named slot shows nothing: no entity, empty name.
    void unloadSlot(Entity* entity, const CQelString& slotName);

private:
    // The elements are child modules of the tree, which holds them as long
    // as the manager lives; these only point to them.
    std::vector<HUDSlot*> m_slots;
    HUDNameIndex<HUDSlot> m_slotsByName;
    std::vector<BaseHUD*> m_items;
    HUDNameIndex<BaseHUD> m_itemsByName;
};

} // namespace QelGame
