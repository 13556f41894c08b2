/*
 * Moves an order track through time and reports the points it passed, and groups three or four
 * animated floats so that they are set, commanded and stored as one. The track leaves its answer
 * in m_passed, which the next setTime or read empties, so callers fetch the points first. The
 * grouped values loop over their member floats in declaration order, which is also the stream
 * order, so write and read have to change together. Their own animated flag gates commands, and
 * read raises it.
 */
#include "animation/CompositeValues.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "io/Stream.h"
#include "math/Matrix.h"

using namespace qel_anim;

// ---------------------------------------------------------------------------
// COrderClass

CAnimationDataPoints* COrderClass::activeCurve() const
{
    CAnimation* a = getCurrentAnimation();
    return a ? dynamic_cast<CAnimationDataPoints*>(a->getData()) : nullptr;
}

// The open end lets consecutive steps meet without overlap: with steps 0 to 5 and 5 to 8, a point
// at 5 is collected once, by the second step.
void COrderClass::collectPassedPoints(double from, double to)
{
    CAnimationDataPoints* curve = activeCurve();
    if (!curve)
        return;
    for (int i = 0; i < curve->getPointCount(); ++i) {
        CAniPoint* p = curve->getPoint(i);
        if (from <= p->Time && p->Time < to)
            m_passed.emplace_back(p);
    }
}

void COrderClass::setTime(double t, bool apply)
{
    // Comes before the early returns, so points of an earlier step don't survive a call that
    // collects nothing.
    m_passed.clear();
    CAnimation* a = getCurrentAnimation();
    if (!a)
        return;
    const double old = a->CurrentPosition;
    // The position moves even without apply; the next applied step then starts here and skips the
    // points in between.
    a->CurrentPosition = t;
    if (!apply)
        return;
    if (t >= old) {
        collectPassedPoints(old, t);
        return;
    }
    // The time went back (after a loop): the rest of the run, then the start.
    CAnimationDataPoints* curve = activeCurve();
    if (!curve || curve->getPointCount() == 0)
        return;
    // With old 8, TimeUsed 10 and t 2 this collects from [8, 10) and then [0, 2), so a point at 9
    // precedes one at 1.
    collectPassedPoints(old, a->TimeUsed);
    collectPassedPoints(0.0, t);
}

int COrderClass::write(CStream* stream, int flags, int version)
{
    stream->writeUChar(AniInfo ? 1 : 0);
    if (AniInfo)
        AniInfo->write(stream, flags, version);
    return 0;
}

int COrderClass::read(CStream* stream, int flags, int version)
{
    setAnimated(false);
    uint8_t has = 0;
    const bool ok = readExact(stream, &has, 1);
    m_passed.clear();
    if (!ok) {
        qelLogLine("Order track record damaged");
        return -1;
    }
    if (has == 0)
        return 0;
    // Has to precede the read, which goes through AniInfo.
    createAnimationInfo();
    return AniInfo->read(stream, flags, version);
}

// ---------------------------------------------------------------------------
// CVector4Class

CVector4Class::CVector4Class()
{
    for (CAnimationValueClass_float* c : {&x, &y, &z, &w}) {
        // The components are part of this object: one reference of their own
        // keeps a passing holder from ever disposing them.
        c->incRef();
        c->setAnimated(true);
    }
}

void CVector4Class::setComponents(float a, float b, float c, float d)
{
    x.setValue(a);
    y.setValue(b);
    z.setValue(c);
    w.setValue(d);
}

void CVector4Class::setPackedColor(uint32_t c)
{
    // 0x80402010 gives x 16/255, y 32/255, z 64/255 and w 128/255.
    setComponents((c & 255u) / 255.0f, ((c >> 8) & 255u) / 255.0f, ((c >> 16) & 255u) / 255.0f,
                  ((c >> 24) & 255u) / 255.0f);
}

void CVector4Class::setValueInfo(CQelOB* owner, int32_t info)
{
    for (CAnimationValueClass_float* c : {&x, &y, &z, &w})
        c->setValueInfo(owner, info);
}

void CVector4Class::receiveCommand(SAnimationMessage& message)
{
    if (!animated)
        return;
    for (CAnimationValueClass_float* c : {&x, &y, &z, &w})
        c->receiveCommand(message);
}

int CVector4Class::write(CStream* stream, int flags, int version)
{
    // This layout holds the current values only; the components' animations are not stored.
    if (version == 0) {
        stream->writeUChar(0);
        for (CAnimationValueClass_float* c : {&x, &y, &z, &w})
            stream->writeFloat(c->getValue());
        return 0;
    }
    for (CAnimationValueClass_float* c : {&x, &y, &z, &w})
        c->write(stream, flags, version);
    return 0;
}

int CVector4Class::read(CStream* stream, int flags, int version)
{
    int rc = 0;
    if (version == 0) {
        // The whole record is read before a component is set, so a short stream leaves the old
        // values in place. The leading byte is skipped unchecked.
        uint8_t rec[17];
        if (!readExact(stream, rec, 17)) {
            qelLogLine("Colour record damaged");
            return -1;
        }
        float v[4];
        for (int i = 0; i < 4; ++i) {
            // Assembled lowest byte first whatever the host's byte order: 00 00 80 3F becomes
            // 0x3F800000, which is 1.0f.
            uint32_t bits = static_cast<uint32_t>(rec[1 + 4 * i]) | (static_cast<uint32_t>(rec[2 + 4 * i]) << 8) |
                            (static_cast<uint32_t>(rec[3 + 4 * i]) << 16) |
                            (static_cast<uint32_t>(rec[4 + 4 * i]) << 24);
            std::memcpy(&v[i], &bits, 4);
        }
        setComponents(v[0], v[1], v[2], v[3]);
    } else {
        // After a failure the remaining components are not read and keep their state.
        for (CAnimationValueClass_float* c : {&x, &y, &z, &w})
            if (rc == 0)
                rc = c->read(stream, flags, version);
    }
    if (x.isAnimated() || y.isAnimated() || z.isAnimated() || w.isAnimated())
        animated = true;
    return rc;
}

// ---------------------------------------------------------------------------
// C3DTriple

C3DTriple::C3DTriple()
{
    // The members must never be disposed through a reference count, hence a reference of their
    // own; unlike CVector4Class, nothing is switched to animated here.
    for (CAnimationValueClass_float* c : {&x, &y, &z})
        c->incRef();
}

void C3DTriple::setComponents(float a, float b, float c)
{
    x.setValue(a);
    y.setValue(b);
    z.setValue(c);
}

void C3DTriple::setValueInfo(CQelOB* owner, int32_t info)
{
    for (CAnimationValueClass_float* c : {&x, &y, &z})
        c->setValueInfo(owner, info);
}

void C3DTriple::receiveCommand(SAnimationMessage& message)
{
    if (!animated)
        return;
    for (CAnimationValueClass_float* c : {&x, &y, &z})
        c->receiveCommand(message);
}

int C3DTriple::write(CStream* stream, int flags, int version)
{
    for (CAnimationValueClass_float* c : {&x, &y, &z})
        c->write(stream, flags, version);
    return 0;
}

int C3DTriple::read(CStream* stream, int flags, int version)
{
    int rc = 0;
    for (CAnimationValueClass_float* c : {&x, &y, &z})
        if (rc == 0)
            rc = c->read(stream, flags, version);
    if (x.isAnimated() || y.isAnimated() || z.isAnimated())
        animated = true;
    return rc;
}

namespace {

constexpr float DegreeInRadians = 0.017453292f;

// asin and acos of values rounded a little outside [-1, 1] stay defined.
double clampUnit(double v) { return std::clamp(v, -1.0, 1.0); }

} // namespace

void C3DTriple::setDirection(float dx, float dy, float dz)
{
    const float h = std::sqrt(dx * dx + dz * dz);
    float yaw = 0.0f;
    if (h != 0.0f) {
        // Yaw is 0 along +z, 90 along +x, 180 along -z and, through the dx < 0 branch, -90 along
        // -x.
        const float a = static_cast<float>(std::asin(clampUnit(dz / h)) / DegreeInRadians);
        yaw = dx < 0.0f ? 90.0f - (180.0f - a) : 90.0f - a;
    }
    y.setValue(yaw);

    CMatrix r;
    r.Rotate(0.0f, yaw, 0.0f);
    float u = dx * r.m[0] + dy * r.m[1] + dz * r.m[2];
    float v = dx * r.m[4] + dy * r.m[5] + dz * r.m[6];
    float w = dx * r.m[8] + dy * r.m[9] + dz * r.m[10];
    const float len = std::sqrt(u * u + v * v + w * w);
    // A zero direction skips the division; w stays 0, acos gives 90 and the pitch becomes -90.
    if (!(len < 0.00001f)) {
        v /= len;
        w /= len;
    }
    const float b = static_cast<float>(std::acos(clampUnit(w)) / DegreeInRadians);
    // acos covers only 0 to 180, so the sign of v picks the half turn: b = 90 gives -90 for v >= 0
    // and -270 for v < 0.
    x.setValue(v < 0.0f ? -(360.0f - b) : -b);
    z.setValue(0.0f);
}
