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

// The owner handed to an inventory module must be an entity of the module's
// class: the module reads its data where that class lays it out, so another
// class's entity would have it read and write some other field.
%typemap(check) Entity* owner {
    if ($1 == nullptr || $1->getEntityClass() != arg1->getEntityClass()) {
        SWIG_JavaThrowException(jenv, SWIG_JavaIllegalArgumentException,
                                "the owner is no entity of the inventory module's class");
        return $null;
    }
}

// An entity's inventory module: counts, weights and places per item class,
// and the items added, moved, dropped or deleted (an item class the
// inventory cannot take changes nothing).
%nodefaultctor InventoryModul;
class InventoryModul : public EntityModulContainer {
public:
    static InventoryModul* inventoryOf(Entity* entity);
    static InventoryModul* inventoryOfClass(EntityClass* cls);
    virtual int getChangeCounter(Entity* owner);
    virtual float getCarriedWeight(Entity* owner);
    virtual float getMaxWeight(Entity* owner);
    virtual bool isOverweight(Entity* owner);
    virtual int getItemCount(Entity* owner, EntityClass* itemClass, bool includeInUse);
    virtual int getFreePlaces(Entity* owner, EntityClass* itemClass);
    virtual bool hasFreePlaces(Entity* owner, EntityClass* itemClass, int count);
    virtual bool addItem(Entity* owner, Entity* item);
    virtual bool removeItem(Entity* owner, Entity* item);
    virtual void addItems(Entity* owner, EntityClass* itemClass, int count, bool announce = false);
    virtual void deleteItems(Entity* owner, EntityClass* itemClass, int count);
    virtual bool dropItem(Entity* owner, Entity* item);
    virtual bool moveItemTo(Entity* owner, EntityClass* itemClass, Entity* target, int count);
    virtual bool isUnderMaxWeight(Entity* owner);
    virtual bool holdsItems(Entity* owner);
    virtual int countStoredItems(Entity* owner, EntityClass* itemClass, bool includeInUse);
    // The most items of the class an inventory of this module takes.
    virtual void registerEntityClassLimit(EntityClass* itemClass, int limit);
    // An item picked up from the world (announced to the owner's player
    // when asked) or handed over by a use.
    virtual bool addItemFromWorld(Entity* owner, Entity* item, bool announce = false);
    virtual bool addItemFromUse(Entity* owner, Entity* item);
    virtual void markChanged(Entity* owner);
    virtual void clearInventory(Entity* owner);
    // Mends the owner's inventory; false when it had to.
    virtual bool validateInventory(Entity* owner);
    virtual bool storeItem(Entity* owner, Entity* item);
    virtual bool unstoreItem(Entity* owner, Entity* item);
};

// Whether count more items of the class fit (items out for use count).
%extend InventoryModul {
    bool checkFreePlaces(Entity* owner, EntityClass* itemClass, int count)
    {
        return $self->checkFreePlaces(owner, itemClass, count);
    }
    // The most items of the class the module takes; -1 without a limit.
    int getEntityClassLimit(EntityClass* itemClass) const
    {
        int limit = -1;
        return $self->getEntityClassLimit(itemClass, &limit) ? limit : -1;
    }
    // The value of the module's foreign-access source for the owner (false
    // without one).
    bool getForeignAccessValue(Entity* owner) { return $self->getForeignAccessValue(owner); }
}

// Taking items out. The entity taken (none when there is none) belongs to
// its Java proxy: the proxy holds the one reference the inventory hands
// over and lets go of it once, when it is collected or deleted. An item
// taken and not added elsewhere or dropped into the world goes with its
// proxy. A position is one of the storage's entries (0 .. its entry count,
// getStoredEntryCount); any other throws IndexOutOfBoundsException.
ORB_ENTITIES(InventoryModul::takeItemOfClass)
ORB_ENTITIES(InventoryModul::dropItemOfClass)
ORB_ENTITIES(InventoryModul::dropItemsOfClass)
ORB_ENTITIES(InventoryModul::extractItemOfClassForUse)
ORB_ENTITIES(InventoryModul::takeStoredItemOfClass)
ORB_NEEDS_CHECKED(MOD_PERMISSION_ENTITIES, InventoryModul::extractItemAtForUse,
                  arg3 < 0 || arg3 >= Orbendal::javaInventoryEntries(arg1, arg2), SWIG_JavaIndexOutOfBoundsException,
                  "inventory position out of range")
ORB_NEEDS_CHECKED(MOD_PERMISSION_ENTITIES, InventoryModul::takeStoredItemAt,
                  arg3 < 0 || arg3 >= Orbendal::javaInventoryEntries(arg1, arg2), SWIG_JavaIndexOutOfBoundsException,
                  "inventory position out of range")
%extend InventoryModul {
    Entity* takeItemOfClass(Entity* owner, EntityClass* itemClass)
    {
        return Orbendal::javaTaken($self->takeItemOfClass(owner, itemClass));
    }
    // Into the world at the owner's place.
    Entity* dropItemOfClass(Entity* owner, EntityClass* itemClass)
    {
        return Orbendal::javaTaken($self->dropItemOfClass(owner, itemClass));
    }
    // A stack of count items of a group-able class as one entity in the world.
    Entity* dropItemsOfClass(Entity* owner, EntityClass* itemClass, int count)
    {
        return Orbendal::javaTaken($self->dropItemsOfClass(owner, itemClass, count));
    }
    // Out for use: the item's parent stays the owner.
    Entity* extractItemOfClassForUse(Entity* owner, EntityClass* itemClass)
    {
        return Orbendal::javaTaken($self->extractItemOfClassForUse(owner, itemClass));
    }
    Entity* extractItemAtForUse(Entity* owner, int index)
    {
        return Orbendal::javaTaken($self->extractItemAtForUse(owner, index));
    }
    Entity* takeStoredItemOfClass(Entity* owner, EntityClass* itemClass)
    {
        return Orbendal::javaTaken($self->takeStoredItemOfClass(owner, itemClass));
    }
    Entity* takeStoredItemAt(Entity* owner, int index)
    {
        return Orbendal::javaTaken($self->takeStoredItemAt(owner, index));
    }
    // The entries of the owner's storage, in the order of the positions above.
    int getStoredEntryCount(Entity* owner) { return Orbendal::javaInventoryEntries($self, owner); }
}

%nodefaultctor ComplexInventoryModul;
class ComplexInventoryModul : public InventoryModul {
public:
    CInventoryData* getInventoryData(Entity* owner);
    // The entity and the count of the entry of the named class's list; none
    // and 0 for an entry that is not there.
    Entity* getItemOfClass(Entity* owner, const CQelString& className, int index);
    int getCountOfClass(Entity* owner, const CQelString& className, int index);
    // The item's position among the items out for use, or -1.
    int getUseItemIndex(Entity* owner, Entity* item);
};
%clear Entity* owner;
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
            SWIG_JavaIndexOutOfBoundsException, "list index out of range")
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


// ---- What a mod builds the game's content from: materials, tool and
// placeable-object descriptions, placement rules and the spawn rules; the
// server's operations that take them, and the voxel writes.
%{
#include "content/ContentDescriptions.h"
#include "item/EntityDescription.h"
#include "key/NetKeys.h"
#include "objects/PhysicObject.h"
#include "server/AutomaticMonsterSpawn.h"
#include "voxel/world/BlockTables.h"
#include "voxeltool/PlaceSystem.h"
#include "voxeltool/VoxelMeshModul.h"
%}

// The key bits of a player's key mask, as long (read on any thread).
%noallowexception;
%define ORB_NETKEY(Name)
%constant long long NETKEY_##Name = QelGame::NetKey::Name;
%enddef
ORB_NETKEY(UP)
ORB_NETKEY(DOWN)
ORB_NETKEY(LEFT)
ORB_NETKEY(RIGHT)
ORB_NETKEY(PFIRE)
ORB_NETKEY(SFIRE)
ORB_NETKEY(SLOT1)
ORB_NETKEY(SLOT2)
ORB_NETKEY(SLOT3)
ORB_NETKEY(SLOT4)
ORB_NETKEY(SLOT5)
ORB_NETKEY(SLOT6)
ORB_NETKEY(SLOT7)
ORB_NETKEY(SLOT8)
ORB_NETKEY(SLOT9)
ORB_NETKEY(SLOT0)
ORB_NETKEY(FORWARD)
ORB_NETKEY(BACKWARD)
ORB_NETKEY(JUMP)
ORB_NETKEY(DUCK)
ORB_NETKEY(WALK)
ORB_NETKEY(RELOAD)
ORB_NETKEY(USEITEM)
ORB_NETKEY(STRAFELEFT)
ORB_NETKEY(STRAFERIGHT)
ORB_NETKEY(SWAPVIEW)
ORB_NETKEY(USEITEM1)
ORB_NETKEY(USEITEM2)
ORB_NETKEY(NEXTWEAPON)
ORB_NETKEY(PREVWEAPON)
ORB_NETKEY(TAB)
ORB_NETKEY(ESCAPE)
ORB_NETKEY(FOCUS)
%allowexception;

// A physics material: friction, restitution and the material id of the
// contact rules.
ORB_COUNTED(CQelPHMaterial)
class CQelPHMaterial : public ReferenceADR {
public:
    CQelPHMaterial();
    CQelPHMaterial(float staticFriction, float dynamicFriction, float restitution, float fourth, int32_t id);
    float getStaticFriction() const;
    float getDynamicFriction() const;
    float getRestitution() const;
    float getFourthCoefficient() const;
    int32_t getMaterial() const;
};

// A global material of the voxel world (its textures and surface flags),
// for Server.ostrel_createGlobalMaterial.
%rename(MaterialFlag) TOstrelGlobalMaterialInfo::materialFlag;
struct TOstrelGlobalMaterialInfo {
    CQelString FileName;
    CQelString SecondFileName;
    CQelString Description;
    float DescriptionScal;
    bool Collide;
    bool materialFlag;
    bool SmoothNormal;
    bool TwoSided;
    int32_t Shader;
};

namespace QelGame {

// A terrain (Type 0) or grass (1) material of a global material, for
// Server.ostrel_createMaterial; its physics material is held.
%rename(Type) TOstrelMaterialInfo::type;
%rename(GlobalMaterial) TOstrelMaterialInfo::globalMaterial;
%rename(UniqueMaterialName) TOstrelMaterialInfo::uniqueMaterialName;
%rename(XMLName) TOstrelMaterialInfo::xmlName;
%rename(XMLGrassName) TOstrelMaterialInfo::xmlGrassName;
%rename(Priority) TOstrelMaterialInfo::priority;
struct TOstrelMaterialInfo {
    int32_t type;
    int32_t globalMaterial;
    CQelString uniqueMaterialName;
    CQelString xmlName;
    CQelString xmlGrassName;
    int32_t priority;
};
%extend TOstrelMaterialInfo {
    CQelPHMaterial* getMaterial() const { return $self->material.get(); }
    void setMaterial(CQelPHMaterial* material) { $self->material = material; }
}

// The block record's tool table (getToolInfo, setToolInfo) is bound with
// the other counted members in BindOwnership.i.

// The common part of every entity description (what the entity builders
// read of a mod's description).
ORB_COUNTED(CBaseEntityDescription)
ORB_COUNTED(CVoxelToolDescription)
ORB_COUNTED(CVoxelSolidInfo)
ORB_COUNTED(CPlaceSystem)
ORB_COUNTED(CPlaceWall)
ORB_COUNTED(CPlaceGroundCeil)
ORB_COUNTED(CVoxelMeshDescription_MeshBox)
ORB_COUNTED(CVoxelMeshDescription_Orientation)
ORB_COUNTED(CVoxelMeshDescription)
ORB_COUNTED(CVoxelMeshDescription_Door)
ORB_COUNTED(CVoxelMeshDescription_Sign)
ORB_COUNTED(CVoxelMeshDescription_ConstructionSet)
ORB_COUNTED(CVoxelMeshDescription_Detonator)
ORB_COUNTED(CVoxelMeshDescription_Ladder)
ORB_COUNTED(CVoxelMeshDescription_Boat)
ORB_COUNTED(CVoxelMeshDescription_Chest)
ORB_COUNTED(CVoxelMeshDescription_Light)
ORB_COUNTED(CAutomaticMonsterSpawn)
ORB_COUNTED(CAutomaticMonsterSpawnSystem)

%define ORB_FIELD(Type, Name)
    Type get##Name() const;
    void set##Name(const Type& value);
%enddef

class CBaseEntityDescription : public ReferenceADR {
public:
    CBaseEntityDescription();
    ORB_FIELD(CQelString, Name)
    ORB_FIELD(bool, IsItem)
    ORB_FIELD(CQelString, ItemName)
    ORB_FIELD(CQelString, ItemDescription)
    ORB_FIELD(CQelString, ItemBookText)
    ORB_FIELD(bool, ItemIsBook)
    ORB_FIELD(bool, UseBBox)
    ORB_FIELD(CBox, BoundingBox)
    ORB_FIELD(float, MaxDistance)
    ORB_FIELD(int, ListPosition)
    ORB_FIELD(float, Cost)
    ORB_FIELD(float, Weight)
    ORB_FIELD(CQelString, HelpString)
    ORB_FIELD(CQelString, PrimaryIcon)
    ORB_FIELD(CQelString, SecondaryIcon)
    ORB_FIELD(int, IconMode)
    ORB_FIELD(bool, GroupAble)
    ORB_FIELD(bool, UseAble)
    ORB_FIELD(int, GravityLevelModify)
    ORB_FIELD(CQelString, WorldMesh)
    ORB_FIELD(CQelString, WorldMeshActive)
    ORB_FIELD(CQelString, FirstPersonSkin)
    ORB_FIELD(CQelString, FirstPersonSkelet)
};

// A voxel tool: its kind (the slot of a block's tool values it digs with)
// and its strength; Server.createVoxelToolClass builds the class.
class CVoxelToolDescription : public CBaseEntityDescription {
public:
    CVoxelToolDescription();
    ORB_FIELD(int32_t, OstrelTool)
    ORB_FIELD(float, Strength)
};

// The faces of a placed object that carry what rests against them.
class CVoxelSolidInfo : public ReferenceADR {
public:
    CVoxelSolidInfo();
    CVoxelSolidInfo(bool top, bool bottom, bool left, bool right, bool front, bool back);
    bool getTop() const;
    void setTop(bool v);
    bool getBottom() const;
    void setBottom(bool v);
    bool getLeft() const;
    void setLeft(bool v);
    bool getRight() const;
    void setRight(bool v);
    bool getFront() const;
    void setFront(bool v);
    bool getBack() const;
    void setBack(bool v);
    bool isSolid(const CIVector3& direction) const;
};

// Where a building tool puts a placeable object; the search itself
// (findPlace, over the tool's internals) is the engine's.
class CPlaceSystem : public ReferenceADR {
public:
    CPlaceSystem();
};
class CPlaceWall : public CPlaceSystem {
public:
    CPlaceWall();
    int32_t getAddToOrientation() const;
    void setAddToOrientation(const int32_t& v);
};
class CPlaceGroundCeil : public CPlaceSystem {
public:
    CPlaceGroundCeil();
    CPlaceGroundCeil(bool ground, bool ceil, int32_t addToOrientation, uint32_t boxFlags = 0);
    bool getGround() const;
    void setGround(const bool& v);
    bool getCeil() const;
    void setCeil(const bool& v);
    uint32_t getBoxFlags() const;
    void setBoxFlags(const uint32_t& v);
    int32_t getAddToOrientation() const;
    void setAddToOrientation(const int32_t& v);
    bool getFlatSurface() const;
    void setFlatSurface(const bool& v);
};

// The lists of a description: get answers null and delete and insert change
// nothing outside them.
%define ORB_LIST(Type, Name)
    Type* get##Name(int index) const;
    int get##Name##Count() const;
    bool remove##Name(Type* element);
    bool delete##Name(int index);
    void clear##Name();
    int indexOf##Name(Type* element) const;
    void add##Name(Type* element);
    bool insert##Name(int index, Type* element);
%enddef

class CVoxelMeshDescription_MeshBox : public ReferenceADR {
public:
    CVoxelMeshDescription_MeshBox();
    CVoxelMeshDescription_MeshBox(const CIntBox& box, int32_t kind = 0);
    ORB_FIELD(CIntBox, Box)
    ORB_FIELD(int32_t, BoxKind)
};

class CVoxelMeshDescription_Orientation : public ReferenceADR {
public:
    CVoxelMeshDescription_Orientation();
    ORB_LIST(CVoxelMeshDescription_MeshBox, Box)
    ORB_FIELD(CIVector3, Origin)
    ORB_FIELD(CVector3, ModelShift)
    ORB_FIELD(CVector3, ModelRotation)
    ORB_LIST(CVoxelMeshDescription_MeshBox, ConnectorBox)
    Array3DYContainer<TOstrelData>* getVoxelData();
    void setVoxelData(Array3DYContainer<TOstrelData>* value);
};

// A placeable object (Mode 0 .. 26: the kinds the entity builder knows);
// Server.ostrel_createVoxelMeshEntity builds its class. The generators
// append orientations made from a box (one as given, or four turned ones);
// a voxel array handed to them stays the mod's.
class CVoxelMeshDescription : public CBaseEntityDescription {
public:
    CVoxelMeshDescription();
    ORB_FIELD(int32_t, Mode)
    ORB_LIST(CVoxelMeshDescription_Orientation, Orientations)
    ORB_FIELD(int32_t, OrientationType)
    ORB_FIELD(bool, GameRules_HurtAble)
    ORB_FIELD(float, GameRules_Health)
    ORB_FIELD(bool, GameRules_OnlyFireDamage)
    CPlaceSystem* getPlaceMode();
    void setPlaceMode(CPlaceSystem* value);
    ORB_FIELD(float, UseDistance)
    ORB_FIELD(float, ExpandBox)
    CVoxelSolidInfo* getVoxelSolidInfo();
    void setVoxelSolidInfo(CVoxelSolidInfo* value);
    bool getNeedFlatGround() const;
    void setNeedFlatGround(bool need);
    void createAutoOrientations(const CIntBox& box, const CIVector3& origin, const CVector3& modelShift,
                                Array3DYContainer<TOstrelData>* voxelData = nullptr);
    void createAuto4Orientations(const CIntBox& box, const CIVector3& origin, const CVector3& modelShift,
                                 Array3DYContainer<TOstrelData>* voxelData = nullptr);
    void createAuto4Corner(const CIntBox& box, Array3DYContainer<TOstrelData>* voxelData = nullptr);
};
%constant int vmmNone = QelGame::CVoxelMeshDescription::vmmNone;
%constant int vmmLight = QelGame::CVoxelMeshDescription::vmmLight;
%constant int vmmLadder = QelGame::CVoxelMeshDescription::vmmLadder;
%constant int vmmDoor = QelGame::CVoxelMeshDescription::vmmDoor;
%constant int vmmChest = QelGame::CVoxelMeshDescription::vmmChest;
%constant int vmmSign = QelGame::CVoxelMeshDescription::vmmSign;
%constant int vmmStatic = QelGame::CVoxelMeshDescription::vmmStatic;
%constant int vmmBoat = QelGame::CVoxelMeshDescription::vmmBoat;

class CVoxelMeshDescription_Door : public CVoxelMeshDescription {
public:
    CVoxelMeshDescription_Door();
    ORB_FIELD(CVector3, Door_Start)
    ORB_FIELD(CVector3, Door_End)
    ORB_FIELD(CQelString, Door_Sound)
    ORB_FIELD(double, Door_SoundDuration)
    ORB_FIELD(float, Door_Force)
    ORB_FIELD(float, Door_Speed)
};
class CVoxelMeshDescription_Sign : public CVoxelMeshDescription {
public:
    CVoxelMeshDescription_Sign();
    ORB_FIELD(CQelString, Sign_Material)
    ORB_FIELD(int32_t, Sign_ValueA)
    ORB_FIELD(int32_t, Sign_ValueB)
};
class CVoxelMeshDescription_ConstructionSet : public CVoxelMeshDescription {
public:
    CVoxelMeshDescription_ConstructionSet();
    ORB_FIELD(CQelString, ConstructionMode_Mode)
};
class CVoxelMeshDescription_Detonator : public CVoxelMeshDescription {
public:
    CVoxelMeshDescription_Detonator();
    ORB_FIELD(CVector3, Explosion_Position)
    ORB_FIELD(CQelString, Explosion_EffectName)
};
class CVoxelMeshDescription_Ladder : public CVoxelMeshDescription {
public:
    CVoxelMeshDescription_Ladder();
    ORB_FIELD(CVector3, Ladder_Start)
    ORB_FIELD(CVector3, Ladder_End)
};
class CVoxelMeshDescription_Boat : public CVoxelMeshDescription {
public:
    CVoxelMeshDescription_Boat();
    ORB_FIELD(CVector3, Boat_MotorPosition)
    ORB_FIELD(float, Boat_UserMaxDistance)
    ORB_FIELD(float, Boat_PushImpulse)
};
class CVoxelMeshDescription_Chest : public CVoxelMeshDescription {
public:
    CVoxelMeshDescription_Chest();
    ORB_FIELD(float, Chest_MaxWeight)
};
class CVoxelMeshDescription_Light : public CVoxelMeshDescription {
public:
    CVoxelMeshDescription_Light();
    ORB_FIELD(CVector3, Light_Position)
    ORB_FIELD(CVector3, Light_Attenuation)
    ORB_FIELD(bool, Light_Shadow)
    ORB_FIELD(float, Light_MaxDistance)
    ORB_FIELD(CVector4, Light_Color)
    ORB_FIELD(float, Light_ColorFactor)
};

// A rule of the monster spawning (the class, how many per height segment,
// when and where); the server's spawn system holds the rules.
class CAutomaticMonsterSpawn : public ReferenceADR {
public:
    CAutomaticMonsterSpawn();
    EntityClass* getEntityClass() const;
    void setEntityClass(EntityClass* entityClass);
    float getMonstersPerHeightSegment() const;
    void setMonstersPerHeightSegment(float count);
    int32_t getDayCondition() const;
    void setDayCondition(int32_t condition);
    float getSpawnProbability() const;
    void setSpawnProbability(float probability);
    int32_t getPlaceMode() const;
    void setPlaceMode(int32_t mode);
    const CIntBox& getVoxelSearchBox() const;
    void setVoxelSearchBox(const CIntBox& box);
    // The game time of the entry's last spawn and the wait before its next.
    double getLastSpawn() const;
    void setLastSpawn(double time);
    double getWaitTillNextSpawn() const;
    void setWaitTillNextSpawn(double time);
    const CIntBox& getVoxelBoundingBox() const;
    void setVoxelBoundingBox(const CIntBox& box);
    const CBox& getWorldBoundingBox() const;
    void setWorldBoundingBox(const CBox& box);
};
%nodefaultctor CAutomaticMonsterSpawnSystem;
class CAutomaticMonsterSpawnSystem : public ReferenceADR {
public:
    ORB_LIST(CAutomaticMonsterSpawn, EntityClasses)
    double getNextSpawnTime() const;
    void setNextSpawnTime(double seconds);
};

// The server's content operations a mod calls (the game's own; each
// refuses what it cannot use with a log line).
%extend Server {
    int ostrel_createMaterial(const QelGame::TOstrelMaterialInfo* info) { return $self->ostrel_createMaterial(info); }
    int ostrel_createGlobalMaterial(const TOstrelGlobalMaterialInfo* info)
    {
        return $self->ostrel_createGlobalMaterial(info);
    }
    QelGame::GameEntity* createVoxelToolClass(QelGame::CVoxelToolDescription* description)
    {
        return $self->createVoxelToolClass(description);
    }
    QelGame::GameEntity* createDefaultMonster(QelGame::CDefaultMonster* description)
    {
        return $self->createDefaultMonster(description);
    }
    QelGame::EntityClass* createInfoEntity(const CQelString& name) { return $self->createInfoEntity(name); }
    QelGame::EntityClass* addUserEntityClasses(QelGame::EntityClass* entityClass)
    {
        return $self->addUserEntityClasses(entityClass);
    }
    QelGame::EntityClass* getUserEntityClass(int index) const { return $self->getUserEntityClass(index); }
    QelGame::EntityClass* getBlockEntityClass(int blockType) { return $self->getBlockEntityClass(blockType); }
    void addOnGameStart(QelGame::EntityClass* entityClass, int count) { $self->addOnGameStart(entityClass, count); }
    int ostrel_getGenerationID() { return $self->ostrel_getGenerationID(); }
    QelGame::CAutomaticMonsterSpawnSystem* ostrel_getAutomaticSpawnSystem() const
    {
        return $self->ostrel_getAutomaticSpawnSystem();
    }
    bool ostrel_addToVoxelStructure(QelGame::Entity* entity, const CIntBox& box)
    {
        return $self->ostrel_addToVoxelStructure(entity, box);
    }
    void ostrel_removeFromVoxelStructure(QelGame::Entity* entity) { $self->ostrel_removeFromVoxelStructure(entity); }
    QelGame::Entity* ostrel_searchInVoxelStructure(const CIVector3& voxel)
    {
        return $self->ostrel_searchInVoxelStructure(voxel);
    }
    // The edited box of cells goes into the world with its update and water
    // marks; previous is the box grown by one (false, logged, for arrays
    // that do not cover them).
    bool ostrel_setVoxelArray(const CIntBox& box, const CIVector3& unused, Array3DYContainer<TOstrelData>& edited,
                              const Array3DYContainer<TOstrelData>& previous)
    {
        return $self->ostrel_setVoxelArray(box, unused, edited, previous);
    }
    void ostrel_detonation(const CVector3& position, float radius, float strength)
    {
        $self->ostrel_detonation(position, radius, strength);
    }
}

%extend NetSystem {
    bool isLocked(const CIntBox& box) { return $self->isLocked(box); }
    // Writes the container's cells with its minimum at position - offset
    // (mode 5: objects being built).
    void setVoxelArray(const CIVector3& position, const CIVector3& offset,
                       const Array3DYContainer<TOstrelData>& container, int mode)
    {
        $self->setVoxelArray(position, offset, container, mode);
    }
}

// A class is compiled once (its modules register, then it thinks) and
// precached once (its models and sounds).
%extend EntityClass {
    void compile() { $self->compile(); }
    void precache() { $self->precache(); }
    bool isCompiled() { return $self->isCompiled(); }
    bool isPrecached() { return $self->isPrecached(); }
}

} // namespace QelGame

// ---- The item module of a class (GameEntity.getItemModul) and its
// visibility checks: what the inventory shows of an item and when.
%{
#include "item/ItemModul.h"
#include "item/ItemVisibility.h"
%}
namespace QelGame {

ORB_COUNTED(ItemModul)
ORB_COUNTED(ItemVisible)
ORB_COUNTED(ItemCheckInventoryTool)
ORB_COUNTED(ItemCheckInventoryMode)
ORB_COUNTED(ItemNoTrade)
ORB_COUNTED(ItemAbilitiesCheck)

class ItemModul;

// What an inventory view shows, as a visibility check is asked with it:
// whether a trade goes on, the crafting tool in use (empty: none) and the
// category (0: all). Kept out: its entity and HUD pointers (the record
// holds no reference to them); a check asked from Java sees no player.
%nodefaultctor ItemEnvironment;
struct ItemEnvironment {
    bool Trade;
    CQelString InventoryTool;
    int InventoryMode;
};
%extend ItemEnvironment {
    ItemEnvironment() { return new QelGame::ItemEnvironment(); }
}

// Visible always (the base), with the inventory's tool, in the inventory's
// mode, outside trades, or from the player's ability value on.
class ItemVisible : public ReferenceADR {
public:
    ItemVisible();
    virtual bool isVisible(Entity* entity, ItemModul* item, const ItemEnvironment& environment);
};
class ItemCheckInventoryTool : public ItemVisible {
public:
    ItemCheckInventoryTool();
};
class ItemCheckInventoryMode : public ItemVisible {
public:
    ItemCheckInventoryMode();
};
class ItemNoTrade : public ItemVisible {
public:
    ItemNoTrade();
};
class ItemAbilitiesCheck : public ItemVisible {
public:
    ItemAbilitiesCheck();
    ItemAbilitiesCheck(const CQelString& abilityName, int minValue);
};

%define ORB_ITEM(Type, Name)
    const Type& get##Name() const;
    void set##Name(const Type& value);
%enddef
ORB_CHECKED(ItemModul::getItemVisibility, arg2 < 0 || arg2 >= arg1->getItemVisibilityCount(),
            SWIG_JavaIndexOutOfBoundsException, "list index out of range")
// ItemModul's changes: checked with their permission in Permissions.i.
%nodefaultctor ItemModul;
class ItemModul : public EntityModulContainer {
public:
    void addItemVisibility(ItemVisible* condition);
    void insertItemVisibility(int index, ItemVisible* condition);
    ItemVisible* getItemVisibility(int index) const;
    int getItemVisibilityCount() const;
    void deleteItemVisibility(int index);
    void removeItemVisibility(ItemVisible* condition);
    void clearItemVisibility();
    bool allowTrade() const;
    COstrelRecipe* getRecipe() const;
    EntityClass* getGroupClass() const;
    ORB_ITEM(int, UseType)
    ORB_ITEM(int, OzeBlockType)
    ORB_ITEM(double, PickUpTime)
    ORB_ITEM(double, DropTime)
    ORB_ITEM(double, EquipTime)
    ORB_ITEM(double, UnEquipTime)
    ORB_ITEM(double, UseTime)
    ORB_ITEM(double, UnUseTime)
    ORB_ITEM(CQelString, Item_Icon_Primary)
    ORB_ITEM(CQelString, Item_Icon_Secondary)
    ORB_ITEM(int, Item_Icon_Mode)
    ORB_ITEM(float, Cost)
    ORB_ITEM(float, Weight)
    ORB_ITEM(bool, GroupAble)
    ORB_ITEM(int, ListPosition)
    ORB_ITEM(CQelString, ItemName)
    ORB_ITEM(CQelString, ItemDescription)
    ORB_ITEM(bool, ItemIsBook)
    ORB_ITEM(CQelString, ItemBookText)
    ORB_ITEM(CQelString, HelpString)
    ORB_ITEM(CQelString, InventoryTool)
    ORB_ITEM(int, InventoryMode)
    ORB_ITEM(bool, UseAble)
    ORB_ITEM(int, Priority)
};
ORB_GAME_CAST(ItemModul, EntityModul)

%extend GameEntity {
    QelGame::ItemModul* getItemModul() const { return $self->getItemModul(); }
}
// A recipe item's own visibility checks, one reference each.
%extend TOstrelRecipeInfo {
    void addItemVisible(QelGame::ItemVisible* condition) { $self->addItemVisible(condition); }
}

} // namespace QelGame
