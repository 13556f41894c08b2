// The calculation context of animated graph values: which animation, at which
// time, and the parameters of the bitmap generation.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "viewer/DataContainer.h"

// Six ints x0, y0, z0, x1, y1, z1.
struct SIntBox6 {
    int32_t v[6] = {0, 0, 0, 256, 256, 256};
    bool operator==(const SIntBox6& o) const
    {
        for (int i = 0; i < 6; ++i)
            if (v[i] != o.v[i])
                return false;
        return true;
    }
};

class CAnimationContext : public CContext {
public:
    static constexpr int ObjectCount = 9;

    SCode code;
    double time = 0.0;
    bool flagA = false;
    SIntBox6 boxA;
    SIntBox6 boxB;
    float scale = 1.0f;
    bool flagB = false;
    int32_t valueA = 0;
    int32_t valueB = 0;
    bool flagC = false;
    qel_refptr<ReferenceQelOB> objects[ObjectCount];
    bool flagD = false;

    CAnimationContext() = default;
    CAnimationContext(const CAnimationContext& o) : CContext() { copyFrom(o); }
    CAnimationContext& operator=(const CAnimationContext& o)
    {
        copyFrom(o);
        return *this;
    }

    // Animation sources look for it in slot 0 of a calculation context.
    int getContextIndex() override { return 0; }
    CQelString getClassName() override { return CQelString(u"CAnimationContext"); }

    // Every field, references with their counts.
    void copyFrom(const CAnimationContext& o)
    {
        code = o.code;
        time = o.time;
        flagA = o.flagA;
        boxA = o.boxA;
        boxB = o.boxB;
        scale = o.scale;
        flagB = o.flagB;
        valueA = o.valueA;
        valueB = o.valueB;
        flagC = o.flagC;
        for (int i = 0; i < ObjectCount; ++i)
            objects[i] = o.objects[i];
        flagD = o.flagD;
    }

    const SCode& getCode() const { return code; }
    void setCode(const SCode& c) { code = c; }
    double getTime() const { return time; }
    void setTime(double t) { time = t; }
    bool getFlagA() const { return flagA; }
    void setFlagA(bool f) { flagA = f; }
    const SIntBox6& getBoxA() const { return boxA; }
    void setBoxA(const SIntBox6& b) { boxA = b; }
    const SIntBox6& getBoxB() const { return boxB; }
    void setBoxB(const SIntBox6& b) { boxB = b; }
    float getScale() const { return scale; }
    void setScale(float s) { scale = s; }
    bool getFlagB() const { return flagB; }
    void setFlagB(bool f) { flagB = f; }
    int32_t getValueA() const { return valueA; }
    void setValueA(int32_t v) { valueA = v; }
    int32_t getValueB() const { return valueB; }
    void setValueB(int32_t v) { valueB = v; }
    bool getFlagC() const { return flagC; }
    void setFlagC(bool f) { flagC = f; }
    bool getFlagD() const { return flagD; }
    void setFlagD(bool f) { flagD = f; }
    ReferenceQelOB* getObject(int i) const { return i >= 0 && i < ObjectCount ? objects[i].get() : nullptr; }
    void setObject(int i, ReferenceQelOB* o)
    {
        if (i >= 0 && i < ObjectCount)
            objects[i] = o;
    }

    // n unchanged when the scale is within 0.001 of 1; else scale * n rounded
    // half away from zero, saturated to the int range.
    int scaleSize(int n) const;
    // The animation context in slot 0 of a calculation context, or null.
    static CAnimationContext* fromCalcContext(CalcContext* calc);
};
