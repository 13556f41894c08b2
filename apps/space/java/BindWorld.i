// The world population a mod adds to while the world's objects load: the
// placed objects (rocks among them) and the conditions of a place. The
// generation workers read them without a lock once the landscape is being
// made; from then on every change throws IllegalStateException "<class> is
// in use by the world generation" and changes nothing, and the server
// refuses further objects the same way.
%{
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

// A change of a population object, refused once the object is frozen.
%define ORB_POPULATION(Class, Member)
%exception Class::Member {
    ORB_THREAD_CHECK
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

// (The server logs the refusal, then Java learns of it.)
%exception QelGame::Server::ostrel_addEntity {
    ORB_THREAD_CHECK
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
ORB_COUNTED(COstrelEntity)
ORB_COUNTED(COstrelRock)

%nodefaultctor COzeBaseCondition;
class COzeBaseCondition : public ReferenceADR {
public:
    bool isFrozen() const;
};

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

// An object of the world population (plants, rocks, spawn points), with the
// conditions a place must meet; Server.ostrel_addEntity files it while the
// mods load the world's objects.
ORB_POPULATION(COstrelEntity, setName)
ORB_POPULATION(COstrelEntity, setLevel)
ORB_POPULATION(COstrelEntity, setObjectID)
ORB_POPULATION(COstrelEntity, setRandomOffset)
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
