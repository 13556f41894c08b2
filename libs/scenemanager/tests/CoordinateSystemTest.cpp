// The animated coordinate system: its matrices against scipy's rotations,
// built on the world's software engine; recovering position, rotation and
// scale from a matrix; the Euler fit; messages and the member list.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>

#include "engine/SoftEngine.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Object3D.h"
#include "scenegraph/World.h"
#include "system/TestProcesses.h"

namespace {

// Checks CCSystem and CQelOBAnimated, partly against matrices computed by a Python script.
// loadReference runs the script, reference keeps its result for the whole process, and ref looks
// up one case, so a row of kMatrixCases is tied to its expected matrix by its name alone. apply
// puts a row's setup on a system and near compares the outcome within a tolerance. The last three
// tests use a CQelOBAnimated and need no script.
std::map<std::string, CMatrix> loadReference()
{
    std::string out;
    const int rc = testsupport::runTool(
        {"/usr/bin/python3", std::string(ORB_SCENEMANAGER_SCRIPTS) + "/rotation_reference.py"}, &out);
    // Non-fatal, because the ASSERT_ macros need a function returning void. After a failed run the
    // parsing still goes on, and ref reports each name that is looked up and absent.
    EXPECT_EQ(0, rc) << "the rotation reference needs Debian's python3-scipy";
    std::map<std::string, CMatrix> cases;
    std::istringstream lines(out);
    std::string name;
    while (lines >> name) {
        CMatrix m;
        for (float& v : m.m) {
            // Starts at 0, so a record cut short is stored with zeros in its remaining elements;
            // the failed stream then ends the outer loop.
            double d = 0.0;
            lines >> d;
            v = static_cast<float>(d);
        }
        cases[name] = m;
    }
    return cases;
}

const std::map<std::string, CMatrix>& reference()
{
    // A local static: the script runs once, at the first lookup, and not at all when no selected
    // test asks for a reference.
    static const std::map<std::string, CMatrix> cases = loadReference();
    return cases;
}

const CMatrix& ref(const std::string& name)
{
    auto it = reference().find(name);
    if (it == reference().end()) {
        ADD_FAILURE() << "no reference case " << name;
        // The function returns a reference, so the fallback has to outlive the call. The test is
        // already marked as failed and goes on with an identity matrix.
        static const CMatrix identity;
        return identity;
    }
    return it->second;
}

::testing::AssertionResult near(const CMatrix& expected, const CMatrix& actual, float tolerance)
{
    const float d = expected.numericalDistance(actual);
    // A NaN distance compares false here and so counts as a failure.
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    std::ostringstream s;
    s << "distance " << d << "; actual";
    for (float v : actual.m)
        s << ' ' << v;
    return ::testing::AssertionFailure() << s.str();
}

// A coordinate system owned by an object of a world.
struct WorldSystem {
    WorldSystem() : world(nullptr, nullptr), object(nullptr, &world), system(new CCSystem(&object))
    {
        system->incRef();
    }
    // Gives back the reference taken in the constructor. The body runs before the members are
    // destroyed, so object and world still exist if this deletes the system.
    ~WorldSystem() { system->decRef(); }
    // The order of these members matters: object takes the address of world and the system that of
    // object, and they are destroyed in reverse.
    CWorld world;
    C3DObject object;
    CCSystem* system;
};

enum class Setup { Euler, Quaternion, Cache, NoRotation };

struct MatrixCase {
    const char* name;
    Setup setup;
    CVector3 position;
    // Read according to setup: three Euler angles with w unused, or a quaternion in x, y, z, w.
    // The Cache and NoRotation rows ignore it.
    CVector4 rotation;
    CVector3 scale;
};

void apply(CCSystem& s, const MatrixCase& k)
{
    s.setPosition(k.position);
    s.setScale(k.scale);
    switch (k.setup) {
    case Setup::Euler:
        s.setEulerRotation(CVector3(k.rotation.x, k.rotation.y, k.rotation.z));
        break;
    case Setup::Quaternion: {
        SRotationValue r;
        r.isQuaternion = 1;
        r.x = k.rotation.x;
        r.y = k.rotation.y;
        r.z = k.rotation.z;
        r.w = k.rotation.w;
        s.setRotation(r);
        break;
    }
    case Setup::Cache: {
        // The cache holds the rotation; setPosition moves its translation.
        CMatrix* cache = s.getMatrixCache();
        *cache = ref(k.name);
        // Drops the translation copied from the reference, so the expected 4, -3, 2 has to come
        // from the system's own position.
        cache->setPosition(CVector3(0, 0, 0));
        s.setPosition(k.position);
        s.setRotationMode(CCSystem::kModeMatrixCache);
        break;
    }
    case Setup::NoRotation:
        s.setEulerRotation(CVector3(30, 40, 50));
        // Selects the cache mode though no cache was ever requested. The angles 30, 40, 50 set
        // just before must then leave no trace in the matrix.
        s.setRotationMode(CCSystem::kModeMatrixCache);
        s.markChanged();
        break;
    }
}

// Row 0 is also used by index, together with ref("euler"), in the full-stack test below, so it has
// to stay first.
const MatrixCase kMatrixCases[] = {
    {"euler", Setup::Euler, {1, 2, 3}, {30, 45, 60, 0}, {2, 3, 4}},
    {"euler_negative", Setup::Euler, {0, -5, 0.5f}, {-80, 200, -15, 0}, {1, 1, 1}},
    {"quaternion", Setup::Quaternion, {-1, 0.5f, 2}, {0.1f, 0.7f, -0.3f, 0.6f}, {1, 2, 0.5f}},
    {"cache", Setup::Cache, {4, -3, 2}, {0, 0, 0, 0}, {1, 1, 1}},
    {"no_rotation", Setup::NoRotation, {1, 2, 3}, {0, 0, 0, 0}, {2, 0.5f, 3}},
};

TEST(CoordinateSystem, MatricesMatchTheReferenceRotations)
{
    for (const MatrixCase& k : kMatrixCases) {
        SCOPED_TRACE(k.name);
        WorldSystem w;
        CSoftEngine* engine = w.world.getSoftEngine();
        // Moves the engine off the identity, so that a system building on the caller's matrix, or
        // leaving its own behind, shows up in the comparisons.
        engine->translate(7, 8, 9);
        CMatrix before;
        engine->getMatrix(&before);
        const int depth = engine->getStack(engine->getStackIndex()).getDepth();

        apply(*w.system, k);
        EXPECT_TRUE(near(ref(k.name), w.system->getMatrix(), 2e-6f));
        // The product of matrix and inverse should be the identity. The tolerance is ten times
        // wider because the rounding of both matrices and of the product adds up.
        EXPECT_TRUE(near(CMatrix(), CMatrix(w.system->getMatrix(), w.system->getInverseMatrix()), 2e-5f));
        EXPECT_FALSE(w.system->isChanged());
        // The engine's stack is as the caller left it.
        CMatrix after;
        engine->getMatrix(&after);
        EXPECT_EQ(before, after);
        EXPECT_EQ(depth, engine->getStack(engine->getStackIndex()).getDepth());

        // The same matrix without a world.
        qel_refptr<CCSystem> lone = new CCSystem(nullptr);
        apply(*lone, k);
        // Compared without a tolerance, unlike the reference: having a world must make no
        // difference to the result.
        EXPECT_EQ(w.system->getMatrix(), lone->getMatrix());
    }
}

TEST(CoordinateSystem, AFullStackOfTheWorldEngineIsLeftAlone)
{
    WorldSystem w;
    CSoftEngine* engine = w.world.getSoftEngine();
    // Pushes until the engine refuses, which leaves no free level for the system's own work.
    while (engine->pushMatrix()) {
    }
    engine->translate(1, 1, 1);
    CMatrix before;
    engine->getMatrix(&before);
    const int depth = engine->getStack(engine->getStackIndex()).getDepth();

    apply(*w.system, kMatrixCases[0]);
    EXPECT_TRUE(near(ref("euler"), w.system->getMatrix(), 2e-6f));
    CMatrix after;
    engine->getMatrix(&after);
    EXPECT_EQ(before, after);
    EXPECT_EQ(depth, engine->getStack(engine->getStackIndex()).getDepth());
}

TEST(CoordinateSystem, SetFromMatrixRecoversPositionRotationAndScale)
{
    for (const char* name : {"quaternion", "euler", "euler_negative"}) {
        SCOPED_TRACE(name);
        const CMatrix& m = ref(name);
        qel_refptr<CCSystem> s = new CCSystem(nullptr);
        s->setFromMatrix(m);
        // The mode becomes quaternion even for the matrices that were made from Euler angles.
        EXPECT_EQ(CCSystem::kModeQuaternion, s->getRotationMode());
        EXPECT_EQ(m.getPosition(), s->getPosition());
        EXPECT_TRUE(near(m, s->getMatrix(), 1e-5f));
    }
    qel_refptr<CCSystem> s = new CCSystem(nullptr);
    s->setFromMatrix(ref("quaternion"));
    const CVector3 scale = s->getScale();
    // 1, 2 and 0.5 are the scale of the quaternion row in kMatrixCases.
    EXPECT_NEAR(1.0f, scale.x, 1e-6f);
    EXPECT_NEAR(2.0f, scale.y, 1e-6f);
    EXPECT_NEAR(0.5f, scale.z, 1e-6f);

    // Keeping the scale: the rotation and position of the matrix, the old scale.
    qel_refptr<CCSystem> k = new CCSystem(nullptr);
    k->setScale(CVector3(3, 3, 3));
    k->setFromMatrixKeepScale(ref("cache"));
    EXPECT_EQ(CVector3(3, 3, 3), k->getScale());
    CMatrix expected = ref("cache");
    // The cache row has scale 1, so scaling its matrix by the kept 3 gives the expected one.
    expected.Scal(3, 3, 3);
    EXPECT_TRUE(near(expected, k->getMatrix(), 1e-5f));
}

TEST(CoordinateSystem, FitEulerToMatrix)
{
    qel_refptr<CCSystem> s = new CCSystem(nullptr);
    // Starts from angles other than zero, so the zeros expected after the fit show that they were
    // replaced.
    s->setEulerRotation(CVector3(10, 20, 30));
    s->fitEulerToMatrix(CMatrix::TranslationMatrix(4, 5, 6));
    EXPECT_EQ(CVector3(0, 0, 0), s->getRotation());
    EXPECT_EQ(CVector3(4, 5, 6), s->getPosition());
    EXPECT_EQ(CCSystem::kModeEuler, s->getRotationMode());

    s->fitEulerToMatrix(ref("grid"));
    EXPECT_EQ(CCSystem::kModeEuler, s->getRotationMode());
    // Compares matrices and not angles, since different Euler triples can describe the same
    // rotation.
    EXPECT_TRUE(near(ref("grid"), s->getMatrix(), 1e-4f));
}

TEST(CoordinateSystem, CacheAndChangeRules)
{
    qel_refptr<CCSystem> s = new CCSystem(nullptr);
    EXPECT_FALSE(s->hasMatrixCache());
    EXPECT_EQ(CMatrix(), *s->getMatrixCache());
    s->setPosition(CVector3(1, 2, 3));
    EXPECT_EQ(CVector3(1, 2, 3), s->getMatrixCache()->getPosition());
    EXPECT_TRUE(s->isChanged());
    // Clears the changed state left by setPosition; otherwise the next check could not tell
    // whether setScale sets it.
    s->ensureMatrix();
    // A new scale waits for the next change.
    s->setScale(CVector3(2, 2, 2));
    EXPECT_FALSE(s->isChanged());
    EXPECT_EQ(CMatrix::TranslationMatrix(1, 2, 3), s->getMatrix());
    s->markChanged();
    EXPECT_EQ(2.0f, s->getMatrix().m[0]);
    // Scale 2, then position 1, 2, 3: 1 * 2 + 1 = 3, 1 * 2 + 2 = 4 and 1 * 2 + 3 = 5. The inverse
    // call takes the same point back.
    EXPECT_EQ(CVector3(3, 4, 5), s->transformPoint(CVector3(1, 1, 1)));
    EXPECT_EQ(CVector3(1, 1, 1), s->transformPointInverse(CVector3(3, 4, 5)));
    // Defaults: scale 1, Euler mode, six members.
    qel_refptr<CCSystem> fresh = new CCSystem(nullptr);
    EXPECT_EQ(CVector3(1, 1, 1), fresh->getScale());
    EXPECT_EQ(CCSystem::kModeEuler, fresh->getRotationMode());
    EXPECT_EQ(6, fresh->getMemberCount());
    EXPECT_FALSE(fresh->storesMemberCount());
}

TEST(AnimatedObject, MessagesReachMembersByTheirAnimatedFlags)
{
    // Code 4 adds the number of animations of every value that hears it.
    qel_refptr<CQelOBAnimated> o = new CQelOBAnimated(nullptr);
    CAnimationValueClass_float* f = o->addFloat();
    C3DTriple* t = o->addTriple();
    CVector4Class* v = o->addVector4();
    CCSystem* cs = o->addCoordinateSystem();
    f->createAnimation(1.0, 1, 0, 0, 0, false);
    for (CAnimationValueClass_float* c : {&t->x, &t->y, &t->z, &v->x, &v->y, &v->z, &v->w})
        c->createAnimation(1.0, 2, 0, 0, 0, false);
    cs->quaternionW()->createAnimation(1.0, 3, 0, 0, 0, false);
    cs->positionTriple()->x.createAnimation(1.0, 4, 0, 0, 0, false);

    struct Case {
        bool triple, vector, position;
        int32_t count;
    };
    // The float and the quaternion's w always count: 1 + 1 = 2. The triple's flag adds its three
    // components (5), the vector's its four (9), and the position's only x, the one component with
    // an animation (10).
    for (const Case& k : {Case{false, false, false, 2}, Case{true, false, false, 5}, Case{true, true, false, 9},
                          Case{true, true, true, 10}}) {
        t->animated = k.triple;
        v->animated = k.vector;
        cs->positionTriple()->animated = k.position;
        // A new message for each row, because the members add to count and an old total would
        // carry over.
        SAnimationMessage m;
        m.code = 4;
        o->handleAnimationMessage(m);
        EXPECT_EQ(k.count, m.count);
    }
    // Unknown codes change nothing.
    SAnimationMessage unknown;
    unknown.code = 6;
    o->handleAnimationMessage(unknown);
    EXPECT_EQ(0, unknown.count);
}

TEST(AnimatedObject, MembersAreAnimatedAndOwnedWithValueInfoZero)
{
    qel_refptr<CQelOBAnimated> o = new CQelOBAnimated(nullptr);
    CAnimationValueClass_float* f = o->addFloat();
    C3DTriple* t = o->addTriple();
    CVector4Class* v = o->addVector4();
    EXPECT_TRUE(f->isAnimated());
    EXPECT_EQ(0, f->getValueInfo());
    // The test takes no reference of its own, so the single one belongs to the object's list.
    EXPECT_EQ(1, f->getRefCount());
    for (CAnimationValueClass_float* c : {&t->x, &t->y, &t->z, &v->x, &v->y, &v->z, &v->w})
        EXPECT_TRUE(c->isAnimated());
    // The components are animated but the flag of the whole starts false, so messages pass a new
    // triple or vector by until it is set.
    EXPECT_FALSE(t->animated);
    EXPECT_FALSE(v->animated);
    EXPECT_EQ(0.0f, f->getValue());
    EXPECT_EQ(o.get(), o->addCoordinateSystem()->getOwner());
}

TEST(AnimatedObject, MemberListGrowsByTwentyPastTheCount)
{
    qel_refptr<CQelOBAnimated> o = new CQelOBAnimated(nullptr);
    struct Step {
        int count, capacity;
    };
    int added = 0;
    // The list grows when the count passes the capacity, to the new count plus 20: 1 + 20 = 21, 22
    // + 20 = 42, 43 + 20 = 63. The rows with 21 and 42 members fill it exactly and must not grow
    // it.
    for (const Step& k : {Step{1, 21}, Step{21, 21}, Step{22, 42}, Step{42, 42}, Step{43, 63}}) {
        while (added < k.count) {
            o->addFloat();
            ++added;
        }
        EXPECT_EQ(k.count, o->getMemberCount());
        EXPECT_EQ(k.capacity, o->getMemberCapacity()) << "at " << k.count;
    }
    EXPECT_NE(nullptr, o->getMember(42));
    // Index 43 lies within the capacity of 63 but past the last member, so the bound is the count.
    EXPECT_EQ(nullptr, o->getMember(43));
    EXPECT_EQ(nullptr, o->getMember(-1));
}

} // namespace
