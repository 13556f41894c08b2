// The actuator that makes a new entity when its createInstance event
// arrives: breakable map objects spawn their pieces with it, shot effects
// their shot. It makes an entity of its class (a projectile gets its
// direction and its owner: the holder of the creating item, or the creating
// entity), or, without a class, asks the server's entity factory for the
// class named by its class-name source. A class that does not exist yet when
// the creator is built is found by name at the first creation. The world
// list holds what it makes.
#pragma once

#include "core/RefPtr.h"
#include "logic/AktuatorModul.h"
#include "math/Vector.h"
#include "modul/Value.h"
#include "text/QelString.h"

namespace QelGame {

class EntityClass;
struct NetRotation;
template <class T>
class EntityInstanceValueProperty;

class EntityCreatorModul : public AktuatorModul {
public:
    using ValueModul = EntityInstanceValueProperty<CQelString>;

    explicit EntityCreatorModul(EntityClass* owner) : AktuatorModul(owner) {}
    ~EntityCreatorModul() override;
    CQelString getClassName() override { return CQelString(u"EntityCreatorModul"); }

    // The class of the entities made; held (the old one is let go). Its
    // getter is not getEntityClass, which answers the module's own class.
    void setEntityClass(EntityClass* entityClass);
    EntityClass* getCreatedClass() const { return m_entityClass.get(); }
    // A string property module of that class that takes the event's text;
    // not held.
    void setValueModul(ValueModul* modul) { m_valueModul = modul; }
    ValueModul* getValueModul() const { return m_valueModul; }
    // A projectile's direction, for the creating entity; (1, 1, 1) without.
    void setDirectionSource(IValue<CVector3>* source) { m_direction = source; }
    IValue<CVector3>* getDirectionSource() const { return m_direction; }
    // The class name asked of the factory when no class is set; empty
    // without a source.
    void setClassNameSource(IValue<CQelString>* source) { m_className = source; }
    IValue<CQelString>* getClassNameSource() const { return m_className; }

    // A class built after the creator (a shot's projectile): looked up by
    // this name in the server's entity factory when an entity is to be made
    // and no class is set, and kept once found. While the factory has no
    // such class nothing is made (logged at each try).
    void setLateClassName(const CQelString& name) { m_lateClassName = name; }
    const CQelString& getLateClassName() const { return m_lateClassName; }

    // Makes the entity at the position, turned by the rotation angles, and
    // answers it (the world list holds it); null when nothing was made or it
    // did not stay in the world while it was set up.
    virtual Entity* createInstance(EntityInterface* entity, const CVector3& position, const CVector3& rotation,
                                   const CQelString& text);

private:
    // Finds the late class; false (logged) while the factory has none.
    bool resolveLateClass(EntityInterface* entity);
    Entity* createOfClass(EntityInterface* entity, const CVector3& position, const NetRotation& rotation,
                          const CQelString& text);

    qel_refptr<EntityClass> m_entityClass;
    ValueModul* m_valueModul = nullptr;
    IValue<CVector3>* m_direction = nullptr;
    IValue<CQelString>* m_className = nullptr;
    CQelString m_lateClassName;
};

} // namespace QelGame
