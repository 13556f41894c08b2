// Content a mod makes or reads: the movement of its own entity classes,
// inventories, the tool table of a block kind, monster descriptions with
// their loot entries and the objects of the world population. Indexes and cells are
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
// The list's changes check their indexes and entries with their permission
// (Permissions.i).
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

class COstrelToolInfo : public ReferenceADR {
public:
    COstrelToolInfo();
    void setAll(float earth, float universal, float stone, float kind2, float wood, float kind5, float kind6,
                float kind7, float kind8);
    void setEntry(int kind, float value);
    SToolInfo getEntry(int kind) const;
};

// One loot entry of a monster: the item class and its amounts.
class CDefaultMonster_Content : public ReferenceADR {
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

// One animation of a monster and the sound played with it (lines of
// ";"-separated files; empty: none), a value record.
struct CDefaultMonster_AnimationData {
    CDefaultMonster_AnimationData();
    CDefaultMonster_AnimationData(CQelString animation, float duration);
    CDefaultMonster_AnimationData(CQelString animation, CQelString sound, float duration, float strength);
    CQelString m_Animation;
    CQelString m_Sound;
    float m_SoundStrength;
    float m_Duration;
};

// A monster kind as plain data; Server.createMonsterClass builds and
// registers a class of it (the class's controller keeps the description and
// reads the idle behaviour settings each time it decides).
%define ORB_MONSTER_SETTING(Type, Name)
    Type get##Name() const;
    void set##Name(Type value);
%enddef
class CDefaultMonster : public ReferenceADR {
public:
    CDefaultMonster();
    ORB_MONSTER_SETTING(CQelString, Name)
    ORB_MONSTER_SETTING(CQelString, VisibleName)
    ORB_MONSTER_SETTING(int32_t, Sleep)
    ORB_MONSTER_SETTING(int32_t, Hostile)
    ORB_MONSTER_SETTING(float, Health)
    ORB_MONSTER_SETTING(float, ExperiencePoints)
    ORB_MONSTER_SETTING(CQelString, Model_Skin)
    ORB_MONSTER_SETTING(CQelString, Model_Skelet)
    ORB_MONSTER_SETTING(float, Model_MeshValue)
    ORB_MONSTER_SETTING(CVector3, Model_InternPosition)
    ORB_MONSTER_SETTING(CVector3, Model_InternRotation)
    ORB_MONSTER_SETTING(CVector3, Model_InternScal)
    ORB_MONSTER_SETTING(CBox, BoundingBox)
    ORB_MONSTER_SETTING(bool, AllowFlee)
    ORB_MONSTER_SETTING(bool, CanJump)
    ORB_MONSTER_SETTING(float, Movement_JumpHeight)
    ORB_MONSTER_SETTING(float, JumpDelay)
    ORB_MONSTER_SETTING(float, ShortRangeAttackDistance)
    ORB_MONSTER_SETTING(float, ShortRangeAttackInterval)
    ORB_MONSTER_SETTING(CQelString, ShortRangeAttackEffect)
    ORB_MONSTER_SETTING(float, ShortRangeAttackDamage)
    ORB_MONSTER_SETTING(bool, Threaten)
    ORB_MONSTER_SETTING(bool, Eat)
    ORB_MONSTER_SETTING(bool, RandomWalk)
    ORB_MONSTER_SETTING(CVector3, RandomWalkDistance)
    ORB_MONSTER_SETTING(float, RandomWalkMinTime)
    ORB_MONSTER_SETTING(float, RandomWalkMaxTime)
    ORB_MONSTER_SETTING(bool, RandomLook)
    ORB_MONSTER_SETTING(CVector3, RandomLookDistance)
    ORB_MONSTER_SETTING(float, RandomLookMinTime)
    ORB_MONSTER_SETTING(float, RandomLookMaxTime)
    ORB_MONSTER_SETTING(bool, LookAtPlayer)
    ORB_MONSTER_SETTING(float, LookAtPlayerMinTime)
    ORB_MONSTER_SETTING(float, LookAtPlayerMaxTime)
    ORB_MONSTER_SETTING(float, EatMinTime)
    ORB_MONSTER_SETTING(float, EatMaxTime)
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, IdleAnimation)
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, MoveForwardAnimation)
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, MoveBackwardAnimation)
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, AttackAnimation)
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, DieAnimation)
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, ThreatenAnimation)
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, SleepAnimation)
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, StartSleepAnimation)
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, StopSleepAnimation)
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, HurtAnimation)
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, JumpAnimation)
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, TurnLeftAnimation)
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, TurnRightAnimation)
    ORB_MONSTER_SETTING(bool, Inventory)
    ORB_MONSTER_SETTING(float, Arrive_StopRadius)
    ORB_MONSTER_SETTING(float, Arrive_SlowDownRadius)
    ORB_MONSTER_SETTING(float, MaxJumpImpulse)
    ORB_MONSTER_SETTING(float, MaxSpeed)
    ORB_MONSTER_SETTING(float, MaxAngularSpeed)
    ORB_MONSTER_SETTING(float, MaxAcceleration)
    ORB_MONSTER_SETTING(float, GeneralSound_Strength)
    ORB_MONSTER_SETTING(float, GeneralSound_RollOffFactor)
    // The loot list: get answers null outside it, insert and delete change
    // nothing there.
    CDefaultMonster_Content* getInventoryContent(int index) const;
    int getInventoryContentCount() const;
    void addInventoryContent(CDefaultMonster_Content* element);
    bool insertInventoryContent(int index, CDefaultMonster_Content* element);
    bool deleteInventoryContent(int index);
    void clearInventoryContent();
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
