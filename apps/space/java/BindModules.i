// The ability checks a mod's class builds from: a yes/no module (the
// entity's ability reaches a minimum) and a number module (one number per
// value of the ability), and the grades of a level ability with their
// names. The modules belong to the class they are made for; making and
// changing them is building an entity class (permission_entities).
%{
#include "rules/AbilityChecks.h"
%}

namespace QelGame {

ORB_COUNTED(CheckAbilitiyModul)
ORB_COUNTED(AbilitiyToFloatModul)

ORB_ENTITIES(CheckAbilitiyModul::CheckAbilitiyModul)
ORB_ENTITIES(CheckAbilitiyModul::setAbilityName)
ORB_ENTITIES(CheckAbilitiyModul::setMinValue)
ORB_ENTITIES(AbilitiyToFloatModul::AbilitiyToFloatModul)
ORB_ENTITIES(AbilitiyToFloatModul::setAbilityName)
ORB_ENTITIES(AbilitiyToFloatModul::addValue)

// A grade of a level ability: its public name and the learning points it
// costs. The mod's own record until a level ability takes it.
class LevelGameAbilityName : public ReferenceADR {
public:
    LevelGameAbilityName();
    LevelGameAbilityName(const CQelString& publicName, int learningPoints = 10);
    const CQelString& getPublicName() const;
    void setPublicName(const CQelString& name);
    int getLearningPoints() const;
    void setLearningPoints(int points);
};

// True when the entity's value of the ability is at least the minimum.
class CheckAbilitiyModul : public EntityModulContainer {
public:
    CheckAbilitiyModul(EntityClass* owner);
    bool getValue(Entity* entity);
    const CQelString& getAbilityName() const;
    void setAbilityName(const CQelString& name);
    int getMinValue() const;
    void setMinValue(int value);
};

// The number at the index of the entity's ability value; 0 outside the
// list.
class AbilitiyToFloatModul : public EntityModulContainer {
public:
    AbilitiyToFloatModul(EntityClass* owner);
    float getValue(Entity* entity);
    virtual void addValue(float value);
    const CQelString& getAbilityName() const;
    void setAbilityName(const CQelString& name);
    int getValueCount() const;
};

} // namespace QelGame
