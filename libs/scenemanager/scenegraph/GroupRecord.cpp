// The group record: CGroup::read and CGroup::write, the object factory by
// type id, the visibility tree stored with solid-world groups, and the
// numbering of a skeleton that reading a root joint triggers.
//
// The reader checks every count against the bytes the stream still holds
// (when it knows them) before it allocates, bounds the nesting of group
// records and visibility nodes, and treats a collision kind outside 1..4 or a
// visibility-leaf object without class as a corrupt record: the read stops
// with kSceneReadBadValue, which every enclosing group passes on. The writer
// writes exactly what the reader reads back at the version it is given.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "collision/CollisionObject.h"
#include "animation/AnimationManager.h"
#include "core/Log.h"
#include "io/Stream.h"
#include "scenegraph/AnalyticalObject.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Camera.h"
#include "scenegraph/Group.h"
#include "scenegraph/HangIn.h"
#include "scenegraph/Joint.h"
#include "scenegraph/KDVisTree.h"
#include "scenegraph/LSystem.h"
#include "scenegraph/Light.h"
#include "scenegraph/NURBS.h"
#include "scenegraph/Polygon.h"
#include "scenegraph/Sound.h"
#include "scenegraph/Terrain.h"
#include "scenegraph/Text.h"
#include "scenegraph/TriModel.h"
#include "scenegraph/Vertices.h"
#include "scenegraph/World.h"
#include "text/TextConvert.h"

namespace {

// Caps on counts of a record, beyond the check against the data.
constexpr int64_t kMaxChildren = 1 << 20;
constexpr int64_t kMaxAnimations = 1 << 16;
constexpr int64_t kMaxCollisionObjects = 1 << 16;
constexpr int64_t kMaxControllers = 1 << 12;
constexpr int64_t kMaxBoneConnections = 1 << 16;
constexpr int64_t kMaxUserTextBytes = 1 << 24;
constexpr int64_t kMaxLeafBytes = 1 << 24;
constexpr int64_t kMaxLeafIndices = 1 << 20;
// Old names: a length byte and a field of this many bytes.
constexpr int kOldNameBytes = 20;
// Smallest records, for the count checks: a collision object, a bone
// connection (two matrices and a string length), an animation entry.
constexpr int64_t kMinCollisionBytes = 4 + 32;
// The 128 bytes are two matrices of 16 four-byte floats, as readMatrix takes them, and the 4 is
// the length of an empty name. A count of 10 therefore needs at least 1320 bytes to be believable.
constexpr int64_t kMinConnectionBytes = 128 + 4;
constexpr int64_t kMinAnimationBytes = 8;

// Group records being read on this thread (nesting bound).
thread_local int g_recordDepth = 0;

// CGroup::read creates one after its depth check, so a refused record is not counted. The
// destructor runs on every early return, which keeps the thread's counter balanced when a nested
// read fails.
struct DepthGuard {
    DepthGuard() { ++g_recordDepth; }
    ~DepthGuard() { --g_recordDepth; }
};

// Returns the error code itself, so callers can log and leave in a single return statement.
int bad(const std::string& what)
{
    qelLogLine("Group record: " + what + "; the record is treated as corrupt");
    return kSceneReadBadValue;
}

int shortRecord()
{
    qelLogLine("Group record is cut short");
    return kSceneReadShort;
}

// The float travels as the bit pattern of a 32-bit integer and is reinterpreted, not converted. On
// failure the target keeps its old value.
bool readFloat(CStream* stream, float* target)
{
    int32_t bits = 0;
    if (!scene_io::readInt(stream, &bits))
        return false;
    *target = std::bit_cast<float>(bits);
    return true;
}

// Values are gathered in a local array first, so a stream that ends halfway through leaves the
// caller's matrix as it was.
bool readMatrix(CStream* stream, CMatrix& m)
{
    float values[16];
    for (float& v : values)
        if (!readFloat(stream, &v))
            return false;
    std::memcpy(m.m, values, sizeof values);
    return true;
}

// Writes the elements in storage order, which is the order readMatrix copies them back in.
void writeMatrix(CStream* stream, const CMatrix& m)
{
    for (float v : m.m)
        stream->writeFloat(v);
}

// A count that must fit the data: false (with the log line) when it cannot.
bool countFits(CStream* stream, int32_t count, int64_t recordBytes, int64_t limit, const char* what)
{
    if (scene_io::fitsInStream(stream, count, recordBytes, limit))
        return true;
    qelLogLine(std::string("Group record: ") + what + " count " + std::to_string(count) + " does not fit the data");
    return false;
}

// Strings as readStringVersioned reads them: narrow below version 12.
void writeText(CStream* stream, const CQelString& text, int version)
{
    if (version >= 12) {
        writeStringVersioned(stream, text, version);
        return;
    }
    // The stored length is the byte count after conversion, so it is taken from the narrow string
    // and not from the UTF-16 text. An empty text is just a length of 0 with no bytes after it.
    const std::string narrow = utf16ToCp1252(std::u16string_view(text.c_str(), static_cast<size_t>(text.length())));
    stream->writeInt(static_cast<int32_t>(narrow.size()));
    if (!narrow.empty())
        stream->write(narrow.data(), static_cast<int>(narrow.size()));
}

bool readText(CStream* stream, CQelString& text, int version)
{
    // Success is judged by the state of the stream, so an error that was already set before this
    // call also makes it fail.
    readStringVersioned(stream, text, version);
    return !stream->hasError();
}

// Position, rotation and scale of the coordinate system as three triples.
int readTriples(CStream* stream, CCSystem* system, int flags, int version)
{
    // A negative result is passed on as it is, while any positive one becomes kSceneReadShort. The
    // first failure stops the loop, so markChanged is reached only when all three triples were
    // read.
    for (C3DTriple* t : {system->positionTriple(), system->rotationTriple(), system->scaleTriple()})
        if (const int r = t->read(stream, flags, version); r != 0)
            return r < 0 ? r : kSceneReadShort;
    system->markChanged();
    return kSceneReadOk;
}

void writeTriples(CStream* stream, CCSystem* system, int flags, int version)
{
    for (C3DTriple* t : {system->positionTriple(), system->rotationTriple(), system->scaleTriple()})
        t->write(stream, flags, version);
}

// From version 5 the system reads its own record; up to version 4 there are only the three bare
// triples. Either way the caller gets kSceneReadOk, a negative code or kSceneReadShort.
int readSystem(CStream* stream, CCSystem* system, int flags, int version)
{
    if (version > 4) {
        const int r = system->read(stream, flags, version);
        return r == kSceneReadOk ? r : (r < 0 ? r : kSceneReadShort);
    }
    return readTriples(stream, system, flags, version);
}

// Must switch at the same version as readSystem, otherwise everything after the system in the
// record is read from the wrong position.
void writeSystem(CStream* stream, CCSystem* system, int flags, int version)
{
    if (version > 4)
        system->write(stream, flags, version);
    else
        writeTriples(stream, system, flags, version);
}

// Null means the kind has no class. The caller must treat that as corrupt, because without a class
// nothing knows how many bytes the object takes.
CCollisionObject* collisionForKind(int32_t kind)
{
    switch (kind) {
    case CGroup::kRecordCube: return createCollisionObject(CCollisionObject::Cube);
    case CGroup::kRecordSphere: return createCollisionObject(CCollisionObject::Sphere);
    case CGroup::kRecordCylinder: return createCollisionObject(CCollisionObject::Cylinder);
    case CGroup::kRecordCappedCylinder: return createCollisionObject(CCollisionObject::CappedCylinder);
    default: return nullptr;
    }
}

// The inverse of collisionForKind. Zero marks an object that has no record kind; writeContent
// leaves such objects out of both the count and the data.
int32_t kindOfCollision(const CCollisionObject& object)
{
    switch (object.kind()) {
    case CCollisionObject::Cube: return CGroup::kRecordCube;
    case CCollisionObject::Sphere: return CGroup::kRecordSphere;
    case CCollisionObject::CappedCylinder: return CGroup::kRecordCappedCylinder;
    case CCollisionObject::Cylinder: return CGroup::kRecordCylinder;
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
CVertices* CGroup::getVertexList() const { return m_vertexList.get(); }

// The buffer is cleared first, so a shorter text leaves no remains of the previous one. Longer
// text is cut at the buffer size, and a text that fills the buffer has no terminating zero: use
// the size as the bound when reading it. Null just clears.
void CGroup::setUserText(const char* text)
{
    std::memset(m_userText, 0, sizeof m_userText);
    if (text)
        std::memcpy(m_userText, text, std::min(std::strlen(text), sizeof m_userText));
}

// A joint gets the matrices a second time in its own fields, and CGroup::write takes them from
// there. Setting only the group's fields on a joint would therefore be lost on saving.
void CGroup::setBoneMatrices(const CMatrix& bone, const CMatrix& inverse)
{
    m_boneMatrix = bone;
    m_boneInverse = inverse;
    if (auto* joint = dynamic_cast<CJoint*>(this)) {
        joint->setBindMatrix(bone);
        joint->setInverseBindMatrix(inverse);
    }
}

// The order of the tests matters. A joint is itself a group, so it has to be recognised before the
// group test or it would be stored as a plain group and lose its skeleton role. A new class
// derived from one listed here needs its test ahead of its base.
int32_t CGroup::typeIdOf(C3DObject* object)
{
    if (!object)
        return -1;
    if (dynamic_cast<CPolygon*>(object))
        return kTypePolygon;
    if (dynamic_cast<CJoint*>(object))
        return kTypeJoint;
    if (dynamic_cast<CGroup*>(object))
        return kTypeGroup;
    if (dynamic_cast<CCamera*>(object))
        return kTypeCamera;
    if (dynamic_cast<CLight*>(object))
        return kTypeLight;
    if (dynamic_cast<CHangIn*>(object))
        return kTypeHangIn;
    if (dynamic_cast<CText*>(object))
        return kTypeText;
    // A terrain stores nothing of its own in the record (its data lives in
    // its segment files) and a triangle model is never written back, so
    // neither has a record the reader could read back.
    if (dynamic_cast<CLSystem*>(object))
        return kTypeLSystem;
    if (dynamic_cast<CNURBSSurface*>(object))
        return kTypeNURBSSurface;
    if (dynamic_cast<CNURBSCurve*>(object))
        return kTypeNURBSCurve;
    if (dynamic_cast<CAnalyticalObject*>(object))
        return kTypeAnalytical;
    if (dynamic_cast<CSound*>(object))
        return kTypeSound;
    // A plain persistent polygon (what a model document's mesh makes) has
    // exactly the polygon's record: it is stored as one and reads back as a
    // polygon, instead of leaving its corners out of the file.
    if (typeid(*object) == typeid(C3DPersistent))
        return kTypePolygon;
    // The caller stores -1 as a bare type id with no record behind it. On reading, createChild
    // finds no class for it and the child is passed over.
    return -1;
}

// The vertex list is the one the new object's corners refer to: the group's list for plain
// children, the leaf's list for objects read inside a visibility leaf.
C3DObject* CGroup::createChild(CVertices* vertexList, int typeId, CStream* /*stream*/, int /*flags*/, int /*version*/)
{
    CWorld* world = getWorld();
    C3DObject* object = nullptr;
    switch (typeId) {
    case kTypePolygon: object = new CPolygon(this, world, vertexList); break;
    case kTypeGroup: object = new CGroup(this, world); break;
    case kTypeLight: object = new CLight(this, world); break;
    case kTypeCamera: object = new CCamera(this, world); break;
    case kTypeSound: object = new CSound(this, world); break;
    case kTypeText: object = new CText(this, world); break;
    case kTypeTerrain: object = new CTerrain(this, world, vertexList); break;
    case kTypeTriModel: object = new CTriModel(this, world, vertexList); break;
    case kTypeLSystem: object = new CLSystem(this, world, vertexList); break;
    case kTypeNURBSSurface: object = new CNURBSSurface(this, world, vertexList); break;
    case kTypeNURBSCurve: object = new CNURBSCurve(this, world, vertexList); break;
    case kTypeAnalytical: object = new CAnalyticalObject(this, world, vertexList); break;
    case kTypeJoint: object = new CJoint(this, world); break;
    case kTypeHangIn: object = new CHangIn(this, world); break;
    default: return nullptr;
    }
    // The object joins the children before its record is read, so its index follows the order in
    // the stream. If its read then fails, it is still attached to this group.
    addChild(object);
    return object;
}

// ---------------------------------------------------------------------------
int CGroup::read(CStream* stream, int flags, int version)
{
    if (!stream)
        return shortRecord();
    // The counter is 0 for the outermost group, so exactly kMaxRecordDepth records can be open at
    // once. The test stands before the guard because a refused record must not raise the counter.
    if (g_recordDepth >= kMaxRecordDepth)
        return bad("groups nest deeper than " + std::to_string(kMaxRecordDepth));
    DepthGuard guard;

    // The base record comes first in the stream, and the optional parts below are chosen by
    // testing m_flags after it has been read.
    if (const int r = C3DObject::read(stream, flags, version); r != kSceneReadOk)
        return r;
    if (getWorld() && getWorld()->isLoading())
        m_groupFlags |= kGroupWorldLoading;
    else
        m_groupFlags &= ~kGroupWorldLoading;

    if (const int r = readSystem(stream, m_system, flags, version); r != kSceneReadOk)
        return r;
    // The number of animations is asked for through a message that the system answers in
    // count.count. The flag is only ever set here; a system without any does not clear it.
    SAnimationMessage count;
    count.code = 4;
    m_system->handleAnimationMessage(count);
    if (count.count != 0)
        m_groupFlags |= kGroupAnimatedSystem;

    // Names.
    if (version > 2) {
        if (!readText(stream, m_name, version))
            return shortRecord();
    } else {
        // Old records always hold the full field, whatever the length byte says, so all of it is
        // consumed. The name ends at the stored length, at the field size or at the first zero
        // byte, whichever comes first: length 5 with the bytes "ab", 0 gives "ab".
        uint8_t length = 0;
        char field[kOldNameBytes];
        if (!scene_io::readByte(stream, &length) || !scene_io::readExact(stream, field, kOldNameBytes))
            return shortRecord();
        const size_t n = std::min<size_t>(length, kOldNameBytes);
        const std::u16string name = cp1252ToUtf16(std::string_view(field, strnlen(field, n)));
        m_name.assign(name.data(), static_cast<int>(name.size()));
    }
    // Read only to move past it. The writer puts an empty text here under the same flag.
    if (m_flags & kFlagExtraText) {
        CQelString ignored;
        if (!readText(stream, ignored, version))
            return shortRecord();
    }
    // Reset before the version test, so a record of version 15 or lower, which has no such byte,
    // counts as having its content.
    m_contentOmitted = false;
    if (version > 15) {
        uint8_t omitted = 0;
        if (!readText(stream, m_secondName, version) || !scene_io::readByte(stream, &omitted))
            return shortRecord();
        m_contentOmitted = omitted != 0;
    }

    // Animation controllers.
    m_animationControllers.clear();
    if (m_flags & kFlagOldTriples) {
        auto* system = new CCSystem(this);
        // Handed to the list before it is read, so that a failed read does not leave it without an
        // owner. It goes in ahead of any systems the counted list below brings.
        m_animationControllers.add(system);
        if (const int r = readTriples(stream, system, flags, version); r != kSceneReadOk)
            return r;
        m_flags &= ~0x80u;
    }
    if (m_flags & kFlagControllers) {
        int32_t n = 0;
        if (!scene_io::readInt(stream, &n))
            return shortRecord();
        if (!countFits(stream, n, 4, kMaxControllers, "coordinate system"))
            return kSceneReadBadValue;
        for (int32_t i = 0; i < n; ++i) {
            auto* system = new CCSystem(this);
            m_animationControllers.add(system);
            if (const int r = readSystem(stream, system, flags, version); r != kSceneReadOk)
                return r;
        }
    }
    // This integer is consumed and ignored; the writer stores -1 in its place.
    int32_t unused = 0;
    if (!scene_io::readInt(stream, &unused))
        return shortRecord();

    // CGroup::write applies the same condition. If the two ever differ, one side expects a content
    // block the other does not have, and all later fields are misread.
    const bool hasContent = !(m_flags & kFlagContentSharing) && !(version > 15 && m_contentOmitted);
    if (hasContent)
        if (const int r = readContent(stream, flags, version, g_recordDepth); r != kSceneReadOk)
            return r;

    // The box is marked stale first, because the children read above have changed what it must
    // enclose.
    m_groupFlags |= kGroupBoundsDirty;
    updateBoundingBox();

    if (m_flags & kFlagSolidWorld) {
        // The tree is installed before its nodes are read, and the root is set even when
        // readVisNode fails. Nodes that were already created then belong to the tree on the error
        // path too.
        auto* tree = new CKDVisTree(this, new CKDGroupAccess(this));
        setVisibilityTree(tree);
        CKDElement* root = nullptr;
        const int r = readVisNode(stream, flags, version, root, 0);
        tree->setRoot(root);
        if (r != kSceneReadOk)
            return r;
        // Reading the leaves added more children to the group after the first update, so the box
        // is brought up to date again.
        updateBoundingBox();
    }
    // Built after both the content and the visibility leaves, since leaf objects become children
    // as well and must be there when the tree is built.
    if (!isMainGroup()) {
        auto* tree = new CKDTree(this, new CKDGroupAccess(this));
        setPickTree(tree);
        tree->build();
    }

    // User text.
    if (m_flags & kFlagUserText) {
        int32_t n = 0;
        if (!scene_io::readInt(stream, &n))
            return shortRecord();
        if (!countFits(stream, n, 1, kMaxUserTextBytes, "user text byte"))
            return kSceneReadBadValue;
        std::memset(m_userText, 0, sizeof m_userText);
        // Keeps at most kUserTextBytes and skips the rest, so the stream ends up behind the whole
        // text. A text 10 bytes too long loses those 10; a shorter one leaves the tail of the
        // buffer zero.
        const int32_t kept = std::min<int32_t>(n, kUserTextBytes);
        if (!scene_io::readExact(stream, m_userText, kept) || !scene_io::skipExact(stream, n - kept))
            return shortRecord();
    }
    // The bytes of this system still have to be consumed to reach the next field. The result is
    // held only by the local reference and goes away with it.
    if (m_flags & kFlagOldSystem) {
        qel_refptr<CCSystem> dropped = new CCSystem(this);
        if (const int r = dropped->read(stream, flags, version); r != kSceneReadOk)
            return r < 0 ? r : kSceneReadShort;
    }
    // Called whether or not the flag is set, because without it readSkinning resets the bone
    // matrices and the controller.
    if (const int r = readSkinning(stream, version); r != kSceneReadOk)
        return r;
    if (m_flags & kFlagContentSharing)
        if (!scene_io::readCode(stream, &m_sourceObjectCode, version))
            return shortRecord();
    if (m_flags & kFlagExtraFloats) {
        float a = 0.0f, b = 0.0f;
        // The leading integer is ignored, and the writer stores 0 there. The floats are applied
        // only after both have been read.
        if (!scene_io::readInt(stream, &unused) || !readFloat(stream, &a) || !readFloat(stream, &b))
            return shortRecord();
        setExtraFloats(a, b);
    }

    // Set late so that it replaces an earlier type, such as the kCollisionObjects that readVisNode
    // gives a leaf's group before reading it. The name test comes second, so a solid-world group
    // named TERRAIN ends up with kCollisionTerrain.
    if (m_flags & kFlagSolidWorld)
        m_collisionType = kCollisionMesh;
    if (m_name == CQelString(u"TERRAIN"))
        m_collisionType = kCollisionTerrain;

    // Reached only when the whole record was read, so a group whose read failed is never
    // registered with the world from here.
    refreshReference();
    if (getWorld())
        getWorld()->registerSharedGroup(this);
    return kSceneReadOk;
}

// Reads the vertex list, the children, the animations and then the collision objects. The vertex
// list has to come first because the children are created with a pointer to it.
int CGroup::readContent(CStream* stream, int flags, int version, int /*depth*/)
{
    // Two kinds of record hold no list here: those up to version 6, and solid-world groups, whose
    // lists are stored in the visibility leaves. writeContent uses the same test.
    if (version > 6 && !(m_flags & kFlagSolidWorld))
        if (const int r = m_vertexList->read(stream, flags, version); r != kSceneReadOk)
            return r;

    int32_t n = 0;
    if (!scene_io::readInt(stream, &n))
        return shortRecord();
    // Four bytes per child is the lower bound, since a child without a record is nothing but its
    // type id.
    if (!countFits(stream, n, 4, kMaxChildren, "child"))
        return kSceneReadBadValue;
    for (int32_t i = 0; i < n; ++i) {
        int32_t type = 0;
        if (!scene_io::readInt(stream, &type))
            return shortRecord();
        // An id without class uses up a turn of the loop but adds no child. Of the ids 1st known,
        // 2nd -1, 3rd known, the third therefore becomes the second child, which is what the index
        // numbering in planSolidWorld relies on.
        C3DObject* object = createChild(m_vertexList.get(), type, stream, flags, version);
        if (!object)
            continue;
        if (const int r = object->read(stream, flags, version); r != kSceneReadOk)
            return r < 0 ? r : kSceneReadShort;
        // Only the topmost joint starts the numbering: if this group is a joint itself, the call
        // is left to the group above the skeleton. By now the joint's whole subtree has been read,
        // so all joints can be collected in one go.
        if (type == kTypeJoint && !isJoint())
            static_cast<CJoint*>(object)->numberSkeleton();
        // Each match overwrites the pointer, so with several such texts the last one read is kept.
        if (type == kTypeText)
            if (auto* text = static_cast<CText*>(object); text->getName() == CQelString(u"EINFO"))
                m_entityInformation = text;
        // The light's record is read in full before it is dropped, because the stream must stand
        // at the next child. This is the last use of the object in the loop, as it may be gone
        // after the removal.
        if ((flags & 0x8) && dynamic_cast<CLight*>(object))
            removeChild(object);
    }

    int32_t m = 0;
    if (!scene_io::readInt(stream, &m))
        return shortRecord();
    if (!countFits(stream, m, kMinAnimationBytes, kMaxAnimations, "animation"))
        return kSceneReadBadValue;
    // Taken once before the loop, so that entries joining the group meanwhile do not count twice.
    // With 2 entries present and 3 in the record, the new ones get the numbers 2, 3 and 4.
    const int first = getAnimationEntryCount();
    for (int32_t i = 0; i < m; ++i) {
        auto* entry = new CAnimationManager(this, getWorld(), first + i);
        // Every failure of an entry, whatever its code, is reported as a short record, and so is
        // an error left in the stream by a read that returned 0.
        if (const int r = entry->read(stream, flags, version); r != 0 || stream->hasError())
            return shortRecord();
    }

    if (version > 12) {
        int32_t k = 0;
        if (!scene_io::readInt(stream, &k))
            return shortRecord();
        if (!countFits(stream, k, kMinCollisionBytes, kMaxCollisionObjects, "collision object"))
            return kSceneReadBadValue;
        for (int32_t i = 0; i < k; ++i) {
            int32_t kind = 0;
            if (!scene_io::readInt(stream, &kind))
                return shortRecord();
            // The reference keeps the object alive until the list holds it. It enters the list
            // before its data is read, so a failed read leaves a partly filled object there.
            qel_refptr<CCollisionObject> object = collisionForKind(kind);
            if (!object)
                return bad("collision kind " + std::to_string(kind) + " is unknown");
            m_collisionObjects.push_back(object);
            if (object->read(stream, flags, version) != CCollisionObject::kReadOk)
                return shortRecord();
        }
    }
    return kSceneReadOk;
}

// Handles three cases: no skinning flag, matrices only, and matrices followed by a full
// controller. The old controller is dropped in all of them, so reading into a used group does not
// keep stale bone connections.
int CGroup::readSkinning(CStream* stream, int version)
{
    m_animationController = nullptr;
    if (!(m_flags & kFlagSkinning)) {
        m_boneMatrix = CMatrix();
        m_boneInverse = CMatrix();
        return kSceneReadOk;
    }
    int32_t kind = 0;
    float ignored = 0.0f;
    CMatrix bone, inverse;
    // Both floats go into the same variable because neither is used; the writer stores 1.0 for
    // each. The matrices land in locals and are applied together once both are complete.
    if (!scene_io::readInt(stream, &kind) || !readFloat(stream, &ignored) || !readFloat(stream, &ignored)
        || !readMatrix(stream, bone) || !readMatrix(stream, inverse))
        return shortRecord();
    setBoneMatrices(bone, inverse);
    // Only kind 1 is followed by controller data. Any other kind ends the part here, with the
    // matrices already set.
    if (kind != 1)
        return kSceneReadOk;

    CAnimationController* controller = getAnimationController();
    // The record names the target by code only. The pointer is cleared and the code stored below,
    // so that it can be resolved once the target exists.
    controller->setTarget(nullptr);
    SCode code;
    uint8_t useConnections = 0;
    int32_t count = 0;
    if (!scene_io::readCode(stream, &code, version) || !readMatrix(stream, controller->bindMatrix)
        || !readMatrix(stream, controller->secondMatrix) || !scene_io::readByte(stream, &useConnections)
        || !scene_io::readInt(stream, &count))
        return shortRecord();
    controller->setTargetCode(code);
    controller->useBoneConnections = useConnections != 0;
    if (!countFits(stream, count, kMinConnectionBytes, kMaxBoneConnections, "bone connection"))
        return kSceneReadBadValue;
    // A connection is added only after all three of its fields were read, so the list holds
    // complete entries even when the data ends early.
    for (int32_t i = 0; i < count; ++i) {
        qel_refptr<CBoneConnection> connection = new CBoneConnection();
        if (!readMatrix(stream, connection->matrix) || !readMatrix(stream, connection->offset)
            || !readText(stream, connection->name, version))
            return shortRecord();
        controller->boneConnections.push_back(connection);
    }
    return kSceneReadOk;
}

// Kind 0 is an inner node, kind 1 a leaf, and any other value an empty place, for which out is
// left as the caller set it. The root has depth 0 and depth kMaxVisDepth is still accepted, the
// same limit the writer uses.
int CGroup::readVisNode(CStream* stream, int flags, int version, CKDElement*& out, int depth)
{
    if (depth > kMaxVisDepth)
        return bad("visibility nodes nest deeper than " + std::to_string(kMaxVisDepth));
    int32_t kind = 0;
    if (!scene_io::readInt(stream, &kind))
        return shortRecord();

    if (kind == 0) {
        // Both children start as null and the node is handed out at once. A read that fails
        // further down then leaves a tree with gaps that still hangs together from the root.
        auto* node = new CKDNode(nullptr, nullptr, 0.0f, 0);
        out = node;
        float split = 0.0f;
        int32_t axis = 0;
        if (!readFloat(stream, &split) || !scene_io::readInt(stream, &axis))
            return shortRecord();
        // The axis is checked before it is stored, so the node never holds a value outside 0 to 2.
        if (axis < 0 || axis > 2)
            return bad("visibility split axis " + std::to_string(axis) + " is not 0, 1 or 2");
        node->split = split;
        node->axis = axis;
        if (const int r = readVisNode(stream, flags, version, node->childA, depth + 1); r != kSceneReadOk)
            return r;
        return readVisNode(stream, flags, version, node->childB, depth + 1);
    }
    if (kind != 1)
        return kSceneReadOk;

    // The leaf holds the visibility bytes, an index list, then a vertex list and objects only if
    // the index list is not empty, and last a four-byte word. writeLeaf must keep this order.
    auto* leaf = new CKDVisLeaf;
    out = leaf;
    int32_t d = 0;
    if (!scene_io::readInt(stream, &d))
        return shortRecord();
    if (!countFits(stream, d, 1, kMaxLeafBytes, "visibility data byte"))
        return kSceneReadBadValue;
    std::vector<uint8_t> bytes;
    if (!scene_io::readBlock(stream, bytes, d))
        return shortRecord();
    leaf->dataBytes = d;
    // Rounds up to whole 32-bit words, with the spare bytes zero: 5 bytes give (5 + 3) / 4 = 2
    // words, the last 3 bytes of which stay 0. dataBytes keeps the exact 5, so that writing
    // produces the same length again.
    leaf->visibilityData.assign((static_cast<size_t>(d) + 3) / 4, 0);
    if (d > 0)
        std::memcpy(leaf->visibilityData.data(), bytes.data(), static_cast<size_t>(d));

    int32_t m = 0;
    if (!scene_io::readInt(stream, &m))
        return shortRecord();
    if (!countFits(stream, m, 4, kMaxLeafIndices, "visibility index"))
        return kSceneReadBadValue;
    if (m != 0) {
        // The indices are kept aside until the leaf's objects have been read, because they may
        // point at those objects, which are not children yet.
        std::vector<int32_t> indices(static_cast<size_t>(m));
        for (int32_t& index : indices)
            if (!scene_io::readInt(stream, &index))
                return shortRecord();
        // The list has to be read before the objects, since createChild passes it to each of them.
        leaf->vertices = new CVertices(this);
        if (const int r = leaf->vertices->read(stream, flags, version); r != kSceneReadOk)
            return r;
        int32_t k = 0;
        if (!scene_io::readInt(stream, &k))
            return shortRecord();
        if (!countFits(stream, k, 4, kMaxChildren, "visibility object"))
            return kSceneReadBadValue;
        for (int32_t i = 0; i < k; ++i) {
            int32_t type = 0;
            if (!scene_io::readInt(stream, &type))
                return shortRecord();
            C3DObject* object = createChild(leaf->vertices.get(), type, stream, flags, version);
            // Unlike in readContent, an id without class is an error here. The writer never puts
            // such an object into a leaf, because planSolidWorld leaves out everything whose type
            // is -1.
            if (!object)
                return bad("visibility object type id " + std::to_string(type) + " has no class");
            // Set before the read, so that the group's own record can still choose another type at
            // its end.
            if (auto* group = dynamic_cast<CGroup*>(object))
                group->m_collisionType = kCollisionObjects;
            if (const int r = object->read(stream, flags, version); r != kSceneReadOk)
                return r < 0 ? r : kSceneReadShort;
        }
        // Indices count all children so far: with 3 plain ones and 2 objects from this leaf, 0 to
        // 4 can be resolved. Others are passed over without an error.
        for (int32_t index : indices)
            if (index >= 0 && index < getChildCount())
                leaf->list.add(getChild(index));
    }
    // Copied as four raw bytes without looking at their meaning, and written back the same way. It
    // follows in leaves with an empty index list too.
    uint8_t word[4];
    if (!scene_io::readExact(stream, word, 4))
        return shortRecord();
    std::memcpy(&leaf->word, word, 4);
    return kSceneReadOk;
}

// ---------------------------------------------------------------------------
namespace {

// What a solid-world group writes where. Such a group stores no vertex list of
// its own, so every child whose corners live in a list is written inside a
// visibility leaf, after the list the reader gives it: the objects on a
// leaf's own list go with that leaf, and objects on any other list (the
// group's, or one of their own) go with the first leaf, whose written list is
// its own followed by theirs. The reader appends leaf objects to the children
// after the plain ones, leaf by leaf, and resolves each leaf's indices against
// the children read so far: the indices are written for that order.
struct SolidWorldPlan {
    // An object on the leaf's own list has base 0, since that list comes first in the written one.
    struct Carried {
        C3DPersistent* object;
        uint32_t base; // where the object's list starts in the written list
    };
    // The pointer stays null for the leaf that planSolidWorld makes up when the group has no tree.
    struct Leaf {
        CKDLeaf* leaf = nullptr;
        std::vector<Carried> objects;
        std::vector<const CVertices*> apart; // lists written after the leaf's own
        int total = 0;                       // vertices of the written list
    };
    std::vector<Leaf> leaves;                              // in the order the tree is written
    std::unordered_map<const C3DObject*, size_t> leafOf;   // carried object -> its leaf
    std::unordered_map<const C3DObject*, int32_t> readIndex; // child -> index after reading
    bool syntheticRoot = false; // no leaf at all: one leaf written as the root
};

// Visits childA before childB and stops at the same depth as writeVisNode. Entry i of the result
// must be the i-th leaf written, because the writer finds its plan by counting and not by looking
// up the pointer.
void collectLeaves(CKDElement* element, int depth, std::vector<SolidWorldPlan::Leaf>& out)
{
    if (!element || depth > CGroup::kMaxVisDepth)
        return;
    if (element->isLeaf()) {
        SolidWorldPlan::Leaf leaf;
        leaf.leaf = static_cast<CKDLeaf*>(element);
        out.push_back(std::move(leaf));
        return;
    }
    auto* node = static_cast<CKDNode*>(element);
    collectLeaves(node->childA, depth + 1, out);
    collectLeaves(node->childB, depth + 1, out);
}

const CVertices* leafVertices(const SolidWorldPlan::Leaf& leaf)
{
    // Null for the made-up leaf, for a leaf of another class and for a visibility leaf that has no
    // list.
    auto* vis = dynamic_cast<CKDVisLeaf*>(leaf.leaf);
    return vis ? vis->vertices.get() : nullptr;
}

// carry false: the group's content is not stored, so leaves carry nothing.
SolidWorldPlan planSolidWorld(CGroup* group, bool carry, bool quiet = false)
{
    // Works in four steps: collect the leaves, give each child with corners to the leaf that owns
    // its list, give the remaining ones to the first leaf, and number everything in reading order.
    // It changes nothing in the group, so writeContent and CGroup::write can each make the plan
    // and get the same result. The quiet call keeps the log line from appearing twice.
    SolidWorldPlan plan;
    CKDTree* tree = group->getVisibilityTree();
    CKDElement* root = tree ? tree->getRoot() : nullptr;
    collectLeaves(root, 0, plan.leaves);
    // The leaves are still planned, so the tree's shape and visibility bytes get written. With no
    // index known and nothing carried, each leaf then stores an empty index list.
    if (!carry)
        return plan;

    std::unordered_map<const CVertices*, size_t> leafByList;
    for (size_t i = 0; i < plan.leaves.size(); ++i) {
        const CVertices* list = leafVertices(plan.leaves[i]);
        // The total starts with the leaf's own vertices and grows when other lists are appended.
        plan.leaves[i].total = list ? list->getVertexCount() : 0;
        if (list)
            leafByList.try_emplace(list, i);
    }
    // Objects whose list belongs to none of the leaves. An empty list does not count: such an
    // object has no corners to keep and stays with the plain children.
    std::vector<C3DPersistent*> strays;
    for (int c = 0; c < group->getChildCount(); ++c) {
        C3DObject* child = group->getChild(c);
        auto* persistent = dynamic_cast<C3DPersistent*>(child);
        const CVertices* list = persistent ? persistent->getVertices() : nullptr;
        // Children without a vertex list, or without a type id, are not given to any leaf.
        if (!list || CGroup::typeIdOf(child) == -1)
            continue;
        if (auto at = leafByList.find(list); at != leafByList.end()) {
            plan.leaves[at->second].objects.push_back({persistent, 0});
            plan.leafOf.emplace(child, at->second);
        } else if (list->getVertexCount() > 0) {
            strays.push_back(persistent);
        }
    }
    // A leaf is made up only when there is no root at all, because it is written in the root's
    // place. A tree of inner nodes without leaves offers no such place, and its objects stay among
    // the plain children.
    if (!strays.empty() && plan.leaves.empty() && !root) {
        plan.leaves.emplace_back();
        plan.syntheticRoot = true;
    }
    if (!strays.empty() && plan.leaves.empty()) {
        if (!quiet)
            qelLogLine("Group record: a solid-world group without visibility leaves has " +
                       std::to_string(strays.size()) + " objects with corners; their corners are not stored");
    } else if (!strays.empty()) {
        // The first leaf carries them; its objects stay in the children's order.
        SolidWorldPlan::Leaf& carrier = plan.leaves.front();
        // Maps each appended list to where it begins, so objects that share a list share its
        // vertices. With 10 vertices in the leaf's own list and further lists of 4 and 6, the
        // bases are 10 and 14 and the total becomes 20.
        std::unordered_map<const CVertices*, uint32_t> baseOf;
        for (C3DPersistent* object : strays) {
            const CVertices* list = object->getVertices();
            auto [at, fresh] = baseOf.try_emplace(list, static_cast<uint32_t>(carrier.total));
            if (fresh) {
                carrier.apart.push_back(list);
                carrier.total += list->getVertexCount();
            }
            plan.leafOf.emplace(object, 0);
        }
        // The first pass recorded only the objects on the leaf's own list, so the carrier's
        // objects are collected afresh, this time with the strays. Objects not found in baseOf are
        // on the own list and get base 0.
        std::vector<SolidWorldPlan::Carried> ordered;
        for (int c = 0; c < group->getChildCount(); ++c)
            if (auto found = plan.leafOf.find(group->getChild(c)); found != plan.leafOf.end() && found->second == 0) {
                // The cast holds because leafOf receives only objects that passed the dynamic_cast
                // above.
                auto* object = static_cast<C3DPersistent*>(group->getChild(c));
                auto base = baseOf.find(object->getVertices());
                ordered.push_back({object, base == baseOf.end() ? 0u : base->second});
            }
        carrier.objects = std::move(ordered);
    }

    // Plain children are numbered first, then the carried ones leaf by leaf. Take children A
    // plain, B on the second leaf, C without type id, D plain and E on the first leaf: A is 0, D
    // is 1, E is 2, B is 3, and C gets no number because it is not read back.
    int32_t next = 0;
    for (int c = 0; c < group->getChildCount(); ++c) {
        C3DObject* child = group->getChild(c);
        if (CGroup::typeIdOf(child) != -1 && !plan.leafOf.count(child))
            plan.readIndex.emplace(child, next++);
    }
    for (const SolidWorldPlan::Leaf& leaf : plan.leaves)
        for (const SolidWorldPlan::Carried& carried : leaf.objects)
            plan.readIndex.emplace(carried.object, next++);
    return plan;
}

// Produces what the leaf branch of readVisNode takes in. For the made-up leaf the pointer is null,
// and its visibility bytes and word are written as empty and 0.
void writeLeaf(CStream* stream, CGroup* group, SolidWorldPlan& plan, size_t at, int flags, int version)
{
    SolidWorldPlan::Leaf& planned = plan.leaves[at];
    auto* leaf = dynamic_cast<CKDVisLeaf*>(planned.leaf);
    stream->writeInt(1);
    // The length is held to what the buffer really contains: dataBytes 9 with 2 words gives 8, so
    // the write below does not run past the vector.
    const int32_t d = leaf ? std::min<int32_t>(leaf->dataBytes, static_cast<int32_t>(leaf->visibilityData.size() * 4))
                           : 0;
    stream->writeInt(d);
    if (d > 0)
        stream->write(leaf->visibilityData.data(), d);
    // The leaf names its elements by their index among the children once read;
    // indices of objects that later leaves carry would not be resolved yet.
    int32_t resolvable = static_cast<int32_t>(plan.readIndex.size());
    // Carried objects have the highest numbers in leaf order, so subtracting those of later leaves
    // gives the first number out of reach. With 4 numbered objects, of which the second leaf
    // carries 1, the first leaf may name 0 to 2.
    for (size_t i = at + 1; i < plan.leaves.size(); ++i)
        resolvable -= static_cast<int32_t>(plan.leaves[i].objects.size());
    std::vector<int32_t> indices;
    if (planned.leaf)
        for (int i = 0; i < planned.leaf->list.getCount(); ++i)
            if (auto* child = dynamic_cast<C3DObject*>(planned.leaf->list.get(i)))
                if (auto found = plan.readIndex.find(child); found != plan.readIndex.end() && found->second < resolvable)
                    indices.push_back(found->second);
    // Objects are read only after a non-empty index list: a leaf that carries
    // objects but lists nothing lists what it carries.
    if (indices.empty())
        for (const SolidWorldPlan::Carried& carried : planned.objects)
            indices.push_back(plan.readIndex.at(carried.object));
    // A count of 0 tells the reader that neither a vertex list nor objects follow, only the
    // closing word.
    stream->writeInt(static_cast<int32_t>(indices.size()));
    if (!indices.empty()) {
        for (int32_t index : indices)
            stream->writeInt(index);
        const CVertices* own = leaf ? leaf->vertices.get() : nullptr;
        if (planned.apart.empty() && own) {
            const_cast<CVertices*>(own)->write(stream, flags, version);
        } else {
            // An empty list stands in when the leaf has none of its own, so the appended lists
            // then start at 0. The joined list exists only for this write and is released by the
            // reference.
            qel_refptr<CVertices> empty = new CVertices(group);
            const CVertices* base = own ? own : empty.get();
            qel_refptr<CVertices>(base->joinedWith(planned.apart))->write(stream, flags, version);
        }
        stream->writeInt(static_cast<int32_t>(planned.objects.size()));
        for (const SolidWorldPlan::Carried& carried : planned.objects) {
            stream->writeInt(CGroup::typeIdOf(carried.object));
            // Once lists were appended, every object of the leaf needs a placement, including
            // those on its own list, because the total they are stored against has grown.
            const bool placed = !planned.apart.empty();
            if (placed)
                carried.object->setWritePlacement(carried.base, planned.total);
            carried.object->write(stream, flags, version);
            // The placement is a state of the object, so it is taken back at once. Left in place,
            // it would shift the corners in a later write that uses the object's own list.
            if (placed)
                carried.object->setWritePlacement(0, -1);
        }
    }
    uint32_t word = leaf ? leaf->word : 0;
    stream->write(&word, 4);
}

// Walks the tree in the order readVisNode reads it. nextLeaf is shared by reference through the
// recursion and advances once per leaf written, in step with collectLeaves.
void writeVisNode(CStream* stream, CGroup* group, SolidWorldPlan& plan, size_t& nextLeaf, CKDElement* element,
                  int flags, int version, int depth)
{
    // An empty place is stored as -1, which the reader takes as no child. The root is the one
    // exception, when the plan holds a made-up leaf for it.
    if (!element || depth > CGroup::kMaxVisDepth) {
        if (plan.syntheticRoot && depth == 0)
            writeLeaf(stream, group, plan, nextLeaf++, flags, version);
        else
            stream->writeInt(-1);
        return;
    }
    if (!element->isLeaf()) {
        auto* node = static_cast<CKDNode*>(element);
        stream->writeInt(0);
        stream->writeFloat(node->split);
        stream->writeInt(node->axis);
        writeVisNode(stream, group, plan, nextLeaf, node->childA, flags, version, depth + 1);
        writeVisNode(stream, group, plan, nextLeaf, node->childB, flags, version, depth + 1);
        return;
    }
    writeLeaf(stream, group, plan, nextLeaf++, flags, version);
}

} // namespace

// The fields follow in exactly the order CGroup::read takes them, so a change to one needs the
// same change in the other. The result is 0 in every case, also for a null stream, for which
// nothing is written.
int CGroup::write(CStream* stream, int flags, int version)
{
    if (!stream)
        return 0;
    uint32_t f = m_flags;
    // The flag is derived from the list and not trusted from an earlier read, since controllers
    // may have been added or removed since.
    if (m_animationControllers.getCount() > 0)
        f |= kFlagControllers | kFlagWritten;
    else
        f = (f & ~kFlagControllers) | kFlagWritten;
    if (m_animationController)
        f |= kFlagSkinning;
    // Old forms the reader still takes; the writer stores their content in
    // the current form.
    f &= ~(kFlagOldTriples | kFlagOldSystem);
    // The adjusted flags are stored before the base class writes, so that it and writeContent see
    // the same flags as the rest of this method. They stay changed in the group afterwards.
    m_flags = f;
    C3DObject::write(stream, flags, version);

    writeSystem(stream, m_system, flags, version);
    if (version > 2) {
        writeText(stream, m_name, version);
    } else {
        const std::string narrow =
            utf16ToCp1252(std::u16string_view(m_name.c_str(), static_cast<size_t>(m_name.length())));
        // The field starts out zeroed and always goes out in full. A name of 23 bytes is cut to 20
        // with the length byte 20; shorter names are padded with zeros.
        char field[kOldNameBytes] = {};
        const size_t n = std::min<size_t>(narrow.size(), kOldNameBytes);
        std::memcpy(field, narrow.data(), n);
        stream->writeUChar(static_cast<uint8_t>(n));
        stream->write(field, kOldNameBytes);
    }
    if (f & kFlagExtraText)
        writeText(stream, CQelString(), version);
    if (version > 15) {
        writeText(stream, m_secondName, version);
        stream->writeUChar(m_contentOmitted ? 1 : 0);
    }
    if (f & kFlagControllers) {
        stream->writeInt(m_animationControllers.getCount());
        for (int i = 0; i < m_animationControllers.getCount(); ++i) {
            auto* system = dynamic_cast<CCSystem*>(m_animationControllers.get(i));
            // An entry that is no coordinate system is replaced by a blank one. Leaving it out
            // would make the list shorter than the count already written.
            qel_refptr<CCSystem> blank;
            if (!system) {
                blank = new CCSystem(this);
                system = blank.get();
            }
            writeSystem(stream, system, flags, version);
        }
    }
    stream->writeInt(-1);

    const bool hasContent = !(f & kFlagContentSharing) && !(version > 15 && m_contentOmitted);
    if (hasContent)
        writeContent(stream, flags, version);
    if (f & kFlagSolidWorld) {
        // The plan matches the one writeContent used to leave out the carried children, as nothing
        // alters the children in between. When the content is not stored, the leaves must not
        // carry any either.
        SolidWorldPlan plan = planSolidWorld(this, hasContent);
        size_t nextLeaf = 0;
        writeVisNode(stream, this, plan, nextLeaf, m_visTree ? m_visTree->getRoot() : nullptr, flags, version, 0);
    }
    if (f & kFlagUserText) {
        stream->writeInt(kUserTextBytes);
        stream->write(m_userText, kUserTextBytes);
    }
    if (f & kFlagSkinning) {
        // The kind is always 1, so the complete controller part has to follow, even when the group
        // has no controller and a blank one supplies the values.
        stream->writeInt(1);
        stream->writeFloat(1.0f);
        stream->writeFloat(1.0f);
        // A joint keeps its bind matrices itself.
        auto* joint = dynamic_cast<CJoint*>(this);
        writeMatrix(stream, joint ? joint->getBindMatrix() : m_boneMatrix);
        writeMatrix(stream, joint ? joint->getInverseBindMatrix() : m_boneInverse);
        qel_refptr<CAnimationController> blank;
        CAnimationController* controller = m_animationController.get();
        if (!controller) {
            blank = new CAnimationController();
            controller = blank.get();
        }
        // A resolved target is asked for its current code. The stored code serves while the target
        // has not been resolved, so that saving keeps the link.
        const SCode code = controller->getTarget() ? controller->getTarget()->getCode() : controller->getTargetCode();
        writeCodeVersioned(stream, code, version);
        writeMatrix(stream, controller->bindMatrix);
        writeMatrix(stream, controller->secondMatrix);
        stream->writeUChar(controller->useBoneConnections ? 1 : 0);
        stream->writeInt(static_cast<int32_t>(controller->boneConnections.size()));
        for (const auto& connection : controller->boneConnections) {
            // A null connection is written with default values, because the count before the loop
            // includes it.
            CBoneConnection empty;
            const CBoneConnection& c = connection ? *connection : empty;
            writeMatrix(stream, c.matrix);
            writeMatrix(stream, c.offset);
            writeText(stream, c.name, version);
        }
    }
    if (f & kFlagContentSharing) {
        // The code of the linked group takes precedence; the one that was read is kept for a link
        // not resolved yet.
        const SCode code = m_contentGroup ? m_contentGroup->getCode() : m_sourceObjectCode;
        writeCodeVersioned(stream, code, version);
    }
    if (f & kFlagExtraFloats) {
        stream->writeInt(0);
        stream->writeFloat(m_extraFloats[0]);
        stream->writeFloat(m_extraFloats[1]);
    }
    return 0;
}

void CGroup::writeContent(CStream* stream, int flags, int version)
{
    // The reader gives every child the group's vertex list. Children whose
    // corners live in a list of their own are written against one list: the
    // group's, followed by each of theirs once.
    std::vector<const CVertices*> apart;
    // Runs parallel to apart: bases[i] is where list i starts. With 8 vertices in the group's list
    // and others of 3 and 5, the bases are 8 and 11 and the total is 16.
    std::vector<uint32_t> bases;
    int total = m_vertexList->getVertexCount();
    const bool listed = version > 6 && !(m_flags & kFlagSolidWorld);
    // Null means the child needs no list appended: it has no corners, has no record, or already
    // uses the group's list.
    const auto ownList = [this](C3DObject* child) -> const CVertices* {
        auto* p = dynamic_cast<C3DPersistent*>(child);
        if (!p || typeIdOf(child) == -1 || !p->getVertices() || p->getVertices() == m_vertexList.get())
            return nullptr;
        return p->getVertices();
    };
    if (listed) {
        for (int i = 0; i < getChildCount(); ++i)
            if (const CVertices* list = ownList(getChild(i));
                list && std::find(apart.begin(), apart.end(), list) == apart.end()) {
                apart.push_back(list);
                bases.push_back(static_cast<uint32_t>(total));
                total += list->getVertexCount();
            }
        if (apart.empty())
            m_vertexList->write(stream, flags, version);
        else
            qel_refptr<CVertices>(m_vertexList->joinedWith(apart))->write(stream, flags, version);
    }
    // A solid-world group's visibility leaves carry the children with corners.
    std::unordered_map<const C3DObject*, size_t> carried;
    // Must be the same choice as the plan in CGroup::write, or a child would be stored twice or
    // not at all. The call is quiet because the other one reports.
    if (m_flags & kFlagSolidWorld)
        carried = planSolidWorld(this, true, true).leafOf;
    // Children without a type id still count, since each of them writes its -1.
    stream->writeInt(getChildCount() - static_cast<int32_t>(carried.size()));
    for (int i = 0; i < getChildCount(); ++i) {
        C3DObject* child = getChild(i);
        if (carried.count(child))
            continue;
        const int32_t type = typeIdOf(child);
        stream->writeInt(type);
        if (type == -1)
            continue;
        // If no list was appended, the corners are already numbered as the reader needs them.
        // Otherwise each persistent child is placed: those on the group's list are not found in
        // apart and get base 0, but with the larger total.
        auto* persistent = apart.empty() ? nullptr : dynamic_cast<C3DPersistent*>(child);
        if (persistent) {
            const CVertices* list = ownList(child);
            const auto at = std::find(apart.begin(), apart.end(), list);
            persistent->setWritePlacement(at == apart.end() ? 0u : bases[static_cast<size_t>(at - apart.begin())], total);
        }
        child->write(stream, flags, version);
        if (persistent)
            persistent->setWritePlacement(0, -1);
    }
    stream->writeInt(getAnimationEntryCount());
    for (CAnimationManager* entry : m_animationEntries)
        entry->write(stream, flags, version);
    if (version > 12) {
        // Counted with the same test as the loop below, so the count equals the number of objects
        // that follow.
        int32_t count = 0;
        for (const auto& object : m_collisionObjects)
            if (object && kindOfCollision(*object) != 0)
                ++count;
        stream->writeInt(count);
        for (const auto& object : m_collisionObjects)
            if (object && kindOfCollision(*object) != 0) {
                stream->writeInt(kindOfCollision(*object));
                object->write(stream, flags, version);
            }
    }
}

// ---------------------------------------------------------------------------
void CJoint::numberSkeleton()
{
    // Refreshes everything the root keeps about its skeleton: the hang-in table, the joint
    // matrices, and the lists that turn numbers and names into joints. Run it again after joints
    // were added, removed or renamed, as the lists do not follow by themselves.
    noteSkeletonEdit();
    std::vector<CJoint*> joints;
    collectJoints(joints);
    rebuildHangInTable();
    computeJointMatrices(0, true, CVector3(0.0f, 0.0f, 0.0f), CVector3(0.0f, 0.0f, 0.0f), CVector3(1.0f, 1.0f, 1.0f));
    m_joints.clear();
    m_jointNames.clear();
    for (size_t i = 0; i < joints.size(); ++i) {
        m_joints.push_back(joints[i]);
        // A joint's number is its position in m_joints, so the two have to be set together.
        joints[i]->setJointIndex(static_cast<int32_t>(i));
        const CQelString& name = joints[i]->getName();
        // An entry already made for the same name is left as it is, so joints that share a name
        // cannot all be told apart by it; their numbers remain distinct.
        m_jointNames.emplace(std::u16string(name.c_str(), static_cast<size_t>(name.length())), static_cast<int>(i));
    }
}

void CJoint::rebuildHangInTable()
{
    // Both containers are emptied together, as collectHangIns only adds to them and would
    // otherwise repeat old entries.
    m_hangInTable.clear();
    m_hangInNames.clear();
    collectHangIns(this);
}

// The root is passed down so that all finds land in its table and not in that of the joint being
// visited. The search descends through joints only: a hang-in below a plain group inside the
// skeleton is not found.
void CJoint::collectHangIns(CJoint* root)
{
    if (!root)
        return;
    for (int i = 0; i < getChildCount(); ++i) {
        C3DObject* child = getChild(i);
        if (auto* joint = dynamic_cast<CJoint*>(child)) {
            joint->collectHangIns(root);
        } else if (auto* hangIn = dynamic_cast<CHangIn*>(child)) {
            root->m_hangInTable.push_back(hangIn);
            root->m_hangInNames.emplace(std::u16string(hangIn->name.c_str(), static_cast<size_t>(hangIn->name.length())),
                                        hangIn);
        }
    }
}

// Looks up the exact name, including case, and gives -1 when it is unknown. The table is filled by
// numberSkeleton on the joint it was called for, so the question has to go to that joint.
int CJoint::findJointNumber(const CQelString& name) const
{
    auto it = m_jointNames.find(std::u16string(name.c_str(), static_cast<size_t>(name.length())));
    return it == m_jointNames.end() ? -1 : it->second;
}

// Gives null when the name is not in the table that rebuildHangInTable last filled for this joint.
CHangIn* CJoint::findHangIn(const CQelString& name) const
{
    auto it = m_hangInNames.find(std::u16string(name.c_str(), static_cast<size_t>(name.length())));
    return it == m_hangInNames.end() ? nullptr : it->second;
}
