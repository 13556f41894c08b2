// Content a mod makes or reads: the movement of its own entity classes,
// inventories, the tool table of a block kind, a monster's loot entry and
// the objects of the world population. Indexes and cells are
// checked before the engine is reached: a wrong one throws and changes
// nothing.

namespace QelGame {

class CInventoryData;
class CInventoryDataItem;
class CInventoryDataItems;

ORB_COUNTED(NoneMovementModul)
ORB_COUNTED(ComplexInventoryModul)
ORB_COUNTED(CInventoryDataItem)
ORB_COUNTED(CInventoryDataItems)
ORB_COUNTED(CInventoryData)
ORB_COUNTED(COstrelToolInfo)
ORB_COUNTED(CDefaultMonster_Content)

%nodefaultctor BaseMovementModul;
class BaseMovementModul : public EntityModulContainer {
};

// Entities of a class with this movement keep their place in their own data.
class NoneMovementModul : public BaseMovementModul {
public:
    NoneMovementModul(EntityClass* owner);
};

%nodefaultctor InventoryModul;
class InventoryModul : public EntityModulContainer {
};

%nodefaultctor ComplexInventoryModul;
class ComplexInventoryModul : public InventoryModul {
public:
    CInventoryData* getInventoryData(Entity* entity);
};
ORB_GAME_CAST(ComplexInventoryModul, InventoryModul)

// One entry of an inventory list: an item entity and its count.
class CInventoryDataItem : public ReferenceADR {
public:
    CInventoryDataItem();
    Entity* getEntity() const;
    void setItem(Entity* entity);
    int getCount() const;
    void setCount(int count);
    float getWeight();
};

ORB_CHECKED(CInventoryDataItems::getItemList, arg2 < 0 || arg2 >= arg1->getItemListCount(),
            SWIG_JavaIndexOutOfBoundsException, "item index out of range")
ORB_CHECKED(CInventoryDataItems::deleteItemList, arg2 < 0 || arg2 >= arg1->getItemListCount(),
            SWIG_JavaIndexOutOfBoundsException, "item index out of range")
// No empty entry joins a list (the inventory's readers expect items).
ORB_CHECKED(CInventoryDataItems::addItemList, !arg2, SWIG_JavaNullPointerException, "null inventory item")
%exception CInventoryDataItems::insertItemList {
    ORB_THREAD_CHECK
    if (arg2 < 0 || arg2 > arg1->getItemListCount()) {
        SWIG_JavaThrowException(jenv, SWIG_JavaIndexOutOfBoundsException, "item index out of range");
        return $null;
    }
    if (!arg3) {
        SWIG_JavaThrowException(jenv, SWIG_JavaNullPointerException, "null inventory item");
        return $null;
    }
    ORB_CALL
}
class CInventoryDataItems : public ReferenceADR {
public:
    CInventoryDataItems();
    CInventoryDataItem* getItemList(int index);
    int getItemListCount() const;
    void addItemList(CInventoryDataItem* item);
    void insertItemList(int index, CInventoryDataItem* item);
    void deleteItemList(int index);
    void clearItemList();
    Entity* getByEntityClass(EntityClass* cls);
    int indexOfEntity(Entity* entity);
    int64_t getItemCount();
    float getWeight();
};

// An entity's inventory: one list per item class, and the used items.
%nodefaultctor CInventoryData;
class CInventoryData : public ReferenceADR {
public:
    CInventoryDataItems* getItemByEntityClass(EntityClass* cls);
    int getListCount() const;
    CInventoryDataItems* getUseItems();
    int getChangeId() const;
    float getWeight();
};

// What each tool kind (0 .. 10) does to a block kind.
struct SToolInfo {
    int32_t m_mode;
    float m_breakpropability;
};

class COstrelToolInfo : public ReferenceQelOB {
public:
    COstrelToolInfo();
    void setAll(float earth, float universal, float stone, float kind2, float wood, float kind5, float kind6,
                float kind7, float kind8);
    void setEntry(int kind, float value);
    SToolInfo getEntry(int kind) const;
};

// One loot entry of a monster: the item class and its amounts.
class CDefaultMonster_Content : public ReferenceQelOB {
public:
    CDefaultMonster_Content();
    CDefaultMonster_Content(CQelString entityClass, int32_t amount, int32_t variance);
    CQelString getEntityClass() const;
    void setEntityClass(CQelString name);
    int32_t getInitialAmount() const;
    void setInitialAmount(int32_t amount);
    int32_t getInitialAmountVariance() const;
    void setInitialAmountVariance(int32_t variance);
};

} // namespace QelGame

// An object of the world population (plants, rocks, spawn points). It is
// added while the mods load the world's objects; once the landscape is made
// the population is frozen and the server refuses further objects.
ORB_COUNTED(COstrelEntity)
class COstrelEntity : public ReferenceADR {
public:
    COstrelEntity();
    CQelString getName() const;
    void setName(const CQelString& name);
    int32_t getLevel() const;
    void setLevel(int32_t level);
    int32_t getObjectID() const;
    void setObjectID(int32_t id);
    int32_t getPlacedCount() const;
};
