/*
 * Reads and writes hang-in records, follows the animation messages sent to a hang-in, and works
 * out where an attached thing sits and whether it shows. A record stores animations by name and
 * the target group by code, so reading leaves both unresolved until message 7 turns them into
 * pointers through the parent chain. Later messages move the hang-in's time, and the windows are
 * tested against that time. CHangInInstance answers the same questions for a hang-in object or for
 * a description, and the object wins when both are set.
 */
#include "scenegraph/HangIn.h"

#include "animation/AnimationManager.h"
#include "scenegraph/AdvancedModel.h"
#include "core/Log.h"
#include "engine/Engine3D.h"
#include "io/Stream.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Group.h"
#include "scenegraph/Joint.h"

// ---------------------------------------------------------------------------
// CVC

int CVC::read(CStream* stream, int /*flags*/, int version)
{
    // The integer and the code are read only to move the stream past them; write() fills the same
    // two places with 0 and an empty code, so both sides must keep this order.
    int32_t ignored = 0;
    SCode code;
    if (!scene_io::readInt(stream, &ignored) || !scene_io::readCode(stream, &code, version))
        return kSceneReadShort;
    readStringVersioned(stream, animationName, version);
    if (!scene_io::readInt(stream, &start) || !scene_io::readInt(stream, &end))
        return kSceneReadShort;
    return kSceneReadOk;
}

int CVC::write(CStream* stream, int /*flags*/, int version)
{
    stream->writeInt(0);
    writeCodeVersioned(stream, SCode(), version);
    writeStringVersioned(stream, animationName, version);
    stream->writeInt(start);
    stream->writeInt(end);
    return 0;
}

// ---------------------------------------------------------------------------
// CHangIn

CHangIn::CHangIn(CGroup* parent, CWorld* world) : C3DObject(parent, world), m_system(new CCSystem(this)) {}

CHangIn::~CHangIn() = default;

// The hang-in's own values go into locals first and are assigned once the whole record has parsed,
// so a short record leaves them as they were. The base object and m_system are read in place, and
// may have changed by the time a later step fails.
int CHangIn::read(CStream* stream, int flags, int version)
{
    int rc = C3DObject::read(stream, flags, version);
    if (rc != kSceneReadOk)
        return rc;
    CQelString newName, newAnimationName;
    readStringVersioned(stream, newName, version);
    readStringVersioned(stream, newAnimationName, version);
    float newTime = 0.0f;
    if (stream->read(&newTime, 4) != 4) {
        qelLogLine("Hang-in record is cut short");
        return kSceneReadShort;
    }
    rc = m_system->read(stream, flags, version);
    if (rc != kSceneReadOk)
        return rc;
    SCode code;
    uint8_t newInvert = 0;
    int32_t count = 0;
    if (!scene_io::readCode(stream, &code, version) || !scene_io::readByte(stream, &newInvert) ||
        !scene_io::readInt(stream, &count)) {
        qelLogLine("Hang-in record is cut short");
        return kSceneReadShort;
    }
    // A window takes at least 20 bytes (24 with a long code).
    const int64_t left = qel_anim::bytesLeft(stream);
    // Rejects a count that the rest of the stream cannot hold before any window is allocated: 10
    // windows need at least 200 bytes, so with 150 left the record is refused. A negative left
    // skips this size test, and kMaxWindows is then the only upper limit.
    if (count < 0 || count > kMaxWindows || (left >= 0 && static_cast<int64_t>(count) * 20 > left)) {
        qelLogLine("Hang-in record: bad window count");
        return kSceneReadBadValue;
    }
    std::vector<std::unique_ptr<CVC>> read;
    for (int32_t i = 0; i < count; ++i) {
        auto window = std::make_unique<CVC>(this);
        rc = window->read(stream, flags, version);
        if (rc != kSceneReadOk) {
            qelLogLine("Hang-in record: a window is cut short");
            return rc;
        }
        read.push_back(std::move(window));
    }
    name = newName;
    animationName = newAnimationName;
    time = newTime;
    targetCode = code;
    // The cached group belonged to the previous target code; clearing it makes the next
    // computeVisibility() look up the new one.
    m_targetGroup = nullptr;
    invert = newInvert;
    windows = std::move(read);
    // Until an advance message computes it, visibility takes the value that applies outside the
    // windows.
    m_visibility = invert;
    return kSceneReadOk;
}

int CHangIn::write(CStream* stream, int flags, int version)
{
    C3DObject::write(stream, flags, version);
    writeStringVersioned(stream, name, version);
    writeStringVersioned(stream, animationName, version);
    // Time is a double in memory but takes four bytes in the record, matching the 4-byte read, so
    // precision beyond a float is lost on saving.
    stream->writeFloat(static_cast<float>(time));
    m_system->write(stream, flags, version);
    writeCodeVersioned(stream, targetCode, version);
    stream->writeUChar(invert);
    stream->writeInt(static_cast<int32_t>(windows.size()));
    for (auto& window : windows)
        window->write(stream, flags, version);
    return 0;
}

void CHangIn::handleAnimationMessage(SAnimationMessage& message)
{
    switch (message.code) {
    case 3:
        currentAnimation = nullptr;
        time = 0.0;
        break;
    case 7:
        resolveAnimations();
        break;
    case 2:
        time = 0.0;
        currentAnimation = nullptr;
        // Selection compares against the animations the windows point to, so it finds nothing
        // before message 7 has resolved them. The first window with that code decides; without a
        // match no animation is current and advance messages do nothing.
        if (message.animationCode)
            for (auto& window : windows)
                if (window->animation && window->animation->getAnimationCode() == *message.animationCode) {
                    currentAnimation = window->animation;
                    break;
                }
        break;
    case 0: {
        if (!currentAnimation)
            break;
        time += message.time;
        const double length = currentAnimation->getLength();
        // A repeating animation carries the excess over: with length 2.0, time 1.9 and a step of
        // 0.3, time becomes 0.2. One that does not repeat is dropped on reaching its length, and
        // m_visibility then keeps its last computed value.
        if (currentAnimation->repeats()) {
            if (time > length)
                time -= length;
        } else if (time >= length) {
            currentAnimation = nullptr;
            break;
        }
        m_visibility = computeVisibility() ? 1 : 0;
        break;
    }
    case 1: {
        if (!currentAnimation)
            break;
        time = message.time;
        const double length = currentAnimation->getLength();
        if (currentAnimation->repeats()) {
            if (time > length)
                time -= length;
        } else if (time >= length) {
            // Setting a time at or past the end of a non-repeating animation rewinds to 0 and
            // keeps it current, unlike an advance, which drops it.
            time = 0.0;
        }
        break;
    }
    default:
        break;
    }
}

CGroup* CHangIn::findMainGroup() const
{
    C3DObject* top = const_cast<CHangIn*>(this);
    // The depth limit ends the walk even if the parent links form a loop.
    for (int depth = 0; top->getParentGroup() && depth < 4096; ++depth)
        top = top->getParentGroup();
    auto* group = dynamic_cast<CGroup*>(top);
    return group && group->isMainGroup() ? group : nullptr;
}

// Returns false without a target code or a current animation, whatever invert says. The target
// group is looked up on first need and then kept in m_targetGroup.
bool CHangIn::computeVisibility()
{
    if (targetCode == SCode() || !currentAnimation)
        return false;
    if (!m_targetGroup) {
        CGroup* main = findMainGroup();
        m_targetGroup = main ? main->findChildGroupByCode(targetCode, true) : nullptr;
        if (!m_targetGroup) {
            // Clearing the code stops the tree search from being repeated on every advance; later
            // calls return at the first test until targetCode is set again.
            targetCode = SCode();
            return false;
        }
    }
    return isVisibleDuring(currentAnimation);
}

// Uses this hang-in's own time with whichever animation is passed. With invert 1 the target shows
// outside the windows and hides inside them; with 0 it is the reverse.
bool CHangIn::isVisibleDuring(CAnimationManager* animation) const
{
    // The null test keeps an unresolved window from matching a null animation. Milliseconds are
    // compared as seconds with the end excluded: a window of 500 to 1500 includes 0.5 but not 1.5.
    // Where windows overlap, one match is enough.
    for (const auto& window : windows)
        if (window->animation && window->animation == animation && window->start / 1000.0 <= time &&
            time < window->end / 1000.0)
            return invert == 0;
    return invert != 0;
}

CAnimationManager* CHangIn::findAnimationInAncestors(C3DObject* object, const CQelString& name)
{
    if (!object || name.isEmpty())
        return nullptr;
    int depth = 0;
    // The search starts at the parent, so the object's own entries are not considered, and a
    // nearer ancestor hides a farther one with the same name.
    for (CGroup* g = object->getParentGroup(); g && depth < 4096; g = g->getParentGroup(), ++depth)
        if (CAnimationManager* entry = g->findAnimationEntry(name))
            return entry;
    return nullptr;
}

// Run this again after names, windows or the tree change, because the pointers are not refreshed
// elsewhere. It also replaces the current animation with the one named by animationName, leaving
// time alone, and a name that is not found gives null.
void CHangIn::resolveAnimations()
{
    currentAnimation = findAnimationInAncestors(this, animationName);
    for (auto& window : windows)
        window->animation = findAnimationInAncestors(this, window->animationName);
    CGroup* main = findMainGroup();
    m_targetGroup = main && !(targetCode == SCode()) ? main->findChildGroupByCode(targetCode, true) : nullptr;
}

// ---------------------------------------------------------------------------
// CHangInInstance

const CMatrix& CHangInInstance::computeMatrix()
{
    // A hang-in without a coordinate system leaves both matrices as they were; the description is
    // not used as a fallback.
    if (m_hangIn) {
        if (CCSystem* system = m_hangIn->getCoordinateSystem()) {
            m_matrix = system->getMatrix();
            m_inverse = system->getInverseMatrix();
        }
    } else if (m_description && m_owner) {
        C3DEngine* engine = m_owner->matrixEngine();
        // The owner's engine serves as a calculator on a pushed entry, so its previous matrix
        // returns with popMatrix(). If the push fails nothing may be popped, and the last computed
        // matrix is returned.
        if (!engine->pushMatrix()) {
            qelLogLine("Hang-in matrix: no matrix stack entry left");
            return m_matrix;
        }
        const CVector3 p = m_description->getPosition();
        const CVector3 r = m_description->getRotation();
        const CVector3 s = m_description->getScal();
        engine->loadIdentity();
        engine->translate(p.x, p.y, p.z);
        engine->rotate(r.x, r.y, r.z);
        engine->scale(s.x, s.y, s.z);
        // Both results must be fetched before the pop, which discards the matrix they come from.
        engine->getInverseMatrix(&m_inverse);
        engine->getMatrix(&m_matrix);
        engine->popMatrix();
    }
    return m_matrix;
}

void CHangInInstance::setDescription(CHangInDesc* description)
{
    m_description = description;
    // The cached index came from the old description's joint name, so it has to be looked up
    // again.
    m_jointNumber = -1;
}

CJoint* CHangInInstance::getJoint(CJoint* skeleton)
{
    if (m_hangIn) {
        auto* joint = dynamic_cast<CJoint*>(m_hangIn->getParentGroup());
        // An equal index is not enough: the skeleton must hold this very joint object at that
        // index, so a hang-in from another skeleton gives null.
        return joint && skeleton && skeleton->getJoint(joint->getJointIndex()) == joint ? joint : nullptr;
    }
    if (!m_description || !skeleton)
        return nullptr;
    if (m_jointNumber == -1) {
        // Marking the joint absent before the search means a failed lookup is not repeated on each
        // call. If several joints share the name, the lowest index is kept, and it stays in use
        // until setDescription(), whichever skeleton is passed later.
        m_jointNumber = -2;
        const CQelString name = m_description->getJoint();
        for (int i = 0; i < skeleton->getJointCount(); ++i)
            if (skeleton->getJoint(i)->getName() == name) {
                m_jointNumber = i;
                break;
            }
    }
    return m_jointNumber >= 0 ? skeleton->getJoint(m_jointNumber) : nullptr;
}

CVector3 CHangInInstance::transformPoint(const CVector3& point)
{
    if (m_hangIn && m_hangIn->getCoordinateSystem())
        return m_hangIn->getCoordinateSystem()->transformPoint(point);
    // This path uses the stored matrix as it stands, so computeMatrix() must have run since the
    // description was last set or changed.
    return m_matrix.TransformP(point);
}

CQelString CHangInInstance::getName() const
{
    if (m_hangIn)
        return m_hangIn->name;
    return m_description ? m_description->getName() : CQelString();
}

// ---------------------------------------------------------------------------
// CHangInInstance: attached meshes and their visibility

bool CHangInInstance::isVisible(CAnimationManager* current)
{
    if (m_hangIn)
        return m_hangIn->isVisibleDuring(current);
    if (!m_description)
        return true;
    bool visible = m_description->getDefaultVisibility();
    const CQelString curve = m_description->getControlCurve();
    if (!curve.isEmpty() && m_owner) {
        const float value = m_owner->getCurveValue(curve);
        const float limit = m_description->getControlValue();
        // The condition flips the default instead of setting a fixed state. With default true,
        // limit 0.5 and the lesser flag set, a curve value of 0.3 hides the thing, while 0.5
        // leaves it visible because the comparison is strict.
        if (m_description->getConditionLesser() ? value < limit : value >= limit)
            visible = !visible;
    }
    return visible;
}

// Gives null both when nothing hangs here and when the hanging object is of another type.
CAdvInstancedMesh* CHangInInstance::getAttachedMesh() const { return dynamic_cast<CAdvInstancedMesh*>(hanging.get()); }
