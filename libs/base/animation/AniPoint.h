// Key points of animation curves: the untyped base CAniPoint, the typed base
// CAniBasePoint<T> and its step, linear and Bezier kinds for float and the
// float vectors, the double point and the order point.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/QelOB.h"
#include "math/Vector.h"
#include "text/QelString.h"
#include "io/TypedArchive.h"

class CStream;

namespace qel_anim {

// Value kinds of typed points and curves; a curve only takes points of its kind.
enum ValueKind { KindNone = 0, KindFloat = 1, KindVector2 = 2, KindVector3 = 3, KindVector4 = 4 };

template <class T>
struct ValueTraits;
template <>
struct ValueTraits<float> {
    static constexpr int kind = KindFloat;
    static float zero() { return 0.0f; }
};
template <>
struct ValueTraits<CVector2> {
    static constexpr int kind = KindVector2;
    static CVector2 zero() { return CVector2(); }
};
template <>
struct ValueTraits<CVector3> {
    static constexpr int kind = KindVector3;
    static CVector3 zero() { return CVector3(); }
};
template <>
struct ValueTraits<CVector4> {
    static constexpr int kind = KindVector4;
    static CVector4 zero() { return CVector4(); }
};

// Seconds to stored milliseconds: rounded half away from zero, saturated to
// the int32 range, NaN stored as 0.
int32_t secondsToMs(double seconds);
inline double msToSeconds(int32_t ms) { return ms / 1000.0; }
// Double to float with out-of-range finite values clamped to the float range.
float narrowToFloat(double v);

// Bit of the record flags that selects the long point records.
constexpr int LongRecordFlag = 2;
// The long records' tail: an int32 and four float32, written as zeros.
constexpr int LongRecordTailBytes = 20;
void writeLongTail(CStream* stream);
// Skips the tail; false when the stream ended first.
bool skipLongTail(CStream* stream);
// Reads exactly n bytes; false (target untouched beyond what arrived) when short.
bool readExact(CStream* stream, void* target, int n);
bool readInt32(CStream* stream, int32_t* v);
bool readDouble64(CStream* stream, double* v);

// Blends a towards b by f: float at extended precision rounded once, vectors
// with f and 1 - f rounded to float first.
inline float blend(float a, float b, double f)
{
    long double lf = f;
    return static_cast<float>((1.0L - lf) * a + lf * b);
}
inline CVector2 blend(const CVector2& a, const CVector2& b, double f)
{
    float ff = static_cast<float>(f), g = static_cast<float>(1.0 - f);
    return CVector2(ff * b.x + g * a.x, ff * b.y + g * a.y);
}
inline CVector3 blend(const CVector3& a, const CVector3& b, double f)
{
    float ff = static_cast<float>(f), g = static_cast<float>(1.0 - f);
    return CVector3(ff * b.x + g * a.x, ff * b.y + g * a.y, ff * b.z + g * a.z);
}
inline CVector4 blend(const CVector4& a, const CVector4& b, double f)
{
    float ff = static_cast<float>(f), g = static_cast<float>(1.0 - f);
    return CVector4(ff * b.x + g * a.x, ff * b.y + g * a.y, ff * b.z + g * a.z, ff * b.w + g * a.w);
}

// Document form of a value of T under a key (CVector2 as (x, y, 0)).
inline void xwriteValue(const float& v, CXNode* n, CWriteReadInterface* c, const CQelString& k) { xwriteFloat(v, n, c, k); }
inline void xreadValue(float& v, CXNode* n, CWriteReadInterface* c, const CQelString& k) { xreadFloat(v, n, c, k, 0.0f); }
inline void xwriteValue(const CVector2& v, CXNode* n, CWriteReadInterface* c, const CQelString& k) { xwriteVector2(v, n, c, k); }
inline void xreadValue(CVector2& v, CXNode* n, CWriteReadInterface* c, const CQelString& k) { xreadVector2(v, n, c, k, CVector2()); }
inline void xwriteValue(const CVector3& v, CXNode* n, CWriteReadInterface* c, const CQelString& k) { xwriteVector3(v, n, c, k); }
inline void xreadValue(CVector3& v, CXNode* n, CWriteReadInterface* c, const CQelString& k) { xreadVector3(v, n, c, k, CVector3()); }
inline void xwriteValue(const CVector4& v, CXNode* n, CWriteReadInterface* c, const CQelString& k) { xwriteVector4(v, n, c, k); }
inline void xreadValue(CVector4& v, CXNode* n, CWriteReadInterface* c, const CQelString& k) { xreadVector4(v, n, c, k, CVector4()); }

} // namespace qel_anim

class CAniPoint : public ReferenceQelOB {
public:
    double Time = 0.0;

    CAniPoint() = default;
    ~CAniPoint() override = default;

    SCode GetTypeCode() override { return SCode(2003); }
    CQelString getClassName() override { return CQelString(u"CAniPoint"); }
    // Binary record: int32 Time in ms, plus the long tail when flags has bit 2.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;
    // Document form: "Time".
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    // Value kind of a typed point (qel_anim::ValueKind); untyped points answer 0.
    virtual int valueKind() const { return qel_anim::KindNone; }
    // True for the linear float points whose value the animation record carries.
    virtual bool isLinearFloat() const { return false; }

    double getTime() const { return Time; }
    void setTime(double t) { Time = t; }

protected:
    // Reads the int32 ms time and, with long records, skips the tail.
    int readTimeTail(CStream* stream, int flags);
    void writeTimeTail(CStream* stream, int flags);
};

template <class T>
class CAniBasePoint : public CAniPoint {
public:
    using ValueType = T;
    virtual T getValue() { return qel_anim::ValueTraits<T>::zero(); }
    virtual T getZero() { return qel_anim::ValueTraits<T>::zero(); }
    virtual T interpolate(double /*dt*/, CAniBasePoint<T>* /*next*/) { return qel_anim::ValueTraits<T>::zero(); }
    int valueKind() const override { return qel_anim::ValueTraits<T>::kind; }
};

// Shared body of the kinds that carry a Value.
template <class T>
class CAniValuePoint : public CAniBasePoint<T> {
public:
    T Value = qel_anim::ValueTraits<T>::zero();
    T getValue() override { return Value; }
    void setValue(const T& v) { Value = v; }
    void xread(CXNode* node, CWriteReadInterface* info) override
    {
        CAniPoint::xread(node, info);
        qel_anim::xreadValue(Value, node, info, CQelString(u"Value"));
    }
    void xwrite(CXNode* node, CWriteReadInterface* info) override
    {
        CAniPoint::xwrite(node, info);
        qel_anim::xwriteValue(Value, node, info, CQelString(u"Value"));
    }

protected:
    // Linear blend towards next; a next point that is not later answers this
    // point's value (no division by zero).
    T linearTowards(double dt, CAniBasePoint<T>* next)
    {
        if (!next)
            return Value;
        double span = next->Time - this->Time;
        if (!(span > 0.0))
            return Value;
        double f = dt / span;
        return qel_anim::blend(Value, next->getValue(), f);
    }
};

template <class T>
class CFixedPoint : public CAniValuePoint<T> {
public:
    T interpolate(double, CAniBasePoint<T>*) override { return this->Value; }
};
template <class T>
class CFixedPointNoWatch : public CAniValuePoint<T> {
public:
    T interpolate(double, CAniBasePoint<T>*) override { return this->Value; }
};
template <class T>
class CLinearInterpolationPoint : public CAniValuePoint<T> {
public:
    T interpolate(double dt, CAniBasePoint<T>* next) override { return this->linearTowards(dt, next); }
    bool isLinearFloat() const override { return std::is_same_v<T, float>; }
};
template <class T>
class CLinearInterpolationPointNoWatch : public CAniValuePoint<T> {
public:
    T interpolate(double dt, CAniBasePoint<T>* next) override { return this->linearTowards(dt, next); }
};
template <class T>
class CBezierInterpolationPointNoWatch : public CAniValuePoint<T> {
public:
    double TangentTime1 = 0.0;
    T TangentValue1 = qel_anim::ValueTraits<T>::zero();
    double TangentTime2 = 0.0;
    T TangentValue2 = qel_anim::ValueTraits<T>::zero();
    void xread(CXNode* node, CWriteReadInterface* info) override
    {
        CAniValuePoint<T>::xread(node, info);
        qel_anim::xreadValue(TangentValue1, node, info, CQelString(u"TangentValue1"));
        qel_anim::xreadValue(TangentValue2, node, info, CQelString(u"TangentValue2"));
        xreadDouble(TangentTime1, node, info, CQelString(u"TangentTime1"), 0.0);
        xreadDouble(TangentTime2, node, info, CQelString(u"TangentTime2"), 0.0);
    }
    void xwrite(CXNode* node, CWriteReadInterface* info) override
    {
        CAniValuePoint<T>::xwrite(node, info);
        qel_anim::xwriteValue(TangentValue1, node, info, CQelString(u"TangentValue1"));
        qel_anim::xwriteValue(TangentValue2, node, info, CQelString(u"TangentValue2"));
        xwriteDouble(TangentTime1, node, info, CQelString(u"TangentTime1"));
        xwriteDouble(TangentTime2, node, info, CQelString(u"TangentTime2"));
    }
    // The tangents are kept for the editor; the value still blends linearly.
    T interpolate(double dt, CAniBasePoint<T>* next) override { return this->linearTowards(dt, next); }
};

// Registered concrete classes: the instance plus its type code.
#define QEL_ANI_POINT_CLASS(Tmpl, T, code)                                     \
    class Tmpl##_##T : public Tmpl<T> {                                          \
    public:                                                                      \
        static constexpr int TypeCodeNumber = code;                              \
        static CQelString registeredName() { return CQelString(u"" #Tmpl "_" #T); } \
        SCode GetTypeCode() override { return SCode(code); }                     \
    };

QEL_ANI_POINT_CLASS(CLinearInterpolationPoint, float, 2100)
QEL_ANI_POINT_CLASS(CLinearInterpolationPoint, CVector2, 2102)
QEL_ANI_POINT_CLASS(CLinearInterpolationPoint, CVector3, 2103)
QEL_ANI_POINT_CLASS(CLinearInterpolationPoint, CVector4, 2104)
QEL_ANI_POINT_CLASS(CLinearInterpolationPointNoWatch, float, 12110)
QEL_ANI_POINT_CLASS(CLinearInterpolationPointNoWatch, CVector2, 12112)
QEL_ANI_POINT_CLASS(CLinearInterpolationPointNoWatch, CVector3, 12113)
QEL_ANI_POINT_CLASS(CLinearInterpolationPointNoWatch, CVector4, 12114)
QEL_ANI_POINT_CLASS(CFixedPoint, float, 12120)
QEL_ANI_POINT_CLASS(CFixedPoint, CVector2, 12122)
QEL_ANI_POINT_CLASS(CFixedPoint, CVector3, 12123)
QEL_ANI_POINT_CLASS(CFixedPoint, CVector4, 12124)
QEL_ANI_POINT_CLASS(CFixedPointNoWatch, float, 12130)
QEL_ANI_POINT_CLASS(CFixedPointNoWatch, CVector2, 12132)
QEL_ANI_POINT_CLASS(CFixedPointNoWatch, CVector3, 12133)
QEL_ANI_POINT_CLASS(CFixedPointNoWatch, CVector4, 12134)
QEL_ANI_POINT_CLASS(CBezierInterpolationPointNoWatch, float, 12140)
QEL_ANI_POINT_CLASS(CBezierInterpolationPointNoWatch, CVector2, 12142)
QEL_ANI_POINT_CLASS(CBezierInterpolationPointNoWatch, CVector3, 12143)
QEL_ANI_POINT_CLASS(CBezierInterpolationPointNoWatch, CVector4, 12144)

#undef QEL_ANI_POINT_CLASS

class CAniDoublePoint : public CAniPoint {
public:
    float Value = 0.0f;
    SCode GetTypeCode() override { return SCode(2002); }
    CQelString getClassName() override { return CQelString(u"CAniDoublePoint"); }
    // float64 Value, int32 Time in ms (+ long tail).
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;
    float getValue() const { return Value; }
    void setValue(float v) { Value = v; }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
};

class CAniOrderPoint : public CAniPoint {
public:
    int32_t Order = 0;
    // int32 Order, int32 Time in ms (+ long tail).
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;
    int32_t getOrder() const { return Order; }
    void setOrder(int32_t o) { Order = o; }
};
