// The marker store: classes with their defaults and the view icon that falls
// back to the map icon, markers added, moved, renamed and removed, the
// world position of global, entity and following markers (a loop
// included), the map hit test and the marker under a map point.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/LogCapture.h"
#include "server/Markers.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

SCode code(int n)
{
    return SCode(n, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8});
}

NetMarkerInfo marker(int n, const char16_t* cls, const CVector3& position, int type = mpiGlobal, int parent = 0)
{
    NetMarkerInfo info;
    info.code = code(n);
    if (parent)
        info.sourceCode = code(parent);
    info.className = CQelString(cls);
    info.type = type;
    info.position = position;
    info.text = fromUtf8("marker " + std::to_string(n));
    return info;
}

std::string at(const CVector3& v)
{
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

struct MarkersTest : ::testing::Test {
    MarkersTest()
    {
        NetMarkerClassDescription chest;
        chest.Name = CQelString(u"chest");
        chest.MapIconFile = CQelString(u"hud/chest.png");
        chest.MapIconRect[2] = 16;
        chest.MapIconRect[3] = 24;
        store.createMarkerClass(chest);
    }
    MarkerStore store;
};

TEST_F(MarkersTest, AClassWithoutAViewIconShowsItsMapIconInTheView)
{
    LocalMarkerClass* chest = store.findClass(CQelString(u"chest"));
    ASSERT_NE(chest, nullptr);
    const NetMarkerClassDescription& d = chest->getDescription();
    EXPECT_EQ(toUtf8(d.ViewIconFile), "hud/chest.png");
    EXPECT_EQ(std::vector<float>(d.ViewIconRect, d.ViewIconRect + 4), (std::vector<float>{0, 0, 16, 24}));
    // The untouched defaults.
    EXPECT_EQ(toUtf8(d.Description), "Describe me!");
    EXPECT_EQ(d.ViewDistance, 64.0f);
    EXPECT_EQ(d.MapIconScale, 0.5f);
    EXPECT_TRUE(d.ShowOnMap && d.Clickable && d.UseClassDescription);
    EXPECT_FALSE(d.ShowInView || d.Pulse || d.ShowDistance);

    NetMarkerClassDescription own;
    own.Name = CQelString(u"bed");
    own.MapIconFile = CQelString(u"hud/bed.png");
    own.ViewIconFile = CQelString(u"hud/bedview.png");
    own.ViewIconRect[2] = 64;
    const NetMarkerClassDescription& kept = store.createMarkerClass(own)->getDescription();
    EXPECT_EQ(toUtf8(kept.ViewIconFile), "hud/bedview.png");
    EXPECT_EQ(kept.ViewIconRect[2], 64.0f);
    EXPECT_EQ(toUtf8(NetMarkerClassDescription().Name), "NONAME");
}

TEST_F(MarkersTest, TheFirstClassOfANameIsFoundAndEveryClassIsListed)
{
    NetMarkerClassDescription second;
    second.Name = CQelString(u"chest");
    second.MapIconScale = 2.0f;
    LocalMarkerClass* shadowed = store.createMarkerClass(second);
    EXPECT_EQ(store.getClassCount(), 2);
    EXPECT_EQ(store.getClass(1), shadowed);
    EXPECT_EQ(store.findClass(CQelString(u"chest")), store.getClass(0));
    EXPECT_EQ(store.getClass(2), nullptr);
    EXPECT_EQ(store.getClass(-1), nullptr);
}

TEST_F(MarkersTest, MarkersAreAddedChangedAndRemovedByTheirCode)
{
    EXPECT_NE(store.addMarker(marker(1, u"chest", {1, 2, 3}), nullptr), nullptr);
    EXPECT_TRUE(store.hasMarker(code(1)));
    store.setMarkerPosition(code(1), {4, 5, 6});
    EXPECT_EQ(at(store.getMarkerPosition(code(1))), at({4, 5, 6}));
    EXPECT_EQ(at(store.findMarker(code(1))->getWorldPosition()), at({4, 5, 6}));
    store.setMarkerText(code(1), CQelString(u"loot"));
    EXPECT_EQ(toUtf8(store.findMarker(code(1))->getText()), "loot");
    store.removeMarker(code(1));
    EXPECT_FALSE(store.hasMarker(code(1)));
    EXPECT_EQ(store.getClass(0)->getMarkerCount(), 0);
}

TEST_F(MarkersTest, UnknownClassesCodesInUseAndUnknownCodesChangeNothing)
{
    testsupport::LogCapture log;
    EXPECT_EQ(store.addMarker(marker(1, u"nothing", {1, 2, 3}), nullptr), nullptr);
    EXPECT_FALSE(store.hasMarker(code(1)));
    EXPECT_TRUE(log.contains("no marker class \"nothing\""));

    ASSERT_NE(store.addMarker(marker(2, u"chest", {1, 1, 1}), nullptr), nullptr);
    EXPECT_EQ(store.addMarker(marker(2, u"chest", {9, 9, 9}), nullptr), nullptr);
    EXPECT_TRUE(log.contains("is in use"));
    EXPECT_EQ(store.getClass(0)->getMarkerCount(), 1);
    EXPECT_EQ(at(store.getMarkerPosition(code(2))), at({1, 1, 1}));

    store.removeMarker(code(7));
    store.setMarkerPosition(code(7), {5, 5, 5});
    store.setMarkerText(code(7), CQelString(u"x"));
    EXPECT_EQ(at(store.getMarkerPosition(code(7))), at({0, 0, 0}));
    EXPECT_EQ(store.getMarkerCount(), 1);
}

TEST_F(MarkersTest, RemovingTheFirstOfThreeMovesTheLastIntoItsPlace)
{
    for (int n = 1; n <= 3; ++n)
        store.addMarker(marker(n, u"chest", {float(n), 0, 0}), nullptr);
    store.removeMarker(code(1));
    LocalMarkerClass* chest = store.getClass(0);
    ASSERT_EQ(chest->getMarkerCount(), 2);
    EXPECT_EQ(chest->getMarker(0)->getCode(), code(3));
    EXPECT_EQ(chest->getMarker(0)->getIndex(), 0);
    EXPECT_EQ(chest->getMarker(1)->getCode(), code(2));
    EXPECT_EQ(chest->getMarker(1)->getIndex(), 1);
}

TEST_F(MarkersTest, EntityMarkersLieOnTheirEntityAndKeepTheLastPlaceWhenItGoes)
{
    qel_refptr<entitytest::RecordingNetEntity> body(new entitytest::RecordingNetEntity({10, 0, 0}));
    store.addMarker(marker(1, u"chest", {0, 1, 0}, mpiEntity), body.get());
    EXPECT_EQ(at(store.findMarker(code(1))->getWorldPosition()), at({10, 1, 0}));
    // The position read back is the one on the entity.
    EXPECT_EQ(at(store.getMarkerPosition(code(1))), at({0, 1, 0}));
    body->setPosition({20, 0, 0});
    store.entityMoved(body.get());
    EXPECT_EQ(at(store.findMarker(code(1))->getWorldPosition()), at({20, 1, 0}));
    store.entityGone(body.get());
    body = nullptr;
    store.findMarker(code(1))->updateWorldPosition();
    EXPECT_EQ(at(store.findMarker(code(1))->getWorldPosition()), at({20, 1, 0}));
    EXPECT_EQ(store.findMarker(code(1))->getEntity(), nullptr);
}

TEST_F(MarkersTest, FollowersTakeTheirParentsPlaceOnceItExists)
{
    // The third follows the second, which follows the first.
    store.addMarker(marker(3, u"chest", {3, 3, 3}, mpiGlobal, 2), nullptr);
    EXPECT_EQ(at(store.findMarker(code(3))->getWorldPosition()), at({3, 3, 3}));
    store.addMarker(marker(2, u"chest", {2, 2, 2}, mpiGlobal, 1), nullptr);
    store.addMarker(marker(1, u"chest", {1, 1, 1}), nullptr);
    store.findMarker(code(3))->updateWorldPosition();
    EXPECT_EQ(at(store.findMarker(code(3))->getWorldPosition()), at({1, 1, 1}));
    EXPECT_EQ(at(store.findMarker(code(2))->getWorldPosition()), at({1, 1, 1}));
    store.setMarkerPosition(code(1), {7, 0, 7});
    store.findMarker(code(3))->updateWorldPosition();
    EXPECT_EQ(at(store.findMarker(code(3))->getWorldPosition()), at({7, 0, 7}));
}

TEST_F(MarkersTest, AChainThatComesBackStopsAndLeavesTheMarkerAtItsOwnPlace)
{
    store.addMarker(marker(1, u"chest", {1, 0, 0}, mpiGlobal, 2), nullptr);
    store.addMarker(marker(2, u"chest", {2, 0, 0}, mpiGlobal, 1), nullptr);
    store.addMarker(marker(3, u"chest", {3, 0, 0}, mpiGlobal, 3), nullptr);
    store.findMarker(code(1))->updateWorldPosition();
    store.findMarker(code(3))->updateWorldPosition();
    const CVector3 first = store.findMarker(code(1))->getWorldPosition();
    EXPECT_TRUE(at(first) == at({1, 0, 0}) || at(first) == at({2, 0, 0}));
    EXPECT_EQ(at(store.findMarker(code(3))->getWorldPosition()), at({3, 0, 0}));
}

TEST_F(MarkersTest, TheMapRectangleIsTheScaledIconAroundTheMarker)
{
    NetMarkerClassDescription square;
    square.Name = CQelString(u"square");
    store.createMarkerClass(square);
    LocalMarker* m = store.addMarker(marker(1, u"square", {0, 0, 0}), nullptr);
    const CVector2 centre(100, 50);
    for (const auto& [dx, dy, hit] : {std::tuple{8.0f, 0.0f, true}, std::tuple{0.0f, -8.0f, true},
                                      std::tuple{8.0f, 8.0f, true}, std::tuple{8.01f, 0.0f, false},
                                      std::tuple{0.0f, 8.01f, false}})
        EXPECT_EQ(m->hitTest(centre, CVector2(centre.x + dx, centre.y + dy)), hit) << dx << " " << dy;
}

TEST_F(MarkersTest, TheMarkerUnderAMapPointIsTheLastOneHit)
{
    store.addMarker(marker(1, u"chest", {10, 0, 20}), nullptr);
    store.addMarker(marker(2, u"chest", {11, 0, 20}), nullptr);
    const CVector2 offset(5, 5);
    const CVector2 scale(2, 2);
    // Map point of the first: (30, 50); the second's: (32, 50).
    EXPECT_EQ(store.markerAt(CVector2(31, 50), offset, scale)->getCode(), code(2));
    EXPECT_EQ(store.markerAt(CVector2(27, 50), offset, scale)->getCode(), code(1));
    EXPECT_EQ(store.markerAt(CVector2(0, 0), offset, scale), nullptr);
}

TEST(RecordingMarkers, TheRecordingNetSystemKeepsWhatItIsToldInARealStore)
{
    qel_refptr<entitytest::RecordingNetSystem> net(new entitytest::RecordingNetSystem());
    NetMarkerClassDescription goal;
    goal.Name = CQelString(u"playertargetmarker");
    net->createMarkerClass(goal);
    net->addMarker(marker(1, u"playertargetmarker", {1, 2, 3}), nullptr);
    EXPECT_TRUE(net->hasMarker(code(1)));
    EXPECT_EQ(at(net->getMarkerPosition(code(1))), at({1, 2, 3}));
    EXPECT_EQ(net->getMarkers()->getMarkerCount(), 1);
    net->removeMarker(code(1));
    EXPECT_FALSE(net->hasMarker(code(1)));
    EXPECT_EQ(net->markerOperations(), "add remove");
}

} // namespace
