// Groups: initial state, transform setters with the physics body and the
// update queue, animation dispatch, starting animations by name, references
// that could show themselves, the field exchange and text properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/AnimationManager.h"
#include "reflect/FieldExchange.h"
#include "scenegraph/Joint.h"
#include "scenegraph/Text.h"
#include "support/RecordingPhysics.h"
#include "support/SceneFixture.h"

using namespace scenetest;

namespace {

// Notes every animation message it receives.
class MessageLog : public C3DObject {
public:
    // A null parent leaves the world null too. The tests build it that way and let place() supply
    // both.
    explicit MessageLog(CGroup* parent) : C3DObject(parent, parent ? parent->getWorld() : nullptr) {}
    void handleAnimationMessage(SAnimationMessage& m) override
    {
        kinds.push_back(m.code);
        // A message may carry no animation code. A default code is noted then, so that kinds and
        // codes keep the same length and an index means the same message in both.
        codes.push_back(m.animationCode ? *m.animationCode : SCode());
    }
    std::vector<int> kinds;
    std::vector<SCode> codes;
};

// Notes the arguments of playAnimation before the group's own handling.
class PlayLog : public CGroup {
public:
    using CGroup::CGroup;
    void playAnimation(int layer, const CQelString& name, float speed, int32_t n, float f) override
    {
        calls.push_back({layer, speed});
        // The base call must stay: it carries the search on to the groups below, which the tests
        // with nested groups depend on.
        CGroup::playAnimation(layer, name, speed, n, f);
    }
    struct Call {
        int layer;
        float speed;
    };
    std::vector<Call> calls;
};

// Sets the world before the group, so the object knows its world by the time it is linked into the
// tree. It returns the concrete type, so the caller can still reach members such as the logs.
template <class T>
T* place(SceneFixture& f, T* object, CGroup* parent)
{
    object->setWorld(&f.world);
    object->setGroup(parent);
    return object;
}

} // namespace

TEST(GroupState, NewGroupDefaults)
{
    SceneFixture f;
    // Built without a parent, so the values seen are the constructor's own and not the result of
    // being placed in a tree.
    CGroup g(nullptr, &f.world);
    EXPECT_EQ(g.getName(), CQelString(u"UNNAMED"));
    EXPECT_EQ(g.getGroupFlags(), 6);
    EXPECT_EQ(g.getPosition(), CVector3(0, 0, 0));
    EXPECT_EQ(g.getRotation(), CVector3(0, 0, 0));
    EXPECT_EQ(g.getScale(), CVector3(1, 1, 1));
    EXPECT_EQ(g.getCoordinateSystem()->getRotationMode(), CCSystem::kModeEuler);
    EXPECT_EQ(g.getPhysicsBody(), nullptr);
    EXPECT_EQ(g.getInstanceCount(), 0);
    EXPECT_EQ(g.getCollisionType(), CGroup::kCollisionObjects);
    EXPECT_EQ(g.getFurtherValueA(), -1);
    EXPECT_EQ(g.getFurtherValueB(), 255);
    EXPECT_EQ(g.getLastOctreePosition(), CVector3(-1.0e7f, -1.0e7f, -1.0e7f));
    EXPECT_NE(g.getVertexList(), nullptr);
    EXPECT_EQ(g.getVertexList()->getOwner(), &g);
    EXPECT_EQ(g.getEntityInformation(), nullptr);
    EXPECT_FALSE(g.isContentOmitted());
    for (int i = 0; i < CGroup::kUserTextBytes; ++i)
        EXPECT_EQ(g.getUserText()[i], 0);
    CMainGroup main(nullptr, &f.world);
    EXPECT_TRUE(main.isMainGroup());
    EXPECT_EQ(main.octreeValueA, 10);
    EXPECT_EQ(main.octreeValueB, 6);
}

TEST(GroupTransform, SettersStoreModesPushToTheBodyAndQueue)
{
    SceneFixture f;
    CGroup* g = f.group(f.main, u"moving");
    RecordingBody* body = new RecordingBody(nullptr);
    g->setPhysicsBody(body);
    // Empties the queue that creating the group and giving it a body may have filled. Otherwise
    // the later isQueued() check could pass without the setter doing anything. The loop ends
    // because each unlink moves the head on.
    while (C3DObject* o = f.main->getUpdateQueue().head)
        o->unlinkFromQueue();

    g->setPosition(CVector3(1, 2, 3));
    EXPECT_EQ(body->getPosition(), CVector3(1, 2, 3));
    EXPECT_EQ(g->getCoordinateSystem()->getRotationMode(), CCSystem::kModeEuler);
    EXPECT_TRUE(g->isQueued());

    g->setRotation(CVector3(0, 90, 0));
    // The group keeps Euler angles in degrees while the body takes a quaternion. For 90 degrees
    // about y, the y and w parts each have a magnitude of about 0.7071.
    const CVector4 expected = NetRotationInfo::toQuaternion(CVector3(0, 90, 0));
    EXPECT_NEAR(body->getRotation().y, expected.y, 1e-6f);
    EXPECT_NEAR(body->getRotation().w, expected.w, 1e-6f);

    // A unit quaternion, as 0.36 + 0.64 = 1. It reaches the body unchanged and switches the stored
    // mode.
    g->applyRotationQuaternion(CVector4(0, 0, 0.6f, 0.8f));
    EXPECT_EQ(g->getCoordinateSystem()->getRotationMode(), CCSystem::kModeQuaternion);
    EXPECT_EQ(body->getRotation(), CVector4(0, 0, 0.6f, 0.8f));

    CMatrix m;
    // Elements 3, 7 and 11 hold the translation, so the body is expected at (7, 8, 9).
    m.m[3] = 7;
    m.m[7] = 8;
    m.m[11] = 9;
    // A marker that no real rotation would produce. If setMatrix() pushed a rotation as well, this
    // value would be overwritten.
    body->setRotation(CVector4(1, 2, 3, 4));
    g->setMatrix(m);
    EXPECT_EQ(g->getCoordinateSystem()->getRotationMode(), CCSystem::kModeMatrixCache);
    EXPECT_EQ(body->getPosition(), CVector3(7, 8, 9));
    EXPECT_EQ(body->getRotation(), CVector4(1, 2, 3, 4)); // mode 8 pushes the position only
    ASSERT_TRUE(g->getCoordinateSystem()->hasMatrixCache());
    EXPECT_EQ(g->getCoordinateSystem()->getMatrixCache()->m[7], 8.0f);

    // Setting a position also leaves the matrix mode, bringing the coordinate system back to
    // Euler.
    g->setPosition(CVector3(0, 0, 0));
    EXPECT_EQ(g->getCoordinateSystem()->getRotationMode(), CCSystem::kModeEuler);

    SRotationValue quaternion;
    // This field decides how the record is read: set, x to w form a quaternion; left at its
    // default, as in the next record, x to z are Euler angles.
    quaternion.isQuaternion = 1;
    quaternion.x = 0.6f;
    quaternion.w = 0.8f;
    g->setPlacement(CVector3(4, 5, 6), quaternion);
    EXPECT_EQ(g->getPosition(), CVector3(4, 5, 6));
    EXPECT_EQ(g->getCoordinateSystem()->getRotationMode(), CCSystem::kModeQuaternion);
    SRotationValue euler;
    euler.x = 10;
    g->setRotationRecord(euler);
    EXPECT_EQ(g->getCoordinateSystem()->getRotationMode(), CCSystem::kModeEuler);
    EXPECT_EQ(g->getRotation(), CVector3(10, 0, 0));
}

TEST(GroupTransform, JointQuaternionIsStoredWithoutBodyOrQueue)
{
    SceneFixture f;
    auto* joint = place(f, new CJoint(nullptr, &f.world), f.main);
    // The queue is emptied so that the joint's queued state below can only come from the setters
    // under test.
    while (C3DObject* o = f.main->getUpdateQueue().head)
        o->unlinkFromQueue();
    RecordingBody* body = new RecordingBody(nullptr);
    joint->setPhysicsBody(body);
    body->setRotation(CVector4(9, 9, 9, 9));
    // Fetching the matrix clears the changed mark, so the mark seen after the next call was set by
    // that call.
    joint->getCoordinateSystem()->getMatrix();

    joint->setRotationQuaternion(CVector4(0, 0.6f, 0, 0.8f));
    EXPECT_EQ(joint->getCoordinateSystem()->getQuaternion(), CVector4(0, 0.6f, 0, 0.8f));
    EXPECT_TRUE(joint->getCoordinateSystem()->isChanged());
    EXPECT_EQ(body->getRotation(), CVector4(9, 9, 9, 9));
    EXPECT_FALSE(joint->isQueued());

    // The two setters differ for a joint: setRotationQuaternion() stores the value and marks the
    // system, while this one also reaches the body and queues the joint.
    joint->applyRotationQuaternion(CVector4(0, 0, 0, 1)); // no joint test here
    EXPECT_EQ(body->getRotation(), CVector4(0, 0, 0, 1));
    EXPECT_TRUE(joint->isQueued());
}

TEST(GroupMessages, CoordinateSystemGetsKindNineOrEverythingWhenAnimated)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    CCSystem* system = g->getCoordinateSystem();
    // Returns whether one message of the given kind reached the coordinate system. The mark is
    // cleared first, so no result carries over from an earlier call.
    auto send = [&](int kind) {
        system->getMatrix(); // clears the changed mark
        SAnimationMessage m;
        m.code = kind;
        g->handleAnimationMessage(m);
        return system->isChanged();
    };
    // The test depends on a new group lacking this flag. With it set, kind 0 would reach the
    // system and the next line would fail.
    ASSERT_EQ(g->getGroupFlags() & CGroup::kGroupAnimatedSystem, 0);
    EXPECT_FALSE(send(0));
    EXPECT_TRUE(send(9));
    g->setGroupFlags(g->getGroupFlags() | CGroup::kGroupAnimatedSystem);
    EXPECT_TRUE(send(0));
}

TEST(GroupMessages, ControllersAndChildrenGetEveryMessage)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    // A second coordinate system serves as the controller because its changed mark shows whether a
    // message arrived.
    auto* controller = new CCSystem(g);
    g->animationControllers().add(controller);
    auto* log = place(f, new MessageLog(nullptr), g);
    controller->getMatrix();
    SAnimationMessage m;
    m.code = 0;
    g->handleAnimationMessage(m);
    // Kind 0 does not reach the group's own system without the animated flag, but controllers get
    // it regardless.
    EXPECT_TRUE(controller->isChanged());
    EXPECT_EQ(log->kinds, std::vector<int>{0});
}

TEST(GroupMessages, IgnoringGroupWakesWhenAnAnimationStartsByName)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    auto* log = place(f, new MessageLog(nullptr), g);
    // Creating the manager with the group as its first argument is enough for the group to find it
    // by name later; nothing here adds it by hand.
    auto* walk = new CAnimationManager(g, &f.world, 0);
    walk->setName(CQelString(u"walk"));
    walk->setAnimationCode(SCode(42));
    g->setFlags(g->getFlags() | CGroup::kFlagIgnoreMessages);

    SAnimationMessage m;
    m.code = 0;
    g->handleAnimationMessage(m);
    // The name "ZERO" asks for a stop and starts nothing, so it does not wake the group, and the
    // child sees neither this nor the message before it.
    g->playAnimation(0, CQelString(u"ZERO"), 1.0f, 0, 1.0f);
    EXPECT_TRUE(log->kinds.empty());

    // A name that is found clears the ignore flag, and the child then gets a start message, kind
    // 2, carrying the manager's code 42.
    g->playAnimation(2, CQelString(u"walk"), 3.0f, 0, 1.0f);
    EXPECT_EQ(g->getFlags() & CGroup::kFlagIgnoreMessages, 0u);
    ASSERT_EQ(log->kinds, std::vector<int>{2});
    EXPECT_EQ(log->codes[0], SCode(42));
    // The same plain message that was swallowed before now gets through, so the group stays awake
    // after the start.
    g->handleAnimationMessage(m);
    EXPECT_EQ(log->kinds, (std::vector<int>{2, 0}));
}

TEST(GroupMessages, ZeroStopsAndUnknownNamesReachGrandchildrenWithLayerZeroSpeedOne)
{
    SceneFixture f;
    // The groups form a chain of three, with one log under the lowest and one directly under the
    // highest. Comparing the logs shows how far down a message began.
    auto* top = place(f, new PlayLog(nullptr, &f.world), f.main);
    auto* middle = place(f, new PlayLog(nullptr, &f.world), top);
    auto* bottom = place(f, new PlayLog(nullptr, &f.world), middle);
    auto* log = place(f, new MessageLog(nullptr), bottom);
    auto* topLog = place(f, new MessageLog(nullptr), top);
    auto* run = new CAnimationManager(bottom, &f.world, 0);
    run->setName(CQelString(u"run"));
    run->setAnimationCode(SCode(7));

    // The stop goes out as kind 3 and reaches both logs, so it travels through the whole chain.
    top->playAnimation(0, CQelString(u"ZERO"), 1.0f, 0, 1.0f);
    EXPECT_EQ(topLog->kinds, std::vector<int>{3});
    EXPECT_EQ(log->kinds, std::vector<int>{3});

    // Only the lowest group has "run". The call goes down with layer 0 and speed 1 in place of the
    // 4 and 2.5 given here, and the start message begins at the group that has the name.
    top->playAnimation(4, CQelString(u"run"), 2.5f, 9, 0.5f);
    ASSERT_EQ(bottom->calls.size(), 1u);
    EXPECT_EQ(bottom->calls[0].layer, 0);
    EXPECT_EQ(bottom->calls[0].speed, 1.0f);
    EXPECT_EQ(log->kinds, (std::vector<int>{3, 2}));
    EXPECT_EQ(log->codes[1], SCode(7));
    EXPECT_EQ(topLog->kinds, std::vector<int>{3}); // started below, not at the top

    top->playAnimation(0, CQelString(u"Run"), 1.0f, 0, 1.0f); // case-sensitive: nobody
    EXPECT_EQ(log->kinds.size(), 2u);
}

TEST(GroupReferences, NeverItselfAnAncestorADescendantOrALoop)
{
    SceneFixture f;
    CGroup* parent = f.group(f.main, u"parent");
    CGroup* child = f.group(parent, u"child");
    // Gives the tree a solid object, so the bounding box and the ray at the end have something to
    // find.
    place(f, new TestBall(nullptr, CVector3(0, 0, 0), 1.0f), child);
    CGroup* a = f.group(f.main, u"a");
    CGroup* b = f.group(f.main, u"b");

    // Both groups carry the same code and register as shared, which would normally let one show
    // the other. As one lies inside the other, the child keeps its own content.
    parent->setObjectCode(SCode(12));
    child->setObjectCode(SCode(12));
    f.world.registerSharedGroup(parent);
    f.world.registerSharedGroup(child);
    EXPECT_FALSE(child->isContentSharing());
    // A group that shares nothing answers with itself, so callers need not test for null here.
    EXPECT_EQ(child->getContentGroup(), child);

    parent->setContentGroup(child);
    EXPECT_FALSE(parent->isContentSharing());
    child->setContentGroup(child);
    EXPECT_FALSE(child->isContentSharing());

    // The one permitted reference: neither group contains the other. It is what turns the next two
    // attempts into loops.
    a->setContentGroup(b);
    EXPECT_EQ(a->getContentGroup(), b);
    // As a already shows b, letting b show a would send any walk over the contents round for ever.
    b->setContentGroup(a);
    EXPECT_FALSE(b->isContentSharing());
    // A group inside b would show a, which shows b: a loop through children.
    CGroup* inside = f.group(b, u"inside");
    inside->setContentGroup(a);
    EXPECT_FALSE(inside->isContentSharing());
    EXPECT_EQ(f.main->findChildByCode(SCode(123456), true), nullptr); // the search ends

    // The tree paints, bounds and answers rays.
    f.main->paint();
    parent->updateBoundingBox();
    SRayRecord ray;
    // The ray starts at z = -5 and runs along +z, so it meets the unit ball at the origin, at z =
    // -1.
    ray.origin = CVector3(0, 0, -5);
    ray.direction = CVector3(0, 0, 1);
    parent->intersectRay(&ray, f.main);
    EXPECT_NE(ray.hitObject, nullptr);
}

TEST(GroupReferences, LinkAfterLoadingFindsTheSourceByCodeAndRefusesAnAncestor)
{
    SceneFixture f;
    CMainGroup* top = f.world.getMainGroup(); // the group the link searches
    CGroup* source = f.group(top, u"source");
    source->setObjectCode(SCode(501));
    CGroup* holder = f.group(top, u"holder");
    CGroup* reference = f.group(holder, u"reference");
    // The flag and the source code are set directly, with no content group yet. Turning the code
    // into a pointer is left to the link message.
    reference->setFlags(reference->getFlags() | CGroup::kFlagContentSharing);
    reference->setSourceObjectCode(SCode(501));
    CGroup* loop = f.group(holder, u"loop");
    loop->setFlags(loop->getFlags() | CGroup::kFlagContentSharing);
    holder->setObjectCode(SCode(502));
    // Code 502 belongs to the holder, which contains this group. The link must refuse it, and the
    // group then answers with itself.
    loop->setSourceObjectCode(SCode(502));

    SAnimationMessage link;
    link.code = 7;
    // Kind 7 sent to the top group makes the groups below look up their sources. It comes after
    // all codes are set, since a source is found by its code.
    top->handleAnimationMessage(link);
    EXPECT_EQ(reference->getContentGroup(), source);
    EXPECT_EQ(loop->getContentGroup(), loop);
    SAnimationMessage refresh;
    // Kind 8 has no expectation after it: the tree, with one link made and one refused, only has
    // to get through it.
    refresh.code = 8;
    top->handleAnimationMessage(refresh);
}

TEST(GroupExchange, CodeAndAZeroUrCodeWhoseReadValueIsDropped)
{
    // Acts as a reading exchange: it notes what each field held when offered, then overwrites it
    // with 99.
    struct Reader : CTypeInterface {
        void exchangeCode(SCode* field, SCode, int, const CQelString& key, const CQelString&, int) override
        {
            keys.push_back(std::u16string(key.c_str(), static_cast<size_t>(key.length())));
            offered.push_back(*field);
            *field = SCode(99);
        }
        std::vector<std::u16string> keys;
        std::vector<SCode> offered;
    } reader;
    SceneFixture f;
    CGroup g(nullptr, &f.world);
    g.UrCode = SCode(5);
    g.exchange(&reader);
    EXPECT_EQ(reader.keys, (std::vector<std::u16string>{u"Code", u"UrCode"}));
    // The second field is offered as zero although the group's UrCode is 5. The exchange thus
    // works on a separate value, and the 99 written to it never reaches the group, while the first
    // field does take it.
    EXPECT_EQ(reader.offered[1], SCode());
    EXPECT_EQ(g.getCode(), SCode(99));
    EXPECT_EQ(g.UrCode, SCode(5));
}

TEST(GroupText, GetPropertyAnswersWhetherTheKeyIsThere)
{
    CText text(nullptr, nullptr);
    text.setBody(CQelString(u"a=1\nb:2\n"));
    text.parse();
    // Filled beforehand to show that a failed lookup leaves the caller's value alone, so a default
    // can be placed there before the call.
    CQelString value(u"keep");
    EXPECT_FALSE(text.getProperty(u"c", value));
    EXPECT_EQ(value, CQelString(u"keep"));
    // The cast gives the null its pointer type, so that the overload taking a character pointer is
    // called. A null key counts as not found.
    EXPECT_FALSE(text.getProperty(static_cast<const char16_t*>(nullptr), value));
    EXPECT_TRUE(text.getProperty(u"b", value));
    EXPECT_EQ(value, CQelString(u"2"));
}
