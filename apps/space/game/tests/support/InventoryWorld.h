// Game classes for inventory tests: carriers with an inventory in their
// inventory slot and a none movement (so they have a position), item classes
// with an item module of a given weight, grouping and group class, and
// entity instances of them, spawned as the server does or saved and read
// back through an entity node.
#pragma once

#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "inventory/InventoryModul.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"
#include "item/ItemModul.h"
#include "movement/NoneMovementModul.h"
#include "support/GameFixture.h"

namespace gametest {

struct InventoryWorld : GameFixture {
    ~InventoryWorld() { instances.clear(); }

    // A compiled carrier class whose inventory slot holds the module that
    // makeInventory makes for it.
    template <class Make>
    QelGame::GameEntity* makeCarrierClass(const char16_t* name, Make makeInventory)
    {
        auto* cls = new QelGame::GameEntity(server.get(), CQelString(name, false));
        classes.emplace_back(cls);
        cls->setMovement(new QelGame::NoneMovementModul(cls));
        QelGame::InventoryModul* inventory = makeInventory(cls);
        inventory->setName(u"bag");
        cls->setInventory(inventory);
        cls->compile();
        return cls;
    }
    // A compiled item class.
    QelGame::GameEntity* makeItemClass(const char16_t* name, float weight, bool groupAble = false,
                                       QelGame::EntityClass* groupClass = nullptr)
    {
        auto* cls = new QelGame::GameEntity(server.get(), CQelString(name, false));
        classes.emplace_back(cls);
        auto* item = new QelGame::ItemModul(cls);
        item->setWeight(weight);
        item->setGroupAble(groupAble);
        item->setGroupClass(groupClass);
        cls->setItemModul(item);
        cls->compile();
        return cls;
    }
    // Created, in the state, set up; kept by the fixture.
    QelGame::EntityInstance* spawn(QelGame::EntityClass* cls, int state = QelGame::esWorld)
    {
        instances.emplace_back(new QelGame::EntityInstance(server.get(), cls));
        QelGame::EntityInstance* e = instances.back().get();
        e->create();
        e->setEntityState(state);
        e->aftercreate();
        return e;
    }
    // The entity written into a document node of its own.
    CXNode* save(QelGame::Entity* entity, CXDocument& doc)
    {
        CXNode* node = doc.getRoot()->addNode(u"Entity");
        qel_refptr<CWriteInfo> write(new CWriteInfo());
        write->registerObject(entity, entity->getObjectCode());
        entity->xwrite(node, write.get());
        return node;
    }
    // A class-less instance read from the node, kept by the fixture.
    QelGame::EntityInstance* load(CXNode* node)
    {
        instances.emplace_back(new QelGame::EntityInstance(server.get(), nullptr));
        QelGame::EntityInstance* e = instances.back().get();
        qel_refptr<CReadInfo> read(new CReadInfo());
        e->xread(node, read.get());
        read->resolveLinks();
        return e;
    }

    std::vector<qel_refptr<QelGame::EntityInstance>> instances;
};

} // namespace gametest
