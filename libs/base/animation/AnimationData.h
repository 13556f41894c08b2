// Data sources of animations: the empty base, the point list (the curve) with
// its typed form, and the time window onto another source.
#pragma once

#include <vector>

#include "animation/AniPoint.h"
#include "core/RefPtr.h"

class CAnimationDataSource : public ReferenceQelOB {
public:
    CAnimationDataSource() = default;
    ~CAnimationDataSource() override = default;

    SCode GetTypeCode() override { return SCode(2340); }
    CQelString getClassName() override { return CQelString(u"CAnimationDataSource"); }

    // Writes the value at time into result; a source of another value type
    // leaves result untouched. Nothing beyond result is ever written.
    virtual void evaluate(double /*time*/, float& /*result*/) {}
    virtual void evaluate(double /*time*/, CVector2& /*result*/) {}
    virtual void evaluate(double /*time*/, CVector3& /*result*/) {}
    virtual void evaluate(double /*time*/, CVector4& /*result*/) {}
    // Value kind the source yields (qel_anim::ValueKind); 0 when it yields none.
    virtual int valueKind() { return qel_anim::KindNone; }

    // Document form: the base point list under "Points".
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    // The base point list (kept with documents; takes no part in evaluation).
    int getBasePointCount() const { return static_cast<int>(m_basePoints.size()); }
    CAniPoint* getBasePoint(int index) const;
    void addBasePoint(CAniPoint* point);
    void clearBasePoints();

    // Keeps an object that reading refused alive with this source.
    void keepDropped(ReferenceQelOB* object) { m_dropped.emplace_back(object); }

protected:
    std::vector<qel_refptr<CAniPoint>> m_basePoints;
    std::vector<qel_refptr<ReferenceQelOB>> m_dropped;
};

class CAnimationDataPoints : public CAnimationDataSource {
public:
    SCode GetTypeCode() override { return SCode(2341); }
    CQelString getClassName() override { return CQelString(u"CAnimationDataPoints"); }

    // Reads "Points" into the base list and again into the curve list (points
    // a typed curve cannot take are dropped with a log line); writes "Points"
    // once, from the curve list.
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    // False for points a typed curve cannot evaluate; such points are refused.
    virtual bool acceptsPoint(CAniPoint* point) const { return point != nullptr; }

    int getPointCount() const { return static_cast<int>(m_points.size()); }
    // Null for an index outside the list.
    CAniPoint* getPoint(int index) const;
    // Appends (no sorting); null when the point is refused.
    CAniPoint* addPoint(CAniPoint* point);
    // Inserts before index (index == count appends); outside or refused: no effect.
    void insertPoint(int index, CAniPoint* point);
    // Outside the list: no effect.
    void removePointAt(int index);
    void removePoint(CAniPoint* point);
    int indexOfPoint(CAniPoint* point) const;
    void clearPoints();
    void sortPoints();
    void repositionPoint(CAniPoint* point);
    void clampPointTime(CAniPoint* point);
    CAniPoint* findPoint(double time, double tolerance) const;

protected:
    std::vector<qel_refptr<CAniPoint>> m_points;
};

template <class T>
class CAnimationDataTemplate : public CAnimationDataPoints {
public:
    using CAnimationDataSource::evaluate;

    bool acceptsPoint(CAniPoint* point) const override
    {
        return point && point->valueKind() == qel_anim::ValueTraits<T>::kind;
    }
    int valueKind() override { return qel_anim::ValueTraits<T>::kind; }

    void evaluate(double t, T& result) override { result = valueAt(t); }

    T valueAt(double t) const
    {
        const int n = static_cast<int>(m_points.size());
        if (n == 0)
            return qel_anim::ValueTraits<T>::zero();
        if (t > at(n - 1)->Time)
            return at(n - 1)->getValue();
        if (t < at(0)->Time || n == 1)
            return at(0)->getValue();
        int lo = 0, hi = n - 1;
        for (;;) {
            if (at(lo + 1)->Time >= t || hi == lo + 1)
                break;
            int mid = (lo + hi) / 2;
            if (at(mid)->Time > t)
                hi = mid;
            else
                lo = mid;
        }
        CAniBasePoint<T>* left = at(lo);
        CAniBasePoint<T>* right = at(lo + 1);
        if (t == left->Time)
            return left->getValue();
        if (t == right->Time)
            return right->getValue();
        return left->interpolate(t - left->Time, right);
    }

private:
    // Safe: acceptsPoint lets only points of this value kind into the list.
    CAniBasePoint<T>* at(int i) const { return static_cast<CAniBasePoint<T>*>(m_points[i].get()); }
};

#define QEL_ANI_DATA_CLASS(T, code)                                                      \
    class CAnimationDataTemplate_##T : public CAnimationDataTemplate<T> {                  \
    public:                                                                              \
        static constexpr int TypeCodeNumber = code;                                      \
        static CQelString registeredName() { return CQelString(u"CAnimationDataTemplate_" #T); } \
        SCode GetTypeCode() override { return SCode(code); }                             \
    };
QEL_ANI_DATA_CLASS(float, 12280)
QEL_ANI_DATA_CLASS(CVector2, 12282)
QEL_ANI_DATA_CLASS(CVector3, 12283)
QEL_ANI_DATA_CLASS(CVector4, 12284)
#undef QEL_ANI_DATA_CLASS

class CAnimationSubPart : public CAnimationDataSource {
public:
    qel_refptr<CAnimationDataSource> Data;
    double Start = 0.0;
    double Length = 1.0;

    SCode GetTypeCode() override { return SCode(2342); }
    CQelString getClassName() override { return CQelString(u"CAnimationSubPart"); }

    void evaluate(double t, float& result) override { evaluateTyped(t, result); }
    void evaluate(double t, CVector2& result) override { evaluateTyped(t, result); }
    void evaluate(double t, CVector3& result) override { evaluateTyped(t, result); }
    void evaluate(double t, CVector4& result) override { evaluateTyped(t, result); }
    int valueKind() override;
    // The base keys, then "Data", "Start", "Length".
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    double localTime(double t) const
    {
        double local = t - Start;
        if (local < 0.0)
            local = 0.0;
        if (local > Length)
            local = Length;
        return local;
    }

private:
    // A window that reaches itself through its Data chain gives no value.
    template <class V>
    void evaluateTyped(double t, V& result)
    {
        if (!Data || m_busy)
            return;
        m_busy = true;
        Data->evaluate(localTime(t), result);
        m_busy = false;
    }
    bool m_busy = false;
};
