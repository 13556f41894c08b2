// Fuzz target: one entity node of a save, read from a real file (a binary
// node document, or else XML text) into a fresh entity of a class with a
// movement-like module, on a server core with recording client doubles.
// Whatever the node holds, the entity ends in a state 0..5, the loading
// state is over, every queued element has a finite time and refers to a
// live entity, and nothing else alive was made of another entity's record.
// The entity is then written and read back into a second entity, and
// everything is destroyed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "event/EventDeliver.h"
#include "io/BinaryDocument.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"
#include "server/ServerCore.h"
#include "support/EntityFixture.h"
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

template <class Fn>
bool guarded(Fn&& fn)
{
    try {
        fn();
        return true;
    } catch (CQelException* e) {
        delete e;
    } catch (const CQelException&) {
    }
    return false;
}

void readInto(QelGame::Entity* entity, CXNode* node)
{
    qel_refptr<CReadInfo> read(new CReadInfo());
    guarded([&] { entity->xread(node, read.get()); });
    guarded([&] { read->resolveLinks(); });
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
    // The entity itself plus nothing made from the node's references.
    if (server.getEntityCodeManager()->getCount() > 1)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    qel_refptr<CXDocument> document;
    {
        qel_refptr<CXQelDocument> binary(new CXQelDocument());
        qel_refptr<CFileStream> stream = fuzzPlainFileStream("entity.bin", data, size);
        if (stream && binary->loadFromStream(stream.get()) == 0) {
            document = binary.get();
        } else {
            qel_refptr<CXMLDocument> xml(new CXMLDocument());
            if (xml->loadFromText(std::string(reinterpret_cast<const char*>(data), size)) != 0)
                return 0;
            document = xml.get();
        }
    }
    CXNode* node = document->getRoot();
    if (CXNode* child = node->getNodeByName(u"Entity"))
        node = child;

    entitytest::RecordingNetSystem net;
    {
        QelGame::ServerCore server(&net);
        server.setGameTime(50);
        qel_refptr<QelGame::EntityClass> cls(new QelGame::EntityClass(&server, u"Crate"));
        auto* movement = new FuzzMovement(cls.get());
        movement->setName(u"move");
        cls->registerModul(movement);
        cls->compile();

        qel_refptr<CXQelDocument> written(new CXQelDocument());
        {
            qel_refptr<entitytest::TestEntity> entity(new entitytest::TestEntity(&server));
            entity->setEntity(cls.get());
            readInto(entity.get(), node);
            check(server, entity.get());
            server.applyMovementRestores();
            qel_refptr<CWriteInfo> write(new CWriteInfo());
            entity->xwrite(written->getRoot(), write.get());
            entity->setEntityState(QelGame::esNone);
        }
        {
            qel_refptr<entitytest::TestEntity> again(new entitytest::TestEntity(&server));
            again->setEntity(cls.get());
            readInto(again.get(), written->getRoot());
            check(server, again.get());
            again->setEntityState(QelGame::esNone);
        }
        server.getEventDeliver()->clear();
    }
    processDeferredReleases();
    return 0;
}
