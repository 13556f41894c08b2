// The world map bridge: the click rule on markers and on empty map, the
// hovered and hit marker of two that overlap, the distance labels (a flat
// marker's ignores height), and the callback that outlives its bridge.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "core/RefPtr.h"
#include "hud/HUDLandscape.h"
#include "hud/HUDManager.h"
#include "hudbridge/LandscapeBridge.h"
#include "server/Markers.h"
#include "support/ClientWorld.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// Records the two target calls in place of carrying them out. A clear is noted with a zero
// position and a default code, so one table can describe both kinds of call.
struct RecordingLandscape : HUDLandscape {
    using HUDLandscape::HUDLandscape;
    struct Call {
        bool set;
        CVector3 position;
        SCode code;
    };
    void setTargetMarker(Entity* /*entity*/, const CVector3& position, const SCode& code) override
    {
        calls.push_back({true, position, code});
    }
    void clearTargetMarker(Entity* /*entity*/) override { calls.push_back({false, CVector3(0, 0, 0), SCode()}); }
    std::vector<Call> calls;
};

struct LandscapeBridgeTest : ::testing::Test, gametest::ClientWorld {
    LandscapeBridgeTest()
    {
        holder = form(u"mapform", false);
        holder->setPosition(0, 0, 400, 300);
        map = element<RecordingLandscape>(u"map", holder);
        map->setPosition(0, 0, 400, 300);
        // The three classes differ in their flags: the flag can be clicked and has no standing
        // distance label, the rock is the reverse, and the target marker has neither.
        markerClass(u"flag", true, false, u"A flag");
        markerClass(u"playertargetmarker", false, false, u"Target");
        markerClass(u"rock", false, true, u"A rock");
    }
    void markerClass(const char16_t* name, bool clickable, bool distance, const char16_t* description)
    {
        NetMarkerClassDescription d;
        d.Name = CQelString(name);
        d.Clickable = clickable;
        d.ShowDistance = distance;
        d.Description = CQelString(description);
        net->createMarkerClass(d);
    }
    SCode marker(int id, const char16_t* cls, const CVector3& at, int type = mpiGlobal)
    {
        NetMarkerInfo info;
        info.code = SCode(id);
        info.className = CQelString(cls);
        info.type = type;
        info.position = at;
        info.text = CQelString(u"marker text");
        net->addMarker(info, nullptr);
        return info.code;
    }
    // Looked up anew at each use, since binding another HUD replaces the bridges. It gives null
    // before bind(), and paint() and click() do not check for that.
    LandscapeHUDBridge* mapBridge()
    {
        return bridge(0) ? dynamic_cast<LandscapeHUDBridge*>(bridge(0)->getChild(0)) : nullptr;
    }
    // One paint of the overlay with the mouse at the point: the texts.
    std::vector<std::string> paint(const CVector2& mouse)
    {
        canvas.clearJournal();
        mapBridge()->paintOverlay(&canvas, mouse, offset, scale);
        std::vector<std::string> texts;
        for (const auto& r : canvas.journal().all(testsupport::Record::Text))
            texts.push_back(r.text);
        return texts;
    }
    void click(float x, float y) { mapBridge()->mapClicked(CVector2(x, y), offset, scale); }

    // At scale 1 a marker's x and z appear moved by this offset: one at (50, 0, 50) is drawn at
    // (60, 70), and a click at (210, 220) means x = 200, z = 200.
    CVector2 offset{10, 20};
    CVector2 scale{1, 1};
    HUDForm* holder = nullptr;
    RecordingLandscape* map = nullptr;
};

TEST_F(LandscapeBridgeTest, WithoutAVoxelWorldThereIsNoMap)
{
    bind();
    ASSERT_NE(mapBridge(), nullptr);
    // The bridge exists even so. The other tests use the same setup and call its paint and click
    // methods directly, with no widget between.
    EXPECT_EQ(mapBridge()->getWidget(), nullptr);
    EXPECT_EQ(mapBridge()->getLandscape(), nullptr);
}

TEST_F(LandscapeBridgeTest, ClicksSetMoveOrClearTheTarget)
{
    const SCode flag = marker(1, u"flag", CVector3(0, 5, 0));
    marker(2, u"playertargetmarker", CVector3(50, 0, 50));
    marker(3, u"rock", CVector3(100, 0, 100));
    bind();
    // The mouse is far from every marker, so this paint hovers none of them.
    paint(CVector2(-100, -100));
    const struct {
        CVector2 at;
        bool set;
        CVector3 position;
        bool zeroCode;
    } rows[] = {
        {{210, 220}, true, {200, -65538.0f, 200}, true}, // empty map: the ground, no height
        {{60, 70}, false, {0, 0, 0}, true},              // the target itself: cleared
        {{18, 28}, true, {0, 5, 0}, false},              // a targetable marker: onto it (edge)
        {{110, 120}, true, {100, -65538.0f, 100}, true}, // neither: the ground below it
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at.x);
        map->calls.clear();
        click(row.at.x, row.at.y);
        // The list is emptied for each row, so this also shows that one click makes exactly one
        // call.
        ASSERT_EQ(map->calls.size(), 1u);
        EXPECT_EQ(map->calls[0].set, row.set);
        EXPECT_EQ(map->calls[0].position, row.position);
        EXPECT_EQ(map->calls[0].code == SCode(), row.zeroCode);
        if (!row.zeroCode) {
            EXPECT_EQ(map->calls[0].code == flag, true);
        }
    }
    // A zero or non-finite scale reaches nothing.
    map->calls.clear();
    // The point is the one that set a target on empty map in the first row, so only the scale can
    // be what stops it.
    for (const CVector2& bad : {CVector2(0, 1), CVector2(1, NAN), CVector2(INFINITY, 1)})
        mapBridge()->mapClicked(CVector2(210, 220), offset, bad);
    EXPECT_TRUE(map->calls.empty());
}

TEST_F(LandscapeBridgeTest, TheLaterOfTwoOverlappingMarkersIsHoveredAndHit)
{
    marker(1, u"flag", CVector3(0, 0, 0));
    const SCode later = marker(2, u"flag", CVector3(4, 0, 4));
    bind();
    // The markers are drawn at (10, 20) and (14, 24), and the mouse is exactly midway, so nearness
    // cannot decide between them. The distance tells which one is hovered: the later is √32 = 5.66
    // away, cut to "5 m", while the earlier would read 0.
    const std::vector<std::string> texts = paint(CVector2(12, 22));
    // The tooltip: the class's text and the distance from the map's origin.
    EXPECT_EQ(texts, (std::vector<std::string>{"A flag", "5 m"}));
    map->calls.clear();
    click(12, 22);
    ASSERT_EQ(map->calls.size(), 1u);
    EXPECT_TRUE(map->calls[0].code == later);
}

TEST_F(LandscapeBridgeTest, AFlatMarkersDistanceIgnoresItsHeight)
{
    marker(1, u"rock", CVector3(3, 40, 4), mpiGlobal2D);
    marker(2, u"rock", CVector3(0, 12.9f, 0));
    bind();
    // The flat marker counts x and z only: √(9 + 16) = 5, where its height of 40 would have made
    // it 40. The other one counts its height, and 12.9 is cut down to 12, not rounded.
    EXPECT_EQ(paint(CVector2(-100, -100)), (std::vector<std::string>{"5 m", "12 m"}));
}

TEST_F(LandscapeBridgeTest, TheViewersCallbackNoLongerReachesAGoneBridge)
{
    marker(1, u"flag", CVector3(0, 0, 0));
    bind();
    // This reference keeps the callback alive after its bridge has gone, as a viewer still holding
    // it would.
    qel_refptr<CLandscapePaintCallback> kept(mapBridge()->getPaintCallback());
    ASSERT_NE(kept, nullptr);
    root()->bindHUDManager(player, new HUDManager(makeGameClass(u"Other")));
    // The same click on a live bridge would set a target, so an empty list shows that it went
    // nowhere. The paint after it has only to return.
    kept->onClick(CVector2(210, 220), 128, offset, scale);
    kept->paint(nullptr, &canvas, CVector2(10, 20), offset, scale);
    EXPECT_TRUE(map->calls.empty());
}

} // namespace
