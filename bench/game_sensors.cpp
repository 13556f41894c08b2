// Sensor volume benchmark, against a reference in the same run:
//   objects  a sensor with 500 entity instances inside, of 8 classes under 4
//            receivers (each receiver registered for a base description,
//            its classes one and two levels below), asked for the entities
//            of each receiver in turn (getObjects), against a flat vector
//            of the same entities in the same order filtered by the
//            receiver that a std::map from class description gives
// Both sides must give every receiver the same list.
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/ClassSystem.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "modul/SensorReceiverModul.h"
#include "movement/SensorMovementModul.h"
#include "support/EntityFixture.h"
#include "support/RecordingNet.h"

namespace {

using namespace QelGame;

constexpr int kInside = 500;
constexpr int kReceivers = 4;

// One sensor in the world with kInside entities reported inside it.
struct SensorWorld : entitytest::ServerFixture {
    SensorWorld()
    {
        server->setNetSystem(net.get());
        auto* area = new GameEntity(server.get(), CQelString(u"HurtArea"));
        classes.emplace_back(area);
        movement = new SensorMovementModul(area);
        area->setMovement(movement);
        for (int r = 0; r < kReceivers; ++r) {
            const std::u16string name = u"Kind" + std::u16string(1, char16_t(u'A' + r));
            roots.emplace_back(new GameClassDescription(CQelString(name.c_str(), false)));
            GameClassDescription* middle = new GameClassDescription(u"Middle", roots.back().get());
            auto* leaf = new GameClassDescription(u"Leaf", middle);
            receivers.push_back(new SensorReceiverModul(area));
            area->registerModul(receivers.back());
            movement->addReceiver(roots.back().get(), receivers.back());
            kinds.push_back(makeClass(middle));
            kinds.push_back(makeClass(leaf));
            for (GameClassDescription* d : {roots.back().get(), middle, leaf})
                receiverOf[d] = receivers.back();
        }
        area->compile();
        sensor = spawn(area);
        auto* sensorNet = static_cast<entitytest::RecordingNetEntity*>(sensor->ei_getEntity());
        for (int i = 0; i < kInside; ++i) {
            EntityInstance* e = spawn(kinds[static_cast<size_t>(i * 7 % static_cast<int>(kinds.size()))]);
            sensorNet->touch(e->ei_getEntity());
            inside.push_back(e);
        }
        std::sort(inside.begin(), inside.end()); // the sensor's set order
    }
    ~SensorWorld() { instances.clear(); }

    GameEntity* makeClass(GameClassDescription* description)
    {
        const std::u16string name = u"Thing" + std::u16string(1, char16_t(u'a' + kinds.size()));
        auto* cls = new GameEntity(server.get(), CQelString(name.c_str(), false), description);
        classes.emplace_back(cls);
        cls->compile();
        return cls;
    }
    EntityInstance* spawn(EntityClass* cls)
    {
        instances.emplace_back(new EntityInstance(server.get(), cls));
        EntityInstance* e = instances.back().get();
        e->create();
        e->setEntityState(esWorld);
        e->aftercreate();
        return e;
    }

    qel_refptr<entitytest::RecordingNetSystem> net{new entitytest::RecordingNetSystem()};
    std::vector<qel_refptr<GameClassDescription>> roots;
    std::vector<SensorReceiverModul*> receivers;
    std::vector<GameEntity*> kinds;
    std::map<GameClassDescription*, SensorReceiverModul*> receiverOf;
    SensorMovementModul* movement;
    std::vector<qel_refptr<EntityInstance>> instances;
    EntityInstance* sensor;
    std::vector<Entity*> inside;
};

void BM_SensorObjectsPerReceiver_vs_flatVectorFilter(benchmark::State& state)
{
    QuietLog quiet;
    SensorWorld world;
    std::vector<Entity*> ours, ref;
    auto referenceObjects = [&](SensorReceiverModul* receiver) {
        for (Entity* e : world.inside) {
            auto it = world.receiverOf.find(e->getEntityClass()->getClassDescription());
            if (it != world.receiverOf.end() && it->second == receiver)
                ref.push_back(e);
        }
    };
    // Both give each receiver the same entities in the same order.
    size_t total = 0;
    for (SensorReceiverModul* receiver : world.receivers) {
        ours.clear();
        ref.clear();
        world.movement->getObjects(world.sensor, receiver, ours);
        referenceObjects(receiver);
        if (ours != ref || ours.empty()) {
            state.SkipWithError("the sensor lists other entities than the reference");
            return;
        }
        total += ours.size();
    }
    if (total != static_cast<size_t>(kInside)) {
        state.SkipWithError("not every entity is inside the sensor");
        return;
    }

    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (SensorReceiverModul* receiver : world.receivers) {
                ours.clear();
                world.movement->getObjects(world.sensor, receiver, ours);
                benchmark::DoNotOptimize(ours.data());
            }
        });
        timer.ref += PairTimer::time([&] {
            for (SensorReceiverModul* receiver : world.receivers) {
                ref.clear();
                referenceObjects(receiver);
                benchmark::DoNotOptimize(ref.data());
            }
        });
    }
    timer.report(state, kInside);
}
BENCHMARK(BM_SensorObjectsPerReceiver_vs_flatVectorFilter)->Unit(benchmark::kMicrosecond);

} // namespace
