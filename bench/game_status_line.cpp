// The use activator's status line, against a reference in the same run:
//   status think  one think of the player's use activator over the
//                 recording net system (one status ray that hits a crate,
//                 six targets asked, two accepting, the text built and
//                 stored, the tool in the hand and the overweight warning
//                 checked), against a plain status think doing the same:
//                 the same ray, the same six targets asked from a plain
//                 array, the text built into a std::u16string and stored in
//                 a plain record, a plain hand slot and weight checked;
//                 ratio = plain / ours, its text checked equal to ours.
//                 ratio_bare (a cost unit, not an aim): the bare ray query
//                 alone against ours. Also rays_per_think, the engine calls
//                 counted at the seam; the text must read
//                 "(E) PickUp (F) Drag "
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <charconv>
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

// The plain status think's world: the user as a plain record (position,
// view, hand slot, carried weight), the targets as a plain array of the
// modifier and its label.
struct PlainTool {
    float foundHealth = -1;
};

struct PlainUser {
    CVector3 position;
    CVector3 view{0, 0, 1};
    float rayLength = 3;
    PlainTool* hand = nullptr;
    float carried = 0, carryLimit = 100;
    std::u16string status;
};

struct PlainTarget {
    QelGame::IModifier* modifier;
    std::u16string label;
};

// One plain think: the ray, the hints of up to three accepting targets, the
// tool's progress, the overweight line; the text is stored in the user.
void plainStatusThink(PlainUser& user, QelGame::NetSystem* net, QelGame::EntityInterface* asker,
                      const PlainTarget* targets, int targetCount)
{
    static constexpr char16_t kKeys[3] = {u'E', u'F', u'G'};
    QelGame::NetRayResult result;
    net->throwRay(nullptr, user.position, user.view, user.rayLength, QelGame::NetRayControl(), result);
    QelGame::Entity* hit = result.entity ? result.entity->getUserData() : nullptr;
    std::u16string text;
    int hints = 0;
    for (int i = 0; i < targetCount; ++i) {
        if (!targets[i].modifier->modify(asker, hit, true, &result))
            continue;
        if (hints == 3)
            break;
        text += u'(';
        text += kKeys[hints];
        text += u") ";
        text += targets[i].label;
        text += u' ';
        ++hints;
    }
    if (user.hand && user.hand->foundHealth >= 0) {
        if (!text.empty())
            text += u'\n';
        text += u"$%";
        char digits[16];
        const char* end = std::to_chars(digits, digits + sizeof digits, int(user.hand->foundHealth * 100)).ptr;
        for (const char* d = digits; d != end; ++d)
            text += char16_t(*d);
    }
    if (user.carried > user.carryLimit) {
        if (!text.empty())
            text += u'\n';
        text += u"Overweight: You can't move because you carry to much.";
    }
    user.status = std::move(text);
}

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

    PlainUser plainUser;
    PlainTarget plainTargets[6];
    for (int i = 0; i < 6; ++i) {
        const CQelString label = fromUtf8(targets[i].name);
        plainTargets[i] = {&targets[i], std::u16string(label.c_str(), static_cast<size_t>(label.length()))};
    }

    PairTimer timer;
    double bare = 0;
    double rays = 0;
    for (auto _ : state) {
        net->rays.clear();
        timer.ours += PairTimer::time([&] { use->think(user, 0.02); });
        rays += double(net->rays.size());
        net->rays.clear();
        timer.ref += PairTimer::time([&] { plainStatusThink(plainUser, net, user, plainTargets, 6); });
        benchmark::DoNotOptimize(plainUser.status.data());
        net->rays.clear();
        bare += PairTimer::time([&] {
            QelGame::NetRayResult result;
            net->throwRay(nullptr, CVector3(0, 0, 0), CVector3(0, 0, 1), 3.0f, QelGame::NetRayControl(), result);
            benchmark::DoNotOptimize(result.entity);
        });
    }
    timer.report(state, 1);
    state.counters["ratio_bare"] = timer.ours > 0 ? bare / timer.ours : 0;
    state.counters["rays_per_think"] = rays / double(state.iterations());
    const CQelString status = use->getStatusString(user);
    if (toUtf8(status) != "(E) PickUp (F) Drag ")
        state.SkipWithError("the status text is not the one of the two accepting targets");
    else if (std::u16string(status.c_str(), static_cast<size_t>(status.length())) != plainUser.status)
        state.SkipWithError("the plain status think's text differs from ours");
}
BENCHMARK(BM_StatusThinkVsBareRayQuery);

} // namespace
