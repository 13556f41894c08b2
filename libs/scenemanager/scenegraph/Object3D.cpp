/*
 * Implements the base node of the scene tree: its codes and flags with their binary form, its
 * moves between groups, and its place in the parent's update queue. A change travels upward, since
 * markChanged queues the node and then its ancestors, each with its own parent. The queue links
 * live in the nodes and the queue is found through m_parent, so a node has to leave the queue
 * before its parent pointer changes or it dies. The scene_io helpers report a short stream as
 * false, which read turns into a result code.
 */
#include "scenegraph/Object3D.h"

#include <iostream>

#include "core/Log.h"
#include "io/Stream.h"
#include "reflect/FieldExchange.h"
#include "scenegraph/Group.h"
#include "text/QelString.h"

namespace scene_io {

bool readCode(CStream* stream, SCode* target, int version)
{
    // Zeroed because a code of 8 bytes (version 10 and older) fills the first half only, while
    // fromBytes gets the whole array.
    uint8_t raw[16] = {};
    const int n = version > 10 ? 16 : 8;
    if (stream->read(raw, n) != n)
        return false;
    *target = SCode::fromBytes(raw);
    return true;
}

bool readInt(CStream* stream, int32_t* target)
{
    // The bytes are put together low byte first, whatever the byte order of the machine: 01 02 00
    // 00 gives 513.
    uint8_t b[4];
    if (stream->read(b, 4) != 4)
        return false;
    *target = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                   (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
    return true;
}

bool readByte(CStream* stream, uint8_t* target) { return stream->read(target, 1) == 1; }

} // namespace scene_io

// ---------------------------------------------------------------------------
bool SRayRecord::recordHit(float t, const CVector3& point, const CVector3& normal, C3DObject* object, CGroup* group)
{
    // Both comparisons are strict, so of two hits at the same distance the earlier one stays. The
    // negated form also turns away a NaN distance, which fails both.
    if (!(t > 0.0f && t < bestDistance))
        return false;
    bestDistance = t;
    hitPoint = point;
    hitNormal = normal;
    hitObject = object;
    hitGroup = group;
    return true;
}

bool SRayRecord::isIgnored(const CGroup* group) const
{
    // A null list ignores nothing, whatever ignoreCount says. The group itself is compared, not
    // its ancestors.
    for (int32_t i = 0; ignore && i < ignoreCount; ++i)
        if (ignore[i] == group)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
SCode scene3DObjectTypeCode()
{
    static const uint8_t tail[8] = {0x95, 0xeb, 0xfb, 0x1d, 0xf7, 0x1e, 0x42, 0xf4};
    return SCode(static_cast<int32_t>(0x079f1f2eu), 0xfd69, 0x46eb, tail);
}

C3DObject::C3DObject(CGroup* parent, CWorld* world) : Code(createCode()), m_parent(parent), m_world(world) {}

// The neighbours in the queue hold pointers to this object, so it has to unlink itself before its
// memory goes. While it is queued, its parent must still be alive here.
C3DObject::~C3DObject() { unlinkFromQueue(); }

CQelOB* C3DObject::getParent() { return m_parent; }

bool C3DObject::hasParent(CQelOB* candidate)
{
    if (!candidate)
        return false;
    // The walk starts at the parent, so an object is not its own ancestor; setGroup tests that
    // case separately.
    for (C3DObject* p = m_parent; p; p = p->m_parent)
        if (p == candidate)
            return true;
    return false;
}

void C3DObject::exchange(CTypeInterface* ti)
{
    if (!ti)
        return;
    ti->exchangeCode(&Code, SCode(), kExchangeArchived, CQelString(u"Code"), CQelString(), 0);
    // "UrCode" is exchanged as a code of zeros; a value read for it is dropped.
    SCode zero;
    ti->exchangeCode(&zero, SCode(), kExchangeArchived, CQelString(u"UrCode"), CQelString(), 0);
}

SCode C3DObject::GetTypeCode() { return scene3DObjectTypeCode(); }

int C3DObject::read(CStream* stream, int /*flags*/, int version)
{
    // Everything is read into locals and assigned once the whole record has arrived, so a short
    // record changes nothing. urCode starts from the present value because records before version
    // 10 do not carry it. The record takes 12 bytes in version 9 (8 + 4), 20 in version 10 (8 + 8
    // + 4) and 36 from version 11 (16 + 16 + 4).
    SCode code = Code;
    SCode urCode = UrCode;
    int32_t flags = 0;
    if (!stream || !scene_io::readCode(stream, &code, version) ||
        (version >= 10 && !scene_io::readCode(stream, &urCode, version)) || !scene_io::readInt(stream, &flags)) {
        qelLogLine("Scene object record is cut short");
        return kSceneReadShort;
    }
    Code = code;
    UrCode = urCode;
    m_flags = static_cast<uint32_t>(flags);
    return kSceneReadOk;
}

int C3DObject::write(CStream* stream, int /*flags*/, int version)
{
    writeCodeVersioned(stream, Code, version);
    // Files before version 10 have no second code: their readers would take
    // its bytes for the flags.
    if (version >= 10)
        writeCodeVersioned(stream, UrCode, version);
    stream->writeInt(static_cast<int32_t>(m_flags));
    return 0;
}

void C3DObject::setHidden(bool hidden)
{
    if (hidden)
        m_flags |= kFlagHidden;
    else
        m_flags &= ~kFlagHidden;
}

int C3DObject::isHidden() { return (m_flags & kFlagHidden) ? 1 : 0; }

void C3DObject::destroy()
{
    // Callers must not touch the object after this call, as either way may have deleted it.
    if (m_parent)
        m_parent->removeChild(this);
    else
        delete this;
}

CBox C3DObject::getBoundingBox()
{
    return CBox(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
}

C3DObject* C3DObject::create(CGroup* group) { return new C3DObject(group, group ? group->getWorld() : nullptr); }

bool C3DObject::setGroup(CGroup* group)
{
    if (group == m_parent)
        return true;
    // Checked before anything is changed. A loop in the parent chain would keep the walks in
    // hasParent and markChanged from ending.
    if (group && (group == static_cast<C3DObject*>(this) || group->hasParent(this))) {
        qelLogLine("A scene object cannot become a child of itself or of its own descendants");
        return false;
    }
    // unlinkFromQueue finds the queue through m_parent, so it has to run while that still names
    // the old group.
    if (m_parent) {
        unlinkFromQueue();
        m_parent->detachChild(this);
    }
    m_parent = group;
    if (group)
        group->addChild(this);
    return true;
}

void C3DObject::enqueueInParent()
{
    CGroup* parent = m_parent;
    if (!parent)
        return;
    // A queued object keeps its place in the order; its passes are just set back to 2. Appending
    // it again would corrupt the links.
    if (m_inQueue) {
        m_pendingPasses = 2;
        return;
    }
    UpdateControl<C3DObject, 0>& q = parent->getUpdateQueue();
    m_next = nullptr;
    m_previous = q.tail;
    if (q.tail)
        q.tail->m_next = this;
    else
        q.head = this;
    q.tail = this;
    ++q.count;
    m_inQueue = true;
    m_pendingPasses = 2;
    m_queueOwner = parent->getQueueOwnerPointer();
}

void C3DObject::markChanged()
{
    // The walk does not stop at an ancestor that is queued already, because its pending passes
    // have to be renewed too. The root has no parent, so its turn does nothing.
    for (C3DObject* o = this; o; o = o->m_parent)
        o->enqueueInParent();
}

void C3DObject::unlinkFromQueue()
{
    if (!m_inQueue || !m_parent)
        return;
    UpdateControl<C3DObject, 0>& q = m_parent->getUpdateQueue();
    // Head and tail move only when this object stands at that end. Taking B out of A, B, C joins A
    // to C, leaves both ends alone and lowers the count from 3 to 2.
    if (m_previous)
        m_previous->m_next = m_next;
    else if (q.head == this)
        q.head = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
    else if (q.tail == this)
        q.tail = m_previous;
    --q.count;
    m_next = m_previous = nullptr;
    m_inQueue = false;
    m_pendingPasses = 0;
    m_queueOwner = nullptr;
}

void printTransform(const CVector3& position, const CVector3& rotation, const CVector3& scale)
{
    std::cout << "P(" << position.x << ", " << position.y << ", " << position.z << ") - R(" << rotation.x << ", "
              << rotation.y << ", " << rotation.z << ") - S(" << scale.x << ", " << scale.y << ", " << scale.z << ")"
              << std::endl;
}
