// Fuzz target: one entity node of a save, read from a real file (a binary
// node document, or else XML text) into a fresh entity of a game class with
// a movement-like module and a complex inventory (whose data is read inside
// the node), on a server core with recording client doubles. Whatever the
// node holds, the entity ends in a state 0..5, the loading state is over,
// every queued element has a finite time and refers to a live entity, the
// inventory holds no list without entries, no entry without entity or with a
// count outside 1..maxCount, no entity of another class than its list's and
// never its owner, its weight is finite, and nothing else alive was made of
// another entity's record than the items the inventories hold.
// The entity is then written and read back into a second entity, which
// (from a binary document) keeps aside what the first kept aside (entries of
// classes that are not there), and everything is destroyed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/EventDeliver.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryData.h"
#include "io/BinaryDocument.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"
#include "item/ItemModul.h"
#include "server/ServerCore.h"
#include "support/RecordingNet.h"

namespace {

// Gives the entity a world object when it enters the world and restores
// the stored movement state into it, as movement modules do.
class FuzzMovement : public QelGame::EntityModul {
public:
    explicit FuzzMovement(QelGame::EntityClass* owner) : EntityModul(owner) {}
    void createEntity(QelGame::EntityInterface* entity) override
    {
        if (!entity->getEntity())
            entity->createNetEntity();
        entity->restoreEntityNode();
    }
    bool needThink() override { return true; }
};

void readInto(QelGame::Entity* entity, CXNode* node)
{
    qel_refptr<CReadInfo> read(new CReadInfo());
    fuzzGuarded([&] { entity->xread(node, read.get()); });
    fuzzGuarded([&] { read->resolveLinks(); });
}

// The items an entity's inventory holds, and theirs; traps on a broken
// inventory.
void collectItems(QelGame::Entity* owner, std::set<QelGame::Entity*>& items)
{
    auto* inventory = dynamic_cast<QelGame::ComplexInventoryModul*>(QelGame::InventoryModul::inventoryOf(owner));
    QelGame::CInventoryData* data = inventory ? inventory->getInventoryData(owner) : nullptr;
    if (!data)
        return;
    if (!std::isfinite(data->getWeight()) || !data->getUseItems())
        __builtin_trap();
    std::vector<QelGame::EntityClass*> classes;
    std::vector<QelGame::CInventoryDataItems*> lists;
    data->getItemList(classes, lists);
    lists.push_back(data->getUseItems());
    classes.push_back(nullptr);
    for (size_t i = 0; i < lists.size(); ++i) {
        if (classes[i] && lists[i]->getItemListCount() == 0)
            __builtin_trap();
        for (int j = 0; j < lists[i]->getItemListCount(); ++j) {
            QelGame::CInventoryDataItem* entry = lists[i]->getItemList(j);
            QelGame::Entity* item = entry->getEntity();
            if (!item || item == owner || entry->getCount() < 1 ||
                entry->getCount() > QelGame::CInventoryDataItem::maxCount ||
                (classes[i] && item->getEntityClass() != classes[i]))
                __builtin_trap();
            if (items.insert(item).second)
                collectItems(item, items);
        }
    }
}

void check(QelGame::ServerCore& server, QelGame::Entity* entity)
{
    const int state = entity->getEntityState();
    if (state < QelGame::esNone || state > QelGame::esUsed || entity->isLoaded() || entity->getReadNode() ||
        entity->getReadInfo() || entity->getLoadTimeShift() != 0)
        __builtin_trap();
    std::vector<qel_refptr<QelGame::DeliverElement>> elements;
    server.getEventDeliver()->collectForEntity(entity, elements);
    for (const auto& element : elements)
        if (!std::isfinite(element->time))
            __builtin_trap();
    // The entity itself plus its items, nothing made from the node's
    // references.
    std::set<QelGame::Entity*> items;
    collectItems(entity, items);
    if (server.getEntityCodeManager()->getCount() > 1 + static_cast<int>(items.size()))
        __builtin_trap();
}

// The entries the entity's inventory keeps aside.
std::vector<std::pair<CQelString, int>> keptAside(QelGame::Entity* owner)
{
    auto* inventory = dynamic_cast<QelGame::ComplexInventoryModul*>(QelGame::InventoryModul::inventoryOf(owner));
    QelGame::CInventoryData* data = inventory ? inventory->getInventoryData(owner) : nullptr;
    return data ? data->getKeptAside() : std::vector<std::pair<CQelString, int>>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    qel_refptr<CXDocument> document = fuzzNodeDocument("entity.bin", data, size);
    if (!document)
        return 0;
    const bool binary = dynamic_cast<CXQelDocument*>(document.get()) != nullptr;
    CXNode* node = document->getRoot();
    if (CXNode* child = node->getNodeByName(u"Entity"))
        node = child;

    entitytest::RecordingNetSystem net;
    {
        QelGame::ServerCore server(&net);
        server.setGameTime(50);
        qel_refptr<QelGame::GameEntity> cls(new QelGame::GameEntity(&server, u"Crate"));
        cls->setNeedEntity(false);
        auto* movement = new FuzzMovement(cls.get());
        movement->setName(u"move");
        cls->addModul(movement);
        auto* inventory = new QelGame::ComplexInventoryModul(cls.get());
        inventory->setName(u"bag");
        cls->setInventory(inventory);
        cls->compile();
        // Items: a plain one and a group-able one.
        qel_refptr<QelGame::GameEntity> apples(new QelGame::GameEntity(&server, u"Apple"));
        auto* apple = new QelGame::ItemModul(apples.get());
        apple->setWeight(2.5f);
        apples->setItemModul(apple);
        apples->compile();
        qel_refptr<QelGame::GameEntity> coins(new QelGame::GameEntity(&server, u"Coin"));
        auto* coin = new QelGame::ItemModul(coins.get());
        coin->setWeight(0.5f);
        coin->setGroupAble(true);
        coins->setItemModul(coin);
        coins->compile();

        qel_refptr<CXQelDocument> written(new CXQelDocument());
        std::vector<std::pair<CQelString, int>> kept;
        {
            qel_refptr<QelGame::EntityInstance> entity(new QelGame::EntityInstance(&server, cls.get()));
            readInto(entity.get(), node);
            check(server, entity.get());
            kept = keptAside(entity.get());
            server.applyMovementRestores();
            qel_refptr<CWriteInfo> write(new CWriteInfo());
            entity->xwrite(written->getRoot(), write.get());
            entity->setEntityState(QelGame::esNone);
        }
        {
            qel_refptr<QelGame::EntityInstance> again(new QelGame::EntityInstance(&server, cls.get()));
            readInto(again.get(), written->getRoot());
            check(server, again.get());
            // Kept nodes go back exactly into a document of their kind (the
            // target writes binary documents; an XML one's values would
            // reach it as text).
            if (binary && keptAside(again.get()) != kept)
                __builtin_trap();
            again->setEntityState(QelGame::esNone);
        }
        server.getEventDeliver()->clear();
    }
    processDeferredReleases();
    return 0;
}
