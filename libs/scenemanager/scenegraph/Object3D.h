// C3DObject: the node of the world object tree (geometry, groups, lights,
// cameras, sounds, texts, hang-ins and joints all derive from it): object
// codes, parent group and world, flags, the links of its parent's update
// queue, the query stamp and the binary form. Also here: the intrusive update
// queue UpdateControl, the ray record that ray tests fill, the result codes
// of the scene readers and printTransform.
#pragma once

#include <cstdint>

#include "animation/Animation.h"
#include "core/QelOB.h"
#include "math/Box.h"
#include "math/Vector.h"

class CGroup;
class CWorld;
class C3DObject;

// Results of the binary scene readers.
enum : int {
    kSceneReadOk = 0,
    // The stream ended inside a record.
    kSceneReadShort = -1,
    // A count, size or mode that no writer produces.
    kSceneReadBadValue = -2,
};

// Head, tail and count of the objects waiting in a group's update queue; the
// links live in the objects. The second parameter names the link set.
template <class T, int Slot>
struct UpdateControl {
    T* head = nullptr;
    T* tail = nullptr;
    int32_t count = 0;
    void* owner = nullptr;
};

// The record that ray tests read and fill. A test records a hit only when its
// distance t satisfies 0 < t < bestDistance, and then writes distance, point,
// normal, object and parent group together (recordHit).
struct SRayRecord {
    CVector3 origin;
    CVector3 direction;
    CVector3 second;
    int32_t state0 = 0;
    int32_t state1 = 0;
    // Fields of the group test: the ray in the space of the group under test.
    CVector3 localOrigin;
    CVector3 localDirection;
    // Groups that the ray ignores (with everything below them).
    CGroup** ignore = nullptr;
    int32_t ignoreCount = 0;
    int32_t mask = -1;
    C3DObject* hitObject = nullptr;
    CGroup* hitGroup = nullptr;
    CVector3 hitPoint;
    CVector3 hitNormal;
    float bestDistance = 1e10f;
    int32_t subElement = 0;
    // Set by callers that want joint instances skipped.
    bool skipJointInstances = false;

    // Records the hit when 0 < t < bestDistance; answers whether it did.
    bool recordHit(float t, const CVector3& point, const CVector3& normal, C3DObject* object, CGroup* group);
    bool isIgnored(const CGroup* group) const;
};

class C3DObject : public ReferenceQelOB {
public:
    // Hidden bit of objects that are not groups.
    static constexpr uint32_t kFlagHidden = 0x2000;

    C3DObject(CGroup* parent, CWorld* world);
    // Leaves the parent's update queue when queued.
    ~C3DObject() override;
    C3DObject(const C3DObject&) = delete;
    C3DObject& operator=(const C3DObject&) = delete;

    // --- the framework protocol
    CQelOB* getParent() override;
    // True when the candidate is the parent group or any further ancestor.
    bool hasParent(CQelOB* candidate) override;
    void exchange(CTypeInterface* ti) override;
    SCode GetTypeCode() override;
    SCode getObjectCode() override { return Code; }
    // Object code, second code (version 10 on, in both directions), flags.
    // read returns
    // kSceneReadOk, or kSceneReadShort with a log line when the stream ends
    // inside the record (fields not reached keep their values).
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;

    // --- the scene protocol, in slot order
    virtual void prepare(int pass) {}
    virtual void intersectRay(SRayRecord* ray, CGroup* parent) {}
    virtual void setHidden(bool hidden);
    virtual int isHidden();
    virtual bool isPersistent() { return false; }
    // Without a parent the object deletes itself; with one the parent removes
    // (and so deletes) it.
    virtual void destroy();
    virtual void reservedSlot(int a, int b) {}
    virtual void handleAnimationMessage(SAnimationMessage& message) {}
    virtual void paint() {}
    virtual CBox getBoundingBox();

    // --- placement in the tree
    static C3DObject* create(CGroup* group);
    // Moves the object into the group (null: leaves it unparented). Refuses,
    // with a log line and false, a group that is this object or lies below it.
    bool setGroup(CGroup* group);
    CGroup* getParentGroup() const { return m_parent; }
    CWorld* getWorld() const { return m_world; }
    void setWorld(CWorld* world) { m_world = world; }
    // Queues the object in its parent's update queue and every ancestor in
    // its own parent's, up to the root.
    void markChanged();
    // Leaves the parent's update queue (pending passes and owner cleared).
    void unlinkFromQueue();

    SCode getCode() const { return Code; }
    void setObjectCode(const SCode& code) { Code = code; }
    uint32_t getFlags() const { return m_flags; }
    void setFlags(uint32_t flags) { m_flags = flags; }

    bool isQueued() const { return m_inQueue; }
    int32_t getPendingPasses() const { return m_pendingPasses; }
    void setPendingPasses(int32_t n) { m_pendingPasses = n; }
    void* getQueueOwner() const { return m_queueOwner; }
    C3DObject* getNextQueued() const { return m_next; }
    C3DObject* getPreviousQueued() const { return m_previous; }
    int32_t getQueryStamp() const { return m_queryStamp; }
    void setQueryStamp(int32_t stamp) { m_queryStamp = stamp; }

    SCode UrCode;
    SCode Code;

protected:
    // Appends the object at the tail of its parent's queue, or sets its
    // pending passes to 2 when it is queued already.
    void enqueueInParent();

    CGroup* m_parent = nullptr;
    CWorld* m_world = nullptr;
    uint32_t m_flags = 0;
    int32_t m_word = 5;
    int32_t m_pendingPasses = 0;
    void* m_queueOwner = nullptr;
    double m_value = 0.0;
    C3DObject* m_next = nullptr;
    C3DObject* m_previous = nullptr;
    bool m_inQueue = false;
    int32_t m_queryStamp = 0;

    friend class CGroup;
};

// The type code of C3DObject and of the subclasses that keep it.
SCode scene3DObjectTypeCode();

// "P(x, y, z) - R(x, y, z) - S(x, y, z)" and a new line on standard output.
void printTransform(const CVector3& position, const CVector3& rotation, const CVector3& scale);

namespace scene_io {
// A code of 16 bytes (version 11 on) or 8 bytes; on a short read the target
// keeps its value and the answer is false.
bool readCode(CStream* stream, SCode* target, int version);
bool readInt(CStream* stream, int32_t* target);
bool readByte(CStream* stream, uint8_t* target);
} // namespace scene_io
