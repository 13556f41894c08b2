// The pose of a skeleton: SAnimationOutput is one joint's pose (13 floats:
// position, rotation quaternion, raw rotation, scale), CAnimationValue one
// pose buffer (a value and a blending weight per joint) with the operations
// that combine buffers. The pose stack that traces push onto belongs to the
// joint instance (scenegraph/Joint.h). This buffer is not an animated value:
// the CAnimationValueClass family in libs/base/animation is a different thing.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CAnimationValueClass_float;
class CCSystem;
class CGroup;
class CJoint;
class CJointInstance;

struct SAnimationOutput {
    static constexpr int kFloatCount = 13;
    // Offsets of the parts.
    static constexpr int kPosition = 0;
    static constexpr int kQuaternion = 3;
    static constexpr int kRawRotation = 7;
    static constexpr int kScale = 10;

    // A new buffer: everything 0 except the scale (1, 1, 1).
    float v[kFloatCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1};

    CVector3 position() const { return CVector3(v[0], v[1], v[2]); }
    void setPosition(const CVector3& p)
    {
        v[0] = p.x;
        v[1] = p.y;
        v[2] = p.z;
    }
    CVector4 quaternion() const { return CVector4(v[3], v[4], v[5], v[6]); }
    void setQuaternion(const CVector4& q)
    {
        v[3] = q.x;
        v[4] = q.y;
        v[5] = q.z;
        v[6] = q.w;
    }
    CVector3 rawRotation() const { return CVector3(v[7], v[8], v[9]); }
    void setRawRotation(const CVector3& r)
    {
        v[7] = r.x;
        v[8] = r.y;
        v[9] = r.z;
    }
    CVector3 scale() const { return CVector3(v[10], v[11], v[12]); }
    void setScale(const CVector3& s)
    {
        v[10] = s.x;
        v[11] = s.y;
        v[12] = s.z;
    }
};

class CAnimationValue : public CQelOB {
public:
    // Combine kinds.
    static constexpr int kCopy = 0;
    static constexpr int kBlend = 1;
    static constexpr int kAdd = 2;
    static constexpr int kAdditiveBlend = 3;

    // One value per joint of the owner's skeleton (the count is fixed here);
    // new values are the neutral pose above with weight 0.
    CAnimationValue(CJointInstance* owner, int jointCount);

    int getJointCount() const { return static_cast<int>(m_values.size()); }
    CJointInstance* getOwner() const { return m_owner; }

    // --- per joint (indices outside 0..count-1 give a neutral value or do nothing)
    CVector3 getPosition(int joint) const;
    void setPosition(int joint, const CVector3& p);
    CVector4 getRotation(int joint) const;
    void setRotation(int joint, const CVector4& q);
    SAnimationOutput& value(int joint) { return m_values[static_cast<size_t>(joint)]; }
    const SAnimationOutput& value(int joint) const { return m_values[static_cast<size_t>(joint)]; }
    float getWeight(int joint) const;
    void setWeight(int joint, float weight);
    // The skeleton's joint at that index (null without one) and its name.
    CJoint* getJoint(int joint) const;
    CQelString getJointName(int joint) const;

    // --- whole-pose operations
    // This is the destination. Copy takes values and weights; blend mixes
    // by the source weight; add sums everything (scale too); additive blend
    // adds the source's offsets (its scale less 1) by the source weight. The
    // weight of blends and adds becomes min(1, sum of both).
    void combine(const CAnimationValue& source, int kind);
    void add(const CAnimationValue& source) { combine(source, kAdd); }
    // All 13 values and the weight times f.
    void scale(float f);
    void scaleWeights(float f);
    // All values 0 (scale too), weights 1: the start of a sum.
    void clearForAccumulation();
    // Every weight set to (or multiplied by) the mask's factor for its
    // joint. Mask is any class with `float getFactor(CGroup* joint) const`
    // (CAnimationMask).
    template <class Mask>
    void applyMask(const Mask& mask, bool multiply)
    {
        for (int i = 0; i < getJointCount(); ++i) {
            const float f = mask.getFactor(jointAsGroup(i));
            m_weights[static_cast<size_t>(i)] = multiply ? m_weights[static_cast<size_t>(i)] * f : f;
        }
    }
    // Per joint from the base values (fillBaseValues, rotation kind by the
    // mode at load) or the current values (fillCurrentValues, by the current
    // mode) of the joint's coordinate system; weight 1.
    void fillBaseValues();
    void fillCurrentValues();
    // Per joint the keyframes of animation number animationIndex at the time
    // (the base value for a component without that animation); weight 1.
    void sample(int animationIndex, double seconds);

    // The pose of one coordinate system (shared by the fill operations). With
    // a memo, an Euler rotation equal (bit for bit) to the memo's last one
    // takes the memo's quaternion instead of converting again.
    struct EulerMemo {
        bool valid = false;
        CVector3 euler;
        CVector4 quaternion;
    };
    static void fillFromSystem(SAnimationOutput& out, CCSystem* system, bool current, EulerMemo* memo = nullptr);
    // The value of an animated float at a time of its animation number index,
    // or its base value when it has no such animation.
    static float sampleComponent(const CAnimationValueClass_float& value, int animationIndex, double seconds);

private:
    CGroup* jointAsGroup(int joint) const;

    std::vector<SAnimationOutput> m_values;
    std::vector<float> m_weights;
    // Per joint the last rest rotation converted by fillBaseValues (a rest
    // pose is filled every update and rarely changes).
    std::vector<EulerMemo> m_baseMemo;
    CJointInstance* m_owner = nullptr;
};
