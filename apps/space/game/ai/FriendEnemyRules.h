// The friend/enemy rules an AI controller keeps in its lists "CombatTeam",
// "Friend" and "Enemy": a rule names a class group (and every group below
// it) or one entity class by its exact name; a Not rule refuses what it
// names. Aggression and Fear travel with the rules for whoever weighs them.
// The rules live by counted reference in the lists and in archives; the
// controller's matchesRules walks a list (see AIController.h).
#pragma once

#include "core/QelOB.h"
#include "text/QelString.h"

class CXNode;
class CWriteReadInterface;

namespace QelGame {

class EntityClass;

// The common fields; on its own a rule matches nothing.
class CBaseAIFriendEnemyDetection : public ReferenceADR {
public:
    static constexpr int classNumber = 854642;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CBaseAIFriendEnemyDetection"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The base object's keys, then "Not", "Aggression", "Fear".
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    // Whether the rule names the class (its Not left aside).
    virtual bool matches(EntityClass* entityClass);

    bool getNot() const { return m_not; }
    void setNot(bool value) { m_not = value; }
    float getAggression() const { return m_aggression; }
    void setAggression(float value) { m_aggression = value; }
    float getFear() const { return m_fear; }
    void setFear(float value) { m_fear = value; }

private:
    bool m_not = false;
    float m_aggression = 1.0f;
    float m_fear = 0.1f;
};

// Names a class group: matches a class whose description, or an ancestor of
// it, has the name ClassType.
class CFriendEnemyClass : public CBaseAIFriendEnemyDetection {
public:
    static constexpr int classNumber = 745443;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CFriendEnemyClass"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The base's keys, then "ClassType".
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    bool matches(EntityClass* entityClass) override;

    const CQelString& getClassType() const { return m_classType; }
    void setClassType(const CQelString& value) { m_classType = value; }

private:
    CQelString m_classType;
};

// Names one entity class: matches the class whose entity name is exactly
// EntityClass (case counts).
class CFriendEnemyEntity : public CBaseAIFriendEnemyDetection {
public:
    static constexpr int classNumber = 564343;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CFriendEnemyEntity"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The base's keys, then "EntityClass".
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    bool matches(EntityClass* entityClass) override;

    const CQelString& getEntityClass() const { return m_entityClass; }
    void setEntityClass(const CQelString& value) { m_entityClass = value; }

private:
    CQelString m_entityClass;
};

} // namespace QelGame
