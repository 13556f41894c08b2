// The use activator's status line, against a reference in the same run:
//   status think  one think of the player's use activator over the
//                 recording net system (one status ray that hits a crate,
//                 six targets asked, two accepting, the text built and
//                 stored), against the bare ray query it makes; reports
//                 ours_ns, ref_ns, ratio = ref / ours and rays_per_think,
//                 the engine calls counted at the seam; the text must read
//                 "(E) PickUp (F) Drag "
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <string>

#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "logic/PermanentLineAktivatorModul.h"
#include "server/NetInterfaces.h"
#include "support/RecordingModifier.h"
#include "support/RecordingNet.h"
#include "support/ServerWorld.h"
#include "text/TextConvert.h"

namespace {

void BM_StatusThinkVsBareRayQuery(benchmark::State& state)
{
    QuietLog quiet;
    gametest::ServerWorld world;
    gametest::RecordingModifier targets[6] = {{"PickUp", true}, {"Drag", true}, {"Push", false},
                                              {"Use", false},   {"Open", false}, {"Edit", false}};
    QelGame::PermanentLineAktivatorModul* use = nullptr;
    world.registerClass(u"Player", u"", nullptr, nullptr, [&](QelGame::GameEntity* cls) {
        use = new QelGame::PermanentLineAktivatorModul(cls);
        use->setName(u"useactivator");
        cls->registerModul(use);
        for (gametest::RecordingModifier& t : targets)
            use->addTarget(&t, fromUtf8(t.name));
    });
    world.registerClass(u"Crate");
    QelGame::EntityInstance* user = world.spawn(u"Player", CVector3(0, 0, 0));
    QelGame::EntityInstance* crate = world.spawn(u"Crate", CVector3(0, 0, 2));
    qel_refptr<entitytest::RecordingNetEntity> crateNet(new entitytest::RecordingNetEntity(CVector3(0, 0, 2)));
    crateNet->setUserData(crate);
    entitytest::RecordingNetSystem* net = world.net.get();
    net->hitRay = [&](const CVector3&, const CVector3&, float, QelGame::NetRayResult& result) {
        result.distance = 2;
        result.entity = crateNet.get();
    };
    // Calls recorded by the modifiers are dropped as they come.
    for (gametest::RecordingModifier& t : targets)
        t.onModify = [&t] { t.calls.clear(); };

    PairTimer timer;
    double rays = 0;
    for (auto _ : state) {
        net->rays.clear();
        timer.ours += PairTimer::time([&] { use->think(user, 0.02); });
        rays += double(net->rays.size());
        net->rays.clear();
        timer.ref += PairTimer::time([&] {
            QelGame::NetRayResult result;
            net->throwRay(nullptr, CVector3(0, 0, 0), CVector3(0, 0, 1), 3.0f, QelGame::NetRayControl(), result);
            benchmark::DoNotOptimize(result.entity);
        });
    }
    timer.report(state, 1);
    state.counters["rays_per_think"] = rays / double(state.iterations());
    if (toUtf8(use->getStatusString(user)) != "(E) PickUp (F) Drag ")
        state.SkipWithError("the status text is not the one of the two accepting targets");
}
BENCHMARK(BM_StatusThinkVsBareRayQuery);

} // namespace
