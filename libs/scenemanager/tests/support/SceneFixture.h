// A small scene for group tests: an engine, a world that paints into a
// recording retained scene, and its main group; plus test children: geometry
// that emits a label into the mesh being built, an object whose prepare runs
// a test's action, and a ball that answers rays like a sphere.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "math/RayHit.h"
#include "scene/RecordingRetainedScene.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Group.h"
#include "scenegraph/Persistent.h"
#include "scenegraph/World.h"
#include "text/QelString.h"

namespace scenetest {

class TestGeometry : public C3DPersistent {
public:
    TestGeometry(CGroup* parent, std::string label, bool visible = true)
        : C3DPersistent(parent, parent ? parent->getWorld() : nullptr), label(std::move(label)), visible(visible)
    {
    }
    void paint() override
    {
        ++paints;
        if (auto* scene = dynamic_cast<testsupport::RecordingRetainedScene*>(
                getParentGroup() ? getParentGroup()->getScene() : nullptr))
            scene->emit(label, visible);
    }

    std::string label;
    bool visible;
    int paints = 0;
};

class TestObject : public C3DObject {
public:
    explicit TestObject(CGroup* parent) : C3DObject(parent, parent ? parent->getWorld() : nullptr) {}
    void prepare(int) override
    {
        ++prepares;
        if (onPrepare)
            onPrepare(this);
    }
    int prepares = 0;
    std::function<void(TestObject*)> onPrepare;
};

// A sphere around a local centre that records the nearer hit.
class TestBall : public C3DObject {
public:
    TestBall(CGroup* parent, const CVector3& centre, float radius)
        : C3DObject(parent, parent ? parent->getWorld() : nullptr), centre(centre), radius(radius)
    {
    }
    void intersectRay(SRayRecord* ray, CGroup* parent) override
    {
        ++tests;
        CVector3 d = ray->direction;
        const float length = d.length();
        if (length <= 0.0f)
            return;
        float t = 0.0f;
        const bool ahead = CGroup::raySphereDistance(ray->origin, d, centre, radius, t);
        if (!ahead)
            return;
        if (t < 0.0f) {
            // from inside: the exit
            const CVector3 oc = ray->origin - centre;
            const float a = d * d, b = 2.0f * (d * oc), c = oc * oc - radius * radius;
            const float D = b * b - 4 * a * c;
            if (D < 0)
                return;
            t = (-b + std::sqrt(D)) / (2 * a);
        }
        CVector3 p = ray->origin + d * t;
        CVector3 n = p - centre;
        n = n / n.length();
        ray->recordHit(t, p, n, this, parent);
    }
    CBox getBoundingBox() override
    {
        return CBox(centre - CVector3(radius, radius, radius), centre + CVector3(radius, radius, radius));
    }
    CVector3 centre;
    float radius;
    int tests = 0;
};

struct SceneFixture {
    SceneFixture() : engine(new C3DEngine(nullptr)), world(engine.get(), nullptr)
    {
        world.setScene(&scene);
        main = new CMainGroup(nullptr, &world);
        main->setName(u"Hauptgruppe");
    }
    ~SceneFixture() { delete main; }

    // A new group below the parent, placed with setGroup.
    CGroup* group(CGroup* parent, const char16_t* name = u"G")
    {
        auto* g = new CGroup(nullptr, &world);
        g->setName(name);
        g->setGroup(parent);
        return g;
    }
    template <class T, class... A>
    T* child(CGroup* parent, A&&... args)
    {
        auto* o = new T(nullptr, std::forward<A>(args)...);
        o->setWorld(&world);
        o->setGroup(parent);
        return o;
    }

    testsupport::Journal journal;
    testsupport::RecordingRetainedScene scene{&journal};
    qel_refptr<C3DEngine> engine;
    CWorld world;
    CMainGroup* main = nullptr;
};

} // namespace scenetest
