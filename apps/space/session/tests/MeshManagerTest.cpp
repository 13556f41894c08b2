// The mesh manager over real chunk files written by the scene world's own
// writer: one read per file, the instance pool, sub-models, the names of
// groups, skeleton caches and their warnings, refused and missing files,
// and instances that outlive their cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "animation/AnimationManager.h"
#include "core/LogCapture.h"
#include "engine/Engine3D.h"
#include "io/BinaryDocument.h"
#include "io/FileSystem.h"
#include "io/XNode.h"
#include "manager/MeshManager.h"
#include "scenegraph/Group.h"
#include "scenegraph/Joint.h"
#include "scenegraph/World.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"
#include "support/ModelFiles.h"
#include "support/SceneFixture.h"

using QelGame::MeshManager;
using QelGame::ModelPath;

namespace {

// Joins the captured lines into one text, so that a failed count shows what was logged instead.
std::string joined(const testsupport::LogCapture& log)
{
    std::string all;
    for (const std::string& line : log.lines)
        all += line + "\n";
    return all;
}

// The manager works on the fixture's world and main group, so it is declared last: members are
// built in this order and destroyed in reverse, and the scene is still there when the manager
// goes.
struct MeshManagerTest : ::testing::Test {
    MeshManagerTest() : manager(&scene.world, scene.main) {}
    sessiontest::ContentFolder content;
    scenetest::SceneFixture scene;
    MeshManager manager;
};

} // namespace

TEST(ModelPathTest, SplitsAtEveryDollarSign)
{
    struct Case {
        const char16_t* name;
        const char16_t* file;
        int count;
        std::vector<std::u16string> parts;
        bool tooDeep;
    };
    // Two dollar signs in a row give an empty part, not a skipped one, so $$B counts 2. A leading
    // sign leaves the file name empty. Eight and nine parts both count 8 and store the same parts;
    // tooDeep is what tells such a cut name from a complete one.
    const Case cases[] = {
        {u"m/a.qel3d", u"m/a.qel3d", 0, {}, false},
        {u"m/a.qel3d$GLASS1", u"m/a.qel3d", 1, {u"GLASS1"}, false},
        {u"m/a.qel3d$$B", u"m/a.qel3d", 2, {u"", u"B"}, false},
        {u"$GLASS1", u"", 1, {u"GLASS1"}, false},
        {u"f$1$2$3$4$5$6$7$8", u"f", 8, {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8"}, false},
        // A ninth part is never stored; the name finds no sub-model.
        {u"f$1$2$3$4$5$6$7$8$9", u"f", 8, {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8"}, true},
    };
    for (const Case& c : cases) {
        const ModelPath path{CQelString(c.name)};
        EXPECT_EQ(path.fileName, CQelString(c.file)) << toUtf8(CQelString(c.name));
        EXPECT_EQ(path.fullName, CQelString(c.name));
        // The loop below reads c.count entries of subModels, so a differing count has to end the
        // test first.
        ASSERT_EQ(path.count, c.count) << toUtf8(CQelString(c.name));
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(std::u16string(path.subModels[size_t(i)].c_str(), size_t(path.subModels[size_t(i)].length())),
                      c.parts[size_t(i)]);
        EXPECT_EQ(path.tooDeep, c.tooDeep);
    }
}

TEST_F(MeshManagerTest, SubModelsOfOneFileLoadItOnceAndDrawDifferentGroups)
{
    content.writeModel("models/breakables.qel3d", {u"GLASS1", u"GLASS2"});
    testsupport::LogCapture log;
    CGroup* a = manager.createModelInstance(u"models/breakables.qel3d$GLASS1");
    CGroup* b = manager.createModelInstance(u"models/breakables.qel3d$GLASS2");
    // Both names have the same text before the dollar sign, and that file name decides what is
    // read: the second request finds the model loaded and logs no second loading line.
    EXPECT_EQ(log.countContaining("Loading Model: models/breakables.qel3d"), 1);
    EXPECT_FALSE(log.contains("Submodel not found"));
    ASSERT_NE(a, b);
    CGroup* glass1 = manager.getModelGroup(u"models/breakables.qel3d$GLASS1");
    CGroup* glass2 = manager.getModelGroup(u"models/breakables.qel3d$GLASS2");
    ASSERT_NE(glass1, nullptr);
    ASSERT_NE(glass2, nullptr);
    EXPECT_EQ(glass1->getName(), CQelString(u"GLASS1"));
    // An instance is a group of its own that refers to the cached sub-model as its content group.
    // It is the very group getModelGroup returns for that name, not a copy.
    EXPECT_EQ(a->getContentGroup(), glass1);
    EXPECT_EQ(b->getContentGroup(), glass2);
    EXPECT_TRUE(a->isVisible());
    // The instance bears the file name without the part; its content group tells which part it
    // draws.
    EXPECT_EQ(a->getName(), CQelString(u"models/breakables.qel3d"));
    EXPECT_EQ(manager.getModelCount(), 1);
    // Sub-models are direct children only, found by exact names.
    EXPECT_EQ(manager.getModelGroup(u"models/breakables.qel3d$inner"), nullptr);
    // Each further part goes one level down: inner is found under GLASS1, while the file's root
    // has no direct child of that name.
    EXPECT_NE(manager.getModelGroup(u"models/breakables.qel3d$GLASS1$inner"), nullptr);
    EXPECT_EQ(manager.getModelGroup(u"models/breakables.qel3d$glass1"), nullptr);
    manager.releaseModelInstance(u"models/breakables.qel3d$GLASS1", a);
    manager.releaseModelInstance(u"models/breakables.qel3d$GLASS2", b);
}

TEST_F(MeshManagerTest, ThePoolFillsByTenAndReleasedGroupsAreHandedOutAgain)
{
    content.writeModel("models/b.qel3d", {u"GLASS1", u"GLASS2"});
    CGroup* holder = scene.group(scene.main, u"entity");
    CGroup* a = manager.createModelInstance(u"models/b.qel3d$GLASS1");
    MeshManager::Model* model = manager.findCachedModel(u"models/b.qel3d");
    ASSERT_NE(model, nullptr);
    // The first request put ten groups into the empty pool and handed one out: 10 - 1 = 9 free, 1
    // used.
    EXPECT_EQ(model->getFreeCount(), 9);
    EXPECT_EQ(model->getUsedCount(), 1);
    a->setGroup(holder);

    // Releasing takes the group out of its parent, hides it and puts it back on the free list. The
    // group is not destroyed, so a can still be read below.
    manager.releaseModelInstance(u"models/b.qel3d$GLASS1", a);
    EXPECT_EQ(model->getFreeCount(), 10);
    EXPECT_EQ(model->getUsedCount(), 0);
    EXPECT_EQ(a->getParentGroup(), nullptr);
    EXPECT_EQ(holder->getChildCount(), 0);
    EXPECT_FALSE(a->isVisible());

    // Ten out and one more refill the pool once more.
    std::vector<CGroup*> out;
    // Ten requests use up the ten free groups; the eleventh finds none, adds ten more and takes
    // one of them. That leaves 9 free and 11 used, 20 groups in all.
    for (int i = 0; i < 11; ++i)
        out.push_back(manager.createModelInstance(u"models/b.qel3d$GLASS2"));
    // The free list was emptied on the way, so a has to be among these groups whatever the order
    // they are handed out in. It drew GLASS1 before and draws GLASS2 now: the content group is set
    // anew when a group is reused.
    EXPECT_NE(std::find(out.begin(), out.end(), a), out.end());
    EXPECT_EQ(a->getContentGroup(), manager.getModelGroup(u"models/b.qel3d$GLASS2"));
    EXPECT_EQ(model->getFreeCount(), 9);
    EXPECT_EQ(model->getUsedCount(), 11);
    for (CGroup* g : out)
        manager.releaseModelInstance(u"models/b.qel3d$GLASS2", g);
    // The pool does not shrink: 9 free groups and 11 returned ones make 20.
    EXPECT_EQ(model->getFreeCount(), 20);
}

TEST_F(MeshManagerTest, AMissingSubModelLeavesTheInstanceEmpty)
{
    content.writeModel("models/b.qel3d", {u"GLASS1"});
    // Leaves a group in the pool that has drawn GLASS1 already, so that a content group kept from
    // an earlier use could show up below.
    CGroup* a = manager.createModelInstance(u"models/b.qel3d$GLASS1");
    manager.releaseModelInstance(u"models/b.qel3d$GLASS1", a);
    testsupport::LogCapture log;
    // The first name asks for a child that the file lacks, the second has nine parts and is too
    // deep. Both end in the same message, which quotes the full name.
    for (const char16_t* name : {u"models/b.qel3d$NONE", u"models/b.qel3d$1$2$3$4$5$6$7$8$9"}) {
        CGroup* g = manager.createModelInstance(name);
        // A group without other content answers with itself, so comparing with g, not with null,
        // is the test for an empty instance.
        EXPECT_TRUE(log.contains("Submodel not found: " + toUtf8(CQelString(name))));
        // The reused group draws no longer what it drew before.
        EXPECT_EQ(g->getContentGroup(), g);
        EXPECT_EQ(g->getChildCount(), 0);
        manager.releaseModelInstance(name, g);
    }
}

TEST_F(MeshManagerTest, GroupNamesLeadBackToTheirModels)
{
    content.writeModel("models/b.qel3d", {u"GLASS1"});
    CGroup* root = manager.getModelGroup(u"models/b.qel3d");
    ASSERT_NE(root, nullptr);
    // The root leads back to the bare file name, a sub-model to the file name with its part.
    EXPECT_EQ(manager.getGroupModelName(root), CQelString(u"models/b.qel3d"));
    CGroup* part = manager.getModelGroup(u"models/b.qel3d$GLASS1");
    EXPECT_EQ(manager.getGroupModelName(part), CQelString(u"models/b.qel3d$GLASS1"));
    CGroup* instance = manager.createModelInstance(u"models/b.qel3d$GLASS1");
    // An instance leads back to the file only, although it was requested with a part and draws
    // GLASS1. A group the manager did not make gives an empty name, as the loose one below shows.
    EXPECT_EQ(manager.getGroupModelName(instance), CQelString(u"models/b.qel3d"));
    CGroup* loose = scene.group(scene.main, u"loose");
    EXPECT_EQ(manager.getGroupModelName(loose), CQelString());
    manager.releaseModelInstance(u"models/b.qel3d$GLASS1", instance);
}

TEST_F(MeshManagerTest, RefusedAndMissingFilesGiveEmptyModelsWithOneLine)
{
    content.writeBytes("models/old.dae", "<COLLADA/>");
    struct Case {
        const char16_t* name;
        const char* line;
    };
    // One name is refused for its format, one has no file, and one leads out of the content
    // folder. The last two are reported alike.
    for (const Case& c : {Case{u"models/old.dae", "Warnung: DAE is not support in the game any more: models/old.dae"},
                          Case{u"models/none.qel3d", "Model file could not be opened: models/none.qel3d"},
                          Case{u"../outside.qel3d", "Model file could not be opened: ../outside.qel3d"}}) {
        testsupport::LogCapture log;
        CGroup* g = manager.createModelInstance(c.name);
        // The capture is new for each case and the count is taken before getModelGroup runs, so it
        // covers the instance request alone.
        EXPECT_EQ(log.countContaining(c.line), 1) << c.line;
        // A failed load still gives a real group without children, so a caller gets something it
        // can place and release as usual.
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->getChildCount(), 0);
        EXPECT_EQ(manager.getModelGroup(c.name)->getChildCount(), 0);
        manager.releaseModelInstance(c.name, g);
    }
}

TEST_F(MeshManagerTest, SkeletonsAreCachedAndWarnWhenNotPrecached)
{
    // The last argument puts a joint into the file. Without it, as in the next test, the cache has
    // no root joint.
    content.writeModel("models/body.qel3d", {u"arm"}, true);
    testsupport::LogCapture log;
    CGroup* skeleton = manager.getSkelet(u"models/body.qel3d");
    ASSERT_NE(skeleton, nullptr);
    // The first request loads the skeleton late and warns. The second returns the same group from
    // the cache, so the count stays at 1.
    EXPECT_EQ(log.countContaining("The skelet 'models/body.qel3d' should be precached!"), 1);
    EXPECT_EQ(manager.getSkelet(u"models/body.qel3d"), skeleton);
    EXPECT_EQ(log.countContaining("should be precached!"), 1);
    MeshManager::SkeletCache* cache = manager.getSkeletCache(u"models/body.qel3d");
    ASSERT_NE(cache->getRootJoint(), nullptr);
    EXPECT_EQ(cache->getRootJoint()->getName(), CQelString(u"hip"));

    CJointInstance* instance = manager.createSkeletInstance(u"models/body.qel3d", nullptr);
    // Instances share the joint tree of the cache: they point to its root joint and do not own
    // one.
    EXPECT_EQ(instance->getSkeleton(), cache->getRootJoint());
    EXPECT_EQ(manager.getGroupModelName(instance), CQelString(u"models/body.qel3d"));
    manager.destroySkeletInstance(u"models/body.qel3d", instance);

    // A name with a part is never found under itself.
    testsupport::LogCapture second;
    EXPECT_EQ(manager.getSkelet(u"models/body.qel3d$arm"), nullptr);
    EXPECT_TRUE(second.contains("The skelet 'models/body.qel3d$arm' was not found!"));
}

TEST_F(MeshManagerTest, ASkeletonFileWithoutJointGivesUnboundInstances)
{
    content.writeModel("models/flat.qel3d", {u"arm"});
    testsupport::LogCapture log;
    manager.precacheSkelet(u"models/flat.qel3d");
    // The count takes in any line that names the file, so a missing joint adds no second line
    // here.
    EXPECT_EQ(log.countContaining("models/flat.qel3d"), 1);
    CJointInstance* instance = manager.createSkeletInstance(u"models/flat.qel3d", nullptr);
    // Without a root joint the instance is still made, only unbound, and is given back in the same
    // way.
    EXPECT_EQ(instance->getSkeleton(), nullptr);
    manager.destroySkeletInstance(u"models/flat.qel3d", instance);
}

TEST_F(MeshManagerTest, ClearingTheCacheDetachesInstancesStillOut)
{
    content.writeModel("models/b.qel3d", {u"GLASS1"});
    CGroup* holder = scene.group(scene.main, u"entity");
    CGroup* a = manager.createModelInstance(u"models/b.qel3d$GLASS1");
    a->setGroup(holder);
    // The instance is still out and hangs in the holder. Clearing drops the model but leaves this
    // group alive, with its content set back to itself and its link to the model name cut.
    manager.clearCache();
    EXPECT_EQ(manager.getModelCount(), 0);
    EXPECT_EQ(a->getContentGroup(), a);
    EXPECT_EQ(manager.getGroupModelName(a), CQelString());
    // Given back later, it goes; the model is read again only when asked for.
    manager.releaseModelInstance(u"models/b.qel3d$GLASS1", a);
    // From here on a is not read any more; the holder's empty child list shows that the release
    // took the group out even though its model was gone.
    EXPECT_EQ(holder->getChildCount(), 0);
    EXPECT_EQ(manager.getModelCount(), 0);
}

TEST_F(MeshManagerTest, AModelDocumentReadsAsADocumentAsModelAndAsSkeleton)
{
    // A real node document with a mesh and a joint, saved by the document's
    // own writer, reads quietly. The plain groups the manager makes read
    // nothing from a document root, so the model is empty and the skeleton
    // cache has no root joint.
    CXQelDocument doc;
    CXNode* mesh = doc.getRoot()->addNode(u"mesh");
    mesh->setPropString(u"name", u"Box");
    mesh->setPropInt(u"vertices", 0);
    doc.getRoot()->addNode(u"joint")->setPropVector(u"Base_Position", CVector3(1, 2, 3));
    // Zero means the file was saved. Without the file the checks below would meet a missing model
    // instead of an empty one.
    ASSERT_EQ(doc.saveToFile(fromUtf8(content.tmp.path() + "/content/models/doc.xqel")), 0);

    {
        testsupport::LogCapture log;
        CGroup* g = manager.createModelInstance(u"models/doc.xqel");
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(log.countContaining("Loading Model: models/doc.xqel"), 1);
        // The count above looks for the loading line only; this one also rules out any warning
        // beside it.
        EXPECT_EQ(log.lines.size(), 1u) << joined(log);
        EXPECT_EQ(manager.getModelGroup(u"models/doc.xqel")->getChildCount(), 0);
        manager.releaseModelInstance(u"models/doc.xqel", g);
    }
    {
        testsupport::LogCapture log;
        // The file is already cached as a model, yet precaching its skeleton logs a line for it
        // again. The capture of the first block has ended, so that line is counted alone.
        manager.precacheSkelet(u"models/doc.xqel");
        MeshManager::SkeletCache* cache = manager.getSkeletCache(u"models/doc.xqel");
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->getRootJoint(), nullptr);
        EXPECT_EQ(log.countContaining("models/doc.xqel"), 1) << joined(log);
    }
}
