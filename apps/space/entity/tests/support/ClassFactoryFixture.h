// The class factory the entity tests install in place of the game's: plain
// entity classes, TestMovementModul as the movement module and, for a class
// without one, a TestMovementModul "default_movement" as the fallback.
#pragma once

#include "entity/EntityClass.h"
#include "store/EntityClassFactory.h"
#include "store/GeneralStore.h"
#include "support/DescribedModuls.h"

namespace entitytest {

class TestClassFactory : public QelGame::EntityClassFactory {
public:
    QelGame::EntityClass* createEntityClass(QelGame::ServerCore* server) override
    {
        ++made;
        return new QelGame::EntityClass(server, CQelString());
    }
    QelGame::EntityModul* getMovement(QelGame::EntityClass* entityClass) override
    {
        return entityClass->getEntityModulByClassName(u"TestMovementModul");
    }
    void setDefaultMovement(QelGame::EntityClass* entityClass) override
    {
        auto* movement = new TestMovementModul(entityClass);
        movement->setName(u"default_movement");
        entityClass->registerModul(movement);
    }

    int made = 0;
};

// Installs a TestClassFactory in the store while it lives.
class ScopedClassFactory {
public:
    ScopedClassFactory() : m_previous(QelGame::EntityGeneralStore::getInstance()->getClassFactory())
    {
        QelGame::EntityGeneralStore::getInstance()->setClassFactory(&factory);
    }
    ~ScopedClassFactory() { QelGame::EntityGeneralStore::getInstance()->setClassFactory(m_previous); }
    ScopedClassFactory(const ScopedClassFactory&) = delete;
    ScopedClassFactory& operator=(const ScopedClassFactory&) = delete;

    TestClassFactory factory;

private:
    QelGame::EntityClassFactory* m_previous;
};

} // namespace entitytest
