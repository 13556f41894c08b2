// The skinned models of the game folder (tools/modelgen, RigRecipes.h) read
// back through the engine: each skeleton file's group holds the root joint
// first with the recipe's joints in reading order and its animation entries
// with their lengths and loop flags; each skin is one group of vertices on
// one joint each, bound to its skeleton's root. Placed by their monster
// rows, the skins fill the rows' boxes, and played on a joint instance the
// skeletons walk, attack and die as their names say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GltfReference.h"
#include "RigRecipes.h"
#include "animation/BaseAnimation.h"
#include "animation/TraceController.h"
#include "animation/AnimationManager.h"
#include "core/RefPtr.h"
#include "io/FolderMountScope.h"
#include "math/Matrix.h"
#include "scenegraph/Group.h"
#include "scenegraph/HangIn.h"
#include "scenegraph/Joint.h"
#include "scenegraph/Polygon.h"
#include "scenegraph/World.h"
#include "support/SceneFixture.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

namespace {

using modelgen::Box3;
using modelgen::Vec;

struct Loaded : scenetest::SceneFixture {
    CGroup* model = nullptr;
    bool loaded = false;
    // Models read their material chunks (14); the client reads skeleton
    // files with them skipped (7).
    explicit Loaded(const std::string& file, int chunkFlags = 14)
    {
        model = new CGroup(nullptr, &world);
        model->setGroup(main);
        loaded = world.loadModelFile(fromUtf8(file), model, chunkFlags, 0);
    }
    CJoint* root() const { return dynamic_cast<CJoint*>(model->findFirstJoint()); }
};

const modelgen::RigSet* setOf(const std::vector<modelgen::RigSet>& sets, const std::string& skeleton)
{
    for (const auto& s : sets)
        if (s.built.skeleton.file == skeleton)
            return &s;
    return nullptr;
}

Vec translation(const CMatrix& m) { return Vec{m.m[3], m.m[7], m.m[11]}; }

class RigFiles : public ::testing::Test {
protected:
    testsupport::FolderMountScope game{ORB_GAME_DIR};
    const std::vector<modelgen::RigSet> sets = modelgen::rigSets();
};

// Read as a model and as the client reads skeleton files (the material
// chunks skipped, CWorld::kLoadSkipMaterials): the same joints, hang-in
// points and entries either way.
TEST_F(RigFiles, SkeletonsHoldTheirJointsInReadingOrderAndTheirEntries)
{
    ASSERT_TRUE(game.mounted());
    for (const int flags : {14, 7})
    for (const modelgen::RigSet& set : sets) {
        const modelgen::RigSkeleton& s = set.built.skeleton;
        SCOPED_TRACE(s.file + " read with flags " + std::to_string(flags));
        Loaded f(s.file, flags);
        ASSERT_TRUE(f.loaded);
        CJoint* root = f.root();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(f.model->getChild(0), static_cast<C3DObject*>(root));
        ASSERT_EQ(root->getJointCount(), int(s.joints.size()));
        EXPECT_LE(root->getJointCount(), 60);
        for (size_t j = 0; j < s.joints.size(); ++j) {
            EXPECT_EQ(toUtf8(root->getJoint(int(j))->getName()), s.joints[j].name);
            EXPECT_EQ(root->findJointNumber(fromUtf8(s.joints[j].name)), int(j));
            // Stored at its rest place (from its parent), so a skeleton that
            // plays nothing, or a layer reset by "ZERO", stands in its bind pose.
            const modelgen::RigJoint& rj = s.joints[j];
            const Vec rest = rj.parent < 0 ? rj.at : rj.at - s.joints[size_t(rj.parent)].at;
            const CVector3 stored = root->getJoint(int(j))->getCoordinateSystem()->getPosition();
            EXPECT_NEAR(stored.x, rest.x, 1e-5f);
            EXPECT_NEAR(stored.y, rest.y, 1e-5f);
            EXPECT_NEAR(stored.z, rest.z, 1e-5f);
        }
        for (const modelgen::RigHangIn& h : s.hangIns)
            EXPECT_NE(root->findHangIn(fromUtf8(h.name)), nullptr) << h.name;
        if (s.file.starts_with(modelgen::kMonsterFolder)) {
            EXPECT_GE(root->findJointNumber(u"HEAD"), 0);
            EXPECT_EQ(toUtf8(root->getName()), "BODY");
            EXPECT_TRUE(std::any_of(s.joints.begin(), s.joints.end(), [](const auto& j) { return j.name.starts_with("FOOT"); }));
        }
        ASSERT_EQ(f.model->getAnimationEntryCount(), int(s.animations.size()));
        for (size_t e = 0; e < s.animations.size(); ++e) {
            const CAnimationManager* entry = f.model->getAnimationEntry(int(e));
            EXPECT_EQ(toUtf8(entry->getName()), s.animations[e].name);
            EXPECT_NEAR(entry->getLength(), s.animations[e].length, 0.001);
            EXPECT_EQ(entry->repeats(), s.animations[e].loop);
            EXPECT_NE(s.animations[e].name, "ZERO");
        }
    }
}

TEST_F(RigFiles, EverySkinIsOneGroupOnItsSkeletonWithItsWeightsBlendedAtTheJoints)
{
    ASSERT_TRUE(game.mounted());
    for (const modelgen::RigSet& set : sets) {
        Loaded skeleton(set.built.skeleton.file);
        ASSERT_TRUE(skeleton.loaded);
        for (const auto& look : set.skins) {
            SCOPED_TRACE(look.file);
            Loaded f(look.file);
            ASSERT_TRUE(f.loaded);
            CGroup* skin = f.model->findChildGroupWithVertices();
            ASSERT_NE(skin, nullptr);
            EXPECT_EQ(f.model->getChildCount(), 1);
            CAnimationController* binding = skin->findAnimationController();
            ASSERT_NE(binding, nullptr);
            EXPECT_TRUE(compareCode(binding->getTargetCode(), skeleton.root()->getCode()));
            // Every vertex: one to four influences, each positive (a pair of
            // weight 0 only fills the vertex's row), summing to 1; a shared
            // vertex is shared by a joint and its parent.
            const modelgen::RigSkeleton& rig = set.built.skeleton;
            const int jointCount = skeleton.root()->getJointCount();
            int triangles = 0, blended = 0;
            for (int i = 0; i < skin->getChildCount(); ++i) {
                auto* p = dynamic_cast<CPolygon*>(skin->getChild(i));
                ASSERT_NE(p, nullptr);
                triangles += p->getCornerCount() - 2;
                for (int c = 0; c < p->getCornerCount(); ++c) {
                    ASSERT_TRUE(p->hasCornerVertex(c));
                    float sum = 0;
                    std::vector<int32_t> bones;
                    for (int k = 0; k < 8; ++k) {
                        const float w = p->getCornerPairWeight(c, k);
                        ASSERT_GE(w, 0.0f);
                        if (w == 0)
                            continue;
                        ASSERT_LT(k, 4);
                        sum += w;
                        const int32_t bone = p->getCornerPairIndex(c, k);
                        ASSERT_GE(bone, 0);
                        ASSERT_LT(bone, jointCount);
                        bones.push_back(bone);
                    }
                    ASSERT_FALSE(bones.empty());
                    EXPECT_NEAR(sum, 1.0f, 1e-5f);
                    if (bones.size() == 2) {
                        ++blended;
                        EXPECT_TRUE(rig.joints[size_t(bones[0])].parent == bones[1] || rig.joints[size_t(bones[1])].parent == bones[0]);
                    }
                }
            }
            EXPECT_LE(triangles, 4000);
            EXPECT_GT(blended, 0) << "no vertex bends over a joint";
        }
    }
}

// The skin's vertices in world space for a row.
Box3 placedBounds(const std::string& skinFile, const modelgen::MonsterRow& row)
{
    Loaded f(skinFile);
    EXPECT_TRUE(f.loaded);
    CGroup* skin = f.model->findChildGroupWithVertices();
    Box3 b{1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
    if (!skin)
        return b;
    // The engine's own matrices: position, then the turn, then the scale.
    CMatrix m = CMatrix::TranslationMatrix(row.position[0], row.position[1], row.position[2]);
    m.Rotate(0, row.rotationY, 0);
    m.Scaling(row.scale, row.scale, row.scale);
    for (int i = 0; i < skin->getChildCount(); ++i)
        if (auto* p = dynamic_cast<CPolygon*>(skin->getChild(i)))
            for (int c = 0; c < p->getCornerCount(); ++c) {
                const CVector3 v = m.TransformP(p->getCornerPosition(c));
                b = Box3{std::min(b.x0, v.x), std::min(b.y0, v.y), std::min(b.z0, v.z),
                         std::max(b.x1, v.x), std::max(b.y1, v.y), std::max(b.z1, v.z)};
            }
    return b;
}

TEST_F(RigFiles, EveryMonsterRowsSkinFillsItsBoxStandsOnItsFloorAndLooksForward)
{
    ASSERT_TRUE(game.mounted());
    for (const modelgen::MonsterRow& row : modelgen::monsterRows()) {
        SCOPED_TRACE(row.row);
        const std::string skin = std::string(modelgen::kMonsterFolder) + row.skin;
        const Box3 b = placedBounds(skin, row);
        constexpr float kSlack = 0.01f;
        EXPECT_GE(b.x0, row.box.x0 - kSlack);
        EXPECT_GE(b.z0, row.box.z0 - kSlack);
        EXPECT_LE(b.x1, row.box.x1 + kSlack);
        EXPECT_LE(b.y1, row.box.y1 + kSlack);
        EXPECT_LE(b.z1, row.box.z1 + kSlack);
        EXPECT_NEAR(b.y0, row.box.y0, kSlack) << "the skin stands on the box's floor";
        // The head joint lies in front (+z) of the box centre.
        const modelgen::RigSet* set = setOf(sets, std::string(modelgen::kMonsterFolder) + row.skeleton);
        ASSERT_NE(set, nullptr);
        for (const auto& j : set->built.skeleton.joints)
            if (j.name == "HEAD") {
                EXPECT_GT(modelgen::placeByRow(row, j.at).z, (row.box.z0 + row.box.z1) / 2);
            }
    }
    // The figure stands in its box.
    const modelgen::MonsterRow asIs{0, "", "", {0, 0, 0}, 0, 1, modelgen::kFigureBox};
    const Box3 b = placedBounds(modelgen::kFigureSkin, asIs);
    const Box3& box = modelgen::kFigureBox;
    EXPECT_TRUE(b.x0 >= box.x0 - 0.001f && b.y0 >= box.y0 - 0.001f && b.z0 >= box.z0 - 0.001f && b.x1 <= box.x1 + 0.001f
                && b.y1 <= box.y1 + 0.001f && b.z1 <= box.z1 + 0.001f);
    EXPECT_NEAR(b.y0, 0.0f, 0.01f);
}

// Joint places (model space) over time as a joint instance plays an entry.
struct Player : scenetest::SceneFixture {
    CGroup* model = nullptr;
    CJoint* root = nullptr;
    qel_refptr<CTraceController> controller = oneLayer();
    static qel_refptr<CTraceController> oneLayer()
    {
        qel_refptr<CTraceController> c = new CTraceController();
        auto* layer = new CTrace();
        layer->setMode(0);
        c->addLayer(layer);
        c->setVariableCount(2);
        c->registerIn(nullptr);
        return c;
    }
    CJointInstance* instance = nullptr;
    explicit Player(const std::string& skeleton)
    {
        model = new CGroup(nullptr, &world);
        model->setGroup(main);
        EXPECT_TRUE(world.loadModelFile(fromUtf8(skeleton), model, 14, 0));
        root = dynamic_cast<CJoint*>(model->findFirstJoint());
        if (!root)
            return;
        if (root->getJointCount() == 0)
            root->buildJointList();
        root->setAnimationSource(model);
        instance = new CJointInstance(nullptr, &world, controller.get());
        instance->setGroup(main);
        instance->setSkeleton(root);
    }
    void play(const char16_t* name)
    {
        world.setWorldTime(100.0);
        instance->syncAnimationTime();
        instance->playSimpleAnimation(0, name, 1.0f);
    }
    // The joints' places at that time after the start.
    std::vector<Vec> at(double t)
    {
        world.setWorldTime(100.0 + t);
        instance->updateAnimation();
        root->computeJointMatrices(0, true, CVector3(0, 0, 0), CVector3(0, 0, 0), CVector3(1, 1, 1));
        std::vector<Vec> out;
        for (int j = 0; j < root->getJointCount(); ++j)
            out.push_back(translation(root->getJoint(j)->getGlobalMatrix()));
        return out;
    }
};

TEST_F(RigFiles, MonstersWalkOnTheirFeetAttackWithTheHeadAndDieOnTheGround)
{
    ASSERT_TRUE(game.mounted());
    for (const modelgen::RigSet& set : sets) {
        const modelgen::RigSkeleton& s = set.built.skeleton;
        if (!s.file.starts_with(modelgen::kMonsterFolder))
            continue;
        SCOPED_TRACE(s.file);
        Player p(s.file);
        ASSERT_NE(p.root, nullptr);
        std::vector<int> feet;
        for (size_t j = 0; j < s.joints.size(); ++j)
            if (s.joints[j].name.starts_with("FOOT"))
                feet.push_back(int(j));
        const int head = p.root->findJointNumber(u"HEAD");
        const float length = std::max(s.frame.x1 - s.frame.x0, s.frame.z1 - s.frame.z0);

        // WALK: every foot rises and comes back; the root stays put.
        p.play(u"WALK");
        const std::vector<Vec> rest = p.at(0);
        std::vector<float> lift(s.joints.size(), 0.0f);
        std::vector<double> highest(s.joints.size(), 0.0);
        for (int i = 1; i <= 20; ++i) {
            const double t = 0.05 * i;
            const std::vector<Vec> pose = p.at(t);
            EXPECT_LT(std::hypot(pose[0].x - rest[0].x, pose[0].z - rest[0].z), 0.05f);
            for (int foot : feet)
                if (pose[size_t(foot)].y - rest[size_t(foot)].y > lift[size_t(foot)]) {
                    lift[size_t(foot)] = pose[size_t(foot)].y - rest[size_t(foot)].y;
                    highest[size_t(foot)] = t;
                }
        }
        const std::vector<Vec> end = p.at(1.0);
        for (int foot : feet) {
            EXPECT_GT(lift[size_t(foot)], 0.005f) << s.joints[size_t(foot)].name;
            EXPECT_NEAR(end[size_t(foot)].y, rest[size_t(foot)].y, 0.002f) << s.joints[size_t(foot)].name;
        }
        // Not all feet lift at once.
        const auto [low, high] = std::minmax_element(highest.begin() + feet.front(), highest.begin() + feet.back() + 1);
        EXPECT_GT(*high - *low, 0.2);

        // ATTACK: the head goes forward by a tenth of the body's length.
        p.play(u"ATTACK");
        const Vec headRest = p.at(0)[size_t(head)];
        float reach = 0;
        for (int i = 1; i < 20; ++i) {
            const Vec h = p.at(s.animations[2].length * i / 20)[size_t(head)];
            reach = std::max(reach, (h.x - headRest.x) * s.forward.x + (h.z - headRest.z) * s.forward.z);
        }
        EXPECT_GE(reach, 0.1f * length);

        // DIE: the body comes down by a third of its height and ends there
        // (the entry's last key holds the pose it reaches).
        p.play(u"DIE");
        const double dieLength = s.animations[3].length;
        const float restHeight = p.at(0)[0].y - s.frame.y0;
        const float down = p.at(dieLength * 0.99)[0].y - s.frame.y0;
        EXPECT_LE(down, restHeight * 2 / 3);

        // IDLE: moves and comes back.
        p.play(u"IDLE");
        const std::vector<Vec> idle0 = p.at(0);
        const std::vector<Vec> idleMid = p.at(s.animations[0].length / 4);
        const std::vector<Vec> idleEnd = p.at(s.animations[0].length);
        float moved = 0, back = 0;
        for (size_t j = 0; j < idle0.size(); ++j) {
            moved = std::max(moved, std::fabs(idleMid[j].y - idle0[j].y) + std::fabs(idleMid[j].x - idle0[j].x));
            back = std::max(back, std::fabs(idleEnd[j].y - idle0[j].y) + std::fabs(idleEnd[j].x - idle0[j].x));
        }
        EXPECT_GT(moved, 0.001f);
        EXPECT_LT(back, 0.002f);
    }
}

// Inside the first-person view, as the model tool keeps its hand-held items.
bool inView(Vec p) { return modelgen::inFirstPersonView(p.x, p.y, p.z); }

TEST_F(RigFiles, TheFirstPersonHandHoldsGruppeAndLoadRaisesItIntoView)
{
    ASSERT_TRUE(game.mounted());
    Player hand(modelgen::kHandSkeleton);
    ASSERT_NE(hand.root, nullptr);
    ASSERT_NE(hand.root->findHangIn(u"Gruppe"), nullptr);
    const int palm = hand.root->findJointNumber(u"HAND");
    ASSERT_GE(palm, 0);
    for (int e = 0; e < hand.model->getAnimationEntryCount(); ++e) {
        const CAnimationManager* entry = hand.model->getAnimationEntry(e);
        const std::string name = toUtf8(entry->getName());
        SCOPED_TRACE(name);
        if (name == "LATERNIDLE")
            EXPECT_TRUE(entry->repeats());
        else
            EXPECT_LE(entry->getLength(), 0.3 + 1e-6);
        if (name.starts_with("LOAD") || name.starts_with("UNLOAD")) {
            EXPECT_NEAR(entry->getLength(), 0.3, 1e-6);
        }
    }
    for (const char16_t* load : {u"LOAD", u"LOADLATERN"}) {
        hand.play(load);
        EXPECT_FALSE(inView(hand.at(0)[size_t(palm)]));
        EXPECT_TRUE(inView(hand.at(0.299)[size_t(palm)]));
    }
    hand.play(u"UNLOAD");
    EXPECT_TRUE(inView(hand.at(0)[size_t(palm)]));
    EXPECT_FALSE(inView(hand.at(0.299)[size_t(palm)]));

    // The pistol's muzzle joint recoils, it does not jump.
    Player pistol(modelgen::kPistolSkeleton);
    ASSERT_NE(pistol.root, nullptr);
    const int muzzle = pistol.root->findJointNumber(u"WEAPONORIGIN");
    ASSERT_GE(muzzle, 0);
    pistol.play(u"FIRE1");
    const Vec rest = pistol.at(0)[size_t(muzzle)];
    EXPECT_TRUE(inView(rest));
    float most = 0, moved = 0;
    for (int i = 1; i <= 10; ++i) {
        const Vec v = pistol.at(0.02 * i)[size_t(muzzle)];
        const float d = std::sqrt((v.x - rest.x) * (v.x - rest.x) + (v.y - rest.y) * (v.y - rest.y) + (v.z - rest.z) * (v.z - rest.z));
        most = std::max(most, d);
        moved += d;
    }
    EXPECT_GT(moved, 0.0f);
    EXPECT_LT(most, 0.05f);
}

// Every hand tool, weapon and the bucket hung at the hand's "Gruppe" with
// its row's vectors, after "LOAD" has raised the hand: the model, placed as
// the hang-in's model places it (translation, Euler rotation, scale) in the
// frame of the hang-in point read back from the skeleton file, lies in the
// first-person view and overlaps the hand's grip. The world model of the
// row, often the same group, still stands on its origin.
TEST_F(RigFiles, ItemsHungAtGruppeLieInTheGripAndInViewAndTheirWorldModelsStandOnTheOrigin)
{
    ASSERT_TRUE(game.mounted());
    Player hand(modelgen::kHandSkeleton);
    ASSERT_NE(hand.root, nullptr);
    CHangIn* gruppe = hand.root->findHangIn(u"Gruppe");
    ASSERT_NE(gruppe, nullptr);
    const int palm = hand.root->findJointNumber(u"HAND");
    ASSERT_GE(palm, 0);
    hand.play(u"LOAD");
    const Vec held = hand.at(modelgen::kLoadSeconds - 0.001)[size_t(palm)];
    const CMatrix toView(hand.root->getJoint(palm)->getGlobalMatrix(), gruppe->getCoordinateSystem()->getMatrix());
    // The grip round the palm where the load has brought it.
    const modelgen::RigSet* set = setOf(sets, modelgen::kHandSkeleton);
    ASSERT_NE(set, nullptr);
    const Vec shift = held - Vec{modelgen::kPalm[0], modelgen::kPalm[1], modelgen::kPalm[2]};
    const Box3 r = set->built.skeleton.grip;
    const Box3 grip{r.x0 + shift.x, r.y0 + shift.y, r.z0 + shift.z, r.x1 + shift.x, r.y1 + shift.y, r.z1 + shift.z};
    ASSERT_LT(grip.x0, grip.x1);

    std::map<std::string, std::unique_ptr<Loaded>> files;
    const auto group = [&](const std::string& name) -> CGroup* {
        const std::string file = name.substr(0, name.find('$'));
        auto& f = files[file];
        if (!f)
            f = std::make_unique<Loaded>(file);
        return f->loaded ? f->model->findChild(fromUtf8(name.substr(name.find('$') + 1)).c_str(), false) : nullptr;
    };
    // Calls back with every corner of the group's faces.
    const auto corners = [](CGroup* g, auto&& each) {
        for (int i = 0; i < g->getChildCount(); ++i)
            if (auto* p = dynamic_cast<CPolygon*>(g->getChild(i)))
                for (int c = 0; c < p->getCornerCount(); ++c)
                    each(p->getCornerPosition(c));
    };
    ASSERT_EQ(modelgen::handHeldRows().size(), 18u);
    for (const modelgen::HandHeld& row : modelgen::handHeldRows()) {
        SCOPED_TRACE(row.firstPerson);
        CGroup* item = group(row.firstPerson);
        ASSERT_NE(item, nullptr);
        CMatrix place;
        place.Translation(row.position[0], row.position[1], row.position[2]);
        place.EulerRotation(row.rotation[0], row.rotation[1], row.rotation[2]);
        place.Scal(row.scale, row.scale, row.scale);
        const CMatrix itemToView(toView, place);
        Box3 in{1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
        int outside = 0, count = 0;
        corners(item, [&](const CVector3& c) {
            const CVector3 p = itemToView.TransformP(c);
            outside += !inView(Vec{p.x, p.y, p.z});
            ++count;
            in = Box3{std::min(in.x0, p.x), std::min(in.y0, p.y), std::min(in.z0, p.z),
                      std::max(in.x1, p.x), std::max(in.y1, p.y), std::max(in.z1, p.z)};
        });
        ASSERT_GT(count, 0);
        EXPECT_EQ(outside, 0) << "corners out of the first-person view";
        EXPECT_TRUE(in.x0 <= grip.x1 && in.x1 >= grip.x0 && in.y0 <= grip.y1 && in.y1 >= grip.y0 && in.z0 <= grip.z1
                    && in.z1 >= grip.z0)
            << "the item misses the grip";

        CGroup* world = group(row.world);
        ASSERT_NE(world, nullptr);
        Box3 w{1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
        corners(world, [&](const CVector3& p) {
            w = Box3{std::min(w.x0, p.x), std::min(w.y0, p.y), std::min(w.z0, p.z),
                     std::max(w.x1, p.x), std::max(w.y1, p.y), std::max(w.z1, p.z)};
        });
        // Its lowest point at the floor (the world tools' handles lie 1.6 cm
        // up in their boxes), the origin under it.
        EXPECT_GE(w.y0, -0.001f);
        EXPECT_LE(w.y0, 0.02f);
        EXPECT_TRUE(w.x0 <= 0 && w.x1 >= 0 && w.z0 <= 0 && w.z1 >= 0) << "the origin is not under the world model";
    }
}

// The skins posed by the joint instance and the engine's skinning against
// an independent reader: the tool's glTF copy of each rig (one skin, one
// file per animation) posed by libs/testsupport/scripts/gltf_skin.py at
// every key time gives the same vertex positions within 0.1 mm.
TEST_F(RigFiles, TheJointInstancePosesEverySkinAsAnIndependentGltfReaderDoes)
{
    ASSERT_TRUE(game.mounted());
    testsupport::TempFolder out;
    std::string log;
    ASSERT_EQ(testsupport::runTool({ORB_MODELGEN, out.file("game"), out.file("reference")}, &log), 0) << log;
    for (const modelgen::RigSet& set : sets) {
        const modelgen::RigSkeleton& s = set.built.skeleton;
        SCOPED_TRACE(s.file);
        Player p(s.file);
        ASSERT_NE(p.root, nullptr);
        Loaded skinFile(set.skins.front().file);
        CGroup* skin = skinFile.model->findChildGroupWithVertices();
        ASSERT_NE(skin, nullptr);
        CSkinVertices list;
        list.influencesPerVertex = 4;
        for (int i = 0; i < skin->getChildCount(); ++i)
            if (auto* polygon = dynamic_cast<CPolygon*>(skin->getChild(i)))
                for (int c = 0; c < polygon->getCornerCount(); ++c) {
                    list.vertices.push_back({0, 0, polygon->getCornerPosition(c), CVector3(0, 0, 1)});
                    for (int k = 0; k < 4; ++k)
                        list.influences.push_back({polygon->getCornerPairWeight(c, k), polygon->getCornerPairIndex(c, k)});
                }
        qel_refptr<CAnimationController> binding = new CAnimationController();
        binding->setTarget(p.root);
        for (const modelgen::RigAnimation& a : s.animations) {
            SCOPED_TRACE(a.name);
            const std::string posed = out.file(a.name + ".txt");
            ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", std::string(ORB_SOURCE_ROOT) + "/libs/testsupport/scripts/gltf_skin.py",
                                            out.file("reference/" + modelgen::gltf::referenceName(s, a)), posed},
                                           &log),
                      0)
                << log;
            std::ifstream in(posed);
            std::string word;
            int vertices = 0, joints = 0, times = 0;
            in >> word >> vertices;
            ASSERT_EQ(vertices, int(list.vertices.size()));
            for (int v = 0; v < vertices; ++v) {
                float x, y, z, rest;
                in >> x >> y >> z;
                for (int k = 0; k < 8; ++k)
                    in >> rest;
                ASSERT_NEAR(x, list.vertices[size_t(v)].position.x, 1e-6f);
                ASSERT_NEAR(y, list.vertices[size_t(v)].position.y, 1e-6f);
                ASSERT_NEAR(z, list.vertices[size_t(v)].position.z, 1e-6f);
            }
            in >> word >> joints >> word >> times;
            ASSERT_EQ(joints, p.root->getJointCount());
            ASSERT_GE(times, 2);
            p.play(fromUtf8(a.name).c_str());
            for (int t = 0; t < times; ++t) {
                double time = 0;
                in >> word >> time;
                ASSERT_EQ(word, "time");
                for (int j = 0; j < joints * 16; ++j)
                    in >> word;
                // Just before the end, where a repeating entry would start over.
                p.at(std::min(time, a.length - 1e-6));
                float worst = 0;
                int worstVertex = -1;
                for (int v = 0; v < vertices; ++v) {
                    float want[3];
                    in >> want[0] >> want[1] >> want[2];
                    CVector3 got;
                    binding->skinVertexPosition(list, v, got);
                    const float d = std::max({std::fabs(got.x - want[0]), std::fabs(got.y - want[1]), std::fabs(got.z - want[2])});
                    if (d > worst) {
                        worst = d;
                        worstVertex = v;
                    }
                }
                EXPECT_LT(worst, 1e-4f) << "time " << time << " vertex " << worstVertex;
            }
        }
    }
}

} // namespace
