// The player's class and the markers of the map.
//   map click   the marker under a point of the map among 10,000 markers of
//               ten classes (MarkerStore::markerAt: each marker's map point
//               from its world position, the class's scaled icon rectangle,
//               the last hit wins), against a plain scan of a vector of the
//               same rectangles
//   build       Server::createPlayerClass on the game's server over a
//               recording net system, against making the same 66 modules
//               and registering them, without the HUD tree, the abilities,
//               the constants and the links between them
// Reported: ratio = ref / ours. The map click checks that both find the
// same marker.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <string>
#include <vector>

#include "action/ActionManager.h"
#include "audio/AudioPlayerReceiver.h"
#include "core/RefPtr.h"
#include "effect/EffectSenderModul.h"
#include "effect/LightModul.h"
#include "entity/GameEntity.h"
#include "hud/HUDLandscape.h"
#include "hud/HUDManager.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryEntityController.h"
#include "item/HelpModul.h"
#include "key/KeyToEventModul.h"
#include "logic/EntityModifiers.h"
#include "logic/PermanentLineAktivatorModul.h"
#include "logic/TriggerActivator.h"
#include "marker/LandscapeMarker.h"
#include "model/SkeletModelModul.h"
#include "movement/WalkMovement.h"
#include "player/BobbingEngineAccess.h"
#include "player/PlayerClassBuilder.h"
#include "position/PositionModuls.h"
#include "property/BoolInstanceProperty.h"
#include "property/PublicProperties.h"
#include "remote/RemoteEventReceiver.h"
#include "rules/AbilityChecks.h"
#include "rules/FirstPersonGameRules.h"
#include "rules/GameAbilities.h"
#include "rules/PlayerCommandMenuControl.h"
#include "sense/SenseReceiverModul.h"
#include "server/Markers.h"
#include "server/Server.h"
#include "support/RecordingNet.h"
#include "terminal/CommandTerminalModul.h"
#include "terminal/PropertyWindowModul.h"
#include "text/StringCreator.h"
#include "text/TextConvert.h"
#include "useitem/UseItemModul.h"

namespace {

using namespace QelGame;

// Divides evenly by kClasses, so each class gets 1,000 markers. The placing below is built on rows
// of 100, so changing this count changes the number of rows and not their length.
constexpr int kMarkers = 10000;
constexpr int kClasses = 10;

// One marker's icon on the map, with its edges already worked out in map units, so a test against
// it takes four comparisons. The index is the rectangle's own place in the flat list.
struct FlatRect {
    float left, top, right, bottom;
    int index;
};

// Holds the same markers twice: in the store under test and as a flat list of ready rectangles.
// The list is computed once in the constructor from the offset and scale, so changing either
// afterwards would leave it out of step with what markerAt computes.
struct MapOfMarkers {
    MapOfMarkers()
    {
        for (int c = 0; c < kClasses; ++c) {
            NetMarkerClassDescription d;
            d.Name = fromUtf8("class" + std::to_string(c));
            // The width grows with the class, from 16 for class 0 to 25 for class 9, so a hit test
            // that took the wrong class's rectangle could give a different marker.
            d.MapIconRect[2] = 16.0f + float(c);
            d.MapIconRect[3] = 16.0f;
            store.createMarkerClass(d);
        }
        // The classes exist by now, as each marker refers to its class by name. Neighbours in a
        // row belong to different classes, while a column keeps one class, because 100 is a
        // multiple of 10.
        for (int i = 0; i < kMarkers; ++i) {
            NetMarkerInfo info;
            info.code = SCode(i + 1, 0, 0, {1, 0, 0, 0, 0, 0, 0, 0});
            info.className = fromUtf8("class" + std::to_string(i % kClasses));
            // A grid with 7 world units between neighbours, which the scale of 0.5 turns into 3.5
            // map units. Marker 2010 is in column 10, row 20, at world x 70 and z 140.
            info.position = CVector3(float(i % 100) * 7.0f, 0, float(i / 100) * 7.0f);
            store.addMarker(info, nullptr);
        }
        // The same rectangles in the order the store walks them.
        for (int c = 0; c < store.getClassCount(); ++c) {
            LocalMarkerClass* cls = store.getClass(c);
            const NetMarkerClassDescription& d = cls->getDescription();
            for (int m = 0; m < cls->getMarkerCount(); ++m) {
                const CVector3& w = cls->getMarker(m)->getWorldPosition();
                // The offset is added before scaling, and world z becomes map y. For marker 2010
                // this gives (10 + 70) * 0.5 = 40 and (10 + 140) * 0.5 = 75.
                const float x = (offset.x + w.x) * scale.x;
                const float y = (offset.y + w.z) * scale.y;
                // Half the scaled width, since the icon is centred on the marker's point.
                const float hw = d.MapIconScale * (d.MapIconRect[2] - d.MapIconRect[0]) / 2;
                const float hh = d.MapIconScale * (d.MapIconRect[3] - d.MapIconRect[1]) / 2;
                // The size before the push is the new entry's index, so indices run from 0 without
                // gaps across class borders.
                flat.push_back({x - hw, y - hh, x + hw, y + hh, int(flat.size())});
            }
        }
    }
    // Scans to the end instead of stopping at the first hit, because the last of several
    // overlapping icons has to win, as in the store. Edges count as inside, and a point outside
    // every rectangle gives -1.
    int flatHit(const CVector2& p) const
    {
        int hit = -1;
        for (const FlatRect& r : flat)
            if (p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom)
                hit = r.index;
        return hit;
    }
    // The store's hit as an index into the flat list.
    int storeHit(const CVector2& p) const
    {
        LocalMarker* hit = store.markerAt(p, offset, scale);
        if (!hit)
            return -1;
        // The flat list was filled class by class, so the index is the number of markers in the
        // earlier classes plus the marker's index in its own. Index 201 in class 1 becomes 1000 +
        // 201 = 1201. The loop has no bound of its own and relies on the hit's class being one of
        // the store's.
        int before = 0;
        for (int c = 0; store.getClass(c) != hit->getMarkerClass(); ++c)
            before += store.getClass(c)->getMarkerCount();
        return before + hit->getIndex();
    }

    MarkerStore store;
    std::vector<FlatRect> flat;
    // Both have their values before the constructor body runs, which needs them to work out the
    // rectangles.
    CVector2 offset{10, 10};
    CVector2 scale{0.5f, 0.5f};
};

void BM_MapClickOverMarkers_vs_FlatRects(benchmark::State& state)
{
    QuietLog quiet;
    MapOfMarkers map;
    // On a marker, beside one, and far from all.
    const CVector2 points[] = {CVector2(5 + 3.5f * 10, 5 + 3.5f * 20), CVector2(5 + 3.5f * 10 + 1.7f, 5 + 3.5f * 20),
                               CVector2(-100, -100)};
    // Checked before any timing, since a ratio between two searches with different answers would
    // mean nothing. The first point is the centre of marker 2010, (40, 75). The second lies 1.7 to
    // its right, just short of the midpoint to the next column at 43.5.
    for (const CVector2& p : points)
        if (map.storeHit(p) != map.flatHit(p)) {
            state.SkipWithError("the store and the flat scan find different markers");
            return;
        }
    PairTimer timer;
    size_t turn = 0;
    for (auto _ : state) {
        // Cycles through the three points, and both sides get the same one in an iteration, so
        // hits and misses weigh equally on the two times.
        const CVector2& p = points[turn++ % 3];
        // The result is handed to DoNotOptimize so that the compiler can't drop a search whose
        // answer nobody uses.
        timer.ours += PairTimer::time([&] { benchmark::DoNotOptimize(map.store.markerAt(p, map.offset, map.scale)); });
        timer.ref += PairTimer::time([&] { benchmark::DoNotOptimize(map.flatHit(p)); });
    }
    timer.report(state, kMarkers);
}
BENCHMARK(BM_MapClickOverMarkers_vs_FlatRects)->Unit(benchmark::kMicrosecond);

// Makes a module for the class and names it before registering it, since registration goes by
// name. M needs a constructor that takes the class.
template <class M>
M* made(EntityClass* cls, const char* name)
{
    auto* m = new M(cls);
    m->setName(fromUtf8(name));
    cls->registerModul(m);
    return m;
}

// The player's 66 modules, registered by name and put into their slots,
// with nothing set and nothing linked.
void plainModules(Server* server)
{
    // Made on the same server as the real player class, so both sides pay for creating a class
    // there.
    qel_refptr<GameEntity> cls(new GameEntity(server, CQelString(u"Plain")));
    // The model is one of eight modules that go in through a setter of their own; the other 58 go
    // through made, which gives the 66 in total.
    cls->setModel(new SkeletModelModul(cls.get()));
    made<BoolInstanceProperty>(cls.get(), "firstpersonviewmode");
    cls->setMovement(new PlayerMovement(cls.get()));
    made<BobbingEngineAccess>(cls.get(), "bobbingvar");
    for (const char* name : {"player_jumpstrength", "player_beginfalldamage", "player_deadfalldamage"})
        made<AbilitiyToFloatModul>(cls.get(), name);
    made<EffectSenderModul>(cls.get(), "sendermodul");
    cls->setKeyModul(new KeyToEventModul(cls.get()));
    made<PermanentLineAktivatorModul>(cls.get(), "useactivator");
    made<UseModifier>(cls.get(), "usemodifier");
    made<EnemyActivator>(cls.get(), "enemyactivator");
    cls->setInventory(new ComplexInventoryModul(cls.get()));
    made<PickUpModifier>(cls.get(), "pickupmodifier");
    made<GravityModifier>(cls.get(), "gravitymodifier");
    made<TransformModul>(cls.get(), "gravitytransform");
    made<SpecialMovementModifier>(cls.get(), "specialmovement");
    made<PushModifier>(cls.get(), "pushmodifier");
    made<SpecialInventoryMode>(cls.get(), "specialinventorymode");
    made<TradeModifier>(cls.get(), "trademodifier");
    made<CommandModifier>(cls.get(), "commandmodifier");
    made<PropertyModifier>(cls.get(), "propertymodifier");
    made<ActionManager>(cls.get(), "useitemactionmanager");
    cls->setUseItemModul(new UseItemModul(cls.get()));
    made<GameAbilities>(cls.get(), "gameabilities");
    cls->setGameRules(new FirstPersonGameRules(cls.get()));
    made<BoolInstanceProperty>(cls.get(), "bodylightmodul_active");
    made<LightModul>(cls.get(), "bodylightmodul");
    made<BoolInstanceProperty>(cls.get(), "bodyfrontlightmodul_active");
    made<LightModul>(cls.get(), "bodyfrontlightmodul");
    cls->setRemoteReceiver(new RemoteEventReceiver(cls.get()));
    made<AbilitiyToFloatModul>(cls.get(), "regenerationreader");
    made<PlayerCommandMenuControl>(cls.get(), "playercommandmenucontrol");
    made<SenseReceiverModul>(cls.get(), "sensereceiver");
    made<AudioPlayerReceiver>(cls.get(), "audioplayer");
    made<HelpModul>(cls.get(), "helpcollecteditems");
    // Names publicprop0 to publicprop12. The temporary string lives until the call ends, so the
    // pointer stays valid while made converts it.
    for (int i = 0; i < 13; ++i)
        made<PublicWriteAbleIntProperty>(cls.get(), ("publicprop" + std::to_string(i)).c_str());
    made<ForeignCommandTerminalModul>(cls.get(), "foreigncommand");
    made<ListRelayTerminalModul>(cls.get(), "listrelay");
    made<ForeignPropertyWindowModul>(cls.get(), "foreignproperty");
    for (int i = 0; i < 8; ++i)
        made<StringCreator>(cls.get(), ("string" + std::to_string(i)).c_str());
    made<LandscapeMarker>(cls.get(), "playertargetmarker");
    made<CheckAbilitiyModul>(cls.get(), "checkformaterialexpert");
    made<StringCreator>(cls.get(), "tooltype_label");
    made<HelpModul>(cls.get(), "helpinventoryopen");
    cls->setHUDManager(new HUDManager(cls.get()));
    made<InventoryEntityController>(cls.get(), "inventoryentitycontroller");
    benchmark::DoNotOptimize(cls->getEntityModulCount());
    // Has to come while cls still holds its reference, which goes at the end of this function. The
    // server is used again by the next iteration.
    server->untrackEntityClass(cls.get());
}

// Times a full build of the player class against plainModules on one shared server. Only the real
// class has its modules counted, so a module added to or taken from it has to be carried over to
// plainModules by hand to keep the comparison fair.
void BM_BuildPlayerClass_vs_PlainModules(benchmark::State& state)
{
    QuietLog quiet;
    qel_refptr<entitytest::RecordingNetSystem> net(new entitytest::RecordingNetSystem());
    // Declared after the net system, so it is destroyed first and its pointer to the net stays
    // valid throughout.
    Server server(net.get(), nullptr);
    PairTimer timer;
    int modules = 0;
    for (auto _ : state) {
        // Untracking the class and releasing the reference are inside the timed part, as they are
        // in plainModules, so neither side gets its cleanup for free.
        timer.ours += PairTimer::time([&] {
            qel_refptr<GameEntity> built(server.createPlayerClass());
            modules = built->getEntityModulCount();
            server.untrackEntityClass(built.get());
        });
        timer.ref += PairTimer::time([&] { plainModules(&server); });
    }
    timer.report(state, 1);
    // The count from the last iteration; it is tested after the loop, so the check adds nothing to
    // the measured time.
    state.counters["modules"] = modules;
    if (modules != 66)
        state.SkipWithError("the player class does not have its 66 modules");
}
BENCHMARK(BM_BuildPlayerClass_vs_PlainModules)->Unit(benchmark::kMicrosecond);

} // namespace
