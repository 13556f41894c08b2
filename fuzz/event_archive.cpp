// Fuzz target: what a save holds of pending events and of entity
// references. The bytes are written to a real file and read back through a
// plain file stream as a binary node document, whose root is read twice on
// a server with one entity:
// - as an object through the class registry, the way a queued event or a
//   remote argument list is read: events (the framework's and one with a
//   parameter of every member type, entity included), remote arguments and
//   argument lists are then written again, read back from those bytes and
//   written once more, which must give the same bytes; entity arguments
//   are looked up;
// - as an entity's instance data with a non-owning and an owning entity
//   reference (the owning one may bring its entity along), resolved,
//   written, read back and resolved to the same codes.
// Nothing read may make a second entity from an entity argument, and what
// was read must go away with its holders.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/Exception.h"
#include "core/RefPtr.h"
#include "entity/EntityItem.h"
#include "event/EventCompanions.h"
#include "event/ForeignParams.h"
#include "event/FrameworkEvents.h"
#include "io/BinaryDocument.h"
#include "io/MemoryStream.h"
#include "io/NodeItem.h"
#include "io/ObjectArchive.h"
#include "io/ObjectFile.h"
#include "server/ServerCore.h"

namespace fuzz_event_archive {

// An event with a parameter of every member type (class code 987300, 4096,
// 4096: no event of the game has it).
class Event_FuzzModul_hit : public QelGame::EventClass<Event_FuzzModul_hit, 987300> {
public:
    QelGame::EventEntityParam who;
    int count = 1;
    float amount = 10.0f;
    double seconds = 43200.0;
    bool flag = true;
    CQelString text;
    CVector3 where = CVector3(1, 1, 1);
    qel_refptr<QelGame::CRemoteEventContainer> list;
    static auto params()
    {
        using E = Event_FuzzModul_hit;
        return std::make_tuple(QelGame::eventParam(u"who", &E::who), QelGame::eventParam(u"count", &E::count),
                               QelGame::eventParam(u"amount", &E::amount), QelGame::eventParam(u"seconds", &E::seconds),
                               QelGame::eventParam(u"flag", &E::flag), QelGame::eventParam(u"text", &E::text),
                               QelGame::eventParam(u"where", &E::where), QelGame::eventParam(u"list", &E::list));
    }
};
QEL_REGISTER_EVENT(Event_FuzzModul_hit);

// An entity the registry can make (class 987301), so that owning
// references bring one along.
class FuzzEntity : public QelGame::EntityInterface {
public:
    FuzzEntity() : EntityInterface(QelGame::ServerCore::getInstance()) {}
    SCode GetTypeCode() override { return SCode(987301); }
};
QEL_REGISTER_CLASS(FuzzEntity, SCode(987301));

// Runs a read or write; a value that could not be read ends it.
template <class F>
bool guarded(F&& f)
{
    try {
        f();
        return true;
    } catch (CQelException* e) {
        delete e;
    } catch (const CQelException&) {
    } catch (const std::exception&) {
    }
    return false;
}

bool ours(CQelOB* object)
{
    return dynamic_cast<QelGame::Event*>(object) || dynamic_cast<QelGame::BaseDeliverParam*>(object) ||
           dynamic_cast<QelGame::CRemoteEventContainer*>(object);
}

void readAsObject(CXNode* root, QelGame::ServerCore* server)
{
    CQelOB* object = nullptr;
    const int entities = server->getEntityCodeManager()->getCount();
    loadObjectFromNode(root, nullptr, &object);
    qel_refptr<ReferenceQelOB> first = fuzzHeldObject<ReferenceQelOB>(object);
    if (!first || !ours(first.get()))
        return;
    if (auto* hit = dynamic_cast<Event_FuzzModul_hit*>(first.get())) {
        (void)hit->who.get();
        if (server->getEntityCodeManager()->getCount() != entities)
            __builtin_trap(); // an entity argument made an entity
    }
    const std::vector<uint8_t> bytes = fuzzSavedObjectBytes(first.get());
    qel_refptr<CMemoryStream> in(new CMemoryStream(const_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), false));
    CQelOB* again = nullptr;
    if (loadObjectFromBinaryStream(in.get(), nullptr, &again) != 0)
        __builtin_trap(); // what was written must read back
    qel_refptr<ReferenceQelOB> second = fuzzHeldObject<ReferenceQelOB>(again);
    if (!second || !(second->GetTypeCode() == first->GetTypeCode()) || fuzzSavedObjectBytes(second.get()) != bytes)
        __builtin_trap(); // ... unchanged
}

void readAsInstanceData(CXNode* root)
{
    CNodeDescription description;
    description.addItem(new CDefaultItem<int>(CQelString(u"count"), 0, 0));
    auto* target = static_cast<QelGame::CEntityItem*>(
        description.addItem(new QelGame::CEntityItem(CQelString(u"target"), 0, false)));
    auto* heldItem = static_cast<QelGame::CEntityItem*>(
        description.addItem(new QelGame::CEntityItem(CQelString(u"held"), 0, true)));
    auto block = std::make_unique<CNode>(&description);
    bool read = false;
    {
        qel_refptr<CReadInfo> context(new CReadInfo());
        read = guarded([&] {
            block->xread(root, context.get());
            context->resolveLinks();
        });
    }
    if (!read)
        return;
    (void)target->getEntity(block.get());
    QelGame::Entity* own = heldItem->getEntity(block.get());
    if (own && !(heldItem->getCode(block.get()) == own->getEntityCode()))
        __builtin_trap(); // an owning item holds its entity's code

    qel_refptr<CXQelDocument> out(new CXQelDocument());
    qel_refptr<CWriteInfo> writing(new CWriteInfo());
    block->xwrite(out->getRoot(), writing.get());
    auto back = std::make_unique<CNode>(&description);
    qel_refptr<CReadInfo> context(new CReadInfo());
    if (!guarded([&] { back->xread(out->getRoot(), context.get()); }))
        __builtin_trap();
    if (!(target->getCode(back.get()) == target->getCode(block.get())))
        __builtin_trap(); // the code survives a save
    if ((heldItem->getEntity(back.get()) != nullptr) != (own != nullptr))
        __builtin_trap(); // so does an owned entity
}

} // namespace fuzz_event_archive

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace fuzz_event_archive;
    fuzzQuiet();
    qel_refptr<CFileStream> stream = fuzzPlainFileStream("event_archive.bin", data, size);
    if (!stream)
        __builtin_trap();
    qel_refptr<CXQelDocument> document(new CXQelDocument());
    if (document->loadFromStream(stream.get()) != 0)
        return 0;
    {
        QelGame::ServerCore server;
        qel_refptr<QelGame::EntityInterface> known(new QelGame::EntityInterface(&server));
        readAsObject(document->getRoot(), &server);
        readAsInstanceData(document->getRoot());
        processDeferredReleases();
    }
    processDeferredReleases();
    return 0;
}
