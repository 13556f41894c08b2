// One kind of monster as plain data: names, model, health, attack values,
// idle behaviour, thirteen animations with their sounds, loot and motion
// limits. Content builders and mods fill a description and hand it to
// Server::createDefaultMonster, which assembles a monster class from it;
// the class's controller keeps a reference and reads the idle behaviour
// settings each time it decides, so later changes to those reach the
// monsters already built (the modules built from the other settings keep
// what they were given).
//
// Every setting is a public member with a getter and a setter of its name.
// Skin, skeleton and sound names are content names (relative, resolved by
// the file layer); the builder refuses, with a log line, those that would
// leave the game folder. The loot list checks its indices (get answers
// null, insert and delete change nothing outside the list).
#pragma once

#include <cstdint>
#include <utility>

#include "core/QelOB.h"
#include "description/DescriptionList.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

namespace QelGame {

// One animation of a monster with the sound played with it. m_Sound holds
// lines (separated by a line feed), each a list of files separated by ";";
// m_Duration is the sound trigger's lifetime and, for the sleep and
// threaten animations, how long the state waits.
struct CDefaultMonster_AnimationData {
    CDefaultMonster_AnimationData() = default;
    explicit CDefaultMonster_AnimationData(CQelString animation) : m_Animation(std::move(animation)) {}
    CDefaultMonster_AnimationData(CQelString animation, float duration)
        : m_Animation(std::move(animation)), m_Duration(duration)
    {
    }
    CDefaultMonster_AnimationData(CQelString animation, CQelString sound, float duration)
        : m_Animation(std::move(animation)), m_Sound(std::move(sound)), m_Duration(duration)
    {
    }
    CDefaultMonster_AnimationData(CQelString animation, CQelString sound, float duration, float strength)
        : m_Animation(std::move(animation)), m_Sound(std::move(sound)), m_SoundStrength(strength),
          m_Duration(duration)
    {
    }

    CQelString m_Animation;
    CQelString m_Sound;
    float m_SoundStrength = 1.0f;
    float m_Duration = 1.0f;
};

// One loot entry: InitialAmount items of the class, plus up to
// InitialAmountVariance more.
class CDefaultMonster_Content : public ReferenceADR {
public:
    CDefaultMonster_Content() = default;
    CDefaultMonster_Content(CQelString entityClass, int32_t amount, int32_t variance)
        : m_entityClass(std::move(entityClass)), m_initialAmount(amount), m_initialAmountVariance(variance)
    {
    }
    CQelString getClassName() override { return CQelString(u"CDefaultMonster_Content"); }

    CQelString getEntityClass() const { return m_entityClass; }
    void setEntityClass(CQelString name) { m_entityClass = std::move(name); }
    int32_t getInitialAmount() const { return m_initialAmount; }
    void setInitialAmount(int32_t amount) { m_initialAmount = amount; }
    int32_t getInitialAmountVariance() const { return m_initialAmountVariance; }
    void setInitialAmountVariance(int32_t variance) { m_initialAmountVariance = variance; }

private:
    CQelString m_entityClass;
    int32_t m_initialAmount = 1;
    int32_t m_initialAmountVariance = 0;
};

#define ORB_MONSTER_SETTING(Type, Name, initial)             \
    Type Name = initial;                                      \
    Type get##Name() const { return Name; }                   \
    void set##Name(Type value) { Name = std::move(value); }

class CDefaultMonster : public ReferenceADR {
public:
    // The Hostile modes.
    enum HostileMode : int32_t {
        hostilePeaceful = 0,   // fights back when hurt
        hostileTimid = 1,      // flees when hurt
        hostileShy = 2,        // flees on sight
        hostileByNight = 3,    // goes for an enemy at night
        hostileByDay = 4,      // goes for an enemy by day
        hostileAlways = 5      // always goes for an enemy
    };
    // The Sleep modes.
    enum SleepMode : int32_t { sleepNever = 0, sleepByDay = 1, sleepByNight = 2 };

    CDefaultMonster() = default;
    ~CDefaultMonster() override = default;
    CQelString getClassName() override { return CQelString(u"CDefaultMonster"); }

    ORB_MONSTER_SETTING(CQelString, Name, CQelString())
    ORB_MONSTER_SETTING(CQelString, VisibleName, CQelString())
    ORB_MONSTER_SETTING(int32_t, Sleep, sleepNever)
    ORB_MONSTER_SETTING(int32_t, Hostile, hostilePeaceful)
    ORB_MONSTER_SETTING(float, Health, 50.0f)
    ORB_MONSTER_SETTING(float, ExperiencePoints, 60.0f)
    ORB_MONSTER_SETTING(CQelString, Model_Skin, CQelString())
    ORB_MONSTER_SETTING(CQelString, Model_Skelet, CQelString())
    // The third value of the model's mesh description.
    ORB_MONSTER_SETTING(float, Model_MeshValue, -1.0f)
    ORB_MONSTER_SETTING(CVector3, Model_InternPosition, CVector3(0, 0, 0))
    ORB_MONSTER_SETTING(CVector3, Model_InternRotation, CVector3(0, 0, 0))
    ORB_MONSTER_SETTING(CVector3, Model_InternScal, CVector3(1, 1, 1))
    ORB_MONSTER_SETTING(CBox, BoundingBox, CBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f))
    ORB_MONSTER_SETTING(bool, AllowFlee, false)
    // Whether the monster jumps when its walk is stuck, and after how many
    // seconds of being stuck.
    ORB_MONSTER_SETTING(bool, CanJump, true)
    ORB_MONSTER_SETTING(float, Movement_JumpHeight, 0.7f)
    ORB_MONSTER_SETTING(float, JumpDelay, 0.5f)
    ORB_MONSTER_SETTING(float, ShortRangeAttackDistance, 2.0f)
    ORB_MONSTER_SETTING(float, ShortRangeAttackInterval, 1.0f)
    ORB_MONSTER_SETTING(CQelString, ShortRangeAttackEffect, CQelString())
    ORB_MONSTER_SETTING(float, ShortRangeAttackDamage, 5.0f)
    // Carried only: nothing reads the long-range attack and DefaultSoundRadius.
    ORB_MONSTER_SETTING(float, LongRangeAttackDistance, 20.0f)
    ORB_MONSTER_SETTING(int32_t, LongRangeAttackType, 0)
    ORB_MONSTER_SETTING(float, LongRangeAttackInterval, 1.0f)
    ORB_MONSTER_SETTING(CQelString, LongRangeAttackEffect, CQelString())
    ORB_MONSTER_SETTING(CQelString, LongRangeAttackEntityClass, CQelString())
    ORB_MONSTER_SETTING(float, LongRangeAttackDamage, 5.0f)
    ORB_MONSTER_SETTING(float, DefaultSoundRadius, 8.0f)
    ORB_MONSTER_SETTING(bool, Threaten, true)
    ORB_MONSTER_SETTING(bool, Eat, false)
    ORB_MONSTER_SETTING(bool, RandomWalk, true)
    ORB_MONSTER_SETTING(CVector3, RandomWalkDistance, CVector3(4, 0, 4))
    ORB_MONSTER_SETTING(float, RandomWalkMinTime, 4.0f)
    ORB_MONSTER_SETTING(float, RandomWalkMaxTime, 6.0f)
    ORB_MONSTER_SETTING(bool, RandomLook, true)
    ORB_MONSTER_SETTING(CVector3, RandomLookDistance, CVector3(4, 0, 4))
    ORB_MONSTER_SETTING(float, RandomLookMinTime, 4.0f)
    ORB_MONSTER_SETTING(float, RandomLookMaxTime, 6.0f)
    ORB_MONSTER_SETTING(bool, LookAtPlayer, true)
    ORB_MONSTER_SETTING(float, LookAtPlayerMinTime, 4.0f)
    ORB_MONSTER_SETTING(float, LookAtPlayerMaxTime, 6.0f)
    ORB_MONSTER_SETTING(float, EatMinTime, 4.0f)
    ORB_MONSTER_SETTING(float, EatMaxTime, 6.0f)
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, IdleAnimation, {})
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, MoveForwardAnimation, {})
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, MoveBackwardAnimation, {})
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, AttackAnimation, {})
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, DieAnimation, {})
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, ThreatenAnimation, {})
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, SleepAnimation, {})
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, StartSleepAnimation, {})
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, StopSleepAnimation, {})
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, HurtAnimation, {})
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, JumpAnimation, {})
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, TurnLeftAnimation, {})
    ORB_MONSTER_SETTING(CDefaultMonster_AnimationData, TurnRightAnimation, {})
    ORB_MONSTER_SETTING(bool, Inventory, false)
    ORB_MONSTER_SETTING(float, Arrive_StopRadius, 0.25f)
    ORB_MONSTER_SETTING(float, Arrive_SlowDownRadius, 0.5f)
    ORB_MONSTER_SETTING(float, Arrive_TimeToTarget, 0.1f)
    ORB_MONSTER_SETTING(float, Arrive_Rotate_StopRange, 5.0f)
    ORB_MONSTER_SETTING(float, Arrive_Rotate_SlowDownRange, 40.0f)
    ORB_MONSTER_SETTING(float, Arrive_Rotate_TimeToTarget, 0.1f)
    ORB_MONSTER_SETTING(float, MaxJumpImpulse, 15.625f)
    ORB_MONSTER_SETTING(float, MaxSpeed, 2.0f)
    ORB_MONSTER_SETTING(float, MaxAngularSpeed, 180.0f)
    ORB_MONSTER_SETTING(float, MaxAcceleration, 6.0f)
    ORB_MONSTER_SETTING(float, MaxAngularMaxAcceleration, 1024.0f)
    // Multiplies every animation sound's strength; the rolloff of them all.
    ORB_MONSTER_SETTING(float, GeneralSound_Strength, 10.0f)
    ORB_MONSTER_SETTING(float, GeneralSound_RollOffFactor, 0.1f)

    ORB_DESCRIPTION_LIST(CDefaultMonster_Content, InventoryContent, m_inventoryContent)

private:
    CReferenceList<CDefaultMonster_Content> m_inventoryContent;
};

#undef ORB_MONSTER_SETTING

} // namespace QelGame
