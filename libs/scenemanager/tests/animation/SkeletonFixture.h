// A small skeleton for animation tests: a scene (SceneFixture), a chain of
// joints below the main group (named "j0", "j1", ... unless names are
// given), the root's joint list built, and a joint instance that uses it.
// keys() gives an animated float a keyframed animation and answers its index.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "animation/AnimationData.h"
#include "scenegraph/Joint.h"
#include "support/SceneFixture.h"

namespace scenetest {

struct SkeletonFixture : SceneFixture {
    // parents[i] is the index of joint i's parent joint (-1: the root below
    // the main group; only joint 0 may be the root).
    explicit SkeletonFixture(std::vector<int> parents = {-1, 0, 1}, std::vector<std::u16string> names = {})
    {
        for (size_t i = 0; i < parents.size(); ++i) {
            auto* j = new CJoint(nullptr, &world);
            std::u16string name = i < names.size() ? names[i] : u"j" + std::u16string(1, char16_t(u'0' + i));
            j->setName(CQelString(name.c_str()));
            j->setGroup(parents[i] < 0 ? static_cast<CGroup*>(main) : joints[static_cast<size_t>(parents[i])]);
            joints.push_back(j);
        }
        root()->setSkeletonRootSlot(main);
        root()->buildJointList();
        instance = new CJointInstance(nullptr, &world);
        instance->setGroup(main);
        instance->setSkeleton(root());
    }

    CJoint* root() const { return joints.front(); }

    // Appends an animation of that length with linear keys (time, value) to
    // the value and answers its index in the value's animation list.
    static int keys(CAnimationValueClass_float& value, double length, std::initializer_list<std::pair<double, float>> ks)
    {
        CAnimation* a = value.createAnimation(length, 0, 0, 0, 0, false);
        auto* points = static_cast<CAnimationDataPoints*>(a->getData());
        points->clearPoints();
        for (auto [t, v] : ks) {
            qel_refptr<CLinearInterpolationPoint_float> p = new CLinearInterpolationPoint_float();
            p->Time = t;
            p->Value = v;
            points->addPoint(p.get());
        }
        return value.getAnimationInfo()->indexOfAnimation(a);
    }

    std::vector<CJoint*> joints;
    CJointInstance* instance = nullptr;
};

} // namespace scenetest
