/*
 * Keeps a counted list of animated values and turns those of a coordinate system into a matrix and
 * its inverse. The order of the list is also the order of the binary record, so the factory calls
 * in a constructor fix the format, and reading fills existing members instead of creating them.
 * Incoming messages and the setters for position and rotation raise a changed flag, and the
 * matrices are built when one is next asked for, on the matrix stack of a software engine. In
 * matrix cache mode a stored matrix takes the place of position, rotation and scale.
 */
#include "scenegraph/Animated.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "engine/SoftEngine.h"
#include "io/Stream.h"
#include "scenegraph/Object3D.h"
#include "scenegraph/World.h"

// ---------------------------------------------------------------------------
// CQelOBAnimated

CQelOBAnimated::CQelOBAnimated(CQelOB* owner) : m_owner(owner), m_code(createCode()) {}

// Gives back the one reference appendMember took for each entry; a member that somebody else still
// holds outlives the list.
CQelOBAnimated::~CQelOBAnimated()
{
    for (int32_t i = 0; i < m_count; ++i)
        if (m_members[i])
            m_members[i]->decRef();
    delete[] m_members;
}

ReferenceQelOB* CQelOBAnimated::getMember(int index) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    return m_members[index];
}

// Takes its own reference, so the list alone keeps a new member alive. Room is made in steps: the
// first append finds capacity 0 and allocates 1 + 20 = 21 slots, and the 22nd reallocates to 42.
void CQelOBAnimated::appendMember(ReferenceQelOB* member)
{
    member->incRef();
    const int32_t n = m_count + 1;
    if (n > m_capacity || m_capacity > n + 2 * kGrowStep) {
        const int32_t capacity = n + kGrowStep;
        auto** items = new ReferenceQelOB*[static_cast<size_t>(capacity)];
        for (int32_t i = 0; i < m_count; ++i)
            items[i] = m_members[i];
        // The slots past the count are null until a later append fills them.
        for (int32_t i = m_count; i < capacity; ++i)
            items[i] = nullptr;
        delete[] m_members;
        m_members = items;
        m_capacity = capacity;
    }
    m_members[m_count] = member;
    m_count = n;
}

CAnimationValueClass_float* CQelOBAnimated::addFloat()
{
    auto* v = new CAnimationValueClass_float(0.0f);
    v->setAnimated(true);
    v->setValueInfo(this, 0);
    appendMember(v);
    return v;
}

// The three components are marked animated while the triple's own flag ends up false.
// handleAnimationMessage looks at that flag, so a new triple gets no messages until somebody sets
// it.
C3DTriple* CQelOBAnimated::addTriple()
{
    auto* t = new C3DTriple();
    for (CAnimationValueClass_float* c : {&t->x, &t->y, &t->z})
        c->setAnimated(true);
    t->setValueInfo(this, 0);
    t->animated = false;
    appendMember(t);
    return t;
}

// Follows addTriple with four components: the vector itself is not flagged and stays out of the
// message passing at first.
CVector4Class* CQelOBAnimated::addVector4()
{
    auto* v = new CVector4Class();
    for (CAnimationValueClass_float* c : {&v->x, &v->y, &v->z, &v->w})
        c->setAnimated(true);
    v->setValueInfo(this, 0);
    v->animated = false;
    appendMember(v);
    return v;
}

CCSystem* CQelOBAnimated::addCoordinateSystem()
{
    auto* c = new CCSystem(this);
    appendMember(c);
    return c;
}

namespace {

// Writes or reads one member by its kind; other kinds and null entries are
// skipped.
int writeMember(ReferenceQelOB* m, CStream* stream, int flags, int version)
{
    // A null entry or an unknown kind writes no bytes, and readMember consumes none for it, so
    // both sides stay in step.
    if (!m)
        return 0;
    if (auto* f = dynamic_cast<CAnimationValueClass<float>*>(m))
        return f->write(stream, flags, version);
    if (auto* t = dynamic_cast<C3DTriple*>(m))
        return t->write(stream, flags, version);
    if (auto* v = dynamic_cast<CVector4Class*>(m))
        return v->write(stream, flags, version);
    if (auto* c = dynamic_cast<CCSystem*>(m))
        return c->write(stream, flags, version);
    return 0;
}

int readMember(ReferenceQelOB* m, CStream* stream, int flags, int version)
{
    if (!m)
        return kSceneReadOk;
    int rc = kSceneReadOk;
    if (auto* f = dynamic_cast<CAnimationValueClass<float>*>(m))
        rc = f->read(stream, flags, version);
    else if (auto* t = dynamic_cast<C3DTriple*>(m))
        rc = t->read(stream, flags, version);
    else if (auto* v = dynamic_cast<CVector4Class*>(m))
        rc = v->read(stream, flags, version);
    else if (auto* c = dynamic_cast<CCSystem*>(m))
        rc = c->read(stream, flags, version);
    // The value readers answer -1 for a damaged record.
    return rc == 0 ? kSceneReadOk : (rc == kSceneReadBadValue ? kSceneReadBadValue : kSceneReadShort);
}

} // namespace

// Up to version 6 the count follows the format number. From version 7 the object code follows it,
// and the count only where storesMemberCount answers true, which CCSystem does not.
int CQelOBAnimated::write(CStream* stream, int flags, int version)
{
    stream->writeInt(m_format);
    if (version <= 6) {
        stream->writeInt(m_count);
    } else {
        writeCodeVersioned(stream, m_code, version);
        if (storesMemberCount())
            stream->writeInt(m_count);
    }
    for (int32_t i = 0; i < m_count; ++i)
        writeMember(m_members[i], stream, flags, version);
    return 0;
}

// The record never adds members; it can only fill those the constructor made. On failure the
// values read so far stay in place, and the caller gets the code of the first damaged member.
int CQelOBAnimated::read(CStream* stream, int flags, int version)
{
    int32_t format = 0;
    if (!stream || !scene_io::readInt(stream, &format)) {
        qelLogLine("Animated object record is cut short");
        return kSceneReadShort;
    }
    m_format = format;
    int32_t n = m_count;
    if (version <= 6) {
        int32_t stored = 0;
        if (!scene_io::readInt(stream, &stored)) {
            qelLogLine("Animated object record is cut short");
            return kSceneReadShort;
        }
        if (stored < -1) {
            qelLogLine("Animated object record names a negative member count");
            return kSceneReadBadValue;
        }
        // A stored -1 means all members. Otherwise the smaller number counts: with 6 members, a
        // stored 3 fills the first three and a stored 9 fills six.
        if (stored != -1)
            n = std::min(stored, m_count);
    } else {
        SCode code = m_code;
        if (!scene_io::readCode(stream, &code, version)) {
            qelLogLine("Animated object record is cut short");
            return kSceneReadShort;
        }
        m_code = code;
        // From version 7 on a count is read past but not used; the loop below then covers every
        // member the object has.
        int32_t ignored = 0;
        if (storesMemberCount() && !scene_io::readInt(stream, &ignored)) {
            qelLogLine("Animated object record is cut short");
            return kSceneReadShort;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        const int rc = readMember(m_members[i], stream, flags, version);
        if (rc != kSceneReadOk) {
            qelLogLine("Animated object member " + std::to_string(i) + " is damaged");
            return rc;
        }
    }
    return kSceneReadOk;
}

// Floats always get the message, triples and vectors only while their own animated flag is set,
// and a nested coordinate system passes it on to its own members and marks itself changed.
void CQelOBAnimated::handleAnimationMessage(SAnimationMessage& message)
{
    for (int32_t i = 0; i < m_count; ++i) {
        ReferenceQelOB* m = m_members[i];
        if (!m)
            continue;
        if (auto* f = dynamic_cast<CAnimationValueClass<float>*>(m))
            f->receiveCommand(message);
        else if (auto* t = dynamic_cast<C3DTriple*>(m)) {
            if (t->animated)
                t->receiveCommand(message);
        } else if (auto* v = dynamic_cast<CVector4Class*>(m)) {
            if (v->animated)
                v->receiveCommand(message);
        } else if (auto* c = dynamic_cast<CCSystem*>(m))
            c->handleAnimationMessage(message);
    }
}

// ---------------------------------------------------------------------------
// CCSystem

CCSystem::CCSystem(CQelOB* owner) : CQelOBAnimated(owner)
{
    // These six calls fix the record: position, rotation, scale, w, then the two extra triples.
    // Reordering them would make stored files load into the wrong values. The pointers are
    // borrowed from the member list, which holds the references.
    m_position = addTriple();
    m_rotation = addTriple();
    m_scale = addTriple();
    // Scale has to start at 1 in both the base and the current value; with the 0 that addFloat
    // gives its floats, buildMatrix would flatten everything to a point.
    for (CAnimationValueClass_float* c : {&m_scale->x, &m_scale->y, &m_scale->z}) {
        c->setBaseValue(1.0f);
        c->setValue(1.0f);
    }
    m_w = addFloat();
    m_extra0 = addTriple();
    m_extra1 = addTriple();
}

// Only the cache is owned directly; the values belong to the member list and are released by the
// base destructor.
CCSystem::~CCSystem() { delete m_matrixCache; }

// The members are written with flags 1, whatever the caller passed. The mode goes out as one byte,
// which holds the three modes 1, 6 and 8.
int CCSystem::write(CStream* stream, int /*flags*/, int version)
{
    CQelOBAnimated::write(stream, 1, version);
    // Before version 5 the record ends after the members, as it is read.
    if (version < 5)
        return 0;
    stream->writeUChar(storedByte0);
    stream->writeUChar(static_cast<uint8_t>(m_mode));
    stream->writeUChar(storedByte1);
    stream->writeUChar(storedByte2);
    writeCodeVersioned(stream, storedCode, version);
    return 0;
}

int CCSystem::read(CStream* stream, int flags, int version)
{
    // Raised before reading, because even a record that breaks off may already have altered some
    // members.
    m_changed = true;
    const int rc = CQelOBAnimated::read(stream, flags, version);
    if (rc != kSceneReadOk)
        return rc;
    if (version >= 5) {
        // The tail is read into locals and stored only when all of it has arrived, so a short tail
        // leaves the mode, the stored bytes and the code as they were.
        uint8_t b0 = 0, mode = 0, b1 = 0, b2 = 0;
        SCode code = storedCode;
        if (!scene_io::readByte(stream, &b0) || !scene_io::readByte(stream, &mode) ||
            !scene_io::readByte(stream, &b1) || !scene_io::readByte(stream, &b2) ||
            !scene_io::readCode(stream, &code, version)) {
            qelLogLine("Coordinate system record is cut short");
            return kSceneReadShort;
        }
        storedByte0 = b0;
        m_mode = mode;
        m_modeAtLoad = mode;
        storedByte1 = b1;
        storedByte2 = b2;
        storedCode = code;
    }
    return kSceneReadOk;
}

void CCSystem::handleAnimationMessage(SAnimationMessage& message)
{
    CQelOBAnimated::handleAnimationMessage(message);
    m_changed = true;
}

// Compares bits and not numbers: 0.0 and -0.0 count as different, and a NaN equals itself when the
// bits agree. The mode must match too, since the same numbers mean something else in another mode.
bool CCSystem::holdsQuaternionPose(const CVector3& position, const CVector4& q, const CVector3& scale) const
{
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const CVector3 held = getPosition();
    const CVector4 heldQ = getQuaternion();
    const CVector3 heldScale = getScale();
    if (m_mode != kModeQuaternion || !same(held, position) || !same(heldQ, q) || !same(heldScale, scale))
        return false;
    // setPosition also moves the matrix cache.
    return !m_matrixCache || same(m_matrixCache->getPosition(), position);
}

// The rotation triple serves both forms, so x, y and z are quaternion parts only in quaternion
// mode; in Euler mode the same triple holds angles.
CVector4 CCSystem::getQuaternion() const
{
    const CVector3 r = getRotation();
    return CVector4(r.x, r.y, r.z, m_w->getValue());
}

// In matrix cache mode buildMatrix uses the cache alone, so the translation has to be moved there
// as well or the new position would not show.
void CCSystem::setPosition(const CVector3& v)
{
    m_position->setValue(v);
    if (m_matrixCache)
        m_matrixCache->setPosition(v);
    m_changed = true;
}

// Leaves w untouched, as it plays no part in Euler mode.
void CCSystem::setEulerRotation(const CVector3& v)
{
    m_mode = kModeEuler;
    m_rotation->setValue(v);
    m_changed = true;
}

void CCSystem::setQuaternion(const CVector4& q)
{
    m_mode = kModeQuaternion;
    m_rotation->setComponents(q.x, q.y, q.z);
    m_w->setValue(q.w);
    m_changed = true;
}

void CCSystem::setRotation(const SRotationValue& r)
{
    if (r.isQuaternion != 0)
        setQuaternion(CVector4(r.x, r.y, r.z, r.w));
    else
        setEulerRotation(CVector3(r.x, r.y, r.z));
}

// Does not raise the changed flag, so a caller that needs the new scale at once must call
// markChanged, as the setter of CGroup does.
void CCSystem::setScale(const CVector3& v) { m_scale->setValue(v); }

// Creates the cache on first use and keeps ownership. The cache counts in buildMatrix only once
// the mode is set to kModeMatrixCache.
CMatrix* CCSystem::getMatrixCache()
{
    if (!m_matrixCache)
        m_matrixCache = new CMatrix();
    return m_matrixCache;
}

C3DEngine* CCSystem::matrixEngine()
{
    // The owner chain: a system's owner is its group or camera, or an
    // animated object that is itself owned.
    CQelOB* owner = m_owner;
    // Climbs through nested animated owners until the first scene object, which ends the search
    // whether or not it has a world. The limit of 64 steps ends a chain of owners that loops. A
    // null answer makes updateMatrix fall back to the shared engine.
    for (int depth = 0; owner && depth < 64; ++depth) {
        if (auto* object = dynamic_cast<C3DObject*>(owner)) {
            if (object->getWorld())
                return object->getWorld()->getSoftEngine();
            break;
        }
        auto* animated = dynamic_cast<CQelOBAnimated*>(owner);
        owner = animated ? animated->getOwner() : nullptr;
    }
    return nullptr;
}

namespace {

// The engine of coordinate systems outside any world (main thread only, as
// the whole scene graph).
CSoftEngine* processEngine()
{
    // Built on first use and kept for the life of the process by the reference taken here.
    static CSoftEngine* engine = [] {
        auto* e = new CSoftEngine(nullptr);
        e->incRef();
        return e;
    }();
    return engine;
}

} // namespace

// Overwrites the top stack entry, so the caller must have pushed one. The parts are multiplied as
// translation, rotation, scale, which means a point is scaled first and moved last. A mode other
// than the three known ones builds without rotation.
void CCSystem::buildMatrix(C3DEngine* engine)
{
    engine->loadIdentity();
    if (m_mode == kModeMatrixCache && m_matrixCache) {
        engine->multMatrix(m_matrixCache);
    } else {
        const CVector3 p = getPosition();
        engine->translate(p.x, p.y, p.z);
        if (m_mode == kModeEuler) {
            const CVector3 r = getRotation();
            engine->rotate(r.x, r.y, r.z);
        } else if (m_mode == kModeQuaternion) {
            CMatrix q;
            q.SetRotateQuaternion(getQuaternion());
            engine->multMatrix(&q);
        }
        const CVector3 s = getScale();
        engine->scale(s.x, s.y, s.z);
    }
    engine->getInverseMatrix(&m_inverse);
    engine->getMatrix(&m_matrix);
}

void CCSystem::updateMatrix()
{
    // Cleared before the build, so when no stack entry is left the failure is logged once per
    // change and the former matrices stay in use.
    m_changed = false;
    C3DEngine* engine = matrixEngine();
    if (!engine || !engine->pushMatrix()) {
        // A full stack would make the push a no-op and the pop take the
        // caller's entry: use the engine of the process instead.
        engine = processEngine();
        if (!engine->pushMatrix()) {
            qelLogLine("Coordinate system: no matrix stack entry left");
            return;
        }
    }
    buildMatrix(engine);
    engine->popMatrix();
}

// The reference points at the member itself; the next rebuild changes what it shows.
const CMatrix& CCSystem::getMatrix()
{
    ensureMatrix();
    return m_matrix;
}

const CMatrix& CCSystem::getInverseMatrix()
{
    ensureMatrix();
    return m_inverse;
}

void CCSystem::multInto(C3DEngine* engine)
{
    // Runs before the multiplication because a rebuild may push and pop on this very engine;
    // afterwards the caller's entry is on top again.
    ensureMatrix();
    if (engine)
        engine->multMatrix(&m_matrix);
}

CVector3 CCSystem::transformPoint(const CVector3& p)
{
    ensureMatrix();
    return m_matrix.TransformP(p);
}

CVector3 CCSystem::transformPointInverse(const CVector3& p)
{
    ensureMatrix();
    return m_inverse.TransformP(p);
}

// Elements 3, 7 and 11 are the translation and each column of the upper 3 x 3 is a scaled axis.
// The stored scale is left alone, which the caller must want if m carries another one.
void CCSystem::setFromMatrixKeepScale(const CMatrix& m)
{
    const CVector3 position(m.m[3], m.m[7], m.m[11]);
    m_position->setValue(position);
    if (m_matrixCache)
        m_matrixCache->setPosition(position);
    // The rotation of a scaled matrix: its columns divided by their lengths.
    CMatrix r = m;
    for (int c = 0; c < 3; ++c) {
        const float len = std::sqrt(m.m[c] * m.m[c] + m.m[4 + c] * m.m[4 + c] + m.m[8 + c] * m.m[8 + c]);
        // A column (0, 2, 0) has length 2 and becomes (0, 1, 0). A column of almost no length is
        // kept as it is instead of being divided by nearly zero.
        if (len > 1e-12f)
            for (int row = 0; row < 3; ++row)
                r.m[4 * row + c] = m.m[4 * row + c] / len;
    }
    r.m[3] = r.m[7] = r.m[11] = 0.0f;
    const CVector4 q = r.GetRotationAsQuaternion();
    m_mode = kModeQuaternion;
    m_rotation->setComponents(q.x, q.y, q.z);
    m_w->setValue(q.w);
    m_changed = true;
}

// The scale is stored last without raising the flag, which works because the call above has
// already raised it. Lengths are never negative, so a mirrored matrix gives positive scales.
void CCSystem::setFromMatrix(const CMatrix& m)
{
    setFromMatrixKeepScale(m);
    auto column = [&m](int c) {
        return std::sqrt(m.m[c] * m.m[c] + m.m[4 + c] * m.m[4 + c] + m.m[8 + c] * m.m[8 + c]);
    };
    m_scale->setComponents(column(0), column(1), column(2));
}

// Tries 72 x 72 x 72 = 373,248 matrices, so it is far too slow for use in each frame. Angles run
// from 0 to 355 degrees, and the first of several equally near candidates wins.
void CCSystem::fitEulerToMatrix(const CMatrix& m)
{
    setFromMatrix(m);
    const CVector3 p = getPosition();
    const CVector3 s = getScale();
    // If no candidate comes closer than this, the angles stay at zero.
    float best = 10000.0f;
    CVector3 winner(0.0f, 0.0f, 0.0f);
    // The candidates are built as updateMatrix builds a mode 1 matrix:
    // translation, the Euler rotation, then the scale.
    for (int x = 0; x < 360; x += 5)
        for (int y = 0; y < 360; y += 5)
            for (int z = 0; z < 360; z += 5) {
                CMatrix c;
                c.Translation(p.x, p.y, p.z);
                c.Rotate(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
                c.Scal(s.x, s.y, s.z);
                const float d = c.numericalDistance(m);
                if (d < best) {
                    best = d;
                    winner = CVector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
                }
            }
    // Also switches the mode back to Euler, since setFromMatrix left it at quaternion.
    setEulerRotation(winner);
    m_changed = true;
}

// ---------------------------------------------------------------------------
// CLMatPos

int CLMatPos::write(CStream* stream, int /*flags*/, int version)
{
    // A zero stands where read skips an integer. The word is not stored but reset to 0 by writing.
    stream->writeInt(0);
    writeCodeVersioned(stream, code, version);
    word = 0;
    return 0;
}

// The code is assigned only after both fields arrived; the leading integer is dropped.
int CLMatPos::read(CStream* stream, int /*flags*/, int version)
{
    int32_t unused = 0;
    SCode c = code;
    if (!stream || !scene_io::readInt(stream, &unused) || !scene_io::readCode(stream, &c, version)) {
        qelLogLine("L-system entry is cut short");
        return kSceneReadShort;
    }
    code = c;
    return kSceneReadOk;
}
