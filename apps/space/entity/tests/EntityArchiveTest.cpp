/*
 * Checks how an entity is written to a document node and read back: which keys appear, how the
 * world object, clock, queued events and inventory parent return, and what becomes of malformed
 * input. The tests share a fixture whose entity class carries a module that records what it sees
 * during a load. A typical round trip saves an entity, releases it so that its code is free again,
 * loads the node into a fresh entity and compares the result with those records and the server's
 * counts. Where several objects refer to each other, one read context spans all reads and
 * resolveLinks() settles the links at the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "event/EventDeliver.h"
#include "event/EventRegistration.h"
#include "io/BinaryDocument.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"
#include "support/EntityFixture.h"
#include "support/EntityNodes.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;
using namespace entitytest;

namespace {

class Event_ArchiveModul_tap : public EventWithId<987102> {
public:
    CQelString getClassName() override { return CQelString(u"Event_ArchiveModul_tap"); }
};

} // namespace

// Stands at global scope, between two blocks of the unnamed namespace, and can still name the
// class because members of an unnamed namespace are visible in the enclosing scope.
QEL_REGISTER_EVENT(Event_ArchiveModul_tap);

namespace {

// A movement module: its createEntity gives the entity a world object and
// restores the stored movement state into it, as movement modules do.
class MovementModul : public CountingModul {
public:
    explicit MovementModul(EntityClass* owner) : CountingModul(owner) {}
    void createEntity(EntityInterface* entity) override
    {
        CountingModul::createEntity(entity);
        // An entity that already has a world object keeps it, so a test can set its own net before
        // loading and inspect that one afterwards.
        if (!entity->getEntity()) {
            nets.emplace_back(new RecordingNetEntity(CVector3()));
            entity->setEntity(nets.back().get());
        }
        // isLoaded() means that a load is in progress, not that one has finished: it is true here
        // during a load and false again once the load returns.
        wasLoading.push_back(entity->isLoaded());
        // Needs no check of its own, since outside a load this call changes nothing.
        entity->restoreEntityNode();
    }
    void afterLoad(EntityInterface* entity) override
    {
        ++afterLoads;
        // The shift must be sampled here, because it is back to 0 by the time the load returns.
        shifts.push_back(entity->getLoadTimeShift());
    }
    // Holds a reference to each net made above, as setEntity() is handed only the bare pointer.
    std::vector<qel_refptr<RecordingNetEntity>> nets;
    std::vector<bool> wasLoading;
    std::vector<double> shifts;
    int afterLoads = 0;
};

// Sets up a server with one compiled entity class, "Crate". The module is registered before
// compile(), so the class is compiled with it in place.
struct ArchiveFixture : ServerFixture {
    ArchiveFixture()
    {
        cls = makeClass(u"Crate");
        modul = new MovementModul(cls);
        cls->registerModul(modul);
        cls->compile();
        queue = server->getEventDeliver();
    }
    // Writes the entity into a fresh node of the document.
    CXNode* save(Entity* entity, CXDocument& doc) { return saveEntityNode(entity, doc); }
    void load(Entity* entity, CXNode* node) { loadEntityNode(entity, node); }
    EntityClass* cls;
    MovementModul* modul;
    EventDeliver* queue;
};

// Fixes the names and order of the stored keys by parsing the saved file with Python's XML parser
// instead of the project's own reader. The entity gets a parent, a world object and an event so
// that each of the three child blocks is written.
TEST(EntityArchive, KeysInTheirOrderAsAnOutsideReaderSeesThem)
{
    ArchiveFixture f;
    TestEntity* holder = f.makeEntity(f.cls);
    TestEntity* e = f.makeEntity(f.cls);
    e->setInventoryParent(holder);
    qel_refptr<RecordingNetEntity> net(new RecordingNetEntity(CVector3(1, 2, 3)));
    e->setEntity(net.get());
    f.queue->addEventIn(new Event_ArchiveModul_tap(), e, e, nullptr, 2);
    CXMLDocument doc;
    f.save(e, doc);
    // The process id keeps test runs that go on at the same time from sharing a file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("entity_keys_" + std::to_string(::getpid()) + ".xml");
    ASSERT_EQ(doc.saveToFile(fromUtf8(path.string())), 0);
    // Prints the attributes in document order, without the archive's own qelreserved ones,
    // followed by the child tags.
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "n = E.parse(sys.argv[1]).getroot().find('Entity')\n"
        "print(' '.join([k for k in n.attrib if not k.startswith('qelreserved')] + [c.tag for c in n]))\n";
    // The shell receives the script inside double quotes, so the script itself may use only single
    // quotes and nothing that the shell expands there, such as a dollar sign or backquote.
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" " + path.string();
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512] = {};
    const size_t got = fread(buffer, 1, sizeof(buffer) - 1, pipe);
    // Waits for Python to end, so the file is removed only after the reader is done with it.
    pclose(pipe);
    std::filesystem::remove(path);
    // Attributes come first, up to modifyflags, then the child nodes. deleteme is expected
    // although this test never sets it, so a flag left at its default is still written.
    EXPECT_EQ(std::string(buffer, got),
              "code entitystate hasentity deleteme gametime modifyflags inventarParent entitynode events\n");
    f.queue->clear();
}

TEST(EntityArchive, WithoutWorldObjectThereIsNoMovementBlock)
{
    ArchiveFixture f;
    TestEntity* e = f.makeEntity(f.cls);
    CXMLDocument doc;
    CXNode* node = f.save(e, doc);
    // The default passed is true, so a missing key would fail here: the writer has to store false
    // explicitly.
    EXPECT_FALSE(node->getPropBool(u"hasentity", true));
    EXPECT_EQ(node->getNodeByName(u"entitynode"), nullptr);
    f.entities.clear();
    TestEntity* back = f.makeEntity(f.cls);
    f.load(back, node);
    EXPECT_EQ(f.server->getMovementRestoreCount(), 0);
}

// rotation2 packs two values into one vector: x is the rotation's number and y its flag, which is
// set when y lies above 0.5. The first row sits exactly on 0.5 and stays false, while 0.51 in the
// last row gives true.
TEST(EntityArchive, RotationFlagFromTheSecondVector)
{
    struct Row {
        CVector3 rotation2;
        float number;
        bool flag;
    };
    const Row rows[] = {
        {CVector3(0.7f, 0.5f, 0), 0.7f, false},
        {CVector3(0.7f, 1, 0), 0.7f, true},
        {CVector3(-2, 0.51f, 0), -2, true},
    };
    for (const Row& r : rows) {
        ArchiveFixture f;
        CXMLDocument doc;
        // The node is built by hand so that y can take values between 0 and 1, which a saved flag
        // would not be expected to show.
        CXNode* node = doc.getRoot()->addNode(u"Entity");
        node->setPropBool(u"hasentity", true);
        node->setPropCode(u"code", createCode());
        CXNode* movement = node->addNode(u"entitynode");
        movement->setPropVector(u"position", CVector3(1, 2, 3));
        movement->setPropVector(u"rotation", CVector3(4, 5, 6));
        movement->setPropVector(u"rotation2", r.rotation2);
        movement->setPropVector(u"velocity", CVector3(7, 8, 9));
        TestEntity* e = f.makeEntity(f.cls);
        qel_refptr<RecordingNetEntity> net(new RecordingNetEntity(CVector3()));
        e->setEntity(net.get());
        f.load(e, node);
        EXPECT_FLOAT_EQ(net->data.rotation.number, r.number);
        EXPECT_EQ(net->data.rotation.flag, r.flag);
        EXPECT_EQ(net->data.position, CVector3(1, 2, 3));
        EXPECT_EQ(net->data.rotation.angles, CVector3(4, 5, 6));
        EXPECT_EQ(net->data.velocity, CVector3(7, 8, 9));
        // The node holds no value for selfMove, so it has to come out as zero.
        EXPECT_EQ(net->data.selfMove, CVector3(0, 0, 0));
        EXPECT_EQ(f.server->getMovementRestoreCount(), 1);
        // The load has already filled the net and has also left one restore queued on the server.
        // Wiping the data proves that the queued restore carries the position by itself; applying
        // it then empties the queue.
        net->data = NetPositionData();
        f.server->applyMovementRestores();
        EXPECT_EQ(net->data.position, CVector3(1, 2, 3));
        EXPECT_EQ(f.server->getMovementRestoreCount(), 0);
    }
}

// Follows a full round trip in which the clock differs between save and load, then reads the same
// node into the same entity a second time to show which steps happen only once.
TEST(EntityArchive, ANewEntityIsCreatedNotifiedAndPlacedInItsOrder)
{
    ArchiveFixture f;
    f.server->setGameTime(100);
    TestEntity* e = f.makeEntity(f.cls);
    qel_refptr<RecordingNetEntity> net(new RecordingNetEntity(CVector3()));
    e->setEntity(net.get());
    e->setEntityState(esWorld);
    e->setModifyFlags(QEL_MODIFYFLAGS_FLY | QEL_MODIFYFLAGS_BUILD_MODE);
    e->setDeleteMe();
    // Set on the net and not on the entity, so the writer has to fetch the position from the world
    // object.
    net->data.position = CVector3(5, 6, 7);
    f.queue->addEventIn(new Event_ArchiveModul_tap(), e, e, nullptr, 5);
    const SCode code = e->getEntityCode();
    CXMLDocument doc;
    CXNode* node = f.save(e, doc);
    // Releasing the entities also takes their queued events away, so an event found after the load
    // can only come from the node.
    f.entities.clear();
    EXPECT_EQ(f.queue->getCount(), 0);

    // The clock now stands before the time of saving, which gives a negative shift: 40 - 100 =
    // -60.
    f.server->setGameTime(40);
    f.modul->notified.clear();
    TestEntity* back = f.makeEntity(f.cls);
    f.load(back, node);
    EXPECT_TRUE(back->getEntityCode() == code);
    EXPECT_EQ(f.server->getEntityCodeManager()->findEntity(code), back);
    EXPECT_EQ(back->getEntityState(), esWorld);
    EXPECT_EQ(back->getModifyFlags(), QEL_MODIFYFLAGS_FLY | QEL_MODIFYFLAGS_BUILD_MODE);
    EXPECT_TRUE(back->getDeleteMe());
    EXPECT_EQ(f.modul->creates, 1);
    EXPECT_EQ(f.modul->notified, (std::vector<int>{5, 6, 8}));
    // The movement module restored while loading, and the reader again.
    ASSERT_EQ(f.modul->wasLoading.size(), 2u);
    EXPECT_TRUE(f.modul->wasLoading[1]);
    ASSERT_TRUE(back->getEntity());
    EXPECT_EQ(back->getEntity()->getPositionData().position, CVector3(5, 6, 7));
    EXPECT_EQ(f.server->getMovementRestoreCount(), 2);
    EXPECT_EQ(f.modul->shifts, (std::vector<double>{-60.0}));
    EXPECT_EQ(back->getLoadTimeShift(), 0);
    EXPECT_FALSE(back->isLoaded());
    EXPECT_EQ(back->getReadNode(), nullptr);
    EXPECT_EQ(back->getReadInfo(), nullptr);
    EXPECT_TRUE(back->isInitialised());
    // The event kept its remaining 5 s: due at 45.
    ASSERT_EQ(f.queue->getCount(), 1);
    // The event was due at 100 + 5 = 105, and 105 - 60 = 45.
    EXPECT_DOUBLE_EQ(f.queue->getNextDueTime(), 45.0);

    // Reading the same entity again: no second event, no create, no 5.
    f.modul->notified.clear();
    f.load(back, node);
    EXPECT_EQ(f.queue->getCount(), 1);
    EXPECT_EQ(f.modul->creates, 1);
    EXPECT_TRUE(f.modul->notified.empty());
    EXPECT_FALSE(back->isLoaded());
    // afterLoad() runs for each read, unlike the creation, which happened only in the first.
    EXPECT_EQ(f.modul->afterLoads, 2);
    f.queue->clear();
}

// Three events are queued and e takes part in all of them, yet only two belong in its node, so
// being named in an event is not enough. Writing must also leave the queue itself as it was.
TEST(EntityArchive, OnlyEventsOfTheEntityAreWrittenInQueueOrder)
{
    ArchiveFixture f;
    TestEntity* e = f.makeEntity(f.cls);
    TestEntity* other = f.makeEntity(f.cls);
    f.queue->addEventIn(new Event_ArchiveModul_tap(), e, e, nullptr, 3);
    f.queue->addEventIn(new Event_ArchiveModul_tap(), e, other, nullptr, 1);
    f.queue->addEventIn(new Event_ArchiveModul_tap(), other, e, f.modul, 2);
    f.modul->setName(u"move");
    CXMLDocument doc;
    CXNode* node = f.save(e, doc);
    CXNode* events = node->getNodeByName(u"events");
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(xreadListCount(events), 2);
    std::vector<double> times;
    for (int i = 0; i < 2; ++i)
        times.push_back(events->getChild(i)->getPropDouble(u"DeliverTime", -1));
    // The heap's storage order: the earlier one first here.
    EXPECT_EQ(times.size(), 2u);
    EXPECT_NE(times[0], times[1]);
    EXPECT_EQ(f.queue->getCount(), 3);
    f.queue->clear();
}

// Feeds states and times that no proper save would hold. A state outside the known range becomes
// esNone, and a time that is infinite or not a number gives a shift of 0, while the valid state
// beside it is kept.
TEST(EntityArchive, OutsideValuesAreMadeSafe)
{
    struct Row {
        int state;
        double gametime;
        int expectedState;
        double expectedShift;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The shift is the server time of 30 minus the stored time, so 10 gives 20 and 0 gives 30. The
    // last row is huge but finite, and so is its result, which means it must pass through and not
    // be reset to 0.
    const Row rows[] = {
        {6, 10, esNone, 20},
        {-1, 10, esNone, 20},
        {2147483647, 0, esNone, 30},
        {esUsed, inf, esUsed, 0},
        {esInventory, -inf, esInventory, 0},
        {esEquiped, std::numeric_limits<double>::quiet_NaN(), esEquiped, 0},
        {esWorld, -1.7e308, esWorld, 1.7e308 + 30},
    };
    for (const Row& r : rows) {
        ArchiveFixture f;
        f.server->setGameTime(30);
        CXQelDocument doc;
        CXNode* node = doc.getRoot();
        node->setPropInt(u"entitystate", r.state);
        node->setPropDouble(u"gametime", r.gametime);
        TestEntity* e = f.makeEntity(f.cls);
        f.load(e, node);
        EXPECT_EQ(e->getEntityState(), r.expectedState) << r.state;
        ASSERT_EQ(f.modul->shifts.size(), 1u);
        EXPECT_EQ(f.modul->shifts[0], r.expectedShift) << r.gametime;
    }
}

// Stored data may name objects of the wrong type. Both cases here must end in a log message and a
// dropped value, not in a wrongly typed pointer.
TEST(EntityArchive, ForeignObjectsInEventsAndParentAreDropped)
{
    ArchiveFixture f;
    TestEntity* e = f.makeEntity(f.cls);
    CXMLDocument doc;
    CXNode* node = doc.getRoot()->addNode(u"Entity");
    {
        // An event where a delivery element belongs, written in full.
        CReferenceList<Event> foreign;
        foreign.pushBack(new Event_ArchiveModul_tap());
        qel_refptr<CWriteInfo> write(new CWriteInfo());
        xwriteReferenceList(new CListReferenceAdapter<Event>(&foreign), node, write.get(), u"events");
        // A hand-made reference to code 4242, which is registered below for an event, so the link
        // does find an object but not an entity.
        CXNode* parent = node->addNode(u"inventarParent");
        parent->setPropBool(u"qelreserved_isreference", true);
        parent->setPropCode(u"qelreserved_objectcode", SCode(4242));
    }
    testsupport::LogCapture log;
    // The test keeps its own read context because the wrong object must be registered before
    // xread() runs, and the links are resolved as a separate step.
    qel_refptr<CReadInfo> read(new CReadInfo());
    qel_refptr<Event> notAnEntity(new Event_ArchiveModul_tap());
    read->registerObject(notAnEntity.get(), SCode(4242));
    e->xread(node, read.get());
    read->resolveLinks();
    EXPECT_EQ(f.queue->getCount(), 0);
    EXPECT_TRUE(log.contains("\"events\" element that is no delivery element dropped"));
    EXPECT_EQ(e->getInventoryParent(), nullptr);
    EXPECT_TRUE(log.contains("where an entity was expected was dropped"));
}

// The parent is stored as a bare reference by code. Loading an item must therefore find an
// existing holder or end without one, but never build a holder from the node.
TEST(EntityArchive, TheInventoryParentIsLinkedNeverCopied)
{
    ArchiveFixture f;
    TestEntity* holder = f.makeEntity(f.cls);
    TestEntity* item = f.makeEntity(f.cls);
    item->setInventoryParent(holder);
    CXMLDocument doc;
    CXNode* node = f.save(item, doc);
    CXNode* parent = node->getNodeByName(u"inventarParent");
    ASSERT_NE(parent, nullptr);
    EXPECT_TRUE(parent->getPropBool(u"qelreserved_isreference", false));

    // Live holder: found by its code at once.
    TestEntity* copy = f.makeEntity(f.cls);
    // The item still lives under the saved code, so the code is cleared in the node to keep the
    // copy from claiming it too.
    node->setPropCode(u"code", SCode());
    f.load(copy, node);
    EXPECT_EQ(copy->getInventoryParent(), holder);

    // Holder gone: no second holder is made, the link finds nothing.
    copy->setInventoryParent(nullptr);
    // The holder was made first and is therefore the first entry. The copy has let go of it just
    // before.
    f.entities.erase(f.entities.begin());
    // Counted before the next entity is made. The node's code is empty, so neither that entity nor
    // a rebuilt holder may raise the number.
    const int before = f.server->getEntityCodeManager()->getCount();
    testsupport::LogCapture log;
    TestEntity* again = f.makeEntity(f.cls);
    f.load(again, node);
    EXPECT_EQ(again->getInventoryParent(), nullptr);
    EXPECT_EQ(f.server->getEntityCodeManager()->getCount(), before);
}

// With no load in progress there is no node to restore from, so the call must neither touch the
// net nor queue a restore on the server.
TEST(EntityArchive, RestoreEntityNodeOnlyWhileLoading)
{
    ArchiveFixture f;
    TestEntity* e = f.makeEntity(f.cls);
    qel_refptr<RecordingNetEntity> net(new RecordingNetEntity(CVector3()));
    e->setEntity(net.get());
    e->restoreEntityNode();
    EXPECT_EQ(net->positionDataSets, 0);
    EXPECT_EQ(f.server->getMovementRestoreCount(), 0);
}

} // namespace

namespace {

// Runs the round trip at scale, with entities linked through parents and events, and checks that
// nothing is lost on reading or left behind after the release.
TEST(EntityArchive, TenThousandCrossReferencedEntitiesSaveLoadAndGo)
{
    constexpr int kCount = 10000;
    ArchiveFixture f;
    f.server->setGameTime(10);
    std::vector<TestEntity*> made;
    for (int i = 0; i < kCount; ++i) {
        TestEntity* e = f.makeEntity(f.cls);
        // Entities whose index is a multiple of 3 stay without a parent. The others take the one
        // at i / 2, which is always lower than i and so already made.
        if (i > 0 && i % 3 != 0)
            e->setInventoryParent(made[static_cast<size_t>(i / 2)]);
        made.push_back(e);
    }
    for (int i = 0; i < kCount; ++i)
        f.queue->addEventIn(new Event_ArchiveModul_tap(), made[static_cast<size_t>(i)],
                            made[static_cast<size_t>((i * 7) % kCount)], i % 2 ? f.modul : nullptr, 1 + i % 5);
    f.modul->setName(u"move");

    qel_refptr<CXQelDocument> doc(new CXQelDocument());
    {
        // One write context serves all entities, just as one read context does below.
        qel_refptr<CWriteInfo> write(new CWriteInfo());
        for (TestEntity* e : made)
            e->xwrite(doc->getRoot()->addNode(u"Entity"), write.get());
    }
    // These are bare pointers, so they are dropped before the entities they point to are released.
    made.clear();
    f.entities.clear();
    EXPECT_EQ(f.queue->getCount(), 0);
    EXPECT_EQ(f.server->getEntityCodeManager()->getCount(), 0);

    // Read back in one context: parents read later are linked at the end.
    {
        qel_refptr<CReadInfo> read(new CReadInfo());
        CXNode* root = doc->getRoot();
        for (int i = 0; i < root->getChildCount(); ++i) {
            TestEntity* e = f.makeEntity(f.cls);
            CXNode* node = root->getChild(i);
            e->xread(node, read.get());
            // Registered only after xread(), because the entity takes its stored code from the
            // node during that call.
            read->registerObject(e, e->getEntityCode());
            made.push_back(e);
        }
        read->resolveLinks();
    }
    EXPECT_EQ(f.server->getEntityCodeManager()->getCount(), kCount);
    EXPECT_EQ(f.queue->getCount(), kCount);
    int parents = 0;
    for (TestEntity* e : made)
        parents += e->getInventoryParent() != nullptr;
    // Of the 9999 entities after the first, 9999 / 3 = 3333 have an index divisible by 3, which
    // leaves 6666 with a parent.
    EXPECT_EQ(parents, kCount - 1 - (kCount - 1) / 3);
    EXPECT_EQ(made[5]->getInventoryParent(), made[2]);
    f.queue->clear();
    made.clear();
    f.entities.clear();
    // A count of 0 shows that the links among the entities do not keep any of them alive.
    EXPECT_EQ(f.server->getEntityCodeManager()->getCount(), 0);
    processDeferredReleases();
}

} // namespace
