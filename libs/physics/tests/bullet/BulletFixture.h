// The Bullet suites' fixture: one engine, a world configured the way the
// client does it (bounded, receivers recorded), and helpers that make boxes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "body/Body.h"
#include "bullet/BulletBody.h"
#include "bullet/BulletEngine.h"
#include "bullet/BulletShape.h"
#include "bullet/BulletWorld.h"
#include "core/RefPtr.h"
#include "math/Matrix.h"
#include "shape/Shape.h"

namespace bullettest {

// Records every trigger event as "begin"/"end" with the two bodies.
struct TriggerEvent {
    std::string kind;
    CQelPHBody* body;
    CQelPHBody* other;
};

class RecordingTrigger : public IQelPHTrigger {
public:
    void contactBegin(CQelPHBody* body, int, CQelPHBody* other) override { events.push_back({"begin", body, other}); }
    void contactEnd(CQelPHBody* body, int, CQelPHBody* other) override { events.push_back({"end", body, other}); }
    int count(const std::string& kind, CQelPHBody* other) const
    {
        int n = 0;
        for (const TriggerEvent& e : events)
            n += e.kind == kind && e.other == other;
        return n;
    }
    std::vector<TriggerEvent> events;
};

class BulletFixture : public ::testing::Test {
protected:
    BulletFixture() : engine(new CQelPHBulletEngine) {}

    // A world with the default bounds, the bounded flag and the receivers,
    // not built.
    CQelBulletWorld* newWorld(bool bounded = true)
    {
        world = static_cast<CQelBulletWorld*>(engine->createWorld());
        world->setFlags(bounded ? QELPH_WORLD_BOUNDED : 0);
        world->setTriggerCallback(&trigger);
        return world.get();
    }

    // A shape of one box of that size at the offset.
    CQelBulletShape* boxShape(const CVector3& size, const CVector3& offset = {})
    {
        auto* shape = static_cast<CQelBulletShape*>(engine->createShape(nullptr));
        CQelPHGeomBox* box = shape->addBox();
        box->setSize(size);
        box->setPosition(offset);
        return shape;
    }

    // A body of the world with a box shape, placed and built.
    CQelBulletBody* boxBody(const CVector3& size, const CVector3& position, int32_t flags = 0, int group = 0)
    {
        auto* body = static_cast<CQelBulletBody*>(engine->createBody(world.get()));
        body->setShape(boxShape(size));
        body->setFlags(flags);
        body->setCollisionMask(group);
        body->setPosition(position);
        body->forceRebuild();
        return body;
    }

    qel_refptr<CQelPHBulletEngine> engine;
    RecordingTrigger trigger;
    qel_refptr<CQelBulletWorld> world;
};

inline CVector3 v3(const btVector3& v) { return CVector3(v.x(), v.y(), v.z()); }

} // namespace bullettest
