// An entity manager on a small scene (scenetest::SceneFixture) with a real
// Bullet physics engine, for the manager, entity, receiver and ray tests:
//
//   struct MyTest : ::testing::Test, sessiontest::ManagerFixture {};
//   manager->createPhysicsWorld(CBox(-50, -10, -50, 50, 50, 50));
//   LocalEntity* e = entity(CVector3(1, 2, 3));
#pragma once

#include <vector>

#include "body/Body.h"
#include "bullet/BulletEngine.h"
#include "core/RefPtr.h"
#include "manager/LocalEntityManager.h"
#include "mirror/LocalEntity.h"
#include "scenegraph/Group.h"
#include "scenegraph/Sound.h"
#include "shape/Shape.h"
#include "world/World.h"
#include "support/SceneFixture.h"

namespace sessiontest {

struct ManagerFixture {
    ManagerFixture() { manager = new QelGame::LocalEntityManager(nullptr, &scene.world, scene.main); }
    ~ManagerFixture()
    {
        bodies.clear();
        // A test may end the manager itself.
        if (manager)
            manager->destroy();
        manager = nullptr;
    }

    // A new entity of the manager at the position.
    QelGame::LocalEntity* entity(const CVector3& position = CVector3(0, 0, 0))
    {
        return static_cast<QelGame::LocalEntity*>(manager->createEntity(position));
    }
    // A named group below the parent (the main group by default).
    CGroup* group(const char16_t* name, CGroup* parent = nullptr)
    {
        return scene.group(parent ? parent : scene.main, name);
    }
    // A group whose collision shape is a box of the half size around its
    // origin (two sounds at the corners give it its bounds).
    CGroup* solidGroup(const char16_t* name, float half, CGroup* parent = nullptr)
    {
        CGroup* g = group(name, parent);
        g->setCollisionType(CGroup::kCollisionBox);
        for (float sign : {-1.0f, 1.0f}) {
            auto* corner = scene.child<CSound>(g, &scene.world);
            corner->position().setValue(CVector3(half, half, half) * sign);
        }
        return g;
    }
    // A static box body of the manager's physics world in the group, with
    // the entity (may be null) as its owner.
    CQelPHBody* staticBox(const CVector3& position, const CVector3& size, int group,
                          QelGame::LocalEntity* owner = nullptr, int32_t flags = QELPH_BODY_STATIC)
    {
        CQelPHWorld* world = manager->getPhysicsWorld();
        qel_refptr<CQelPHShape> shape(physics->createShape(world));
        CQelPHGeomBox* box = shape->addBox();
        box->setSize(size);
        box->setPosition(CVector3(0, 0, 0));
        qel_refptr<CQelPHBody> body(physics->createBody(world));
        body->setUserData(owner);
        body->setFlags(flags);
        body->setShape(shape.get());
        body->setCollisionMask(group);
        body->setPosition(position);
        body->forceRebuild();
        bodies.push_back(body);
        return body.get();
    }

    qel_refptr<CQelPHBulletEngine> physics{new CQelPHBulletEngine};
    scenetest::SceneFixture scene;
    qel_refptr<QelGame::LocalEntityManager> manager;
    std::vector<qel_refptr<CQelPHBody>> bodies;
};

} // namespace sessiontest
