// The game as a mod reaches it: the server, its world and players, the
// entities with their classes and modules, the game rules and the values of
// the module graph. Everything here belongs to the engine: Java makes none of
// it but a mod's own entity classes, and the proxies of the counted ones hold
// a reference like the mod parts. The server is not counted and not Java's
// to free: it has no delete_.

// Constants read a fixed value and answer on any thread: Java sets up the
// constants where a mod first names one, and a refusal there would leave
// them unusable for every mod.
%noallowexception;

// The block types the terrain generators produce.
%constant int btAir = btAir;
%constant int btDirt = btDirt;
%constant int btStone = btStone;
%constant int btSand = btSand;
%constant int btGravel = btGravel;
%constant int btClay = btClay;
%constant int btCoal = btCoal;
%constant int btIronOre = btIronOre;
%constant int btGoldOre = btGoldOre;
%constant int btDiamondOre = btDiamondOre;
%constant int btPetroleum = btPetroleum;
%constant int btSiliconOre = btSiliconOre;
%constant int btGranite = btGranite;
%constant int btVisibleNeutronium = btVisibleNeutronium;
%constant int btSnow = btSnow;
%constant int btLimestone = btLimestone;
%constant int btSulfur = btSulfur;

// The game's own block types (a voxel's type, TOstrelData.getType) and the
// materials its blocks are painted with (TOstrelBlockInfo.setMaterial), by
// the name the game gives them; the values are those of the voxel content
// (JavaApiIndex checks them against its table).
%constant int btBrick = 17;
%constant int btBrickStone = 48;
%constant int btBrickRound = 47;
%constant int btPlanks = 46;
%constant int btGlass = 210;
%constant int btGrid = 132;
%constant int btGridCoarse = 216;
%constant int btGrate = 213;
%constant int btGrateCoarse = 217;
%constant int btRailing = 214;
%constant int btConcrete = 18;
%constant int btStones = 44;
%constant int btStreet = 4;
%constant int btRedSand = 206;
%constant int btIce = 8;
%constant int btCobbleStone = 16;
%constant int btSteelConcrete = 19;
%constant int btNeutronium = 7;
%constant int btRedColor = 136;
%constant int btGreenColor = 137;
%constant int btBlueColor = 138;
%constant int btBlackColor = 139;
%constant int btIndigo = 166;
%constant int btCotton = 168;
%constant int btLime = 144;
%constant int btIron = 149;
%constant int btGold = 150;
%constant int btCopper = 151;
%constant int btTitan = 152;
%constant int btCarbon = 153;
%constant int btLithiumOre = 26;
%constant int btChromOre = 27;
%constant int btCopperOre = 28;
%constant int btAluOre = 29;
%constant int btTitanOre = 31;
%constant int btSandwall = 32;
%constant int btGraniteWall = 207;
%constant int btSandstone = 34;
%constant int btSandstoneWall = 205;
%constant int btBarkdust = 10;
%constant int btStoneWall = 45;
%constant int btClayWall = 20;
%constant int btIvy = 51;
%constant int btMetalFloor = 49;
%constant int btTiles = 50;
%constant int btFence = 215;
%constant int btWoodUser = 95;
%constant int btCactus = 53;
%constant int meBrick = 10;
%constant int meBrickStone = 90;
%constant int meBrickRound = 89;
%constant int mePlanks = 91;
%constant int meGlass = 204;
%constant int meGrid = 212;
%constant int meGridCoarse = 210;
%constant int meGrate = 207;
%constant int meGrateCoarse = 211;
%constant int meRailing = 208;
%constant int meConcrete = 11;
%constant int meStones = 87;
%constant int meStreet = 75;
%constant int meSand = 2;
%constant int meRedSand = 203;
%constant int meIce = 74;
%constant int meGravel = 5;
%constant int meClay = 4;
%constant int meCobbleStone = 9;
%constant int meSteelConcrete = 12;
%constant int meCoal = 6;
%constant int meRedColor = 157;
%constant int meGreenColor = 158;
%constant int meBlueColor = 159;
%constant int meBlackColor = 160;
%constant int meIndigo = 170;
%constant int meCotton = 171;
%constant int meLime = 161;
%constant int meLimestone = 162;
%constant int meSulfur = 163;
%constant int meIron = 164;
%constant int meGold = 165;
%constant int meCopper = 166;
%constant int meTitan = 167;
%constant int meCarbon = 168;
%constant int meIronOre = 7;
%constant int meGoldOre = 73;
%constant int meDiamondOre = 78;
%constant int mePetroleum = 82;
%constant int meLithiumOre = 83;
%constant int meChromOre = 85;
%constant int meCopperOre = 79;
%constant int meAluOre = 81;
%constant int meSiliconOre = 84;
%constant int meTitanOre = 80;
%constant int meSandwall = 77;
%constant int meGranite = 8;
%constant int meBarkdust = 72;
%constant int meIvy = 94;
%constant int meMetalFloor = 92;
%constant int meTiles = 93;
%constant int meFence = 209;
%constant int meSnow = 97;
%constant int meCactus = 96;
// The tool kinds: the entry of a block type's tool table a voxel tool digs
// with (CVoxelToolDescription.setOstrelTool); 9 and 10 collect every dug
// voxel, respectively water, without the table.
%constant int tkEarth = 0;
%constant int tkUniversal = 1;
%constant int tkPlant = 3;
%constant int tkStone = 4;
%constant int tkCollect = 9;
%constant int tkWater = 10;
// A block description's kind (TOstrelBlockInfo.setType).
%constant int bkSolid = 0;
%constant int bkVoxel = 1;
%constant int bkPlant = 2;
%constant int bkLeaf = 3;
// An item's icon mode (TOstrelItemInfo.setIconMode, CBaseEntityDescription.setIconMode).
%constant int icNormal = 0;
%constant int icNormal64 = 1;
%constant int icRecipe = 2;
%constant int icSeed = 3;
%constant int icTool = 4;

// Class.cast(base) of a game class: the object as that class (a checked
// dynamic_cast); null when it is of another kind.
%define ORB_GAME_CAST(Class, Base)
%extend Class {
    static QelGame::Class* cast(QelGame::Base* object) { return dynamic_cast<QelGame::Class*>(object); }
}
%enddef

class COstrelEntity;

namespace QelGame {

// The body groups that keep a voxel object from being placed, and those the
// world checks against (read from the game's own constants).
%constant int VOXEL_PLACECHECK = QelGame::VOXEL_PLACECHECK;
%constant int VOXEL_WORLDCHECK = QelGame::VOXEL_WORLDCHECK;

// The collision classes of world bodies (a body of class c is in the group
// with bit c set).
%constant int COLLIDE_CLASS_WORLD = QelGame::COLLIDE_CLASS_WORLD;
%constant int COLLIDE_CLASS_ITEM = QelGame::COLLIDE_CLASS_ITEM;
%constant int COLLIDE_CLASS_MONSTER = QelGame::COLLIDE_CLASS_MONSTER;
%constant int COLLIDE_CLASS_PLAYER = QelGame::COLLIDE_CLASS_PLAYER;
%constant int COLLIDE_CLASS_SOLID = QelGame::COLLIDE_CLASS_SOLID;
%constant int COLLIDE_CLASS_WATER = QelGame::COLLIDE_CLASS_WATER;
%constant int COLLIDE_CLASS_TRIGGER = QelGame::COLLIDE_CLASS_TRIGGER;
%constant int COLLIDE_CLASS_CLIPMONSTER = QelGame::COLLIDE_CLASS_CLIPMONSTER;
%constant int COLLIDE_CLASS_CLIPLAYER = QelGame::COLLIDE_CLASS_CLIPLAYER;
%constant int COLLIDE_CLASS_NONE = QelGame::COLLIDE_CLASS_NONE;
%constant int COLLIDE_CLASS_PUSHABLE = QelGame::COLLIDE_CLASS_PUSHABLE;
%constant int COLLIDE_CLASS_ALLSOLID = QelGame::COLLIDE_CLASS_ALLSOLID;

// The flags of an entity's modify state (the player's god, fly, no-target
// and build modes).
%constant int QEL_MODIFYFLAGS_GOD_MODE = QelGame::QEL_MODIFYFLAGS_GOD_MODE;
%constant int QEL_MODIFYFLAGS_FLY = QelGame::QEL_MODIFYFLAGS_FLY;
%constant int QEL_MODIFYFLAGS_NOTARGET = QelGame::QEL_MODIFYFLAGS_NOTARGET;
%constant int QEL_MODIFYFLAGS_BUILD_MODE = QelGame::QEL_MODIFYFLAGS_BUILD_MODE;

// Entity states.
%constant int esNone = QelGame::esNone;
%constant int esWorld = QelGame::esWorld;
%constant int esInventory = QelGame::esInventory;
%constant int esUseAble = QelGame::esUseAble;
%constant int esEquiped = QelGame::esEquiped;
%constant int esUsed = QelGame::esUsed;

} // namespace QelGame

// The rest is checked again (fields too); a feature set inside a namespace
// would stay there.
%allowexception;

// A physics material the server hands out (its class: BindContent.i).
class CQelPHMaterial;
ORB_COUNTED(CQelPHMaterial)

namespace QelGame {

class Entity;
class EntityClass;
class EntityInstance;
class GameEntity;
// A placeable object's description; mods fill it through the game's classes.
class CVoxelMeshDescription;
class EntityModul;
class GameRulesModul;
class GameAbilities;
class BaseGameAbility;
class BaseMovementModul;
class InventoryModul;
class CDefaultMonster;

ORB_COUNTED(NetEntity)
ORB_COUNTED(NetPlayer)
ORB_COUNTED(NetSystem)
ORB_COUNTED(BaseEntity)
ORB_COUNTED(Entity)
ORB_COUNTED(EntityInterface)
ORB_COUNTED(EntityInstance)
ORB_COUNTED(ClassSystem)
ORB_COUNTED(EntityClass)
ORB_COUNTED(GameEntity)
// Declared with the other content (BindContent.i); held here already, where
// the server hands one out.
ORB_COUNTED(CDefaultMonster)
ORB_COUNTED(COstrelToolInfo)
ORB_COUNTED(CAutomaticMonsterSpawnSystem)
ORB_COUNTED(ItemModul)
ORB_COUNTED(EntityModul)
ORB_COUNTED(EntityModulContainer)
ORB_COUNTED(EntityGlobalModul)
ORB_COUNTED(EntityLocalModul_Creator)
ORB_COUNTED(EntityLocalModulAnchor)
ORB_COUNTED(EntityLocalModul)
ORB_COUNTED(BaseDeliverParam)
ORB_COUNTED(ForeignIntParam)
ORB_COUNTED(ForeignFloatParam)
ORB_COUNTED(ForeignBoolParam)
ORB_COUNTED(ForeignStringParam)
ORB_COUNTED(GameRulesEvent)
ORB_COUNTED(GameRulesModul)
ORB_COUNTED(FirstPersonGameRules)
ORB_COUNTED(GameAbilities)
ORB_COUNTED(GameAbilityGroup)
ORB_COUNTED(BaseGameAbility)
ORB_COUNTED(BoolGameAbility)
ORB_COUNTED(IntGameAbility)
ORB_COUNTED(LevelGameAbility)
ORB_COUNTED(StringGameAbility)
ORB_COUNTED(BaseMovementModul)
ORB_COUNTED(InventoryModul)

%nodefaultctor NetEntity;
class NetEntity : public ReferenceADR {
public:
    virtual Entity* getUserData();
    virtual CVector3 getPosition();
    virtual void setPosition(const CVector3& position);
    virtual CBox getBoundingBox();
    virtual CVector3 getVelocity();
    virtual float getMass();
    virtual void setSelfMove(const CVector3& velocity);
    virtual void addLinearImpulse(const CVector3& impulse);
};

%nodefaultctor NetPlayer;
class NetPlayer : public ReferenceADR {
public:
    virtual void sendMessageString(int value, int kind, const CQelString& text);
    virtual void updatePlayerPosition();
    virtual void setEyePos(const CVector3& offset);
    virtual void setViewMode(int mode);
    virtual void changeToMenu();
};

%nodefaultctor NetSystem;
class NetSystem : public ReferenceADR {
public:
    virtual NetEntity* createEntity(const CVector3& position);
    virtual CVector3 getGravity();
    virtual void setGravity(const CVector3& gravity);
    virtual double getDayTime();
    virtual void setDayTime(double seconds);
    virtual int getCurrentDay();
    virtual bool isInWater(const CVector3& point);
    virtual CVector3 voxelToPosition(const CIVector3& voxel);
    virtual void precacheSound(const CQelString& file);
    // Copies the world's cells of the box, moved by the offset, into the
    // cells of the container that lie there.
    virtual void getVoxelArray(const CIntBox& box, const CIVector3& offset, Array3DYContainer<TOstrelData>& container);
};

%nodefaultctor BaseEntity;
class BaseEntity : public ReferenceADR {
};

%nodefaultctor Entity;
class Entity : public BaseEntity {
public:
    virtual bool isDestroyed();
    virtual int getEntityState();
    virtual bool isDead();
    virtual CVector3 getPosition();
    virtual CBox getBoundingBox();
    virtual CVector3 getDirection();
    virtual CIVector3 getVoxelPosition();
    virtual void ei_setPosition(const CVector3& position);
    virtual CVector3 ei_getPosition();
    virtual NetEntity* ei_getEntity();
    virtual NetPlayer* ei_getPlayer();
    virtual int getAbilityAsInt(const CQelString& ability);
    virtual CQelString getAbilityAsString(const CQelString& ability);
    virtual void addIntToAbility(const CQelString& ability, int value);
    virtual void sendMessageString(int channel, int kind, const CQelString& text);
    EntityClass* getEntityClass() const;
    Entity* getInventoryParent() const;
    Entity* getTopHolder();
    int getThinkCount() const;
};

%nodefaultctor EntityInterface;
class EntityInterface : public Entity {
};

%nodefaultctor EntityInstance;
class EntityInstance : public EntityInterface {
public:
    GameEntity* getGameEntityClass() const;
};
// The game's entities are entity instances.
ORB_GAME_CAST(EntityInstance, Entity)

%nodefaultctor EntityClass;
// Where a class stands in the game's class hierarchy. Its description
// stays the engine's (the class tree is not a mod's to change); a mod asks
// by name.
%nodefaultctor ClassSystem;
class ClassSystem : public BaseEntity {
};
%extend ClassSystem {
    // Whether the class's description or one of its ancestors has exactly
    // the name; false without a description or for an empty name.
    bool isOfClassNamed(const CQelString& name)
    {
        QelGame::GameClassDescription* description = $self->getClassDescription();
        return description != nullptr && description->matchesName(name);
    }
}

class EntityClass : public ClassSystem {
public:
    virtual CQelString getEntityName();
    virtual CQelString getVisibleName();
    virtual int getInstancedEntityCount();
    virtual int getEntityModulCount();
    virtual EntityModul* getEntityModulByIndex(int index);
    virtual EntityModul* getEntityModulByClassName(const CQelString& className);
    virtual EntityModul* getEntityModulByName(const CQelString& name);
};

// A mod makes its own entity classes: new GameEntity(server, name) is
// registered under the name with the server's entity factory (so its
// entities are made by name and read back from a save); a name the factory
// knows already, an empty one or no server throws IllegalArgumentException.
// The mod adds the class's modules, then compiles it.
%nodefaultctor GameEntity;
class GameEntity : public EntityClass {
public:
    GameRulesModul* getGameRules() const;
    InventoryModul* getInventory() const;
    BaseMovementModul* getMovement() const;
    void setMovement(BaseMovementModul* modul);
    bool getNeedEntity() const;
    void setNeedEntity(bool needEntity);
    virtual void compile();
};
%extend GameEntity {
    GameEntity(QelGame::Server* server, const CQelString& name)
    {
        return Orbendal::makeModEntityClass(server, name);
    }
}

%nodefaultctor EntityModul;
class EntityModul : public BaseEntity {
public:
    virtual CQelString getCategory();
    virtual EntityClass* getEntityClass();
    virtual CQelString getName();
};

%nodefaultctor EntityModulContainer;
class EntityModulContainer : public EntityModul {
};

// The local module parts that code attaches to a class (an anchor in the
// class's module tree, its creator, the part shared by the class and one
// part per entity), read only: a mod finds an anchor among a class's
// modules (EntityLocalModulAnchor.cast) and reads what it holds; setting a
// creator or a part is the module machinery's.
class EntityLocalModul;
%nodefaultctor EntityGlobalModul;
class EntityGlobalModul : public ReferenceADR {
};

%nodefaultctor EntityLocalModul_Creator;
class EntityLocalModul_Creator : public ReferenceADR {
};

%nodefaultctor EntityLocalModulAnchor;
class EntityLocalModulAnchor : public EntityModulContainer {
public:
    EntityLocalModul_Creator* getCreator() const;
    EntityGlobalModul* getGlobalModul() const;
};
%extend EntityLocalModulAnchor {
    // The entity's local part; null when it has none, and for an entity of
    // another class (whose data is laid out for its own class: the anchor's
    // slot would read another field there).
    EntityLocalModul* getInstance(EntityInterface* entity)
    {
        if (entity == nullptr || entity->getEntityClass() != $self->getEntityClass())
            return nullptr;
        return $self->getInstance(entity);
    }
}
ORB_GAME_CAST(EntityLocalModulAnchor, EntityModul)

%nodefaultctor EntityLocalModul;
class EntityLocalModul : public ReferenceADR {
public:
    EntityInterface* getEntity() const;
    EntityLocalModulAnchor* getAnchor() const;
    EntityGlobalModul* getGlobalModul() const;
    NetSystem* getNetSystem() const;
    NetEntity* getNetEntity() const;
};

// The typed values of a remote call that a mod makes (a text, a number, an
// int, a yes/no), the mod's own records: making and filling one changes no
// game state. The base's direction flag is read only.
%nodefaultctor BaseDeliverParam;
class BaseDeliverParam : public ReferenceADR {
public:
    %immutable;
    bool m_write;
    %mutable;
};

%define ORB_FOREIGN_PARAM(Class, Type)
class Class : public BaseDeliverParam {
public:
    Class();
    Type getData() const;
    void setData(const Type& value);
};
%enddef
ORB_FOREIGN_PARAM(ForeignIntParam, int)
ORB_FOREIGN_PARAM(ForeignFloatParam, float)
ORB_FOREIGN_PARAM(ForeignBoolParam, bool)
ORB_FOREIGN_PARAM(ForeignStringParam, CQelString)

%nodefaultctor GameRulesEvent;
class GameRulesEvent : public ReferenceADR {
public:
    float getInterval_Start() const;
    float getInterval_End() const;
    int32_t getType() const;
    int32_t getSubType() const;
    bool getDefault() const;
};

%nodefaultctor GameRulesModul;
class GameRulesModul : public EntityModulContainer {
public:
    virtual bool isDead(EntityInterface* entity);
    GameRulesEvent* createGameEvent(int32_t type, int32_t subType, float intervalStart, float intervalEnd,
                                    bool isDefault);
    void fireGameEvent(EntityInterface* entity, int32_t type, int32_t subType, float value);
    GameRulesEvent* findGameEvent(int32_t type, int32_t subType, float value);
    int getManagerCount() const;
};

%nodefaultctor FirstPersonGameRules;
class FirstPersonGameRules : public GameRulesModul {
public:
    virtual void hurtNoSource(EntityInterface* entity, float amount, int damageType);
    bool getHurtAble() const;
    float getMaxHealth() const;
    float getStartHealth() const;
    virtual float getHealth(EntityInterface* entity);
    virtual void setHealth(EntityInterface* entity, float health);
    virtual float getHealthProcent(EntityInterface* entity);
    float getDamageFactor(int type) const;
    GameAbilities* getAbilities() const;
};
ORB_GAME_CAST(FirstPersonGameRules, GameRulesModul)

// The abilities of a player's rules: the set, its groups and the abilities
// of each kind, read and changed per entity.
%nodefaultctor GameAbilities;
class GameAbilities : public EntityModulContainer {
public:
    virtual BaseGameAbility* getAbilityByName(const CQelString& name);
    virtual int getAbilityAsInt(Entity* entity, const CQelString& name);
    virtual bool hasAbility(Entity* entity, const CQelString& name);
    virtual void addIntToAbility(Entity* entity, const CQelString& name, int amount);
    virtual CQelString getAbilityAsString(Entity* entity, const CQelString& name);
};

%nodefaultctor GameAbilityGroup;
class GameAbilityGroup : public EntityModulContainer {
public:
    const CQelString& getPublicName() const;
    int getViewMode() const;
};

%nodefaultctor BaseGameAbility;
class BaseGameAbility : public EntityModulContainer {
public:
    virtual int getValueAsInt(Entity* entity);
    virtual void addValueAsInt(Entity* entity, int amount);
    const CQelString& getPublicName() const;
    GameAbilities* getGameAbilities() const;
};

%nodefaultctor BoolGameAbility;
class BoolGameAbility : public BaseGameAbility {
public:
    bool getValue(Entity* entity);
    void setValue(Entity* entity, const bool& value);
};
ORB_GAME_CAST(BoolGameAbility, BaseGameAbility)

%nodefaultctor IntGameAbility;
class IntGameAbility : public BaseGameAbility {
public:
    int getValue(Entity* entity);
    void setValue(Entity* entity, const int& value);
    int getDefaultValue() const;
};
ORB_GAME_CAST(IntGameAbility, BaseGameAbility)

%nodefaultctor LevelGameAbility;
class LevelGameAbility : public BaseGameAbility {
public:
    int getValue(Entity* entity);
    void setValue(Entity* entity, const int& value);
    int getMaxValue() const;
};
ORB_GAME_CAST(LevelGameAbility, BaseGameAbility)

%nodefaultctor StringGameAbility;
class StringGameAbility : public BaseGameAbility {
public:
    CQelString getValue(Entity* entity);
    void setValue(Entity* entity, const CQelString& value);
    const CQelString& getDefaultValue() const;
};
ORB_GAME_CAST(StringGameAbility, BaseGameAbility)

// The values of the module graph, read for an entity. An IValue is a face of
// a counted module: its proxy holds the module.
%nodefaultctor IValue;
template <class T>
class IValue {
public:
    virtual T getValue(Entity* context);
};
%define ORB_VALUE_FACE(Name, T)
%feature("unref") IValue<T> "Orbendal::javaReleaseFace($this);"
%typemap(out) IValue<T>* %{
    Orbendal::javaHoldFace($1);
    *($&1_ltype)&$result = $1;
%}
%typemap(javaout) IValue<T>* {
    long cPtr = $jnicall;
    return (cPtr == 0) ? null : new $javaclassname(cPtr, true);
  }
%template(Name) IValue<T>;
%enddef
ORB_VALUE_FACE(IValue_int, int)
ORB_VALUE_FACE(IValue_float, float)
ORB_VALUE_FACE(IValue_double, double)
ORB_VALUE_FACE(IValue_bool, bool)
ORB_VALUE_FACE(IValue_QEL_UINT64, uint64_t)
ORB_VALUE_FACE(IValue_CQelString, CQelString)
ORB_VALUE_FACE(IValue_CVector3, CVector3)
ORB_VALUE_FACE(IValue_CVector4, CVector4)
ORB_VALUE_FACE(IValue_Entity, QelGame::Entity*)

// A module holding one constant; its value is read through its IValue. A
// cast from a module of a class holds the module like every module proxy.
ORB_COUNTED(FixedModul<int>)
ORB_COUNTED(FixedModul<float>)
ORB_COUNTED(FixedModul<double>)
ORB_COUNTED(FixedModul<bool>)
ORB_COUNTED(FixedModul<uint64_t>)
ORB_COUNTED(FixedModul<CQelString>)
ORB_COUNTED(FixedModul<CVector3>)
ORB_COUNTED(FixedModul<CVector4>)
%nodefaultctor FixedModul;
template <class T>
class FixedModul : public EntityModul {
public:
    virtual IValue<T>* getValueInterface();
    void setValue(const T& value);
};
%extend FixedModul {
    static QelGame::FixedModul<T>* cast(QelGame::EntityModul* object)
    {
        return dynamic_cast<QelGame::FixedModul<T>*>(object);
    }
}
%template(FixedModul_int) FixedModul<int>;
%template(FixedModul_float) FixedModul<float>;
%template(FixedModul_double) FixedModul<double>;
%template(FixedModul_bool) FixedModul<bool>;
%template(FixedModul_QEL_UINT64) FixedModul<uint64_t>;
%template(FixedModul_CQelString) FixedModul<CQelString>;
%template(FixedModul_CVector3) FixedModul<CVector3>;
%template(FixedModul_CVector4) FixedModul<CVector4>;

} // namespace QelGame

// Lists the server fills (entities by name or class). The list holds each
// entity it lists; an index outside it throws IndexOutOfBoundsException
// "vector index out of range".
%rename(vector_Entity) Orbendal::CJavaEntityList;
ORB_CHECKED(Orbendal::CJavaEntityList::get, arg2 < 0 || arg2 >= arg1->size(), SWIG_JavaIndexOutOfBoundsException,
            "vector index out of range")
namespace Orbendal {
class CJavaEntityList {
public:
    CJavaEntityList();
    int size() const;
    bool isEmpty() const;
    void clear();
    void add(QelGame::Entity* entity);
    QelGame::Entity* get(int index) const;
};
} // namespace Orbendal
// The same for entity classes (an inventory's item classes) and for entity
// instances (the server's entities of a class).
%define ORB_HELD_LIST(Name, List, Type)
%rename(Name) Orbendal::List;
ORB_CHECKED(Orbendal::List::get, arg2 < 0 || arg2 >= arg1->size(), SWIG_JavaIndexOutOfBoundsException,
            "vector index out of range")
namespace Orbendal {
class List {
public:
    List();
    int size() const;
    bool isEmpty() const;
    void clear();
    void add(QelGame::Type* entry);
    QelGame::Type* get(int index) const;
};
} // namespace Orbendal
%enddef
ORB_HELD_LIST(vector_EntityClass, CJavaEntityClassList, EntityClass)
ORB_HELD_LIST(vector_EntityInstance, CJavaEntityInstanceList, EntityInstance)

namespace QelGame {

// Crafting recipes and the item records the server's builders read. A mod
// makes and fills them; the cells and the result are written, not read.
%{
#include "item/ItemInfo.h"
#include "item/ItemRecipe.h"
%}
} // namespace QelGame

class TOstrelOneElement {
public:
    TOstrelOneElement(const CQelString& entityClass, int count);
    int getCount() const;
    const CQelString& getEntityClass() const;
};

// A size that is negative or of more than 4096 cells makes a recipe that
// never matches; writes outside the grid are ignored.
ORB_COUNTED(COstrelRecipe)
class COstrelRecipe : public ReferenceADR {
public:
    COstrelRecipe(int count);
    COstrelRecipe(int width, int height);
    int getWidth() const;
    int getHeight() const;
    void setData(int index, const TOstrelOneElement& element);
    void setCell(int x, int y, const TOstrelOneElement& element);
    void setResult(const TOstrelOneElement& result);
    const CQelString& getTool() const;
    void setTool(const CQelString& tool);
    bool getOnlySingleCraft() const;
    void setOnlySingleCraft(bool only);
    int getExperiencePoints() const;
    void setExperiencePoints(int points);
    bool containsElement(const CQelString& name) const;
};

namespace QelGame {

struct TOstrelItemInfo {
    CQelString Name;
    CQelString PublicName;
    CQelString Description;
    float Cost;
    float Weight;
    int ListPosition;
    int IconMode;
    CQelString Help;
    CQelString Icon1File;
    CQelString Icon1XMLName;
    CQelString Icon2File;
    CQelString Icon2XMLName;
    CQelString Icon1FileXML;
    CQelString Icon2FileXML;
    bool UseAble;
};

// A mod's recipe grants no experience points.
struct TOstrelRecipeInfo : public TOstrelItemInfo {
    TOstrelRecipeInfo();
    CQelString ResultEntity;
    CQelString Tool;
    bool OnlySingleCraft;
    int ResultCount;
    void addIngredient(const CQelString& name, int count);
    int getIngredientCount() const;
};

// A block a mod makes (Server::ostrel_createBlock): the item part first
// (Name is its class name and the key of its block type), then the block's
// values; the server builds a block description from them. A new record
// has a tool table of its own where no tool digs (setToolValue gives a tool
// kind 0 .. 10 its digging value: below 0 marks it, 0 clears it).
%{
#include "content/blocks/OstrelBlockInfo.h"
#include "content/VoxelMeshDescription.h"
#include "server/AdditionalVoxelMaterial.h"
%}
struct TOstrelBlockInfo : public TOstrelItemInfo {
    TOstrelBlockInfo();
    CQelString GeneralMaterial;
    int Type;
    int Material;
    bool BurnAble;
    bool PlaceSingle;
    bool CanTakeLiquid;
    bool DeleteOnPickUp;
    bool TotalFilled;
    bool BlockSnow;
    float Health;
    bool PlaceAble;
    bool NoPenShape;
    float ExplosionResistance;
};
%extend TOstrelBlockInfo {
    void setToolValue(int kind, float value)
    {
        if (!$self->ToolInfo)
            $self->ToolInfo = new QelGame::COstrelToolInfo();
        $self->ToolInfo->setEntry(kind, value);
    }
}

// One additional texture of a building block type; a mod hands it to
// Server::ostrel_addAdditionalVoxelMaterial in its loadGlobalMaterials
// hook. The mapping defaults to (8, 8, 8, 8), the repeat to 8.
ORB_COUNTED(CAdditionalVoxelMaterial)
class CAdditionalVoxelMaterial : public ReferenceADR {
public:
    CAdditionalVoxelMaterial(const CQelString& uniqueName, const CQelString& fileName, int blockType,
                             const CIVector4& blockMapping = CIVector4(8, 8, 8, 8), int globalRepeat = 8);
    CQelString getUniqueName() const;
    void setUniqueName(const CQelString& name);
    CQelString getFileName() const;
    void setFileName(const CQelString& name);
    int getBlockType() const;
    void setBlockType(int type);
    CIVector4 getBlockMapping() const;
    void setBlockMapping(const CIVector4& mapping);
    int getGlobalRepeat() const;
    void setGlobalRepeat(int repeat);
};

// The plant life cycles of the world (Server.getPlantLifeCycle): each cycle
// names its phases in order, each phase its kind (0 the growing seed or
// sapling, 1 the grown plant, 2 the ripe plant with seeds, 3 a palm's
// crown), the block type it is registered as, the type it
// grows into and the type left when it is taken. A mod reads them; the cycles
// and their phases stay the server's.
%{
#include "plant/PlantLifeCycle.h"
%}
ORB_COUNTED(PlantOneLifeCycle)
ORB_COUNTED(PlantLifeCycle)
%nodefaultctor PlantOneLifeCycle;
class PlantOneLifeCycle : public ReferenceADR {
public:
    int32_t getKind() const;
    int32_t getBlockType() const;
    int32_t getMaterial() const;
    int32_t getAfterPickUpType() const;
    bool getGrows() const;
    int32_t getGrowsIntoType() const;
    bool getDeleteOnPickUp() const;
};
%nodefaultctor PlantLifeCycle;
class PlantLifeCycle : public ReferenceADR {
public:
    CQelString getName() const;
    PlantOneLifeCycle* getPhase(int index) const;
    int getPhaseCount() const;
};

// The game server. Players are entity instances; the first of them is the
// local player.
%nodefaultctor Server;
%nodefaultdtor Server;
class Server : public CQelOB {
public:
    int getEntityCount() const;
    Entity* getEntity(int index) const;
    Entity* getEntityByName(const CQelString& name) const;
    int getPlayersCount() const;
    EntityInstance* getPlayer(int index) const;
    EntityInstance* getPlayerByNet(NetPlayer* player) const;
    NetPlayer* getFirstNetPlayer() const;
    bool hasEntityClass(const CQelString& className);
    CQelString getItemNameOfClass(const CQelString& name) const;
    virtual int getMaterialID(const CQelString& name);
    int getGlobalMaterialID(const CQelString& name);
    int getUserEntityClassCount() const;
    int getStartItemCount() const;
    float getMinPlayerDistance(const CVector3& position) const;
    bool isDay() const;
    bool isNight() const;
    bool isOneSecondImpulse() const;
    bool getGodMode();
    void setGodMode(bool on);
    bool getFlyMode();
    void setFlyMode(bool on);
    bool getNoTarget();
    void setNoTarget(bool on);
    int getAuxValue() const;
    void setAuxValue(int value);
    // The item builders: a refused class (a name in use, a health that is
    // no number, a recipe naming no item class) is null, with a log line.
    GameEntity* createSimpleInventoryItem(const CQelString& name, const CQelString& itemName,
                                          const CQelString& itemDescription, const CQelString& icon,
                                          int gravityLevel, const CQelString& model, float weight, float cost,
                                          float health, ReferenceADR* ignored);
    GameEntity* createBookItem(const CQelString& name, const CQelString& itemName,
                               const CQelString& itemDescription, const CQelString& icon, int gravityLevel,
                               const CQelString& model, float weight, float cost, const CQelString& bookText,
                               ReferenceADR* ignored);
    GameEntity* finishedBookItem(const CQelString& name, const CQelString& itemName,
                                 const CQelString& itemDescription, const CQelString& icon, int gravityLevel,
                                 const CQelString& model, float weight, float cost, const CQelString& bookText,
                                 ReferenceADR* ignored);
    virtual GameEntity* ostrel_createRecipe(const TOstrelRecipeInfo& info);
    // The block type of the mod's new block; -1 (logged) when refused.
    virtual int ostrel_createBlock(const TOstrelBlockInfo& info);
    // The class of a placeable object; null (logged) when refused.
    virtual GameEntity* ostrel_createVoxelMeshEntity(CVoxelMeshDescription* description);
    // Null is refused (logged).
    CAdditionalVoxelMaterial* ostrel_addAdditionalVoxelMaterial(CAdditionalVoxelMaterial* material);
    // The tool, projectile and inventory entity builders: a bad number, a
    // vector that is no finite number, a negative ray count, a model
    // outside the game folder or a missing ammunition class is null, with
    // a log line.
    GameEntity* createSimpleHandTool(const CQelString& name, const CQelString& itemName,
                                     const CQelString& itemDescription, const CQelString& icon, int gravityLevel,
                                     const CQelString& worldModel, const CQelString& firstPersonModel,
                                     const CVector3& hangInPosition, const CVector3& hangInRotation,
                                     const CVector3& hangInScale, const CQelString& attackAnimation, float weight,
                                     float cost, float baseDamage, int rayCount, float senderRadius,
                                     float rayLength, const CVector3& ignoredVector, int toolType,
                                     ReferenceADR* ignoredReference);
    GameEntity* createSimpleBullet(const CQelString& name, const CQelString& itemName,
                                   const CQelString& itemDescription, const CQelString& icon, int gravityLevel,
                                   const CQelString& model, float weight, float cost, float damage, float speed,
                                   int moveMode, int rotateMode, ReferenceADR* ignoredReference);
    GameEntity* createInventoryEntity(const CQelString& name, const CQelString& model, const CQelString& itemName,
                                      const CQelString& itemDescription, EntityClass* entityClass, int startCount,
                                      ReferenceADR* ignoredReference);
    // Objects of the world population, added while the mods load them.
    void ostrel_addEntity(COstrelEntity* object);
    // A new description of a built-in monster (slots 0 to 15); null
    // outside them.
    CDefaultMonster* describeBuiltInMonster(int slot);
    // The built-in monster class of the slot; null outside them.
    GameEntity* getMonsterClass(int slot) const;
    // The plant life cycles in their fixed order; null outside them.
    int getPlantLifeCycleCount() const;
    PlantLifeCycle* getPlantLifeCycle(int index) const;
};
%extend Server {
    // A monster class of the description, compiled, precached and
    // registered under its Name as name and editor class name; no
    // description, an empty or taken name throws IllegalArgumentException.
    QelGame::GameEntity* createMonsterClass(QelGame::CDefaultMonster* description)
    {
        return Orbendal::makeModMonsterClass($self, description);
    }
    // A new entity of the class registered under the name, in the world at
    // the position; null (logged) for an unknown name.
    QelGame::Entity* createEntity(const CQelString& name, const CVector3& position)
    {
        return $self->createEntity(name, position, QelGame::NetRotation());
    }
    // The lists a mod fills are its own kind (they hold what they list).
    void getEntitiesByName(const CQelString& name, Orbendal::CJavaEntityList* list) const
    {
        std::vector<QelGame::Entity*> found;
        $self->getEntitiesByName(name, &found);
        if (list)
            list->append(found);
    }
    void getEntitiesOfClass(QelGame::EntityClass* entityClass, Orbendal::CJavaEntityList* list) const
    {
        std::vector<QelGame::Entity*> found;
        $self->getEntitiesOfClass(entityClass, &found);
        if (list)
            list->append(found);
    }
    void getEntitiesOfClass(QelGame::EntityClass* entityClass, Orbendal::CJavaEntityInstanceList* list) const
    {
        std::vector<QelGame::Entity*> found;
        $self->getEntitiesOfClass(entityClass, &found);
        if (list)
            list->appendInstances(found);
    }
}

} // namespace QelGame
