// Groups: look-ups, coordinate conversion, ray tests and point queries.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Random.h"
#include "io/MemoryStream.h"
#include "animation/AnimationManager.h"
#include "engine/SoftEngine.h"
#include "io/XNode.h"
#include "scenegraph/Camera.h"
#include "support/SceneFixture.h"

using namespace scenetest;

namespace {

// Compares component by component with an absolute tolerance. The checks are non-fatal, so a wrong
// vector reports each bad component and the test goes on. Failures point at these lines, not at
// the caller, which is why the table-driven tests set SCOPED_TRACE.
void expectNear(const CVector3& a, const CVector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The best distance doubles as the search limit: a hit replaces it when it is nearer. The default
// 1e10f is in effect unlimited, and it is also the value that the box-picking table expects after
// a miss, so change both together.
SRayRecord rayFrom(const CVector3& origin, const CVector3& direction, float best = 1e10f)
{
    SRayRecord ray;
    ray.origin = origin;
    ray.direction = direction;
    ray.bestDistance = best;
    return ray;
}

} // namespace

// The tree is main -> A -> X -> D -> plain, with a second X directly below main. A is listed
// before that second X, so a pre-order walk enters A's subtree first and the recursive and direct
// look-ups of "X" give different groups.
TEST(GroupLookup, ByNameAndCodeInListOrderAndPreOrder)
{
    SceneFixture f;
    CGroup* a = f.group(f.main, u"A");
    CGroup* inner = f.group(a, u"X");   // found first by the recursive walk
    CGroup* b = f.group(f.main, u"X");  // the direct child of that name
    CGroup* deep = f.group(inner, u"D");
    TestObject* plain = f.child<TestObject>(deep);

    // A null name is allowed and matches nothing.
    EXPECT_EQ(f.main->findChild(nullptr, true), nullptr);
    EXPECT_EQ(f.main->findChild(u"X", false), b);
    EXPECT_EQ(f.main->findChild(u"X", true), inner);
    EXPECT_EQ(f.main->findChild(u"D", false), nullptr);
    EXPECT_EQ(f.main->findChild(u"D", true), deep);
    EXPECT_EQ(f.main->findChild(u"x", true), nullptr); // case-sensitive

    EXPECT_EQ(f.main->findChildGroupByCode(deep->getCode(), false), nullptr);
    EXPECT_EQ(f.main->findChildGroupByCode(deep->getCode(), true), deep);
    EXPECT_EQ(f.main->findChildGroupByCode(plain->getCode(), true), nullptr); // groups only
    EXPECT_EQ(f.main->findChildByCode(plain->getCode(), true), plain);
    EXPECT_EQ(f.main->findChildByCode(plain->getCode(), false), nullptr);

    // A content-sharing group searches its content group's children.
    CGroup* sharing = f.group(f.main, u"S");
    sharing->setContentGroup(a);
    EXPECT_EQ(sharing->isContentSharing(), 1);
    // The sharing group has no children of its own, so this hit can come only from A's list.
    EXPECT_EQ(sharing->findChild(u"X", false), inner);
    EXPECT_EQ(sharing->getContentGroup(), a);
}

TEST(GroupLookup, RemovingAnObjectOutsideTheDynamicArrayChangesNothing)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    TestObject* kept = f.child<TestObject>(g);
    ASSERT_EQ(g->getDynamicObjectCount(), 1);

    // An object that the group never listed.
    auto* stranger = new TestObject(nullptr);
    // Removal has to search for the object itself. Dropping the last entry, or lowering the count
    // without a match, would lose the listed child.
    g->removeFromDynamicObjects(stranger);
    EXPECT_EQ(g->getDynamicObjectCount(), 1);
    EXPECT_EQ(g->getDynamicObject(0), kept);
    // Built with a null group and never added to one, so the test has to delete it.
    delete stranger;

    // Destroying a child takes it out of both the dynamic array and the child list, which also
    // sets up the empty-array case below.
    kept->destroy();
    EXPECT_EQ(g->getDynamicObjectCount(), 0);
    EXPECT_EQ(g->getChildCount(), 0);
    auto* other = new TestObject(nullptr);
    g->removeFromDynamicObjects(other); // empty array
    EXPECT_EQ(g->getDynamicObjectCount(), 0);
    delete other;
}

TEST(GroupLookup, AnimationsByNameAndByCode)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    CAnimationManager* walk = g->addAnimationManager(u"walk", 1.0);
    CAnimationManager* run = g->addAnimationManager(u"run", 2.0);
    // A duplicate name is accepted. The later animation can then be reached by its code, but not
    // by its name.
    CAnimationManager* twin = g->addAnimationManager(u"walk", 3.0);
    ASSERT_NE(walk->getAnimationCode(), run->getAnimationCode());

    EXPECT_EQ(g->findAnimationByName(u"walk"), walk); // the first of that name
    EXPECT_EQ(g->findAnimationByName(u"Walk"), nullptr);
    EXPECT_EQ(g->findAnimationByCode(run->getAnimationCode()), run);
    EXPECT_EQ(g->findAnimationByCode(twin->getAnimationCode()), twin);
    // A default-constructed code belongs to none of the three animations.
    EXPECT_EQ(g->findAnimationByCode(SCode()), nullptr);
    EXPECT_EQ(f.main->findAnimationByCode(run->getAnimationCode()), nullptr); // the group's own list only
}

// Uses a world with a real software engine so that the matrix stack can be checked by pushing a
// point through it. Each measurement sits between pushMatrix and popMatrix and starts from
// identity, so nothing carries over from one to the next.
TEST(GroupTransform, SceneWalkAndCameraDistanceCountTheWholeChain)
{
    qel_refptr<CSoftEngine> engine = new CSoftEngine(nullptr);
    CWorld world(engine.get(), nullptr);
    auto* main = new CMainGroup(nullptr, &world);
    auto* a = new CGroup(nullptr, &world);
    a->setGroup(main);
    a->getCoordinateSystem()->setPosition(CVector3(10, 0, 0));
    auto* b = new CGroup(nullptr, &world);
    b->setGroup(a);
    b->getCoordinateSystem()->setPosition(CVector3(0, 0, 5));
    b->getCoordinateSystem()->setScale(CVector3(2, 2, 2));

    // The walk multiplies the world's 3D engine from the ancestor down.
    ASSERT_TRUE(engine->pushMatrix());
    engine->loadIdentity();
    // A null end means the whole chain. The point (1, 0, 0) is scaled by b to (2, 0, 0), moved by
    // b to (2, 0, 5) and then by a to (12, 0, 5).
    EXPECT_TRUE(b->multPathTransformScene(b, nullptr));
    CVector3 p(1, 0, 0);
    engine->transformPoint(p);
    engine->popMatrix();
    expectNear(p, CVector3(12, 0, 5));
    ASSERT_TRUE(engine->pushMatrix());
    engine->loadIdentity();
    // The ancestor passed as the end is excluded, so a's shift of 10 is missing from the result.
    b->multPathTransformScene(b, a); // b's own matrix only
    p = CVector3(1, 0, 0);
    engine->transformPoint(p);
    engine->popMatrix();
    expectNear(p, CVector3(2, 0, 5));

    // The origin of b lies at (10, 0, 5) in the world, whatever the paint
    // engine's stack holds; the parent's translation counts.
    world.getCamera()->getViewInfo().position = CVector3(10, 3, 1);
    // From (10, 3, 1) to (10, 0, 5) the differences are 0, 3 and 4, hence 5. Without a's
    // translation the result would be larger.
    EXPECT_NEAR(b->distanceToCamera(), 5.0f, 1e-4f);
    world.getCamera()->getViewInfo().position = CVector3(10, 0, 5);
    EXPECT_NEAR(b->distanceToCamera(), 0.0f, 1e-4f);
    delete main;

    // Without a 3D engine the walk does nothing and says so.
    CWorld bare(nullptr, nullptr);
    auto* lone = new CGroup(nullptr, &bare);
    EXPECT_FALSE(lone->multPathTransformScene(lone, nullptr));
    delete lone;
}

// The parent is rotated as well as moved, and the child is scaled, so multiplying the matrices in
// the wrong order gives a different point. With translations alone the order would not show.
TEST(GroupTransform, ConversionRunsFromTheAncestorDown)
{
    SceneFixture f;
    CGroup* a = f.group(f.main);
    a->getCoordinateSystem()->setPosition(CVector3(10, 0, 0));
    a->getCoordinateSystem()->setEulerRotation(CVector3(0, 90, 0));
    CGroup* b = f.group(a);
    b->getCoordinateSystem()->setPosition(CVector3(0, 0, 5));
    b->getCoordinateSystem()->setScale(CVector3(2, 2, 2));
    b->getCoordinateSystem()->markChanged();

    const CVector3 p(1, 2, 3);
    const CMatrix ma = a->getCoordinateSystem()->getMatrix();
    const CMatrix mb = b->getCoordinateSystem()->getMatrix();
    EXPECT_NEAR(mb.m[0], 2.0f, 1e-6f); // scale took effect
    // The parent's matrix is the first argument and the child's the second. The product takes a
    // point from b's space to the world.
    const CVector3 inWorld = CMatrix(ma, mb).TransformP(p);

    CVector3 q = p;
    b->transformPointTo(q, nullptr);
    expectNear(q, inWorld);
    q = p;
    // The scale gives (2, 4, 6) and the position then gives (2, 4, 11); a contributes nothing
    // because the end is excluded.
    b->transformPointTo(q, a); // only b's own matrix
    expectNear(q, mb.TransformP(p));
    q = p;
    b->transformPointTo(q, b); // the group itself: nothing
    expectNear(q, p);

    CVector3 back = inWorld;
    // The way back must undo both the scale and the parent's rotation to return to (1, 2, 3).
    b->transformPointFrom(back, nullptr);
    expectNear(back, p);

    // A pure translation, as an anchor independent of the matrix code.
    CGroup* t = f.group(f.main);
    t->getCoordinateSystem()->setPosition(CVector3(1, 2, 3));
    CBox box(0, 0, 0, 1, 1, 1);
    t->transformBoxTo(box, nullptr);
    expectNear(box.m_min, CVector3(1, 2, 3));
    expectNear(box.m_max, CVector3(2, 3, 4));
}

// The ball sits at its group's origin and the group at z = 10. In local space the ray starts at z
// = -10 and enters the ball at z = -1, which is 9 units away.
TEST(GroupRay, LocalSpaceTestAndRestoredRecord)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    g->getCoordinateSystem()->setPosition(CVector3(0, 0, 10));
    TestBall* ball = f.child<TestBall>(g, CVector3(0, 0, 0), 1.0f);

    SRayRecord ray = rayFrom(CVector3(0, 0, 0), CVector3(0, 0, 1));
    f.main->intersectRay(&ray, nullptr);
    EXPECT_EQ(ray.hitObject, ball);
    EXPECT_EQ(ray.hitGroup, g);
    EXPECT_NEAR(ray.bestDistance, 9.0f, 1e-5f);
    expectNear(ray.hitPoint, CVector3(0, 0, -1)); // in the ball's space
    // Origin and direction are converted for the local test and must be put back afterwards, or
    // the groups tested next would get a ray in the wrong space.
    expectNear(ray.origin, CVector3(0, 0, 0));
    expectNear(ray.direction, CVector3(0, 0, 1));
}

// The ball hangs one group below the one being configured, so a test count of 0 shows that the
// whole subtree was skipped, not just the direct children.
TEST(GroupRay, MasksPickabilityAndIgnoreListSkipTheSubtree)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    CGroup* below = f.group(g);
    TestBall* ball = f.child<TestBall>(below, CVector3(0, 0, 5), 1.0f);

    // The setup is a function because some cases change the ray, some the group, and some both.
    struct Case {
        const char* name;
        std::function<void(SRayRecord&)> setup;
        bool hits;
    };
    CGroup* ignored[1] = {g};
    const Case cases[] = {
        {"shared bit", [&](SRayRecord& r) { r.mask = 0x3; g->setPickMask(0x2); }, true},
        {"no shared bit", [&](SRayRecord& r) { r.mask = 0x1; g->setPickMask(0x2); }, false},
        {"not pickable", [&](SRayRecord&) { g->setPickable(false); }, false},
        {"ignored", [&](SRayRecord& r) { r.ignore = ignored; r.ignoreCount = 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one group, so the mask, the pickable flag and the counter are reset
        // before each setup. A mask of -1 has every bit set.
        g->setPickMask(-1);
        g->setPickable(true);
        ball->tests = 0;
        SRayRecord ray = rayFrom(CVector3(0, 0, 0), CVector3(0, 0, 1));
        c.setup(ray);
        f.main->intersectRay(&ray, nullptr);
        EXPECT_EQ(ray.hitObject == ball, c.hits);
        EXPECT_EQ(ball->tests, c.hits ? 1 : 0);
    }
}

// With box picking on, the box alone decides and the children are not asked. With it off, the box
// is not even used to reject rays: the last case misses the box and still tests the ball.
TEST(GroupRay, BoxPickingAgainstTheGroupBox)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    g->setGroupBox(CBox(-1, -1, -1, 1, 1, 1));
    TestBall* ball = f.child<TestBall>(g, CVector3(0, 0, 0), 0.5f);

    struct Case {
        const char* name;
        bool boxPicking;
        CVector3 origin, direction;
        C3DObject* hit;
        float distance;
        int childTests;
    };
    const Case cases[] = {
        {"inside: exit distance", true, {0, 0, 0}, {1, 0, 0}, g, 1.0f, 0},
        {"outside: entry distance", true, {-3, 0, 0}, {1, 0, 0}, g, 2.0f, 0},
        {"miss: no child tested", true, {5, 5, 0}, {1, 0, 0}, nullptr, 1e10f, 0},
        {"on the face going out: distance 0 not recorded", true, {1, 0, 0}, {1, 0, 0}, nullptr, 1e10f, 0},
        {"without box picking: children tested", false, {-3, 0, 0}, {1, 0, 0}, ball, 2.5f, 1},
        {"without box picking, ray misses the box", false, {5, 5, 0}, {1, 0, 0}, nullptr, 1e10f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The other flag bits stay the same in both branches, so the cases differ in box picking
        // alone.
        g->setGroupFlags(c.boxPicking ? (6 | CGroup::kGroupBoxPicking) : 6);
        ball->tests = 0;
        SRayRecord ray = rayFrom(c.origin, c.direction);
        g->intersectRayLocal(&ray);
        EXPECT_EQ(ray.hitObject, c.hit);
        EXPECT_NEAR(ray.bestDistance, c.distance, 1e-4f);
        EXPECT_EQ(ball->tests, c.childTests);
        if (c.hit == g) {
            expectNear(ray.hitPoint, CVector3(5, 5, 5));
            // The normal is the reversed ray direction, also when the ray starts inside and leaves
            // through a face.
            expectNear(ray.hitNormal, -c.direction);
        }
    }
}

// The ball in the nested group is nearer, at distance 1 against 4, so it would win if the shared
// content's groups were searched too. The hit is credited to the sharing group, not to the source.
TEST(GroupRay, ContentSharingTestsTheContentChildrenButNotTheirGroups)
{
    SceneFixture f;
    CGroup* source = f.group(f.main);
    TestBall* ball = f.child<TestBall>(source, CVector3(0, 0, 5), 1.0f);
    CGroup* sub = f.group(source);
    TestBall* nearer = f.child<TestBall>(sub, CVector3(0, 0, 2), 1.0f);
    CGroup* sharing = f.group(f.main);
    sharing->setContentGroup(source);

    SRayRecord ray = rayFrom(CVector3(0, 0, 0), CVector3(0, 0, 1));
    sharing->intersectRayLocal(&ray);
    EXPECT_EQ(ray.hitObject, ball);
    EXPECT_EQ(ray.hitGroup, sharing);
    EXPECT_EQ(nearer->tests, 0);
}

TEST(GroupRay, CastRayAndPointInside)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    TestBall* ball = f.child<TestBall>(g, CVector3(0, 0, 5), 1.0f);
    g->setGroupBox(CBox(-2, -2, 3, 2, 2, 7));

    CVector3 hit;
    float distance = 100.0f;
    // The direction has length 2, yet the distance is the true length 4, from the origin to the
    // front of the ball at z = 5 - 1. The distance argument is the limit on entry and the result
    // on return, so it is set again before each later call.
    EXPECT_EQ(g->castRay(CVector3(0, 0, 0), CVector3(0, 0, 2), hit, distance), ball);
    EXPECT_NEAR(distance, 4.0f, 1e-5f);
    expectNear(hit, CVector3(0, 0, 4));
    distance = 100.0f;
    EXPECT_EQ(g->castRay(CVector3(0, 0, 0), CVector3(0, 0, 0), hit, distance), nullptr);
    distance = 3.0f; // the ball lies beyond the given distance
    EXPECT_EQ(g->castRay(CVector3(0, 0, 0), CVector3(0, 0, 1), hit, distance), nullptr);

    // A fixed seed keeps the repeated queries reproducible; the answers must be the same in all
    // twenty rounds.
    qelSrand(5);
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(g->isPointInside(CVector3(0.1f, 0.2f, 5.0f)));  // in the ball
        EXPECT_FALSE(g->isPointInside(CVector3(1.8f, 1.8f, 6.8f))); // in the box, not in the ball
    }
    EXPECT_FALSE(g->isPointInside(CVector3(0, 0, 20))); // outside the box
    g->setGroupFlags(6 | CGroup::kGroupBoxPicking);
    // The same point was outside while the children decided. With box picking, lying in the box is
    // enough.
    EXPECT_TRUE(g->isPointInside(CVector3(1.8f, 1.8f, 6.8f)));
}

// The distance counts in multiples of the direction vector, which is not normalised: 4 units at a
// length of 0.5 give 8. A start inside the sphere returns true with a negative distance, so
// callers must look at the sign as well as the result.
TEST(GroupRay, RaySphereDistance)
{
    struct Case {
        const char* name;
        CVector3 origin, direction;
        bool hit;
        float distance;
    };
    const Case cases[] = {
        {"from outside", {0, 0, -5}, {0, 0, 1}, true, 4.0f},
        {"from outside, slow direction", {0, 0, -5}, {0, 0, 0.5f}, true, 8.0f},
        {"tangent", {1, 0, -5}, {0, 0, 1}, true, 5.0f},
        {"behind", {0, 0, 5}, {0, 0, 1}, false, -1.0f},
        {"miss", {3, 0, -5}, {0, 0, 1}, false, -1.0f},
        {"from inside", {0, 0, 0}, {0, 0, 1}, true, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A start value that no case expects shows that the distance is written on a miss too.
        float d = 123.0f;
        EXPECT_EQ(CGroup::raySphereDistance(c.origin, c.direction, CVector3(0, 0, 0), 1.0f, d), c.hit);
        EXPECT_NEAR(d, c.distance, 1e-5f);
    }
}

TEST(GroupReferences, IndexFromAFileIsCapped)
{
    std::vector<qel_refptr<ReferenceQelOB>> array;
    qel_refptr<ReferenceQelOB> a = new ReferenceQelOB;
    qel_refptr<ReferenceQelOB> b = new ReferenceQelOB;
    // Storing at index 3 of an empty array grows it to four entries and leaves the earlier ones
    // null. The array holds its own reference, so the count becomes 2.
    EXPECT_TRUE(CGroup::setReferenceAt(array, 3, a.get()));
    ASSERT_EQ(array.size(), 4u);
    EXPECT_EQ(array[0].get(), nullptr);
    EXPECT_EQ(a->getRefCount(), 2);
    EXPECT_TRUE(CGroup::setReferenceAt(array, 3, b.get())); // replaces and releases
    EXPECT_EQ(a->getRefCount(), 1);

    // Refused indices must leave the array as it was. Resizing before the check would let a bad
    // number from a file demand a huge allocation.
    for (int bad : {-1, CGroup::kMaxReferenceIndex + 1, 0x7fffffff}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(CGroup::setReferenceAt(array, bad, a.get()));
        EXPECT_EQ(array.size(), 4u);
    }
    // The limit itself is still a valid index.
    EXPECT_TRUE(CGroup::setReferenceAt(array, CGroup::kMaxReferenceIndex, a.get()));
}

namespace {
// Records what loadDocument passes to readXml instead of reading anything, so the test can count
// the calls and check the flags.
class DocumentGroup : public CGroup {
public:
    using CGroup::CGroup;
    void readXml(CXNode* root, int a, int flags) override
    {
        ++calls;
        gotRoot = root != nullptr;
        gotFlags = flags;
    }
    int calls = 0;
    bool gotRoot = false;
    int gotFlags = 0;
};
} // namespace

TEST(GroupReferences, LoadDocumentHandsAnEmptyRootOnGarbage)
{
    DocumentGroup g(nullptr, nullptr);
    char garbage[] = "not a document at all";
    CMemoryStream stream(garbage, sizeof garbage, false);
    // Unparsable input does not stop the load: readXml still runs once, with the caller's flags.
    g.loadDocument(&stream, 7);
    EXPECT_EQ(g.calls, 1);
    EXPECT_EQ(g.gotFlags, 7);
    // A null stream takes the same route, so an override of readXml must cope with having no
    // content.
    g.loadDocument(nullptr, 1);
    EXPECT_EQ(g.calls, 2);
}
