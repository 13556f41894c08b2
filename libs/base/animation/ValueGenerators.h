// Graph nodes with one calculated output "Value": the plain generators, which
// answer the zero of their type, and the animation sources, which answer the
// curve of their animated value at the time of the animation context.
#pragma once

#include <stdexcept>
#include <type_traits>

#include "animation/Animation.h"
#include "animation/AnimationContext.h"
#include "animation/CurveEditorFactory.h"
#include "math/Numeric.h"
#include "undo/ReferenceAdapter.h"
#include "viewer/ClassDescription.h"
#include "viewer/DataContainer.h"
#include "viewer/Viewer.h"

namespace qel_anim {


template <class T>
T generatorDefault()
{
    return T();
}
template <>
inline CVector4 generatorDefault<CVector4>()
{
    return CVector4(0, 0, 0, 1);
}

// The value-store steps on the property at index: nothing for an equal value;
// else switch bit cleared, value set through the property's setter, and for
// connected or watched uncalculated properties the change passed on.
template <class T>
void storeGeneratorValue(DataContainer* container, int index, const T& value)
{
    if (!container || index < 0 || index >= container->getPropertyCount())
        return;
    auto* p = Property<T>::of(container->getProperty(index));
    if (!p || p->equals(value))
        return;
    p->setFlag0x100(false);
    p->setValue(value);
    BasePropertyDescription* d = container->getClassDescription()
                                     ? container->getClassDescription()->getPropertyDescription(index)
                                     : nullptr;
    if (p->testFlags0x50() || (d && d->getChangeCallback())) {
        if (!p->testFlag0x04())
            container->markChanged(index, p);
        p->clearChanged();
    }
}

} // namespace qel_anim

// The shared body of the six generators.
template <class T>
class CValueGenerator : public BaseViewerChild {
public:
    using ValueType = T;

    // The calculated output for the graph.
    virtual void calculate(DataContainer* /*container*/, int /*id*/, bool /*wasChanged*/, CalcContext* /*context*/)
    {
        storeValue(qel_anim::generatorDefault<T>());
    }

    // Reads "Value" under the calculation context; a new calculation starts
    // when none is running. The depth is restored also when the read throws.
    T getValue(CalcContext* context)
    {
        DataContainer* c = getDataContainer();
        // A container read from a damaged document may lack "Value" or hold
        // another type there.
        if (!c || !context || valueIndex() < 0 || valueIndex() >= c->getPropertyCount() ||
            !Property<T>::of(c->getProperty(valueIndex())))
            return qel_anim::generatorDefault<T>();
        if (context->m_depth == 0)
            context->startPass();
        struct DepthGuard {
            CalcContext* c;
            ~DepthGuard() { --c->m_depth; }
        } guard{context};
        ++context->m_depth;
        return c->getValue<T>(valueIndex(), context);
    }

    void setValue(const T& value) { storeValue(value); }

    void invalidate(int /*what*/) override
    {
        if (DataContainer* c = getDataContainer())
            if (valueIndex() >= 0 && valueIndex() < c->getPropertyCount())
                c->markChanged(valueIndex());
    }

    virtual int valueIndex() const = 0;

protected:
    void storeValue(const T& value) { qel_anim::storeGeneratorValue<T>(getDataContainer(), valueIndex(), value); }

    // The calculation function of "Value": forwards to calculate.
    static void calculateForwarder(BaseViewer* viewer, DataContainer* container, int id, bool wasChanged,
                                   CalcContext* context)
    {
        if (auto* g = dynamic_cast<CValueGenerator<T>*>(viewer))
            g->calculate(container, id, wasChanged, context);
    }

    // A description with the one calculated property "Value"; stores its index.
    static ClassDescription* makeDescription(const char16_t* name, int* indexOut)
    {
        auto* c = new ClassDescription(CQelString(name), nullptr);
        c->incRef(); // kept for the life of the process
        auto* d = new PropertyDescription<T>(c);
        d->m_name = CQelString(u"Value");
        d->m_default = qel_anim::generatorDefault<T>();
        d->setCalculateFunction(&calculateForwarder);
        *indexOut = c->addProperty(d);
        return c;
    }
};

#define QEL_VALUE_GENERATOR(Name, T, code)                                                     \
    class Name : public CValueGenerator<T> {                                                    \
    public:                                                                                     \
        explicit Name(bool init = true)                                                         \
        {                                                                                       \
            if (init)                                                                           \
                initDataContainer();                                                            \
        }                                                                                       \
        static SCode typeCode() { return SCode(code); }                                        \
        SCode GetTypeCode() override { return typeCode(); }                                    \
        CQelString getClassName() override { return CQelString(u"" #Name); }                   \
        ClassDescription* getClassDescription() override { return getStaticClassDescription(); } \
        static ClassDescription* getStaticClassDescription()                                   \
        {                                                                                       \
            static ClassDescription* d = makeDescription(u"" #Name, &s_valueIndex);             \
            return d;                                                                           \
        }                                                                                       \
        static int staticValueIndex()                                                           \
        {                                                                                       \
            getStaticClassDescription();                                                        \
            return s_valueIndex;                                                                \
        }                                                                                       \
        int valueIndex() const override { return staticValueIndex(); }                          \
                                                                                                \
    private:                                                                                    \
        static inline int s_valueIndex = -1;                                                    \
    };

QEL_VALUE_GENERATOR(CIntGenerator, int, 9109)
QEL_VALUE_GENERATOR(CBoolGenerator, bool, 9094)
QEL_VALUE_GENERATOR(CFloatGenerator, float, 9121)
QEL_VALUE_GENERATOR(CVector2Generator, CVector2, 6706)
QEL_VALUE_GENERATOR(CVector3Generator, CVector3, 9834)
QEL_VALUE_GENERATOR(CVector4Generator, CVector4, 6345)
#undef QEL_VALUE_GENERATOR

namespace qel_anim {
inline float convertSourceValue(float raw, float*) { return raw; }
inline bool convertSourceValue(float raw, bool*) { return raw >= 1.0f; }
// (int) x for x >= 0, else (int) (x - 0.99999); saturated, NaN gives 0.
inline int convertSourceValue(float raw, int*) { return saturatedToInt(raw >= 0.0f ? raw : raw - 0.99999f); }
inline CVector2 convertSourceValue(const CVector2& raw, CVector2*) { return raw; }
inline CVector3 convertSourceValue(const CVector3& raw, CVector3*) { return raw; }
inline CVector4 convertSourceValue(const CVector4& raw, CVector4*) { return raw; }

inline void setPointValue(CAniPoint* p, float v)
{
    if (auto* vp = dynamic_cast<CAniValuePoint<float>*>(p))
        vp->Value = v;
}
template <class V>
void setPointValue(CAniPoint* p, const V& v)
{
    if (auto* vp = dynamic_cast<CAniValuePoint<V>*>(p))
        vp->Value = v;
}

// The "Animation" sub-node of the animation sources: the animated value as a
// reference node.
void writeSourceAnimation(CXNode* node, CWriteReadInterface* info, CAnimationClass* value);
void readSourceAnimation(CXNode* node, CWriteReadInterface* info, CBaseReferenceAdapter* value);
} // namespace qel_anim

// An animation source: Gen is the generator of the output type, AV the
// animated value (its value type F is what the curve holds).
template <class Gen, class AV>
class CAnimationSourceOf : public Gen {
public:
    using T = typename Gen::ValueType;
    using F = std::remove_cv_t<std::remove_reference_t<decltype(std::declval<AV>().getValue())>>;

    CAnimationSourceOf() : Gen(false)
    {
        qel_refptr<AV> v = new AV();
        v->setAnimated(true);
        animatedValue = v.get();
        CAnimation* a = v->createAnimation(10.0, 0, 0, 0, 0, false);
        v->startAnimation(a);
    }

    AV* getAnimatedValue() const { return animatedValue.get(); }
    void setAnimatedValue(AV* v) { animatedValue = v; }

    // The curve editor of the animated value: float values in mode 0, bool
    // and int values (animated as float) in mode 1, the two components of a
    // CVector2 in modes 3 and 4, the colour editor for a CVector4; none for a
    // CVector3.
    void createGUI(CGUICreator* creator, int a, int b) override
    {
        Gen::createGUI(creator, a, b);
        CAnimationClass* value = animatedValue.get();
        if constexpr (std::is_same_v<T, float>) {
            describeCurveEditor(creator, value, CurveModeFloat);
        } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int>) {
            describeCurveEditor(creator, value, CurveModeStep);
        } else if constexpr (std::is_same_v<T, CVector2>) {
            describeCurveEditor(creator, value, CurveModeFirst);
            describeCurveEditor(creator, value, CurveModeSecond);
        } else if constexpr (std::is_same_v<T, CVector4>) {
            describeColourCurveEditor(creator, value);
        }
    }

    // Document form: the keys of BaseViewerChild, then the animated value
    // under "Animation". Reading replaces the animated value made by the
    // constructor; a document that gives none, or a value of another class,
    // keeps it, so a source always has its animated value.
    void xwrite(CXNode* node, CWriteReadInterface* info) override
    {
        BaseViewerChild::xwrite(node, info);
        qel_anim::writeSourceAnimation(node, info, animatedValue.get());
    }
    void xread(CXNode* node, CWriteReadInterface* info) override
    {
        BaseViewerChild::xread(node, info);
        qel_anim::readSourceAnimation(node, info, new AnimatedValueAdapter(this));
    }

    void calculate(DataContainer* /*container*/, int /*id*/, bool /*wasChanged*/, CalcContext* context) override
    {
        F raw = animatedValue ? animatedValue->getValue() : qel_anim::ValueTraits<F>::zero();
        CAnimationContext* ctx = CAnimationContext::fromCalcContext(context);
        if (ctx && animatedValue) {
            if (CAnimation* a = animatedValue->findAnimation(&ctx->code)) {
                raw = qel_anim::ValueTraits<F>::zero();
                if (CAnimationDataSource* d = a->getData())
                    d->evaluate(ctx->time, raw);
            }
        }
        this->storeValue(qel_anim::convertSourceValue(raw, static_cast<T*>(nullptr)));
    }

    // Every key point of the current animation and the stored value become v.
    void setConstantValue(const F& v)
    {
        CAnimation* a = animatedValue ? animatedValue->getCurrentAnimation() : nullptr;
        if (!a)
            return;
        if (auto* pts = dynamic_cast<CAnimationDataPoints*>(a->getData()))
            for (int i = 0; i < pts->getPointCount(); ++i)
                qel_anim::setPointValue(pts->getPoint(i), v);
        animatedValue->setValue(v);
    }

protected:
    class AnimatedValueAdapter : public CBaseReferenceAdapter {
    public:
        explicit AnimatedValueAdapter(CAnimationSourceOf* source) : m_source(source) {}
        ReferenceQelOB* get() override { return m_source->animatedValue.get(); }
        void set(ReferenceQelOB* object) override
        {
            if (AV* v = qel_adapter_detail::as<AV>(object))
                m_source->animatedValue = v;
        }

    private:
        CAnimationSourceOf* m_source; // not counted: it may still be unheld while it is read
    };

    static ClassDescription* makeSourceDescription(const char16_t* name)
    {
        auto* c = new ClassDescription(CQelString(name), Gen::getStaticClassDescription());
        c->incRef();
        return c;
    }

    qel_refptr<AV> animatedValue;
};

#define QEL_ANIMATION_SOURCE(Name, Gen, AV, code, ConstT, convert)                              \
    class Name : public CAnimationSourceOf<Gen, AV> {                                           \
    public:                                                                                     \
        Name() { this->initDataContainer(); }                                                   \
        static SCode typeCode() { return SCode(code); }                                        \
        SCode GetTypeCode() override { return typeCode(); }                                    \
        CQelString getClassName() override { return CQelString(u"" #Name); }                   \
        ClassDescription* getClassDescription() override { return getStaticClassDescription(); } \
        static ClassDescription* getStaticClassDescription()                                   \
        {                                                                                       \
            static ClassDescription* d = makeSourceDescription(u"" #Name);                      \
            return d;                                                                           \
        }                                                                                       \
        void setConstantValue(ConstT v) { CAnimationSourceOf<Gen, AV>::setConstantValue(convert); } \
    };

QEL_ANIMATION_SOURCE(CAnimationSource_float, CFloatGenerator, CAnimationValueClass_float, 8961, float, v)
QEL_ANIMATION_SOURCE(CAnimationSource_bool, CBoolGenerator, CAnimationValueClass_float, 5436, bool, v ? 1.0f : 0.0f)
QEL_ANIMATION_SOURCE(CAnimationSource_int, CIntGenerator, CAnimationValueClass_float, 83435, int, static_cast<float>(v))
QEL_ANIMATION_SOURCE(CAnimationSource_CVector2, CVector2Generator, CAnimationValueClass_CVector2, 8962, const CVector2&, v)
QEL_ANIMATION_SOURCE(CAnimationSource_CVector3, CVector3Generator, CAnimationValueClass_CVector3, 8963, const CVector3&, v)
QEL_ANIMATION_SOURCE(CAnimationSource_CVector4, CVector4Generator, CAnimationValueClass_CVector4, 8964, const CVector4&, v)
#undef QEL_ANIMATION_SOURCE

// Creates every generator and source description once (start-up).
void initValueGeneratorDescriptions();
