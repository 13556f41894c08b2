/*
 * Keeps the ordered lists of layers and animations, and samples clips of a source skeleton into
 * the pose of a joint instance. Registration turns the lists into name maps, which show the lists
 * as they stood at that moment, so it has to precede lookups by name. On evaluation a phase
 * becomes a clip time, each joint of the target is matched by name, possibly through a rename, and
 * the matches are cached for the skeleton evaluated last. Curves and durations are worked out from
 * the same clip window as the pose.
 */
#include "animation/TraceController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "animation/AniPoint.h"
#include "animation/AnimationData.h"
#include "animation/AnimationManager.h"
#include "animation/AnimationValue.h"
#include "core/Log.h"
#include "math/Matrix.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Joint.h"
#include "scenegraph/Group.h"

// Case matters and a prefix sorts before the longer name: Arm comes before arm, and arm before
// arms. Equal names give false both ways, which std::map needs to treat them as one key.
bool SAnimationNameLess::operator()(const CQelString& a, const CQelString& b) const
{
    const int n = std::min(a.length(), b.length());
    for (int i = 0; i < n; ++i) {
        const char16_t x = *a.at(i), y = *b.at(i);
        if (x != y)
            return x < y;
    }
    return a.length() < b.length();
}

namespace {
// Null can mean an index out of range or an entry that is itself null; callers cannot tell the two
// apart.
template <class T>
T* elementAt(const std::vector<qel_refptr<T>>& list, int index)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    return list[static_cast<size_t>(index)].get();
}
// Compares pointers, not contents, and returns the first position of an element listed twice. A
// null element finds the first null entry.
template <class T>
int indexIn(const std::vector<qel_refptr<T>>& list, const T* element)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == element)
            return static_cast<int>(i);
    return -1;
}
} // namespace

// ---------------------------------------------------------------------------
void CAnimationJointName::setFromDescription(const CQelString& name, float weight, bool children)
{
    m_name = name;
    m_weight = weight;
    m_children = children;
}

CAnimationJointName* CAnimationMask::getEntry(int index) const { return elementAt(m_entries, index); }

// The map holds plain pointers; the references in m_entries keep them valid. Until this has run
// the map is empty and getFactor returns 1 for every joint.
void CAnimationMask::buildNameMap()
{
    m_nameMap.clear();
    for (const auto& entry : m_entries)
        if (entry)
            m_nameMap.emplace(entry->getName(), entry.get());
}

float CAnimationMask::getFactor(CGroup* joint) const
{
    if (!joint)
        return 1.0f;
    // Walks up from the joint. If spine has weight 0.3 and covers its children, a hand below it
    // without an entry of its own gets 0.3. If spine does not cover them, the walk goes on past
    // it.
    for (CGroup* k = joint; k;) {
        auto it = m_nameMap.find(k->getName());
        if (it != m_nameMap.end() && (it->second->getChildren() || k == joint))
            return it->second->getWeight();
        CGroup* parent = k->getParentGroup();
        // The walk ends at the first parent that is not a joint, so entries named after plain
        // groups above the skeleton have no effect.
        k = (parent && parent->isJoint()) ? parent : nullptr;
    }
    return 1.0f;
}

CAnimationRenameEntry* CAnimationRenameMap::getEntry(int index) const { return elementAt(m_entries, index); }

// ---------------------------------------------------------------------------
CAnimationCurve::CAnimationCurve() : m_value(new CAnimationValueClass_float()) {}

float CAnimationCurve::getValue(double seconds) const
{
    CAnimationInfo* info = m_value->getAnimationInfo();
    CAnimation* first = info ? info->getAnimation(0) : nullptr;
    if (first && first->getData()) {
        // The result starts from the base value, so that evaluate has the default to work on.
        float result = m_value->getBaseValue();
        first->getData()->evaluate(seconds, result);
        return result;
    }
    return m_value->getBaseValue();
}

void CAnimationCurve::setPoints(const std::vector<SPoint>& points)
{
    // A fresh code is made for each new animation. Its eight bytes are packed four to an integer,
    // lowest index in the lowest bits: 1, 2, 3, 4 give 0x04030201. The top byte is made unsigned
    // before the shift so that it does not run into the sign bit of an int.
    const SCode code = createCode();
    CAnimation* animation =
        m_value->createAnimation(10000.0, code.word0, static_cast<int32_t>(code.word1 | (code.word2 << 16)),
                                 static_cast<int32_t>(code.bytes[0] | code.bytes[1] << 8 | code.bytes[2] << 16 |
                                                      static_cast<uint32_t>(code.bytes[3]) << 24),
                                 static_cast<int32_t>(code.bytes[4] | code.bytes[5] << 8 | code.bytes[6] << 16 |
                                                      static_cast<uint32_t>(code.bytes[7]) << 24),
                                 false);
    auto* data = animation ? dynamic_cast<CAnimationDataPoints*>(animation->getData()) : nullptr;
    // Without point data there is nothing to fill, and the points are dropped silently.
    if (!data)
        return;
    for (const SPoint& p : points) {
        auto* near = dynamic_cast<CLinearInterpolationPoint<float>*>(data->findPoint(p.time, 0.001));
        // Of two given points within the tolerance, the later one in the list decides the value. A
        // near point of another interpolation type fails the cast, and a new point is created.
        if (near) {
            near->Value = p.value;
            continue;
        }
        qel_refptr<CAniPoint> fresh = m_value->createPoint();
        fresh->Time = p.time;
        if (auto* valued = dynamic_cast<CAniValuePoint<float>*>(fresh.get()))
            valued->Value = p.value;
        if (data->addPoint(fresh.get()))
            data->repositionPoint(fresh.get());
    }
}

// ---------------------------------------------------------------------------
CGlobalAnimation::CGlobalAnimation() = default;
CGlobalAnimation::~CGlobalAnimation() = default;

void CGlobalAnimation::setCommands(CAnimationCommandSystem* commands) { m_commands = commands; }
void CGlobalAnimation::setMask(CAnimationMask* mask) { m_mask = mask; }
void CGlobalAnimation::setRenameMap(CAnimationRenameMap* map) { m_renameMap = map; }
CAnimationCurve* CGlobalAnimation::getCurve(int index) const { return elementAt(m_curves, index); }

// Rebuilds everything derived from the entry, curves, rename map and mask. It can run again after
// they change, since each map is cleared first. For names that occur twice the first one stays.
void CGlobalAnimation::registerIn(CTraceController* registry)
{
    CBaseAnimation::registerIn(registry);
    m_curveMap.clear();
    for (const auto& curve : m_curves)
        if (curve)
            m_curveMap.emplace(curve->getName(), curve.get());
    m_jointRenameMap.clear();
    if (m_renameMap)
        for (int i = 0; i < m_renameMap->getEntryCount(); ++i)
            if (CAnimationRenameEntry* e = m_renameMap->getEntry(i))
                m_jointRenameMap.emplace(e->getJointName(), e->getSourceName());
    if (m_mask)
        m_mask->buildNameMap();
    // Replaces any skeleton given through setSourceSkeleton, so a different source has to be set
    // after registration.
    m_sourceSkeleton = nullptr;
    if (m_entry && m_entry->getGroup()) {
        CGroup* group = m_entry->getGroup();
        m_sourceSkeleton = group->isJoint() ? group : group->findFirstJoint();
    }
    m_cachedSkeleton = nullptr;
    // A joint count is never -1, so the next evaluate rebuilds its cache even for the same
    // skeleton.
    m_cachedJointCount = -1;
    m_sourceJoints.clear();
    // If the source is not a CJoint the map stays empty, and findSourceJoint searches the group
    // tree instead.
    if (auto* root = dynamic_cast<CJoint*>(m_sourceSkeleton)) {
        std::vector<CJoint*> joints;
        root->collectJoints(joints);
        for (CJoint* joint : joints)
            m_sourceJoints.emplace(joint->getName(), joint);
    }
}

// A negative start counts as 0 and a negative end means the full length. For a clip of length 4,
// start 1 and end -1 give 1 to 4, and an end of 9 is cut to 4. Without an entry the range is 0 to
// 0.
CGlobalAnimation::STimeRange CGlobalAnimation::getTimeRange() const
{
    STimeRange range;
    if (!m_entry)
        return range;
    const double length = m_entry->getLength();
    range.start = static_cast<float>(std::max(m_start, 0.0));
    range.end = static_cast<float>(m_end >= 0.0 ? std::min(m_end, length) : length);
    return range;
}

CGroup* CGlobalAnimation::findSourceJoint(const CQelString& name) const
{
    if (!m_sourceSkeleton)
        return nullptr;
    // Once filled, the map alone decides: a name missing from it gives null without a tree search.
    if (!m_sourceJoints.empty()) {
        auto it = m_sourceJoints.find(name);
        return it == m_sourceJoints.end() ? nullptr : it->second;
    }
    if (m_sourceSkeleton->getName().equals(name))
        return m_sourceSkeleton;
    CGroup* found = m_sourceSkeleton->findChild(name.c_str(), true);
    return (found && found->isJoint()) ? found : nullptr;
}

namespace {
// One joint's pose sampled from a source joint's coordinate system, as the
// pose buffer samples its own joints.
void sampleSourceJoint(SAnimationOutput& out, CCSystem* system, int animationIndex, double seconds)
{
    auto at = [&](const CAnimationValueClass_float& v) {
        return CAnimationValue::sampleComponent(v, animationIndex, seconds);
    };
    const C3DTriple* p = system->positionTriple();
    const C3DTriple* r = system->rotationTriple();
    const C3DTriple* s = system->scaleTriple();
    out.setPosition(CVector3(at(p->x), at(p->y), at(p->z)));
    const CVector3 rotation(at(r->x), at(r->y), at(r->z));
    out.setRawRotation(rotation);
    // In Euler mode the three values are angles and are converted. Otherwise they are already x, y
    // and z of a quaternion, whose w is animated separately. The raw values are stored in both
    // cases.
    if (system->getRotationModeAtLoad() == CCSystem::kModeEuler)
        out.setQuaternion(NetRotationInfo::toQuaternion(rotation));
    else
        out.setQuaternion(CVector4(rotation.x, rotation.y, rotation.z, at(*system->quaternionW())));
    out.setScale(CVector3(at(s->x), at(s->y), at(s->z)));
}
} // namespace

void CGlobalAnimation::evaluate(CJointInstance* instance, double phase)
{
    if (!instance)
        return;
    CAnimationValue* pose = instance->pushPose();
    if (!pose)
        return;
    const STimeRange range = getTimeRange();
    // Phase 0.25 in a window from 1 to 3 gives time 1.5.
    const double time = range.start + phase * (static_cast<double>(range.end) - range.start);
    const int index = m_entry ? m_entry->getIndex() : -1;
    const int count = pose->getJointCount();
    // Name lookups happen only when the skeleton or its joint count changes. Instances of one
    // skeleton share the result, while alternating between two skeletons rebuilds it at each
    // switch.
    if (m_cachedSkeleton != instance->getSkeleton() || m_cachedJointCount != count) {
        m_cachedSkeleton = instance->getSkeleton();
        m_cachedJointCount = count;
        // Starts with null for every joint, so one without a counterpart in the source stays null
        // and gets weight 0 below.
        m_cachedSources.assign(static_cast<size_t>(count), nullptr);
        for (int i = 0; i < count; ++i) {
            CJoint* joint = pose->getJoint(i);
            if (!m_entry || !joint)
                continue;
            // A pointer avoids copying the string. It refers to the joint's own name or to a value
            // in the rename map, and both outlast this pass of the loop.
            const CQelString* name = &joint->getName();
            if (!m_jointRenameMap.empty()) {
                auto it = m_jointRenameMap.find(*name);
                if (it != m_jointRenameMap.end())
                    name = &it->second;
            }
            if (CGroup* source = findSourceJoint(*name))
                m_cachedSources[static_cast<size_t>(i)] = source->getCoordinateSystem();
        }
    }
    for (int i = 0; i < count; ++i) {
        SAnimationOutput& out = pose->value(i);
        // Without an entry every joint is neutral with weight 0: the pose
        // still balances the stack and leaves a blended layer unchanged.
        if (CCSystem* source = m_entry ? m_cachedSources[static_cast<size_t>(i)] : nullptr) {
            sampleSourceJoint(out, source, index, time);
            pose->setWeight(i, 1.0f);
        } else {
            out = SAnimationOutput();
            pose->setWeight(i, 0.0f);
        }
    }
}

SCurveValue CGlobalAnimation::getCurveValue(CJointInstance* /*instance*/, const CQelString& curveName, double phase)
{
    // At zero or negative speed the phase is mirrored before the curve is read, so 0.2 becomes
    // 0.8.
    if (m_speed <= 0.0f)
        phase = 1.0 - phase;
    const STimeRange range = getTimeRange();
    auto it = m_curveMap.find(curveName);
    // An unknown curve returns a default SCurveValue, while a found one carries weight 1.
    if (it == m_curveMap.end())
        return {};
    return {it->second->getValue(range.start + phase * (range.end - range.start)), 1.0f};
}

// Uses the size of the speed, not its sign: a window from 1 to 4 at speed -2 lasts 1.5. A speed
// that is not finite gives 0, as speed 0 does.
double CGlobalAnimation::getDuration(CJointInstance* /*instance*/)
{
    if (!m_entry || m_speed == 0.0f || !std::isfinite(m_speed))
        return 0.0;
    const STimeRange range = getTimeRange();
    return (static_cast<double>(range.end) - range.start) / std::fabs(m_speed);
}

// ---------------------------------------------------------------------------
CTraceController::CTraceController() = default;
CTraceController::~CTraceController() = default;

CTrace* CTraceController::getLayer(int index) const { return elementAt(m_layers, index); }

// The index is clamped instead of rejected: with three layers, 99 appends and -5 inserts at the
// front. Later layers move up by one.
void CTraceController::insertLayer(int index, CTrace* layer)
{
    index = std::clamp(index, 0, getLayerCount());
    m_layers.insert(m_layers.begin() + index, qel_refptr<CTrace>(layer));
}

void CTraceController::removeLayerAt(int index)
{
    if (index >= 0 && index < getLayerCount())
        m_layers.erase(m_layers.begin() + index);
}

int CTraceController::indexOfLayer(CTrace* layer) const { return indexIn(m_layers, layer); }

CBaseAnimation* CTraceController::getAnimation(int index) const { return elementAt(m_animations, index); }

// Animations behind the insertion point move up by one, which changes the ids that playAnimation
// needs for them.
void CTraceController::insertAnimation(int index, CBaseAnimation* animation)
{
    index = std::clamp(index, 0, getAnimationCount());
    m_animations.insert(m_animations.begin() + index, qel_refptr<CBaseAnimation>(animation));
}

// Closes the gap, so the ids of all later animations drop by one. An index out of range is
// ignored.
void CTraceController::removeAnimationAt(int index)
{
    if (index >= 0 && index < getAnimationCount())
        m_animations.erase(m_animations.begin() + index);
}

int CTraceController::indexOfAnimation(CBaseAnimation* animation) const { return indexIn(m_animations, animation); }

// Finds names as they were at the last registerIn; animations added or renamed since then are not
// known under their new names.
CBaseAnimation* CTraceController::findAnimation(const CQelString& name) const
{
    auto it = m_nameMap.find(name);
    return it == m_nameMap.end() ? nullptr : it->second;
}

ReferenceQelOB* CTraceController::getHangInDescription(int index) const
{
    return elementAt(m_hangInDescriptions, index);
}

void CTraceController::registerIn(CTraceController* registry)
{
    m_registry = registry ? registry : this;
    m_registered = true;
    m_instanceDataIndex = -1;
    m_nameMap.clear();
    for (const auto& layer : m_layers)
        if (layer)
            layer->registerIn(m_registry);
    // The loop index counts null entries too, so the number in a generated name equals the
    // animation's id.
    for (size_t i = 0; i < m_animations.size(); ++i) {
        CBaseAnimation* animation = m_animations[i].get();
        if (!animation)
            continue;
        // Animations register with this controller even when another registry was passed in,
        // whereas the layers above register with that registry.
        animation->registerIn(this);
        CQelString name = animation->getName();
        if (name.isEmpty())
            qelLogLine("Found animation name of length 0");
        // An empty name is logged but kept for the first animation that has one; a second empty
        // name counts as a duplicate.
        if (m_nameMap.count(name)) {
            qelLogLine(CQelString(u"Double animation name: ") + name);
            const std::string index = std::to_string(i);
            CQelString renamed(u"nonameanimation");
            for (char c : index)
                renamed.append(static_cast<char16_t>(c));
            // The animation itself is renamed, so its own name and its key in the map agree. For
            // run, idle, run the third becomes nonameanimation2, and run still finds the first.
            animation->setName(renamed);
            name = renamed;
        }
        m_nameMap.emplace(name, animation);
    }
}
