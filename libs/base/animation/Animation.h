// Animations and animated values: the animation record, the set of
// animations of one value, the animated value base and the typed values.
#pragma once

#include <cstdint>
#include <vector>

#include "animation/AnimationData.h"
#include "core/RefPtr.h"

class CAnimationClass;

// A command for an animated value, filled by the caller.
struct SAnimationMessage {
    int32_t code = 0;
    double time = 0.0;
    int32_t count = 0;
    const SCode* animationCode = nullptr;
};

namespace qel_anim {
// The 16-byte code made of four 32-bit words, stored little-endian.
SCode codeFromWords(int32_t c0, int32_t c1, int32_t c2, int32_t c3);
// Caps on counts read from streams.
constexpr int32_t MaxPointsPerAnimation = 1 << 20;
constexpr int32_t MaxAnimationsPerInfo = 1 << 16;
// Bytes left in the stream, or -1 when the stream does not know its size.
int64_t bytesLeft(CStream* stream);
} // namespace qel_anim

class CAnimation : public ReferenceQelOB {
public:
    double CurrentPosition = 0.0;
    double TimeUsed = 0.0;
    qel_refptr<CAnimationDataSource> Data;
    CAnimationClass* AnimationClass = nullptr; // not counted
    SCode Code;
    int32_t Flags = 0;

    SCode GetTypeCode() override { return SCode(2001); }
    CQelString getClassName() override { return CQelString(u"CAnimation"); }

    // Binary record; reading needs AnimationClass set (it makes Data and the
    // points). Returns 0, or -1 when the record is short or damaged.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;

    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    bool isLooping() const { return Flags == 1; }
    void setLooping(bool on) { Flags = on ? 1 : 0; }
    void applyDefaultAnimation();
    CAnimationDataSource* getData() const { return Data.get(); }
    void setData(CAnimationDataSource* d) { Data = d; }
    double getCurrentPosition() const { return CurrentPosition; }
    void setCurrentPosition(double p) { CurrentPosition = p; }
    double getTimeUsed() const { return TimeUsed; }
    void setTimeUsed(double t) { TimeUsed = t; }
    const SCode& getCode() const { return Code; }
    void setCode(const SCode& c) { Code = c; }
    int32_t getFlags() const { return Flags; }
    void setFlags(int32_t f) { Flags = f; }
};

class CAnimationInfo : public ReferenceQelOB {
public:
    std::vector<qel_refptr<CAnimation>> Animations;
    CAnimationClass* AnimationClass = nullptr; // not counted
    qel_refptr<CAnimation> Active;
    // Animations queued by queueAnimation (null entries for unknown codes).
    std::vector<qel_refptr<CAnimation>> queue;

    SCode GetTypeCode() override { return SCode(2004); }
    CQelString getClassName() override { return CQelString(u"CAnimationInfo"); }

    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;

    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    // Points the info and its animations at their owner.
    void adoptOwner(CAnimationClass* owner);

    CAnimation* findAnimation(const SCode* code) const;
    CAnimation* addAnimation(double length, int32_t c0, int32_t c1, int32_t c2, int32_t c3);
    int getAnimationCount() const { return static_cast<int>(Animations.size()); }
    CAnimation* getAnimation(int index) const;
    int indexOfAnimation(CAnimation* a) const;
};

class CAnimationClass : public ReferenceQelOB {
public:
    std::vector<qel_refptr<CAnimation>> Animations; // kept with documents only
    int32_t ValueInfo = 0;
    qel_refptr<CAnimationInfo> AniInfo;

    CAnimationClass() = default;
    ~CAnimationClass() override { AniInfo.release(); }

    SCode GetTypeCode() override { return SCode(2005); }
    CQelString getClassName() override { return CQelString(u"CAnimationClass"); }

    // Document form; after reading, the info and its animations point at this
    // value whatever the document's back references said.
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    virtual CAniPoint* createPoint() { return new CAniPoint(); }
    virtual CAnimationDataSource* createDataSource() { return nullptr; }
    virtual bool isAnimatable() { return true; }
    virtual void addDefaultAnimation(CAnimation* /*animation*/) {}
    virtual void queueAnimation(const SCode* /*code*/) {}
    virtual void setTime(double /*time*/, bool /*apply*/) {}
    virtual CAnimation* createAnimation(double length, int32_t c0, int32_t c1, int32_t c2, int32_t c3,
                                        bool makeCurrent);

    void receiveCommand(SAnimationMessage& message);
    void setAnimated(bool on);
    void createAnimationInfo() { setAnimated(true); }
    bool isAnimated() const { return AniInfo.get() != nullptr; }
    CAnimationInfo* getAnimationInfo() const { return AniInfo.get(); }
    void setValueInfo(CQelOB* /*owner*/, int32_t info) { ValueInfo = info; }
    int32_t getValueInfo() const { return ValueInfo; }
    CAnimation* findAnimation(const SCode* code) const;
    CAnimation* getCurrentAnimation() const;
    CAnimation* startAnimation(CAnimation* animation);
    CAnimation* selectAnimation(const SCode* code);
    void resetTime() { setTime(0.0, false); }
    void refreshTime();
};

// An animated value of T: a base value and a current value on top of the
// animation machinery.
template <class T>
class CAnimationValueClass : public CAnimationClass {
public:
    CAnimationValueClass() = default;
    explicit CAnimationValueClass(const T& v) : m_baseValue(v), m_value(v) {}

    CAniPoint* createPoint() override { return new CLinearInterpolationPoint<T>(); }
    CAnimationDataSource* createDataSource() override { return new CAnimationDataTemplate<T>(); }

    void addDefaultAnimation(CAnimation* animation) override
    {
        if (!animation)
            return;
        qel_refptr<CAnimationDataSource> source = createDataSource();
        animation->Data = source;
        auto* points = dynamic_cast<CAnimationDataPoints*>(source.get());
        if (!points)
            return;
        for (double t : {0.0, animation->TimeUsed}) {
            qel_refptr<CAniPoint> p = createPoint();
            if (!p)
                return;
            p->Time = t;
            if (auto* vp = dynamic_cast<CAniValuePoint<T>*>(p.get()))
                vp->Value = m_baseValue;
            points->addPoint(p);
        }
    }

    void queueAnimation(const SCode* code) override
    {
        if (!AniInfo)
            return;
        AniInfo->queue.emplace_back(AniInfo->findAnimation(code));
    }

    // Binary form (float only): flag byte, current value as float64, then the
    // info record when the flag is 1. Vector values write and read nothing.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;

    // The base keys, then "Value" and "BaseValue".
    void xread(CXNode* node, CWriteReadInterface* info) override
    {
        CAnimationClass::xread(node, info);
        qel_anim::xreadValue(m_value, node, info, CQelString(u"Value"));
        qel_anim::xreadValue(m_baseValue, node, info, CQelString(u"BaseValue"));
    }
    void xwrite(CXNode* node, CWriteReadInterface* info) override
    {
        CAnimationClass::xwrite(node, info);
        qel_anim::xwriteValue(m_value, node, info, CQelString(u"Value"));
        qel_anim::xwriteValue(m_baseValue, node, info, CQelString(u"BaseValue"));
    }

    const T& getValue() const { return m_value; }
    void setValue(const T& v) { m_value = v; }
    const T& getBaseValue() const { return m_baseValue; }
    void setBaseValue(const T& v) { m_baseValue = v; }

protected:
    T m_baseValue = qel_anim::ValueTraits<T>::zero();
    T m_value = qel_anim::ValueTraits<T>::zero();
};

template <class T>
int CAnimationValueClass<T>::read(CStream*, int, int)
{
    return 0;
}
template <class T>
int CAnimationValueClass<T>::write(CStream*, int, int)
{
    return 0;
}
template <>
int CAnimationValueClass<float>::read(CStream* stream, int flags, int version);
template <>
int CAnimationValueClass<float>::write(CStream* stream, int flags, int version);

#define QEL_ANI_VALUE_CLASS(T, code)                                                          \
    class CAnimationValueClass_##T : public CAnimationValueClass<T> {                           \
    public:                                                                                   \
        static constexpr int TypeCodeNumber = code;                                           \
        static CQelString registeredName() { return CQelString(u"CAnimationValueClass_" #T); } \
        using CAnimationValueClass<T>::CAnimationValueClass;                                  \
        SCode GetTypeCode() override { return SCode(code); }                                  \
        CAniPoint* createPoint() override { return new CLinearInterpolationPoint_##T(); }      \
        CAnimationDataSource* createDataSource() override { return new CAnimationDataTemplate_##T(); } \
    };
QEL_ANI_VALUE_CLASS(float, 2200)
QEL_ANI_VALUE_CLASS(CVector2, 2202)
QEL_ANI_VALUE_CLASS(CVector3, 2203)
QEL_ANI_VALUE_CLASS(CVector4, 2204)
#undef QEL_ANI_VALUE_CLASS
