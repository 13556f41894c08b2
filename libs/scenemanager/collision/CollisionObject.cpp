/*
 * Moves sphere, cube and cylinder primitives between binary records and physics geometry. The base
 * class handles the fields common to every kind and calls virtual hooks for the rest, so a
 * record's layout is split between the base and each subclass. Loading goes from a list of kinds
 * through the factory to each object's own read; placing validates an object, then lets it append
 * its geometry to a compound shape. The collision system follows a separate path, building its
 * compound straight from description objects whose rotation is already a quaternion.
 */
#include "collision/CollisionObject.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "io/Stream.h"
#include "math/Matrix.h"

namespace {

bool finite3(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// NaN already fails the comparison with 0; the finite test is what shuts out positive infinity.
bool positive(float v) { return std::isfinite(v) && v > 0.0f; }
bool positive3(const CVector3& v) { return positive(v.x) && positive(v.y) && positive(v.z); }

void writeVector(CStream* s, const CVector3& v)
{
    s->writeFloat(v.x);
    s->writeFloat(v.y);
    s->writeFloat(v.z);
}

// One float; false when the four bytes did not all arrive (the target keeps
// its value then).
bool readOne(CStream* s, float& target)
{
    unsigned char b[4];
    if (s->read(b, 4) != 4)
        return false;
    // Assembling the value by shifts keeps the record little-endian on any host: bytes 00 00 80 3F
    // become 0x3F800000, which is 1.0f. The memcpy moves the bits without breaking aliasing rules.
    uint32_t bits = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    std::memcpy(&target, &bits, 4);
    return true;
}

// Stops at the first component that is missing, so with 8 bytes left x and y take new values while
// z keeps its old one.
bool readVector(CStream* s, CVector3& v) { return readOne(s, v.x) && readOne(s, v.y) && readOne(s, v.z); }

const char* kindName(CCollisionObject::Kind kind)
{
    switch (kind) {
    case CCollisionObject::Sphere: return "sphere";
    case CCollisionObject::Cube: return "cube";
    case CCollisionObject::Cylinder: return "cylinder";
    case CCollisionObject::CappedCylinder: return "capped cylinder";
    }
    return "?";
}

} // namespace

// The common part is 4 + 12 + 12 = 28 bytes, and writeFields adds 4, 12 or 8. The answer comes
// from recordSize, not from counting what was written, so a change to a kind's fields must change
// its recordSize too.
int CCollisionObject::write(CStream* stream, int, int)
{
    if (!stream)
        return 0;
    stream->writeFloat(parameter);
    writeVector(stream, position);
    writeVector(stream, rotation);
    writeFields(stream);
    return recordSize();
}

int CCollisionObject::read(CStream* stream, int, int)
{
    // The short-circuit chain fixes the field order, which must match write exactly; the record
    // has no tags that could reveal a mismatch.
    if (!stream || !readOne(stream, parameter) || !readVector(stream, position) || !readVector(stream, rotation)
        || !readFields(stream)) {
        qelLogLine(std::string("Collision ") + kindName(kind()) + ": the record is cut short");
        return kReadShort;
    }
    return kReadOk;
}

bool CCollisionSphere::hasValidSize() const { return positive(radius); }
void CCollisionSphere::writeFields(CStream* s) const { s->writeFloat(radius); }
bool CCollisionSphere::readFields(CStream* s) { return readOne(s, radius); }
CQelPHGeom* CCollisionSphere::appendTo(CQelPHShape* shape) const
{
    CQelPHGeomSphere* g = shape->addSphere();
    if (g)
        g->setRadius(radius);
    return g;
}

bool CCollisionCube::hasValidSize() const { return positive3(size); }
void CCollisionCube::writeFields(CStream* s) const { writeVector(s, size); }
bool CCollisionCube::readFields(CStream* s) { return readVector(s, size); }
CQelPHGeom* CCollisionCube::appendTo(CQelPHShape* shape) const
{
    CQelPHGeomBox* g = shape->addBox();
    if (g)
        g->setSize(size);
    return g;
}

bool CCollisionCylinder::hasValidSize() const { return positive(radius) && positive(height); }
void CCollisionCylinder::writeFields(CStream* s) const
{
    s->writeFloat(radius);
    s->writeFloat(height);
}
bool CCollisionCylinder::readFields(CStream* s) { return readOne(s, radius) && readOne(s, height); }
CQelPHGeom* CCollisionCylinder::appendTo(CQelPHShape* shape) const
{
    CQelPHGeomCylinder* g = shape->addCylinder();
    if (g)
        g->setSize(radius, height);
    return g;
}

// Only the geometry differs from the plain cylinder: size check, record fields and record size are
// inherited, so a change to those in the cylinder changes this kind as well.
CQelPHGeom* CCollisionCappedCylinder::appendTo(CQelPHShape* shape) const
{
    CQelPHGeomCapsule* g = shape->addCapsule();
    if (g)
        g->setSize(radius, height);
    return g;
}

// The numbers in a stored kind list are the enum's values, so reordering the enum would change how
// existing lists load.
CCollisionObject* createCollisionObject(int kind)
{
    switch (kind) {
    case CCollisionObject::Sphere: return new CCollisionSphere;
    case CCollisionObject::Cube: return new CCollisionCube;
    case CCollisionObject::Cylinder: return new CCollisionCylinder;
    case CCollisionObject::CappedCylinder: return new CCollisionCappedCylinder;
    default: return nullptr;
    }
}

int readCollisionObjects(CStream* stream, const std::vector<int>& kinds,
                         std::vector<qel_refptr<CCollisionObject>>& out)
{
    if (!stream)
        return CCollisionObject::kReadShort;
    // The smallest record is 32 bytes: a list longer than the bytes left can
    // only be a damaged one.
    int size = stream->getSize();
    if (size > 0) {
        // Subtracts in 64 bits, as does the product below, so a huge list cannot overflow the
        // test. Three kinds need at least 96 bytes and are refused with 90 left. Two cubes with 70
        // left pass here, since 64 fits, and the second cube's own read then reports the shortage.
        // A stream that reports no positive size skips this test and relies on those reads alone.
        int64_t left = int64_t(size) - stream->tellRead();
        if (left < 0 || int64_t(kinds.size()) * 32 > left) {
            qelLogLine("Collision objects: the list names more records than the data holds");
            return CCollisionObject::kReadShort;
        }
    }
    for (int kind : kinds) {
        qel_refptr<CCollisionObject> object = createCollisionObject(kind);
        if (!object) {
            qelLogLine("Collision objects: unknown kind " + std::to_string(kind));
            return CCollisionObject::kReadShort;
        }
        // The object joins the list only after a full read; a partly filled one is released with
        // its reference on return.
        if (object->read(stream, 0, 0) != CCollisionObject::kReadOk)
            return CCollisionObject::kReadShort;
        out.push_back(object);
    }
    return CCollisionObject::kReadOk;
}

CQelPHGeom* placeCollisionObject(const CCollisionObject& object, CQelPHShape* shape)
{
    if (!shape)
        return nullptr;
    // Must come before appendTo, which adds to the shape at once; nothing here takes a geometry
    // out again.
    if (!object.hasValidSize() || !finite3(object.position) || !finite3(object.rotation)
        || !std::isfinite(object.parameter)) {
        qelLogLine(std::string("Collision ") + kindName(object.kind())
                   + ": a size is not finite or not above 0, or the placement is not finite; skipped");
        return nullptr;
    }
    CQelPHGeom* geometry = object.appendTo(shape);
    if (!geometry)
        return nullptr;
    geometry->setDensity(object.parameter);
    geometry->setPosition(object.position);
    // The physics layer takes a quaternion, while the primitive stores Euler angles in degrees.
    geometry->setRotation(NetRotationInfo::toQuaternion(object.rotation));
    return geometry;
}

// ---------------------------------------------------------------------------
void CCollisionSystem::build(CCollisionDesc* description)
{
    CQelPHPhysicEngine* engine = getPhysicEngine();
    if (!engine)
        return;
    // Without an engine the members keep their earlier values; past that point both are replaced,
    // and the description is held even when no shape could be made.
    m_shape = engine->createShape(m_world);
    m_description = description;
    if (!m_shape || !description)
        return;
    for (const CCollisionObjectDesc* d : description->getObjectsList()) {
        if (!d)
            continue;
        const CVector4 rotation = d->getRotation();
        bool placementOk = finite3(d->getPosition()) && std::isfinite(rotation.x) && std::isfinite(rotation.y)
                           && std::isfinite(rotation.z) && std::isfinite(rotation.w);
        // Stays null when a check fails or the shape hands back nothing, and both cases end in the
        // skip after the switch.
        CQelPHGeom* geometry = nullptr;
        switch (d->getType()) {
        case CCollisionObjectDesc::Box:
            if (positive3(d->getSize()) && placementOk) {
                CQelPHGeomBox* box = m_shape->addBox();
                if (box)
                    box->setSize(d->getSize());
                geometry = box;
            }
            break;
        case CCollisionObjectDesc::Sphere:
            if (positive(d->getRadius()) && placementOk) {
                CQelPHGeomSphere* sphere = m_shape->addSphere();
                if (sphere)
                    sphere->setRadius(d->getRadius());
                geometry = sphere;
            }
            break;
        case CCollisionObjectDesc::Cylinder:
        case CCollisionObjectDesc::Capsule:
            if (positive(d->getRadius()) && positive(d->getLength()) && placementOk) {
                // The casts give both branches one pointer type, so a single setSize call serves
                // cylinder and capsule.
                CQelPHBaseCylinder* c = d->getType() == CCollisionObjectDesc::Cylinder
                                             ? static_cast<CQelPHBaseCylinder*>(m_shape->addCylinder())
                                             : static_cast<CQelPHBaseCylinder*>(m_shape->addCapsule());
                if (c)
                    c->setSize(d->getRadius(), d->getLength());
                geometry = c;
            }
            break;
        default:
            // Continues the loop rather than leaving the switch, so convex hulls and triangle
            // meshes pass without the log line below.
            continue; // unknown kinds add nothing
        }
        if (!geometry) {
            qelLogLine("Collision description: an object with a size that is not finite or not above 0 is skipped");
            continue;
        }
        geometry->setDensity(d->getDensity());
        geometry->setMass(d->getMass());
        geometry->setPosition(d->getPosition());
        geometry->setRotation(rotation);
        geometry->setMaterial(d->getMaterial());
    }
}
