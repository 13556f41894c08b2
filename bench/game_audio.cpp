// Listener benchmarks: a player in the world senses N audio triggers placed
// at its own position, so each is sensed with its trigger's strength.
//
// selection (N = 10, 100, 1,000): the choice of the strongest eight.
//   ours  selectStrongest over the sensed strengths, walked in order
//   ref   std::partial_sort of the indexes by strength (on a fresh copy)
//   Both must give the same eight strengths.
//
// steady: the listener's channel update while the strongest eight stay the
// same (100 sensed triggers that neither move nor change).
//   ours  AudioPlayerReceiver::think: keeps all eight playing
//   ref   a listener that stops and restarts the eight chosen by
//         std::partial_sort on every update
//   The play and stop calls of ours, counted at the recording net system,
//   must be zero.
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "audio/AudioClass.h"
#include "audio/AudioPlayerReceiver.h"
#include "audio/AudioSelection.h"
#include "core/Random.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "sense/SenseManager.h"
#include "sense/SenseReceiverModul.h"
#include "sense/Trigger.h"
#include "support/EntityFixture.h"
#include "support/RecordingNet.h"

namespace {

using namespace QelGame;

// A player with its audio player under a sense module, in the world at the
// origin, hearing `count` triggers of distinct strengths.
struct ListeningPlayer {
    explicit ListeningPlayer(int count)
    {
        world.server->setNetSystem(net.get());
        EntityClass* players = world.makeClass(u"Player");
        auto* senses = new SenseReceiverModul(players);
        audio = new AudioPlayerReceiver(players);
        audio->setName(u"audioplayer");
        senses->registerModul(audio);
        players->registerModul(senses);
        players->compile();
        player = world.makeEntity(players);
        player->net = body.get();
        player->create();
        player->setEntityState(esWorld);
        CQelRandom random(17);
        for (int i = 0; i < count; ++i) {
            qel_refptr<AudioClass> record(new AudioClass(0.0));
            record->soundFile = u"ambient.ogg";
            const float strength = 1.0f + static_cast<float>(random.next()) / 1000.0f + 1e-4f * static_cast<float>(i);
            triggers.push_back(world.server->getSenseManager()->emitTrigger(
                world.server->getAudioTriggerClass(), nullptr, record.get(), strength, CVector3(0, 0, 0), 0.0));
        }
    }
    ~ListeningPlayer()
    {
        player->setEntityState(esNone);
        triggers.clear();
    }
    // The sensed strengths in the listener's order.
    std::vector<float> strengths()
    {
        std::vector<float> out;
        if (AudioPlayerTemp* state = audio->getPlayerState(player))
            state->getSensed().forEach([&](QelGraph::TriggerConnection* c) { out.push_back(c->getStrength()); });
        return out;
    }

    qel_refptr<entitytest::RecordingNetSystem> net{new entitytest::RecordingNetSystem()};
    entitytest::ServerFixture world;
    qel_refptr<entitytest::RecordingNetEntity> body{new entitytest::RecordingNetEntity(CVector3(0, 0, 0))};
    AudioPlayerReceiver* audio = nullptr;
    entitytest::TestEntity* player = nullptr;
    std::vector<qel_refptr<QelGraph::Trigger>> triggers;
};

// The eight strongest strengths, strongest first.
std::vector<float> topEight(const std::vector<float>& strengths, const int* indexes, int count)
{
    std::vector<float> out;
    for (int i = 0; i < count; ++i)
        if (indexes[i] >= 0)
            out.push_back(strengths[static_cast<size_t>(indexes[i])]);
    std::sort(out.begin(), out.end(), std::greater<float>());
    return out;
}

void partialSortEight(const std::vector<float>& strengths, std::vector<int>& indexes)
{
    indexes.resize(strengths.size());
    std::iota(indexes.begin(), indexes.end(), 0);
    const auto middle = indexes.begin() + std::min<std::ptrdiff_t>(audioChannelCount, std::ssize(indexes));
    std::partial_sort(indexes.begin(), middle, indexes.end(), [&](int a, int b) {
        return strengths[static_cast<size_t>(a)] > strengths[static_cast<size_t>(b)];
    });
}

void BM_Selection_vs_partial_sort(benchmark::State& state)
{
    ListeningPlayer listener(static_cast<int>(state.range(0)));
    const std::vector<float> strengths = listener.strengths();
    int chosen[audioChannelCount];
    std::vector<int> sorted;
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            selectStrongest(strengths.data(), static_cast<int>(strengths.size()), chosen);
            benchmark::DoNotOptimize(chosen);
        });
        timer.ref += PairTimer::time([&] {
            partialSortEight(strengths, sorted);
            benchmark::DoNotOptimize(sorted.data());
        });
    }
    timer.report(state, static_cast<double>(strengths.size()));
    state.counters["sensed"] = static_cast<double>(strengths.size());
    const int kept = std::min<int>(audioChannelCount, static_cast<int>(sorted.size()));
    if (strengths.size() != static_cast<size_t>(state.range(0)) ||
        topEight(strengths, chosen, audioChannelCount) != topEight(strengths, sorted.data(), kept))
        state.SkipWithError("the selection differs from std::partial_sort");
}
BENCHMARK(BM_Selection_vs_partial_sort)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kNanosecond);

void BM_SteadyEight_vs_restarting(benchmark::State& state)
{
    ListeningPlayer listener(100);
    listener.audio->think(listener.player, 0.05); // the eight start
    const size_t started = listener.net->sounds.size();
    listener.net->sounds.clear();
    entitytest::RecordingNetSystem restarting;
    std::vector<int> sorted;
    std::vector<float> strengths;
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { listener.audio->think(listener.player, 0.05); });
        timer.ref += PairTimer::time([&] {
            strengths.clear();
            listener.audio->getPlayerState(listener.player)->getSensed().forEach(
                [&](QelGraph::TriggerConnection* c) { strengths.push_back(c->getStrength()); });
            partialSortEight(strengths, sorted);
            const NetSoundDescription description;
            for (int channel = 0; channel < audioChannelCount; ++channel) {
                restarting.stopSound(channel);
                restarting.playSound(u"ambient.ogg", CQelString(), channel, false, false, 0, nullptr,
                                     CVector3(0, 0, 0), 0.0f, 1.0f, 0, description);
            }
        });
        restarting.sounds.clear();
    }
    timer.report(state, 1.0);
    const size_t calls = listener.net->sounds.size();
    state.counters["started"] = static_cast<double>(started);
    state.counters["play_stop_calls"] = static_cast<double>(calls);
    if (started != static_cast<size_t>(audioChannelCount) || calls != 0)
        state.SkipWithError("the listener played or stopped while the strongest eight stayed the same");
}
BENCHMARK(BM_SteadyEight_vs_restarting)->Unit(benchmark::kNanosecond);

} // namespace
