// The manager's map-group properties, light distance and model resources:
// property texts of a map group's entity information, lights' reach, the
// kinds of model files written by the scene world's own writer, a model's
// polygons and trace controllers.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/AnimationManager.h"
#include "animation/TraceController.h"
#include "description/AnimationDescription.h"
#include "manager/MeshManager.h"
#include "mirror/LocalLight.h"
#include "scenegraph/Polygon.h"
#include "scenegraph/Text.h"
#include "scenegraph/Vertices.h"
#include "server/NetModelRecords.h"
#include "support/ManagerFixture.h"
#include "support/ModelFiles.h"

using QelGame::NetMesh;
using QelGame::NetModelGroupInfo;

namespace {

// Builds its own test data and checks what the manager answers about it: groups with property text
// and lights go straight into the live scene, while models are written to disk in a temporary
// content folder and read back by name through the manager. A file is written by a second engine
// and world, so only the file's content can carry a model over to the manager. Each test must
// therefore write a model before it asks for its name.
struct WorldResources : ::testing::Test, sessiontest::ManagerFixture {
    // A map group whose entity information holds the body.
    CGroup* mapGroup(const char16_t* body)
    {
        CGroup* g = group(u"IPSTART");
        CText* text = g->createText();
        text->setName(CQelString(u"EINFO"));
        text->setBody(CQelString(body));
        // Parsing follows setBody(), since the name=value lines it works on come from there.
        text->parse();
        return g;
    }
    // A chunk file written by the scene world: build fills its main group.
    template <class Build>
    void writeFile(const std::string& name, Build build)
    {
        // The writer gets an engine and world of its own, so groups added by build never appear in
        // the fixture's scene.
        qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
        CWorld world(engine.get(), nullptr);
        build(world);
        // A failed ASSERT leaves only this helper: the test is marked as failed but runs on, and
        // the later checks then fail on the missing file. ASSERT also needs a function that
        // returns void.
        ASSERT_TRUE(world.writeFile(fromUtf8(content.tmp.path() + "/content/" + name), 0, 18));
    }
    static CGroup* child(CWorld& world, CGroup* parent, const char16_t* name)
    {
        auto* g = new CGroup(nullptr, &world);
        g->setName(CQelString(name));
        g->setGroup(parent);
        return g;
    }

    // As a member it is constructed after the manager in the base and destroyed before it, so the
    // folder does not last into the manager's teardown.
    sessiontest::ContentFolder content;
};

TEST_F(WorldResources, PropertiesReadFromTheirStartAndOnlyAMissingOneGivesTheDefault)
{
    CGroup* g = mapGroup(u"count=12abc\nword=abc\nspeed=2.5x\nhuge=1e99\nname=door\n");
    struct Case {
        const char16_t* key;
        int asInt;
        float asFloat;
    };
    // The default 5 differs from every stored value, so a result shows which path was taken.
    // "word" is present but has no digits and gives 0, not 5. For "2.5x" the integer reading stops
    // at the point and gives 2, the float reading stops at the x and gives 2.5.
    for (const Case c : {Case{u"count", 12, 12.0f}, Case{u"word", 0, 0.0f}, Case{u"speed", 2, 2.5f},
                         Case{u"missing", 5, 5.0f}}) {
        EXPECT_EQ(manager->getNetGroupPropertyInt(g, CQelString(c.key), 5), c.asInt) << toUtf8(CQelString(c.key));
        EXPECT_EQ(manager->getNetGroupPropertyFloat(g, CQelString(c.key), 5.0f), c.asFloat);
        EXPECT_EQ(manager->getNetGroupPropertyTime(g, CQelString(c.key), 5.0), double(c.asFloat));
    }
    // 1e99 is beyond the float range (about 3.4e38) and becomes infinity, while the double of the
    // time property still holds it.
    EXPECT_TRUE(std::isinf(manager->getNetGroupPropertyFloat(g, CQelString(u"huge"), 0)));
    EXPECT_EQ(manager->getNetGroupPropertyTime(g, CQelString(u"huge"), 0), 1e99);
    EXPECT_EQ(manager->getNetGroupProperty(g, CQelString(u"name"), CQelString(u"-")), CQelString(u"door"));
    EXPECT_EQ(manager->getNetGroupProperty(g, CQelString(u"none"), CQelString(u"-")), CQelString(u"-"));
    // A group without entity information, and no group, give the defaults.
    CGroup* bare = group(u"bare");
    EXPECT_EQ(manager->getNetGroupPropertyInt(bare, CQelString(u"count"), 7), 7);
    EXPECT_EQ(manager->getNetGroupProperty(nullptr, CQelString(u"count"), CQelString(u"x")), CQelString(u"x"));
    // An empty key gets the default even though this group has entity information.
    EXPECT_EQ(manager->getNetGroupPropertyInt(g, CQelString(), 3), 3);
}

TEST_F(WorldResources, TheLightDistanceIsZeroInsideAReachAndTheNearestEdgeOutside)
{
    // With no light at all the answer is the large constant 1e10, not zero or a negative number.
    EXPECT_EQ(manager->getDistanceToLight(CVector3(0, 0, 0)), 1e10f);
    auto* near = static_cast<QelGame::LocalLight*>(manager->createLight(CVector3(0, 0, 0)));
    auto* far = static_cast<QelGame::LocalLight*>(manager->createLight(CVector3(100, 0, 0)));
    near->setMaxDistance(5);
    far->setMaxDistance(20);
    near->update();
    far->update();
    // The point is 3 from a light that reaches 5; the result stops at 0 instead of going to -2.
    EXPECT_EQ(manager->getDistanceToLight(CVector3(3, 0, 0)), 0.0f);
    // From x = 10 the edges are 10 - 5 = 5 and 90 - 20 = 70 away, and the smaller one counts.
    EXPECT_NEAR(manager->getDistanceToLight(CVector3(10, 0, 0)), 5.0f, 1e-5f);
    // Here the other light wins: 30 - 20 = 10 against 70 - 5 = 65.
    EXPECT_NEAR(manager->getDistanceToLight(CVector3(70, 0, 0)), 10.0f, 1e-5f);
    // The spawn system's name for it.
    EXPECT_NEAR(manager->getNearestLightDistance(CVector3(70, 0, 0)), 10.0f, 1e-5f);
    near->Destroy();
    far->Destroy();
    // The same point gave 0 above, so destroyed lights no longer take part.
    EXPECT_EQ(manager->getDistanceToLight(CVector3(3, 0, 0)), 1e10f);
}

TEST_F(WorldResources, ModelGroupsAreSortedIntoTheirKinds)
{
    writeFile("models/plain.qel3d", [](CWorld&) {});
    writeFile("models/parts.qel3d", [](CWorld& w) {
        // "wheels" has a child and so is no leaf, and "left" is a leaf but not directly below the
        // main group. Neither is listed, which leaves "door" and "hood".
        CGroup* wheels = child(w, w.getMainGroup(), u"wheels");
        child(w, wheels, u"left");
        child(w, w.getMainGroup(), u"door");
        child(w, w.getMainGroup(), u"hood");
    });
    content.writeModel("models/skeleton.qel3d", {u"bone"}, true);
    // A skeleton with a skinned group and two animations.
    writeFile("models/skinned.qel3d", [](CWorld& w) {
        auto* hip = new CJoint(nullptr, &w);
        hip->setName(u"hip");
        hip->setGroup(w.getMainGroup());
        // The returned controller is not used; the call is made for its effect on the group.
        child(w, w.getMainGroup(), u"skin")->getAnimationController();
        auto* walk = new CAnimationManager(w.getMainGroup(), &w, 0);
        walk->setName(CQelString(u"walk"));
        walk->setLength(1.5);
        walk->setAnimationFlags(CAnimationManager::kFlagRepeat);
        auto* fall = new CAnimationManager(w.getMainGroup(), &w, 1);
        fall->setName(CQelString(u"fall"));
        fall->setLength(0.25);
    });

    NetModelGroupInfo info;
    // The made-up entry shows that loading clears the old list instead of adding to it. The same
    // info is reused for all the loads below, so each must also replace the result before it.
    info.entries.push_back({CQelString(u"stale"), 1, true});
    manager->loadModelGroup(CQelString(), info);
    EXPECT_EQ(info.kind, NetModelGroupInfo::kNoName);
    EXPECT_TRUE(info.entries.empty());

    manager->loadModelGroup(CQelString(u"models/plain.qel3d"), info);
    EXPECT_EQ(info.kind, NetModelGroupInfo::kPlain);
    EXPECT_TRUE(info.entries.empty());
    EXPECT_GE(info.loadTime, 0.0);

    // The leaf groups below the main group, in file order.
    manager->loadModelGroup(CQelString(u"models/parts.qel3d"), info);
    EXPECT_EQ(info.kind, NetModelGroupInfo::kGroups);
    ASSERT_EQ(info.entries.size(), 2u);
    EXPECT_EQ(info.entries[0].name, CQelString(u"door"));
    EXPECT_EQ(info.entries[1].name, CQelString(u"hood"));
    EXPECT_EQ(info.entries[1].length, 0.0);

    manager->loadModelGroup(CQelString(u"models/skeleton.qel3d"), info);
    EXPECT_EQ(info.kind, NetModelGroupInfo::kSkeleton);
    EXPECT_TRUE(info.entries.empty());
    manager->loadModelGroup(CQelString(u"models/skinned.qel3d"), info);
    EXPECT_EQ(info.kind, NetModelGroupInfo::kSkinnedSkeleton);
    ASSERT_EQ(info.entries.size(), 2u);
    EXPECT_EQ(info.entries[0].name, CQelString(u"walk"));
    EXPECT_EQ(info.entries[0].length, 1.5);
    EXPECT_TRUE(info.entries[0].loop);
    EXPECT_EQ(info.entries[1].name, CQelString(u"fall"));
    EXPECT_FALSE(info.entries[1].loop);
    // A missing file reads as an empty group.
    manager->loadModelGroup(CQelString(u"models/none.qel3d"), info);
    // Unlike an empty name, which gives kNoName, a name without a file gives the same kind as a
    // file with no groups.
    EXPECT_EQ(info.kind, NetModelGroupInfo::kPlain);
}

TEST_F(WorldResources, AMeshFromAFileCopiesThePolygonsOfTheModel)
{
    writeFile("models/face.qel3d", [](CWorld& w) {
        CGroup* mesh = child(w, w.getMainGroup(), u"mesh");
        // Both polygons index these four shared positions. The quad takes them as 0, 1, 3, 2 to go
        // around the square; 0, 1, 2, 3 would cross itself.
        mesh->getVertexList()->setPositions({CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0), CVector3(1, 1, 0)});
        for (int k = 0; k < 2; ++k) {
            auto* polygon = new CPolygon(nullptr, &w, mesh->getVertexList());
            if (k == 0)
                polygon->setTriangle(0, 1, 2);
            else
                polygon->setQuad(0, 1, 3, 2);
            polygon->setGroup(mesh);
        }
    });
    // The part after the $ is the name of the group inside the file.
    qel_refptr<NetMesh> mesh(manager->createMeshFromFile(CQelString(u"models/face.qel3d$mesh")));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getPolygonCount(), 2);
    ASSERT_EQ(mesh->getPolygon(0)->m_p.size(), 3u);
    ASSERT_EQ(mesh->getPolygon(1)->m_p.size(), 4u);
    // The quad's third corner is vertex 3, at (1, 1, 0). A copy in plain vertex order would give
    // vertex 2, at (0, 1, 0).
    const S3DPoint& corner = mesh->getPolygon(1)->m_p[2];
    EXPECT_EQ(corner.position(), CVector3(1, 1, 0));
    EXPECT_EQ(corner.value, 1);
    EXPECT_EQ(corner.word, 0u);
    // Valid indexes are 0 and 1; one past the end and a negative one both give null.
    EXPECT_EQ(mesh->getPolygon(2), nullptr);
    EXPECT_EQ(mesh->getPolygon(-1), nullptr);
    // A model that is not there gives an empty mesh.
    qel_refptr<NetMesh> none(manager->createMeshFromFile(CQelString(u"models/none.qel3d")));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getPolygonCount(), 0);
}

TEST_F(WorldResources, TraceControllersComeFromTheirDescriptions)
{
    // No description gives no controller.
    EXPECT_EQ(manager->createTraceController(nullptr), nullptr);
    qel_refptr<CTraceControllerDesc> description(new CTraceControllerDesc());
    description->setVariableCount(3);
    qel_refptr<CTraceController> controller(manager->createTraceController(description.get()));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getVariableCount(), 3);
    // Precaching an empty name does nothing; a skeleton is cached once.
    content.writeModel("models/walker.qel3d", {u"bone"}, true);
    manager->precacheSkelet(CQelString());
    manager->precacheSkelet(CQelString(u"models/walker.qel3d"));
    manager->precacheSkelet(CQelString(u"models/walker.qel3d"));
    // Three calls leave one entry: the empty name adds none and the repeated name finds the first.
    EXPECT_EQ(manager->getMeshManager()->getSkeletCount(), 1);
    manager->precacheModelData(CQelString());
    manager->precacheModelData(CQelString(u"models/walker.qel3d"));
    // Model data has a count separate from the skeletons, though the file is the same.
    EXPECT_EQ(manager->getMeshManager()->getModelCount(), 1);
}

} // namespace
