/*
 * Holds one pose as a block of floats and a weight per joint. A pose is filled from the joints'
 * coordinate systems, with base values, current values or keyframes sampled at a time, and is then
 * merged with others through combine, scale and scaleWeights. The joints are looked up through the
 * owning instance, and a joint without a coordinate system gets a default output. Rotations are
 * kept both as the raw components and as a quaternion, and the rotation mode decides how one
 * becomes the other.
 */
#include "animation/AnimationValue.h"

#include <algorithm>
#include <cstring>

#include "animation/AnimationData.h"
#include "math/Matrix.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Joint.h"

// A negative joint count gives an empty pose. Weights start at 0, so a pose not yet filled has no
// effect in the weighted kinds of combine.
CAnimationValue::CAnimationValue(CJointInstance* owner, int jointCount)
    : m_values(static_cast<size_t>(std::max(jointCount, 0))), m_weights(static_cast<size_t>(std::max(jointCount, 0)), 0.0f),
      m_owner(owner)
{
}

CVector3 CAnimationValue::getPosition(int joint) const
{
    return joint >= 0 && joint < getJointCount() ? value(joint).position() : CVector3(0, 0, 0);
}

void CAnimationValue::setPosition(int joint, const CVector3& p)
{
    if (joint >= 0 && joint < getJointCount())
        value(joint).setPosition(p);
}

CVector4 CAnimationValue::getRotation(int joint) const
{
    // The fallback is all zeros, not the identity rotation, whose w would be 1.
    return joint >= 0 && joint < getJointCount() ? value(joint).quaternion() : CVector4(0, 0, 0, 0);
}

void CAnimationValue::setRotation(int joint, const CVector4& q)
{
    if (joint >= 0 && joint < getJointCount())
        value(joint).setQuaternion(q);
}

float CAnimationValue::getWeight(int joint) const
{
    return joint >= 0 && joint < getJointCount() ? m_weights[static_cast<size_t>(joint)] : 0.0f;
}

void CAnimationValue::setWeight(int joint, float weight)
{
    if (joint >= 0 && joint < getJointCount())
        m_weights[static_cast<size_t>(joint)] = weight;
}

CJoint* CAnimationValue::getJoint(int joint) const
{
    return m_owner ? m_owner->getJoint(joint) : nullptr;
}

CGroup* CAnimationValue::jointAsGroup(int joint) const { return getJoint(joint); }

CQelString CAnimationValue::getJointName(int joint) const
{
    CJoint* j = getJoint(joint);
    return j ? j->getName() : CQelString();
}

void CAnimationValue::combine(const CAnimationValue& source, int kind)
{
    // Joints beyond the shorter of the two poses keep their values and weights.
    const int n = std::min(getJointCount(), source.getJointCount());
    for (int i = 0; i < n; ++i) {
        float* d = m_values[static_cast<size_t>(i)].v;
        const float* s = source.m_values[static_cast<size_t>(i)].v;
        float& dw = m_weights[static_cast<size_t>(i)];
        const float w = source.m_weights[static_cast<size_t>(i)];
        switch (kind) {
        case kCopy:
            std::copy(s, s + SAnimationOutput::kFloatCount, d);
            dw = w;
            break;
        case kBlend:
            // The source's weight for the joint is the blend factor: 2 moved towards 6 at 0.25
            // gives 3. The weights themselves add up, limited to 1.
            for (int k = 0; k < SAnimationOutput::kFloatCount; ++k)
                d[k] = w * s[k] + (1.0f - w) * d[k];
            dw = std::min(1.0f, dw + w);
            break;
        case kAdd:
            // Values are added whole, whatever the weight, so shares must be applied beforehand
            // with scale: 4 scaled by 0.75 plus 8 scaled by 0.25 gives 5.
            for (int k = 0; k < SAnimationOutput::kFloatCount; ++k)
                d[k] += s[k];
            dw = std::min(1.0f, dw + w);
            break;
        case kAdditiveBlend:
            for (int k = 0; k < SAnimationOutput::kScale; ++k)
                d[k] = w * (d[k] + s[k]) + (1.0f - w) * d[k];
            // Scale factors are neutral at 1, not 0, so just the part above 1 is added: 2 combined
            // with 1.5 at weight 0.5 gives 2.25. The floats before kScale are plain offsets and
            // need no such correction.
            for (int k = SAnimationOutput::kScale; k < SAnimationOutput::kFloatCount; ++k)
                d[k] = w * (d[k] + (s[k] - 1.0f)) + (1.0f - w) * d[k];
            dw = std::min(1.0f, dw + w);
            break;
        default:
            break;
        }
    }
}

void CAnimationValue::scale(float f)
{
    for (SAnimationOutput& o : m_values)
        for (float& x : o.v)
            x *= f;
    scaleWeights(f);
}

// Leaves the values alone and changes how strongly a later kBlend or kAdditiveBlend applies this
// pose, whereas scale multiplies both.
void CAnimationValue::scaleWeights(float f)
{
    for (float& w : m_weights)
        w *= f;
}

void CAnimationValue::clearForAccumulation()
{
    // Every float becomes 0, scales and quaternions included, so the result is a starting sum for
    // kAdd and not a usable pose by itself.
    for (SAnimationOutput& o : m_values)
        std::fill(o.v, o.v + SAnimationOutput::kFloatCount, 0.0f);
    std::fill(m_weights.begin(), m_weights.end(), 1.0f);
}

void CAnimationValue::fillFromSystem(SAnimationOutput& out, CCSystem* system, bool current, EulerMemo* memo)
{
    if (!system) {
        out = SAnimationOutput();
        return;
    }
    auto pick = [current](const CAnimationValueClass_float& v) { return current ? v.getValue() : v.getBaseValue(); };
    const C3DTriple* p = system->positionTriple();
    const C3DTriple* r = system->rotationTriple();
    const C3DTriple* s = system->scaleTriple();
    out.setPosition(CVector3(pick(p->x), pick(p->y), pick(p->z)));
    const CVector3 rot(pick(r->x), pick(r->y), pick(r->z));
    out.setRawRotation(rot);
    // Base values are read with the rotation mode from loading and current values with the mode
    // set now; mixing the two could take angles for quaternion components.
    const int32_t mode = current ? system->getRotationMode() : system->getRotationModeAtLoad();
    if (mode == CCSystem::kModeEuler && memo) {
        // The conversion is repeated only when the angles differ bit for bit from the remembered
        // ones.
        if (!memo->valid || std::memcmp(&memo->euler, &rot, sizeof rot) != 0) {
            memo->quaternion = NetRotationInfo::toQuaternion(rot);
            memo->euler = rot;
            memo->valid = true;
        }
        out.setQuaternion(memo->quaternion);
    } else if (mode == CCSystem::kModeEuler)
        out.setQuaternion(NetRotationInfo::toQuaternion(rot));
    else
        out.setQuaternion(CVector4(rot.x, rot.y, rot.z, pick(*system->quaternionW())));
    out.setScale(CVector3(pick(s->x), pick(s->y), pick(s->z)));
}

void CAnimationValue::fillBaseValues()
{
    // Memos belong to joint indices, so a changed joint count discards them all and the next fill
    // converts afresh.
    if (m_baseMemo.size() != m_values.size())
        m_baseMemo.assign(m_values.size(), EulerMemo());
    for (int i = 0; i < getJointCount(); ++i) {
        CJoint* j = getJoint(i);
        fillFromSystem(value(i), j ? j->getCoordinateSystem() : nullptr, false, &m_baseMemo[static_cast<size_t>(i)]);
        m_weights[static_cast<size_t>(i)] = 1.0f;
    }
}

void CAnimationValue::fillCurrentValues()
{
    for (int i = 0; i < getJointCount(); ++i) {
        CJoint* j = getJoint(i);
        // No memo is passed here, so Euler angles are converted on each call.
        fillFromSystem(value(i), j ? j->getCoordinateSystem() : nullptr, true);
        m_weights[static_cast<size_t>(i)] = 1.0f;
    }
}

float CAnimationValue::sampleComponent(const CAnimationValueClass_float& v, int animationIndex, double seconds)
{
    CAnimationInfo* info = v.getAnimationInfo();
    CAnimation* a = info ? info->getAnimation(animationIndex) : nullptr;
    if (!a || !a->getData())
        return v.getBaseValue();
    // Starting from the base value keeps the result defined should evaluate write nothing.
    float out = v.getBaseValue();
    a->getData()->evaluate(seconds, out);
    return out;
}

void CAnimationValue::sample(int animationIndex, double seconds)
{
    for (int i = 0; i < getJointCount(); ++i) {
        // Set before the system is checked, so a joint without one still counts fully, with its
        // default output.
        m_weights[static_cast<size_t>(i)] = 1.0f;
        CJoint* j = getJoint(i);
        CCSystem* system = j ? j->getCoordinateSystem() : nullptr;
        SAnimationOutput& out = value(i);
        if (!system) {
            out = SAnimationOutput();
            continue;
        }
        auto at = [&](const CAnimationValueClass_float& v) { return sampleComponent(v, animationIndex, seconds); };
        const C3DTriple* p = system->positionTriple();
        const C3DTriple* r = system->rotationTriple();
        const C3DTriple* s = system->scaleTriple();
        out.setPosition(CVector3(at(p->x), at(p->y), at(p->z)));
        const CVector3 rot(at(r->x), at(r->y), at(r->z));
        out.setRawRotation(rot);
        // Components without keyframes fall back to base values, so the mode from loading applies
        // here, as it does in fillBaseValues. In the other modes the three components are the
        // quaternion's x, y and z, and w is sampled separately.
        if (system->getRotationModeAtLoad() == CCSystem::kModeEuler)
            out.setQuaternion(NetRotationInfo::toQuaternion(rot));
        else
            out.setQuaternion(CVector4(rot.x, rot.y, rot.z, at(*system->quaternionW())));
        out.setScale(CVector3(at(s->x), at(s->y), at(s->z)));
    }
}
