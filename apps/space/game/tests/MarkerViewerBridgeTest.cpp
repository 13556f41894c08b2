// The marker viewer: markers of the classes shown in the view, projected
// through the game world's camera, culled behind and at 0.1 in front of it
// and beyond their class's view distance, labelled with their distance from
// the player's eye (a flat marker's at the eye's height); nothing without a
// game world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "core/RefPtr.h"
#include "hud/HUDViewers.h"
#include "hudbridge/MarkerViewerBridge.h"
#include "scenegraph/World.h"
#include "server/Markers.h"
#include "support/ClientWorld.h"
#include "voxel/world/OstrelController.h"
#include "window/Window.h"

using namespace QelGame;

namespace {

struct MarkerViewerBridgeTest : ::testing::Test, gametest::ClientWorld {
    MarkerViewerBridgeTest()
    {
        const int32_t cell[2] = {128, 128};
        voxels = new COstrelController(nullptr, nullptr, nullptr, cell);
        net->voxels = voxels.get();
        auto* holder = form(u"view", false);
        holder->setPosition(0, 0, 1024, 768);
        auto* viewer = element<HUDMarkerViewer>(u"markers", holder);
        viewer->setPosition(0, 0, 1024, 768);
        markerClass(u"beacon", true);
        markerClass(u"hidden", false);
    }
    ~MarkerViewerBridgeTest() override
    {
        client.reset();
        net->voxels = nullptr;
    }
    void markerClass(const char16_t* name, bool inView)
    {
        NetMarkerClassDescription d;
        d.Name = CQelString(name);
        d.ShowInView = inView;
        d.ShowDistance = true;
        net->createMarkerClass(d);
    }
    void marker(int id, const char16_t* cls, const CVector3& at, int type = mpiGlobal)
    {
        NetMarkerInfo info;
        info.code = SCode(id);
        info.className = CQelString(cls);
        info.type = type;
        info.position = at;
        net->addMarker(info, nullptr);
    }
    MarkerViewerHUDBridge* viewerBridge()
    {
        return bridge(0) ? dynamic_cast<MarkerViewerHUDBridge*>(bridge(0)->getChild(0)) : nullptr;
    }
    std::vector<std::string> paint()
    {
        canvas.clearJournal();
        viewerBridge()->getWidget()->paint();
        std::vector<std::string> texts;
        for (const auto& r : canvas.journal().all(testsupport::Record::Text))
            texts.push_back(r.text);
        return texts;
    }

    qel_refptr<COstrelController> voxels;
    CWorld world{nullptr, &canvas};
};

TEST_F(MarkerViewerBridgeTest, CullsAtTheCameraAndBeyondTheViewDistanceAndLabelsTheRest)
{
    marker(1, u"beacon", CVector3(0, 0, 0.1f));   // at the near limit: not drawn
    marker(2, u"beacon", CVector3(0, 0, 12.9f));  // "12 m"
    marker(3, u"beacon", CVector3(0, 0, -5));     // behind the camera
    marker(4, u"beacon", CVector3(0, 0, 100));    // beyond 64
    marker(5, u"beacon", CVector3(3, 30, 4), mpiGlobal2D); // flat: "5 m"
    marker(6, u"hidden", CVector3(0, 0, 5));      // its class is not in the view
    bind();
    ASSERT_NE(viewerBridge(), nullptr);
    // Without a game world nothing is drawn.
    EXPECT_TRUE(paint().empty());
    system.world = &world;
    EXPECT_EQ(paint(), (std::vector<std::string>{"12 m", "5 m"}));
    marker(7, u"beacon", CVector3(0, 0, 0.2f));
    EXPECT_EQ(paint(), (std::vector<std::string>{"12 m", "5 m", "0 m"}));
    system.world = nullptr;
}

TEST_F(MarkerViewerBridgeTest, ThePulseTimeRunsWithTheRefresh)
{
    bind();
    client->think(2.0);
    client->think(0.25);
    EXPECT_DOUBLE_EQ(viewerBridge()->getTime(), 2.25);
}

} // namespace
