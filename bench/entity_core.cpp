// Entity core benchmarks, each against a reference in the same run:
//   find       EntityCodeManager::findEntity over 100,000 entities against a
//              std::unordered_map of the same codes
//   think      one server think of 10,000 entities in the think list, each of
//              a class with five thinking modules, against a flat loop of the
//              same virtual module calls
//   archive    writing and reading 10,000 entities with 10,000 queued events
//              (one each) into a binary node document against plain code that
//              writes and reads the same keys (ratio); ratio_events is the
//              same entities with an empty queue against the run with events
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "event/EventDeliver.h"
#include "event/EventRegistration.h"
#include "io/BinaryDocument.h"
#include "io/ObjectArchive.h"
#include "modul/EntityModul.h"
#include "server/ServerCore.h"

namespace {

using namespace QelGame;

struct BenchEntity : EntityInterface {
    explicit BenchEntity(ServerCore* s) : EntityInterface(s) {}
};

// A module belongs to the class, not to an entity, so total gathers the seconds of all entities
// that share it. Both timed sides add to the same objects.
struct ThinkCounter : EntityModul {
    explicit ThinkCounter(EntityClass* owner) : EntityModul(owner) {}
    void think(EntityInterface*, double seconds) override { total += seconds; }
    bool needThink() override { return true; }
    double total = 0;
};

class Event_BenchModul_tap : public EventWithId<987201> {
public:
    CQelString getClassName() override { return CQelString(u"Event_BenchModul_tap"); }
};

} // namespace

QEL_REGISTER_EVENT(Event_BenchModul_tap);

namespace {

struct CodeHash {
    // Hashes the 16 bytes of the code as two 64-bit words, copied with memcpy so that alignment
    // does not matter. Both halves enter the result: with a = 0 and b = 5 the product and the
    // shifts are 0 and the hash is 5.
    size_t operator()(const SCode& c) const
    {
        uint8_t raw[16];
        c.toBytes(raw);
        uint64_t a = 0, b = 0;
        std::memcpy(&a, raw, 8);
        std::memcpy(&b, raw + 8, 8);
        return static_cast<size_t>(a * 0x9E3779B97F4A7C15ull ^ (b + (a << 6) + (a >> 2)));
    }
};

// Members are destroyed in reverse order, so the server, declared first, outlives the class and
// the entities made with it. Keep it first.
struct World {
    ServerCore server;
    qel_refptr<EntityClass> cls;
    std::vector<qel_refptr<BenchEntity>> entities;
    World(int count, int modules)
    {
        cls = new EntityClass(&server, u"Bench");
        // Modules are registered before compile, and the class is compiled before any entity is
        // given it.
        for (int i = 0; i < modules; ++i)
            cls->registerModul(new ThinkCounter(cls.get()));
        cls->compile();
        for (int i = 0; i < count; ++i) {
            entities.emplace_back(new BenchEntity(&server));
            entities.back()->setEntity(cls.get());
        }
    }
    ~World()
    {
        // Queued events are dropped first, since they were added with pointers to the entities
        // released on the next line.
        server.getEventDeliver()->clear();
        entities.clear();
    }
};

void BM_EntityCodeFind_vs_unordered_map(benchmark::State& state)
{
    // No modules are needed here, as only the codes of the entities are used.
    World world(100000, 0);
    std::unordered_map<SCode, Entity*, CodeHash> ref;
    std::vector<SCode> probes;
    for (auto& e : world.entities) {
        ref.emplace(e->getEntityCode(), e.get());
        probes.push_back(e->getEntityCode());
    }
    // Without the shuffle the lookups would follow creation order. The fixed seed gives the same
    // permutation for the same number of probes, and both sides walk the same list.
    std::shuffle(probes.begin(), probes.end(), std::mt19937(3));
    EntityCodeManager* codes = world.server.getEntityCodeManager();
    PairTimer timer;
    size_t found = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (const SCode& c : probes)
                found += codes->findEntity(c) != nullptr;
        });
        timer.ref += PairTimer::time([&] {
            for (const SCode& c : probes)
                found += ref.find(c) != ref.end();
        });
    }
    benchmark::DoNotOptimize(found);
    timer.report(state, static_cast<double>(probes.size()));
    // Each probe must be found once per side, so one iteration adds 2 x 100,000 = 200,000. The
    // total is checked after timing, which keeps the loops free of error handling.
    if (found != 2 * probes.size() * static_cast<size_t>(state.iterations()))
        state.SkipWithError("an entity was not found");
}
BENCHMARK(BM_EntityCodeFind_vs_unordered_map);

void BM_EntityThink_vs_flat_loop(benchmark::State& state)
{
    World world(10000, 5);
    for (auto& e : world.entities) {
        // Every entity is created and put in the think list before timing, so the timed part holds
        // the think calls alone.
        e->create();
        e->addThink();
    }
    // Gathers the class's module pointers once, so the reference loop makes 10,000 x 5 = 50,000
    // virtual calls without any lookup.
    std::vector<EntityModul*> modules;
    for (int i = 0; i < world.cls->getEntityModulCount(); ++i)
        modules.push_back(world.cls->getEntityModulByIndex(i));
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { world.server.think(0.01); });
        timer.ref += PairTimer::time([&] {
            for (auto& e : world.entities)
                for (EntityModul* m : modules)
                    m->think(e.get(), 0.01);
        });
    }
    timer.report(state, static_cast<double>(world.entities.size()));
    // Confirms that all entities are still in the think list after the last round.
    if (world.server.getThinkCount() != static_cast<int>(world.entities.size()))
        state.SkipWithError("not every entity thinks");
}
BENCHMARK(BM_EntityThink_vs_flat_loop)->Unit(benchmark::kMillisecond);

// Writes every entity into a node of its own and reads them back into the
// same entities (which drops and requeues their events).
double archiveRound(World& world)
{
    // The document and the read and write helpers are local to the lambda, so creating and
    // releasing them is part of the measured time.
    return PairTimer::time([&] {
        qel_refptr<CXQelDocument> doc(new CXQelDocument());
        qel_refptr<CWriteInfo> write(new CWriteInfo());
        // Nodes are added in entity order, and the reading loop relies on that: child i is read
        // back into entity i.
        for (auto& e : world.entities)
            e->xwrite(doc->getRoot()->addNode(u"Entity"), write.get());
        qel_refptr<CReadInfo> read(new CReadInfo());
        CXNode* root = doc->getRoot();
        for (int i = 0; i < root->getChildCount(); ++i)
            world.entities[static_cast<size_t>(i)]->xread(root->getChild(i), read.get());
        // Runs after the last entity has been read, so a link may refer to one that comes later in
        // the document.
        read->resolveLinks();
    });
}

// The same keys written and read by hand.
double plainRound(World& world)
{
    return PairTimer::time([&] {
        qel_refptr<CXQelDocument> doc(new CXQelDocument());
        for (auto& e : world.entities) {
            CXNode* node = doc->getRoot()->addNode(u"Entity");
            node->setPropCode(u"code", e->getEntityCode());
            node->setPropInt(u"entitystate", e->getEntityState());
            node->setPropBool(u"hasentity", false);
            node->setPropBool(u"deleteme", e->getDeleteMe());
            node->setPropDouble(u"gametime", world.server.getGameTime());
            node->setPropInt(u"modifyflags", e->getModifyFlags());
            // An empty code and, below, a count of 0 stand in for the parent and the event list,
            // so this side writes no events in either case.
            node->addNode(u"inventarParent")->setPropCode(u"qelreserved_objectcode", SCode());
            node->addNode(u"events")->setPropInt(u"qelreserved_count", 0);
        }
        CXNode* root = doc->getRoot();
        // Every value read goes into the sum, which is handed to DoNotOptimize so that the reads
        // cannot be dropped as unused.
        int sum = 0;
        for (int i = 0; i < root->getChildCount(); ++i) {
            CXNode* node = root->getChild(i);
            sum += node->getPropCode(u"code", SCode()).word0 & 1;
            sum += node->getPropInt(u"entitystate", 0) + node->getPropInt(u"modifyflags", 0);
            sum += node->getPropBool(u"hasentity", false) + node->getPropBool(u"deleteme", false);
            sum += static_cast<int>(node->getPropDouble(u"gametime", 0));
            if (CXNode* parent = node->getNodeByName(u"inventarParent"))
                sum += parent->getPropCode(u"qelreserved_objectcode", SCode()).word0;
            if (CXNode* events = node->getNodeByName(u"events"))
                sum += events->getPropInt(u"qelreserved_count", 0);
        }
        benchmark::DoNotOptimize(sum);
    });
}

void BM_EntityArchive_vs_plain(benchmark::State& state)
{
    QuietLog quiet;
    World world(10000, 1);
    EventDeliver* queue = world.server.getEventDeliver();
    PairTimer timer;
    double emptyTime = 0;
    for (auto _ : state) {
        // One queued element per entity, addressed to it.
        for (auto& e : world.entities)
            queue->addEventIn(new Event_BenchModul_tap(), e.get(), e.get(), nullptr, 5.0);
        // The events are queued before this call, so adding them is not timed. Nothing in this
        // benchmark makes the server think, so they are not delivered between rounds.
        timer.ours += archiveRound(world);
        // Reading replaces each entity's events, so the count must again be one per entity:
        // 10,000. More or fewer means the round trip changed the queue.
        if (queue->getCount() != static_cast<int>(world.entities.size()))
            state.SkipWithError("queued events were lost");
        // Empties the queue for the round without events, and also lets the next iteration start
        // from zero instead of piling up another 10,000.
        queue->clear();
        emptyTime += archiveRound(world);
        timer.ref += plainRound(world);
    }
    timer.report(state, static_cast<double>(world.entities.size()));
    // If the empty round takes 20 ms and the one with events 50 ms, this reports 0.4, so the
    // remaining 0.6 is the share of the events.
    state.counters["ratio_events"] = timer.ours > 0 ? emptyTime / timer.ours : 0;
}
// Fixes the count at two iterations instead of letting the library choose it, as each one does
// three full rounds over 10,000 entities.
BENCHMARK(BM_EntityArchive_vs_plain)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
