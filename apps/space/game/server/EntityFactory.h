// The one registry of the entity classes a server can make entities of, by
// entity class name and by editor class name (the name classic editor maps
// use). The first registration of a name wins; a later one is kept (and
// holds its class) until the factory goes, but is never found. Registering
// a game entity class with an editor class name appends its declaration to
// the server's editor declaration text.
#pragma once

#include <map>
#include <memory>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "server/NetInterfaces.h"
#include "text/QelString.h"

namespace QelGame {

class Entity;
class EntityClass;
class Server;

// One registration: the name it was added under, the editor class name
// (empty when none) and a counted reference to the class (may be null).
class EntityDescription : public CQelOB {
public:
    EntityDescription(const CQelString& name, const CQelString& className, EntityClass* entityClass);
    ~EntityDescription() override;
    CQelString getClassName() override { return CQelString(u"EntityDescription"); }

    const CQelString& getName() const { return m_name; }
    const CQelString& getEditorClassName() const { return m_className; }
    EntityClass* getEntityClass() const { return m_class.get(); }

private:
    CQelString m_name;
    CQelString m_className;
    qel_refptr<EntityClass> m_class;
};

class EntityFactory : public CQelOB {
public:
    explicit EntityFactory(Server* server);
    ~EntityFactory() override;
    EntityFactory(const EntityFactory&) = delete;
    EntityFactory& operator=(const EntityFactory&) = delete;
    CQelString getClassName() override { return CQelString(u"EntityFactory"); }

    void addEntityClass(const CQelString& name, const CQelString& className, EntityClass* entityClass);
    void addEntityClass(const CQelString& name, EntityClass* entityClass)
    {
        addEntityClass(name, CQelString(), entityClass);
    }
    // Takes out the registration found under the name (and its editor class
    // name) and lets go of its class. An unknown name is logged.
    void removeEntityClass(const CQelString& name);
    bool isEntity(const CQelString& name) const { return m_byName.count(name) != 0; }
    bool hasClassName(const CQelString& className) const { return m_byClassName.count(className) != 0; }
    // The class registered under the name; null when none.
    EntityClass* findEntityClass(const CQelString& name) const;
    EntityClass* findEntityClassByClassName(const CQelString& className) const;

    // A new entity instance of the class registered under the name: its
    // module data made, entered into the world, placed, turned, set up. An
    // unknown name (or one registered without class) is logged and answers
    // null. The server's world list holds the entity; it is also held while
    // it is set up, and one that left the world meanwhile is logged and
    // answered as null.
    Entity* createEntity(const CQelString& name, const CVector3& position, const NetRotation& rotation);
    Entity* createEntity(const CQelString& name, const CVector3& position)
    {
        return createEntity(name, position, NetRotation());
    }
    Entity* createEntity(const CQelString& name) { return createEntity(name, CVector3(0, 0, 0), NetRotation()); }
    // The same by editor class name; the entity remembers the map group it
    // is placed from (may be null).
    Entity* createEntityByClassName(const CQelString& className, const CVector3& position,
                                    const NetRotation& rotation, CQelOB* netGroup);

    // Every registration goes, shadowed ones too.
    void clear();
    // Registrations held, shadowed ones included.
    int getDescriptionCount() const { return static_cast<int>(m_descriptions.size()); }
    // Calls f(name, class) for every class found by its entity name.
    template <class F>
    void forEachClass(F f) const
    {
        for (const auto& [name, description] : m_byName)
            f(name, description->getEntityClass());
    }

private:
    Entity* instantiate(EntityDescription* description, const CQelString& key, const CVector3& position,
                        const NetRotation& rotation, CQelOB* netGroup);

    Server* m_server; // not held
    std::map<CQelString, EntityDescription*> m_byName;
    std::map<CQelString, EntityDescription*> m_byClassName;
    std::map<EntityDescription*, std::unique_ptr<EntityDescription>> m_descriptions;
};

} // namespace QelGame
