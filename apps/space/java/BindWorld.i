// The world population a mod adds to while the world's objects load: the
// placed objects (rocks among them) and the conditions of a place. The
// generation workers read them without a lock once the landscape is being
// made; from then on every change throws IllegalStateException "<class> is
// in use by the world generation" and changes nothing, and the server
// refuses further objects the same way.
%{
#include "voxel/generate/population/Distribution.h"
#include "voxel/generate/population/PlacementConditions.h"
#include "voxel/generate/population/Rocks.h"
#include "voxel/world/OstrelController.h"

namespace {

void throwJavaIllegalState(JNIEnv* jenv, const std::string& message)
{
    if (jenv->ExceptionCheck())
        jenv->ExceptionClear();
    jclass kind = jenv->FindClass("java/lang/IllegalStateException");
    if (kind) {
        jenv->ThrowNew(kind, message.c_str());
        jenv->DeleteLocalRef(kind);
    }
}

bool populationFrozen(QelGame::Server* server)
{
    QelGame::NetSystem* net = server ? server->getNetSystem() : nullptr;
    COstrelController* controller = net ? net->getVoxelController() : nullptr;
    return controller && controller->isPopulationFrozen();
}

} // namespace
%}

// A change of a population object: it needs the population's permission
// (as Server.ostrel_addEntity does), and is refused once the object is
// frozen.
%define ORB_POPULATION(Class, Member)
%exception Class::Member {
    ORB_THREAD_CHECK
    ORB_PERMISSION_CHECK(MOD_PERMISSION_GENERATIONSYSTEM_VOXELTYPES_ENTITIES)
    if (arg1->isFrozen()) {
        throwJavaIllegalState(jenv, #Class " is in use by the world generation");
        return $null;
    }
    ORB_CALL
}
%enddef
%define ORB_POPULATION_LIST(Class, Name)
ORB_POPULATION(Class, add##Name)
ORB_POPULATION(Class, insert##Name)
ORB_POPULATION(Class, remove##Name)
ORB_POPULATION(Class, delete##Name)
ORB_POPULATION(Class, clear##Name)
%enddef

// (The server logs the refusal, then Java learns of it.) Its permission is
// checked here, as Permissions.i's table says, since one exception holds
// both.
%exception QelGame::Server::ostrel_addEntity {
    ORB_THREAD_CHECK
    ORB_PERMISSION_CHECK(MOD_PERMISSION_GENERATIONSYSTEM_VOXELTYPES_ENTITIES)
    const bool frozen = populationFrozen(arg1);
    ORB_CALL
    if (frozen) {
        throwJavaIllegalState(jenv, "ostrel_addEntity refused: the world population is in use by the world generation");
        return $null;
    }
}

ORB_COUNTED(COzeBaseCondition)
ORB_COUNTED(COzeRangeCondition)
ORB_COUNTED(COzeHeightCondition)
ORB_COUNTED(COzeProbabilityCondition)
ORB_COUNTED(COzeVegetationLevelPropability)
ORB_COUNTED(COzeAngleCondition)
ORB_COUNTED(COzeSunPositionCondition)
ORB_COUNTED(COzeVegetationLevelCondition)
ORB_COUNTED(COzeBaseHeightCondition)
ORB_COUNTED(COzeTemperaturCondition)
ORB_COUNTED(COzeWaterDepthCondition)
ORB_COUNTED(COzeLightCondition)
ORB_COUNTED(COzeGreenCondition)
ORB_COUNTED(COzeSandCondition)
ORB_COUNTED(COzeWaterCondition)
ORB_COUNTED(COzeLowWaterCondition)
ORB_COUNTED(COzeNoWaterCondition)
ORB_COUNTED(CDistributionType)
ORB_COUNTED(CPoisonDiskDistribution)
ORB_COUNTED(COstrelEntity)
ORB_COUNTED(COstrelRock)
ORB_COUNTED(COstrelStoneRing)

// TPositionInfo: the place a population condition is asked about (the
// engine's SPlacementInfo): position (y the terrain height), height,
// temperature (-50..50), base height, light, water depth, ground block type,
// the climate's sun position and vegetation level (0..1), landscape level
// and slope angle (degrees). A mod fills one to ask its conditions.
%rename(TPositionInfo) SPlacementInfo;
// Its position reads out as a copy (the record may go first).
%typemap(out) CVector3* position %{ *($&1_ltype)&$result = new $*1_ltype(*$1); %}
%typemap(javaout) CVector3* position {
    long cPtr = $jnicall;
    return (cPtr == 0) ? null : new $javaclassname(cPtr, true);
  }
struct SPlacementInfo {
    CVector3 position;
    float height;
    float temperature;
    float baseHeight;
    float light;
    float waterDepth;
    int groundType;
    float sunPosition;
    float vegetationLevel;
    float landscapeLevel;
    float slopeAngle;
    SPlacementInfo();
};
%typemap(out) CVector3* position;
%typemap(javaout) CVector3* position;

%nodefaultctor COzeBaseCondition;
class COzeBaseCondition : public ReferenceADR {
public:
    bool isFrozen() const;
};
// Whether the condition holds at the place; the counter is the placement
// draw's (each random condition advances it), handed in and not kept.
%extend COzeBaseCondition {
    bool check(const SPlacementInfo& info, int counter) const { return $self->check(&info, &counter); }
}

ORB_POPULATION(COzeRangeCondition, setData)
ORB_POPULATION(COzeRangeCondition, setStart)
ORB_POPULATION(COzeRangeCondition, setEnd)
ORB_POPULATION(COzeRangeCondition, setStartFull)
ORB_POPULATION(COzeRangeCondition, setEndFull)
// A trapezoid over one value: refused below Start and above End, accepted
// from StartFull to EndFull, by a rising (falling) chance between.
%nodefaultctor COzeRangeCondition;
class COzeRangeCondition : public COzeBaseCondition {
public:
    virtual void setData(float start, float startFull, float endFull, float end);
    float getStart() const;
    void setStart(float v);
    float getEnd() const;
    void setEnd(float v);
    float getStartFull() const;
    void setStartFull(float v);
    float getEndFull() const;
    void setEndFull(float v);
};

// The height of the place, in metres.
class COzeHeightCondition : public COzeRangeCondition {
public:
    COzeHeightCondition();
};
// The other values of a place: the slope angle (degrees), the sun, the
// vegetation (the moisture), the height above the base, the temperature,
// the water depth and the light.
%define ORB_RANGE(Class)
class Class : public COzeRangeCondition {
public:
    Class();
};
%enddef
ORB_RANGE(COzeAngleCondition)
ORB_RANGE(COzeSunPositionCondition)
ORB_RANGE(COzeVegetationLevelCondition)
ORB_RANGE(COzeBaseHeightCondition)
ORB_RANGE(COzeTemperaturCondition)
ORB_RANGE(COzeWaterDepthCondition)
ORB_RANGE(COzeLightCondition)
// The sharp conditions: green ground, sand, deep water, shallow water, dry.
%define ORB_SHARP(Class)
class Class : public COzeBaseCondition {
public:
    Class();
};
%enddef
ORB_SHARP(COzeGreenCondition)
ORB_SHARP(COzeSandCondition)
ORB_SHARP(COzeWaterCondition)
ORB_SHARP(COzeLowWaterCondition)
ORB_SHARP(COzeNoWaterCondition)

// A place accepted with the probability.
ORB_POPULATION(COzeProbabilityCondition, setProbability)
class COzeProbabilityCondition : public COzeBaseCondition {
public:
    COzeProbabilityCondition();
    float getProbability() const;
    void setProbability(float v);
};
// A place accepted with the vegetation level scaled and shifted.
ORB_POPULATION(COzeVegetationLevelPropability, setAdd)
ORB_POPULATION(COzeVegetationLevelPropability, setScal)
class COzeVegetationLevelPropability : public COzeBaseCondition {
public:
    COzeVegetationLevelPropability();
    float getAdd() const;
    void setAdd(float v);
    float getScal() const;
    void setScal(float v);
};

// How the objects of a group are scattered, with the group's conditions.
ORB_POPULATION_LIST(CDistributionType, Conditions)
class CDistributionType : public ReferenceADR {
public:
    CDistributionType();
    bool isFrozen() const;
    COzeBaseCondition* getConditions(int index) const;
    int getConditionsCount() const;
    bool removeConditions(COzeBaseCondition* element);
    bool deleteConditions(int index);
    void clearConditions();
    int indexOfConditions(COzeBaseCondition* element) const;
    COzeBaseCondition* addConditions(COzeBaseCondition* element);
    bool insertConditions(int index, COzeBaseCondition* element);
};
// A jittered grid of candidate points (metres), single objects or groups.
ORB_POPULATION(CPoisonDiskDistribution, setGridSize)
ORB_POPULATION(CPoisonDiskDistribution, setRandomness)
ORB_POPULATION(CPoisonDiskDistribution, setSinglePlacement)
ORB_POPULATION(CPoisonDiskDistribution, setMinGroupSize)
ORB_POPULATION(CPoisonDiskDistribution, setMaxGroupSize)
ORB_POPULATION(CPoisonDiskDistribution, setGroupRadius)
class CPoisonDiskDistribution : public CDistributionType {
public:
    CPoisonDiskDistribution();
    CVector2 getGridSize() const;
    void setGridSize(CVector2 v);
    CVector2 getRandomness() const;
    void setRandomness(CVector2 v);
    bool getSinglePlacement() const;
    void setSinglePlacement(bool v);
    int getMinGroupSize() const;
    void setMinGroupSize(int v);
    int getMaxGroupSize() const;
    void setMaxGroupSize(int v);
    float getGroupRadius() const;
    void setGroupRadius(float v);
};

// The world's own distributions, handed to loadGenerateEntities: a mod's
// object that names one joins that group. The record is the server's (read
// only, no constructor).
%nodefaultctor SOstrelDistributionInfo;
%nodefaultdtor SOstrelDistributionInfo;
%immutable;
struct SOstrelDistributionInfo {
    CPoisonDiskDistribution* m_trees;
    CPoisonDiskDistribution* m_cactus;
    CPoisonDiskDistribution* m_fern;
    CPoisonDiskDistribution* m_smallplants;
    CPoisonDiskDistribution* m_stonering;
    CPoisonDiskDistribution* m_groupofstones;
    CPoisonDiskDistribution* m_stones;
};
%mutable;

// An object of the world population (plants, rocks, spawn points), with the
// conditions a place must meet; Server.ostrel_addEntity files it while the
// mods load the world's objects.
ORB_POPULATION(COstrelEntity, setName)
ORB_POPULATION(COstrelEntity, setLevel)
ORB_POPULATION(COstrelEntity, setObjectID)
ORB_POPULATION(COstrelEntity, setRandomOffset)
ORB_POPULATION(COstrelEntity, setDistributionType)
ORB_POPULATION_LIST(COstrelEntity, Conditions)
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
    CVector3 getRandomOffset() const;
    void setRandomOffset(CVector3 offset);
    CDistributionType* getDistributionType() const;
    void setDistributionType(CDistributionType* type);
    bool isFrozen() const;
    COzeBaseCondition* getConditions(int index) const;
    int getConditionsCount() const;
    bool removeConditions(COzeBaseCondition* element);
    bool deleteConditions(int index);
    void clearConditions();
    int indexOfConditions(COzeBaseCondition* element) const;
    COzeBaseCondition* addConditions(COzeBaseCondition* element);
    bool insertConditions(int index, COzeBaseCondition* element);
};

// Rocks: mode 0 single, 1 cluster, 2 field, 3 stack; the radii in metres
// (a component of 0 or less is refused, logged) and the block type.
ORB_POPULATION(COstrelRock, setMinSize)
ORB_POPULATION(COstrelRock, setMaxSize)
ORB_POPULATION(COstrelRock, setRockMode)
ORB_POPULATION(COstrelRock, setBlockType)
class COstrelRock : public COstrelEntity {
public:
    COstrelRock();
    CVector3 getMinSize() const;
    void setMinSize(CVector3 size);
    CVector3 getMaxSize() const;
    void setMaxSize(CVector3 size);
    int getRockMode() const;
    void setRockMode(int mode);
    int getBlockType() const;
    void setBlockType(int type);
};

// Variant 0 a ring stone, 1 the centre stone.
class COstrelStoneRing : public COstrelEntity {
public:
    COstrelStoneRing();
};
