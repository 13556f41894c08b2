// Fuzz target: random sequences of world-interface, entity and movement calls
// on the session's entity manager, as the server and its modules make them:
// entities made and destroyed, move types of any code, sensors and water,
// static models over a small scene, children, boxes, collision types, poses
// with non-finite numbers, joints, rays, free-space tests, debug figures,
// think and physics steps. Nothing may crash, leak or read freed memory, the
// entity array keeps its positions, and destroyed entities never come back
// from a ray.
//
// Input: operations of one kind byte followed by the bytes it reads (missing
// bytes read as 0): entity and joint indices are bytes taken modulo the live
// count (out-of-range values are kept for the calls that must refuse them),
// numbers are 32-bit floats, so every bit pattern (NaN, infinities) occurs.
//
// The physics engine and the scene are made once per process; each input
// gets a fresh manager with a fresh physics world.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "bullet/BulletEngine.h"
#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "manager/LocalEntityManager.h"
#include "mirror/LocalEntity.h"
#include "mirror/LocalEntityMove.h"
#include "mirror/LocalJoint.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Group.h"
#include "scenegraph/Sound.h"
#include "scenegraph/World.h"

using namespace QelGame;

namespace {

// Cursor over the fuzz input: each read moves m_at forward, so the order of calls decides which
// bytes an operation gets. The buffer is borrowed, not copied, and must outlive the object.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_at >= m_size; }
    // At the end m_at stays put, so it never passes m_size and done() remains true.
    uint8_t u8() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Puts four bytes together with the lowest first: 01 02 00 00 gives 1 + 2 * 256 = 513.
    int32_t s32()
    {
        // Unsigned, because the fourth byte is shifted into the top bit, which a signed value
        // could overflow on.
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(u8()) << (8 * i);
        return int32_t(v);
    }
    float f32()
    {
        const uint32_t bits = uint32_t(s32());
        float v;
        // Copies the bit pattern instead of converting the value: bytes 00 00 80 3F become 1.0.
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // Small values more often: a byte read as a signed number of halves.
    float small() { return float(int8_t(u8())) * 0.5f; }
    // A float: small when the selector's low bit is 0, any bit pattern else.
    float number(uint8_t selector) { return (selector & 1) ? f32() : small(); }
    // Bits 0, 1 and 2 of the selector set the width of x, y and z separately. Selector 5 reads
    // four bytes for x, one for y and four for z, nine in all.
    CVector3 vector(uint8_t selector)
    {
        // Separate declarations fix the reading order x, y, z. As constructor arguments the three
        // reads would have no guaranteed order, and one input could give different vectors under
        // different compilers.
        const float x = number(selector), y = number(selector >> 1), z = number(selector >> 2);
        return CVector3(x, y, z);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// One object per input serves every entity that operation 4 picks, so changing want there also
// changes the answer for entities that already use it.
struct Sensor : NetSensorModul {
    CQelString getClassName() override { return CQelString(u"FuzzSensor"); }
    bool wantEntity(NetEntity*) override { return want; }
    void enterObject(NetEntity*) override { ++enters; }
    void exitObject(NetEntity*) override { ++exits; }
    void objectInEntity(NetEntity*) override {}
    bool want = true;
    int enters = 0;
    int exits = 0;
};

struct Response : NetCollisionResponse {
    CQelString getClassName() override { return CQelString(u"FuzzResponse"); }
    void onBodyContact(NetEntity*, NetEntity*, const CVector3*, int32_t, double) override { ++contacts; }
    void onContactPoint(NetEntity*, const CVector3*) override {}
    int contacts = 0;
};

struct Enumerator : NetGroupEnumerator {
    // True for the first two groups and false from the third on, so an enumeration over three or
    // more groups meets both answers.
    bool onGroup(CQelOB*) override { return ++seen < 3; }
    int seen = 0;
};

// The scene the entities show themselves with: groups with a box shape and
// empty ones, nested.
struct Scene {
    Scene()
    {
        // Runs before the engines are made. After that the order follows the dependencies: the
        // world takes the engine, and the main group takes the world.
        fuzzQuiet();
        physics = new CQelPHBulletEngine;
        engine = new C3DEngine(nullptr);
        world = new CWorld(engine.get(), nullptr);
        main = new CMainGroup(nullptr, world);
    }
    // A null parent puts the group directly under the main group. The caller keeps the pointer and
    // has to detach and delete the group itself.
    CGroup* makeGroup(bool solid, CGroup* parent)
    {
        auto* g = new CGroup(nullptr, world);
        g->setName(solid ? u"solid" : u"empty");
        g->setGroup(parent ? parent : main);
        if (solid) {
            g->setCollisionType(CGroup::kCollisionBox);
            // The two children sit at (-0.5, -0.5, -0.5) and (0.5, 0.5, 0.5), opposite corners of
            // a cube with side 1, so a solid group has an extent while an empty one has no
            // children.
            for (float sign : {-1.0f, 1.0f}) {
                auto* corner = new CSound(nullptr, world);
                corner->setWorld(world);
                corner->setGroup(g);
                corner->position().setValue(CVector3(0.5f, 0.5f, 0.5f) * sign);
            }
        }
        return g;
    }
    qel_refptr<CQelPHBulletEngine> physics;
    qel_refptr<C3DEngine> engine;
    CWorld* world;
    CMainGroup* main;
};

Scene& scene()
{
    // Never deleted, so the scene outlives every input and its destructor does not run at process
    // exit.
    static Scene* s = new Scene;
    return *s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Scene& s = scene();
    Bytes in(data, size);
    // Sensor, response and groups are declared outside the manager's block because entities are
    // given pointers to them; they must still exist while the manager is torn down.
    Sensor sensor;
    Response response;
    // The groups of this input (each shows at most one entity at a time).
    std::vector<CGroup*> groups;
    {
        qel_refptr<LocalEntityManager> manager(new LocalEntityManager(nullptr, s.world, s.main));
        manager->createPhysicsWorld(CBox(-20, -20, -20, 20, 20, 20));
        // Plain pointers to the live entities. An entity has to leave this list before it is
        // destroyed, since pick() hands out whatever is in it.
        std::vector<LocalEntity*> entities;
        std::vector<qel_refptr<LocalJoint>> joints;
        // Wraps the index, so with 3 entities byte 7 picks entities[1]. The empty test avoids a
        // modulo by zero, and null tells the operations that there is no entity.
        auto pick = [&](uint8_t index) -> LocalEntity* {
            return entities.empty() ? nullptr : entities[index % entities.size()];
        };
        auto forget = [&](LocalEntity* e) {
            for (size_t i = 0; i < entities.size(); ++i)
                if (entities[i] == e) {
                    entities.erase(entities.begin() + long(i));
                    return;
                }
        };
        int operations = 0;
        // The counter is raised before the comparison, so at most 399 operations run, which bounds
        // the time spent on a long input.
        while (!in.done() && ++operations < 400) {
            const uint8_t kind = in.u8();
            // Bits 0 to 2 set the number widths of an unshifted vector, so flags start at bit 3.
            // Operations that need more choices shift the selector and use the same bits twice.
            const uint8_t selector = in.u8();
            // The index byte is read for every kind, even those that ignore the entity, so each
            // operation starts with the same three bytes.
            LocalEntity* e = pick(in.u8());
            // Kinds wrap as well: byte 30 runs operation 4.
            switch (kind % 26) {
            case 0:
                // At the limit the position is not read either, so its bytes are taken as the
                // start of the next operation.
                if (entities.size() < 40)
                    entities.push_back(static_cast<LocalEntity*>(manager->createEntity(in.vector(selector))));
                break;
            case 1:
                if (e) {
                    // Comes before Destroy() so that no later pick can return the entity and the
                    // ray check no longer counts it as live.
                    forget(e);
                    e->Destroy();
                }
                break;
            case 2:
                // The code is read as a signed byte, so negative move types down to -128 occur
                // too.
                if (e)
                    e->setMoveType(int8_t(in.u8()), selector & 8, nullptr);
                break;
            case 3:
                if (e) {
                    NetMonsterData monster(selector & 8, in.number(selector));
                    e->setMoveType(3, false, &monster);
                }
                break;
            case 4:
                if (e) {
                    sensor.want = selector & 8;
                    e->setSensorMoveType(&sensor);
                }
                break;
            case 5:
                if (e)
                    e->setWaterMoveType(in.number(selector));
                break;
            case 6:
                if (e && groups.size() < 40) {
                    // The extra byte is read only when bit 4 asks for nesting and a group exists.
                    // A parent is thus always earlier in the list than its children, which the
                    // cleanup at the end relies on.
                    CGroup* parent = groups.empty() || !(selector & 16) ? nullptr : groups[in.u8() % groups.size()];
                    groups.push_back(s.makeGroup(selector & 8, parent));
                    e->setStaticModel(groups.back());
                }
                break;
            case 7:
                if (e)
                    e->setNone();
                break;
            case 8:
                if (e)
                    e->setPosition(in.vector(selector));
                break;
            case 9:
                if (e) {
                    NetRotation r;
                    r.flag = selector & 8;
                    r.angles = in.vector(selector);
                    r.number = in.number(selector);
                    e->setRotation(r);
                }
                break;
            case 10:
                if (e) {
                    NetChildType type;
                    type.applyPosition = selector & 8;
                    type.applyRotation = selector & 16;
                    type.subPosition = in.vector(selector);
                    // The child is any live entity, including e itself or one of its ancestors, so
                    // self-links and cycles reach addChild.
                    e->addChild(pick(in.u8()), type);
                }
                break;
            case 11:
                if (e)
                    e->removeChild(pick(in.u8()));
                break;
            case 12:
                if (e)
                    e->setBoundingBox(in.vector(selector), in.vector(selector >> 3));
                break;
            case 13:
                if (e)
                    e->setCollisionType(in.s32());
                break;
            case 14:
                if (e)
                    e->setChildPosition(in.vector(selector));
                break;
            case 15: {
                NetRayControl control;
                // Independent of the eight slots filled below: the count can be anything from -128
                // to 127.
                control.ignoredCount = int8_t(in.u8());
                for (int i = 0; i < 8; ++i)
                    control.ignored[i] = pick(in.u8());
                control.objectMask = in.s32();
                NetRayResult result;
                manager->throwRay(selector & 8 ? e : nullptr, in.vector(selector), in.vector(selector >> 3),
                                  in.number(selector >> 4), control, result);
                if (result.entity) {
                    // Compares pointers only and never dereferences the result, so the test works
                    // even if the ray returned an entity that is gone.
                    bool live = false;
                    for (LocalEntity* x : entities)
                        live = live || x == result.entity;
                    if (!live)
                        __builtin_trap();
                }
                break;
            }
            case 16: {
                // Place, radius and mask are read once, so the three shapes are tested at the same
                // spot with the same mask.
                const CVector3 at = in.vector(selector);
                const float radius = in.number(selector >> 3);
                const int mask = in.s32();
                manager->isFreeSphere(at, radius, mask);
                manager->isFreeCapsule(at, in.vector(selector >> 1), radius, in.number(selector >> 2), mask);
                manager->isFreeCylinder(at, in.vector(selector >> 2), radius, in.number(selector >> 1), mask);
                break;
            }
            case 17: {
                NetRotation r;
                r.angles = in.vector(selector >> 2);
                // The two corners are read independently, so the first may be larger than the
                // second on any axis.
                const CBox box(in.vector(selector), in.vector(selector >> 1));
                manager->isFreeBox(box, r, in.s32());
                manager->isFreeBoxExcept(box, r, in.s32(), e);
                manager->wakeUp(box.m_min, r.angles, box.m_max, in.s32());
                break;
            }
            case 18:
                manager->thinkPhysicEngine(double(in.number(selector)));
                break;
            case 19:
                manager->think(double(in.number(selector)));
                manager->draw3D(nullptr);
                manager->draw(nullptr);
                break;
            case 20:
                if (joints.size() < 10)
                    joints.emplace_back(static_cast<LocalJoint*>(manager->createJoint()));
                break;
            case 21:
                if (!joints.empty()) {
                    // The same selector picks the joint and the actions. With 10 joints, 200 picks
                    // joint 0, sets its second entity (bit 6) and toggles it (bit 7). With no live
                    // entity, null is passed.
                    LocalJoint* j = joints[selector % joints.size()].get();
                    if (selector & 64)
                        j->setEntity2(e);
                    else
                        j->setEntity1(e);
                    if (selector & 128)
                        j->setEnabled(!j->isEnabled());
                }
                break;
            case 22:
                if (!joints.empty()) {
                    const size_t i = selector % joints.size();
                    // The reference in the list keeps the joint valid during the call; it is
                    // dropped only afterwards.
                    joints[i]->Destroy();
                    joints.erase(joints.begin() + long(i));
                }
                break;
            case 23:
                if (e) {
                    e->setCollisionResponse(&response);
                    // The qualified name calls this version of getBody even if the move model
                    // overrides it. The receiver is then told of a move directly, without a
                    // physics step.
                    if (CQelPHBody* body = e->getMoveModel()->LocalEntityMove::getBody())
                        manager->getBodyMovedReceiver()->bodyMoved(body, CMatrix());
                }
                break;
            case 24:
                manager->debug_Text(in.vector(selector), CVector3(1, 1, 1), in.number(selector >> 3),
                                    CQelString(u"<b>x</b>"));
                manager->debug_Ray(in.vector(selector), in.vector(selector >> 1), CVector3(1, 0, 0),
                                   in.number(selector >> 2));
                break;
            case 25:
                if (e) {
                    // Made anew each time so that its count starts at 0. The name searched for is
                    // the one makeGroup gives to groups with a shape.
                    Enumerator enumerator;
                    e->enumGroupsByName(CQelString(u"solid"), &enumerator);
                    (void)e->getBoundingBox();
                    (void)e->toWorld(in.vector(selector));
                    (void)e->toGroupNormal(in.vector(selector >> 1));
                    (void)e->toWorldFromView(in.vector(selector >> 2));
                    (void)e->getPositionData();
                }
                break;
            }
            // Checked after every operation, so a wrong position is caught at the operation that
            // caused it.
            for (int i = 0; i < manager->getEntityCount(); ++i)
                if (manager->getEntity(i)->m_listPosition != i)
                    __builtin_trap();
        }
        // Users go before what they use: joint references first, then the manager's contents, and
        // the physics world last. The pointers in entities must not be used from here on.
        joints.clear();
        manager->destroy();
        manager->destroyPhysics();
    }
    // Backwards, so nested groups are detached before their parents. Once all are detached, the
    // deletes below can run in any order, and the shared main group keeps nothing from this input.
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        (*it)->setGroup(nullptr);
    for (CGroup* g : groups)
        delete g;
    return 0;
}
