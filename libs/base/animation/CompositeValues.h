// Users of the animated value base: the order track that collects the points a
// change of time passed over, the four- and three-component animated values,
// and the time factor for animation messages.
#pragma once

#include <cstdint>
#include <vector>

#include "animation/Animation.h"

// An order track: its animations hold order points; a change of time with
// apply set collects the points passed over.
class COrderClass : public CAnimationClass {
public:
    CAniPoint* createPoint() override { return new CAniOrderPoint(); }
    bool isAnimatable() override { return false; }
    void setTime(double time, bool apply) override;

    // Byte 1 and the info record when the track has an info, else byte 0.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;

    // Appends the active animation's points with from <= Time < to, in list order.
    void collectPassedPoints(double from, double to);
    int getPassedCount() const { return static_cast<int>(m_passed.size()); }
    CAniPoint* getPassedPoint(int index) const
    {
        return index >= 0 && index < getPassedCount() ? m_passed[static_cast<size_t>(index)].get() : nullptr;
    }

private:
    CAnimationDataPoints* activeCurve() const;
    std::vector<qel_refptr<CAniPoint>> m_passed;
};

// Four animated floats read and written together (colours, 4-vectors).
class CVector4Class : public ReferenceQelOB {
public:
    bool animated = false;
    CAnimationValueClass_float x, y, z, w;

    CVector4Class();

    CVector4 getValue() const { return CVector4(x.getValue(), y.getValue(), z.getValue(), w.getValue()); }
    CVector3 getVector3() const { return CVector3(x.getValue(), y.getValue(), z.getValue()); }
    void setValue(const CVector4& v) { setComponents(v.x, v.y, v.z, v.w); }
    void setComponents(float a, float b, float c, float d);
    // Bytes lowest first: x, y, z, w, each over 255.
    void setPackedColor(uint32_t c);
    void setValueInfo(CQelOB* owner, int32_t info);
    void receiveCommand(SAnimationMessage& message);

    // Version 0: a byte 0 and four float32; other versions: the four component records.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;
};

// Three animated floats (positions and angles).
class C3DTriple : public ReferenceQelOB {
public:
    CAnimationValueClass_float x, y, z;
    bool animated = false;

    C3DTriple();

    CVector3 getValue() const { return CVector3(x.getValue(), y.getValue(), z.getValue()); }
    void setValue(const CVector3& v) { setComponents(v.x, v.y, v.z); }
    void setComponents(float a, float b, float c);
    // The same ValueInfo on all three components (owners reset it with 0).
    void setValueInfo(CQelOB* owner, int32_t info = 0);
    // The angles in degrees (x: pitch, y: yaw, z: 0) that point along the direction.
    void setDirection(float dx, float dy, float dz);
    void receiveCommand(SAnimationMessage& message);

    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;
};

// A time factor applied to animation messages.
class CAnimationFilter : public CQelOB {
public:
    void* pointer = nullptr;
    float Factor = 1.0f;

    // Code and count copied, time scaled; the result's animation code is kept.
    void filterMessage(SAnimationMessage& result, const SAnimationMessage& source) const
    {
        result.code = source.code;
        result.count = source.count;
        result.time = source.time * static_cast<double>(Factor);
    }
};
