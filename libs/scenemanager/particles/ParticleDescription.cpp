/*
 * Gives particle descriptions, emitters, sub-emitters and animation sources their property tables,
 * typed accessors and archive format. Animatable values live in each object's data container, at
 * indices fixed by the order in which the static class description adds its properties. Setters go
 * through store and getters through evaluate, and both first have containerFor confirm that the
 * container belongs to the expected class. Settings that are not container properties, such as
 * PreTime or the lists of an emitter, are plain members that xwrite and xread handle by name after
 * the base class has done its part. Descriptions and emitters also head a chain of live particles,
 * which their destructors empty through the particles' controllers.
 */
#include "particles/ParticleDescription.h"

#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"
#include "io/TypedArchive.h"
#include "particles/ParticleController.h"
#include "undo/ReferenceAdapter.h"

QEL_REGISTER_CLASS(CParticleDescription, CParticleDescription::typeCode());
QEL_REGISTER_CLASS(CEmitter, CEmitter::typeCode());
QEL_REGISTER_CLASS(CAnimationSource, CAnimationSource::typeCode());
QEL_REGISTER_CLASS(CSubEmitter, CSubEmitter::typeCode());

namespace {

void invalidateOwner(BaseViewer* viewer, DataContainer* /*container*/, int /*index*/)
{
    // The cast filters the viewers: one that is not a BaseViewerChild, or a null pointer, makes
    // the cast yield null and the change passes without a repaint request.
    if (auto* child = dynamic_cast<BaseViewerChild*>(viewer))
        child->invalidate(0);
}

// Registers one typed property; returns its index.
template <class T>
int addTyped(ClassDescription* c, const char16_t* name, const T& value, bool undoable)
{
    // The new property gets the next free index of the class. The accessors address properties by
    // constants such as kSize, so the order of the addTyped calls must agree with those constants;
    // a property inserted in the middle shifts all later ones.
    auto* d = new PropertyDescription<T>(c);
    d->m_name = CQelString(name);
    d->m_default = value;
    // Undo recording and invalidation are switched on together. A property added with false, like
    // the Value of CAnimationSource, gets neither from here.
    if (undoable) {
        d->m_recordsUndo = true;
        d->setChangeCallback(&invalidateOwner);
    }
    return c->addProperty(d);
}

ClassDescription* newClass(const char16_t* name)
{
    auto* c = new ClassDescription(CQelString(name), nullptr);
    c->incRef(); // kept for the life of the process
    return c;
}

// The viewer's container when it is one of the class with the property at
// index; a damaged document may have given it another one.
DataContainer* containerFor(BaseViewer* viewer, ClassDescription* cls, int index)
{
    DataContainer* c = viewer->getDataContainer();
    // Descriptions are compared by address, which works because each class has a single static
    // one. The class test comes before typed access since the same index means different things
    // elsewhere: index 0 is a CVector3 (Size) in CParticleDescription but a float (Active) in
    // CEmitter.
    if (!c || c->getClassDescription() != cls || index < 0 || index >= c->getPropertyCount())
        return nullptr;
    return c;
}

// One evaluation: a new calculation when none is running, the depth raised
// around the read (and lowered also when it throws).
template <class T>
T evaluate(BaseViewer* viewer, ClassDescription* cls, int index, CalcContext* context, const T& fallback)
{
    // Without a matching container or without a context the caller's fallback is returned, and the
    // context is left untouched.
    DataContainer* c = containerFor(viewer, cls, index);
    if (!c || !context)
        return fallback;
    // The depth must be tested before it is raised. An outermost read finds 0 and begins a
    // calculation; a read nested inside getValue with the same context finds 1 or more and joins
    // the running one.
    if (context->m_depth == 0)
        context->beginCalculation();
    struct DepthGuard {
        CalcContext* c;
        ~DepthGuard() { --c->m_depth; }
    } guard{context};
    // The guard already exists when the depth goes up, so each increment is matched by one
    // decrement. The return value is computed before the guard's destructor runs, so the whole
    // read happens at the raised depth.
    ++context->m_depth;
    return c->getValue<T>(index, context);
}

template <class T>
void store(BaseViewer* viewer, ClassDescription* cls, int index, const T& value)
{
    // A value for a container that does not match is dropped silently; the caller gets no sign of
    // it.
    if (DataContainer* c = containerFor(viewer, cls, index))
        c->setValue<T>(index, value);
}

// These constants serve as property defaults and as fallbacks. They must stay above
// particleDescriptionsMade at the end of the file: namespace variables are initialised in file
// order, and that initialiser copies them into the class descriptions.
const CVector3 kOne3(1.0f, 1.0f, 1.0f);
const CVector4 kOne4(1.0f, 1.0f, 1.0f, 1.0f);

// The settings a description and an emitter both have, read in this order;
// the colour is left to the caller.
template <class Source>
ParticleParameters sharedParameters(Source* source, CalcContext* c)
{
    // Works for both classes because their getters share names. Number and Scal, which both
    // classes also have, are not part of the result and have to be read separately.
    ParticleParameters p;
    p.angularSpeed = source->getAngularSpeed(c);
    p.bounce = source->getBounce(c);
    p.lifeTime = source->getLifeTime(c);
    p.motionRandomness = source->getMotionRandomness(c);
    p.size = source->getSize(c);
    p.velocity = source->getVelocity(c);
    p.weight = source->getWeight(c);
    return p;
}

} // namespace

ParticleParameters ParticleParameters::operator*(const ParticleParameters& o) const
{
    // The product is symmetric, so it does not matter which operand holds the factors. A factor of
    // 1 leaves a value alone: size 16 times 1 stays 16, and life time 0.5 times 2 gives 1.
    ParticleParameters r;
    r.size = CVector3(size.x * o.size.x, size.y * o.size.y, size.z * o.size.z);
    r.colour = CVector4(colour.x * o.colour.x, colour.y * o.colour.y, colour.z * o.colour.z, colour.w * o.colour.w);
    r.bounce = bounce * o.bounce;
    r.lifeTime = lifeTime * o.lifeTime;
    r.weight = weight * o.weight;
    r.motionRandomness = motionRandomness * o.motionRandomness;
    r.angularSpeed = angularSpeed * o.angularSpeed;
    r.velocity = velocity * o.velocity;
    return r;
}

void retireChainParticles(ParticleChain& chain)
{
    // Each retirement unlinks the particle from this chain.
    while (CParticle* p = chain.first) {
        // The loop has no cursor of its own: it rereads chain.first, so it stays correct when one
        // retirement takes further particles out of the same chain. The count noted here lets the
        // test below detect a pass that removed nothing, which would otherwise repeat forever.
        const int32_t before = chain.count;
        if (p->controller)
            p->controller->retireParticle(p);
        if (chain.first == p && chain.count == before)
            break; // not reachable: every linked particle has its controller
    }
}

// ---------------------------------------------------------------------------
// CParticleDescription

ClassDescription* CParticleDescription::getStaticClassDescription()
{
    // Built once, on the first call, and then shared. The order below sets the indices: Size is 0,
    // Color is 9, SizeOverLife is 11 and Bitmap, added last, is 18.
    static ClassDescription* c = [] {
        ClassDescription* d = newClass(u"CParticleDescription");
        addTyped<CVector3>(d, u"Size", CVector3(16.0f, 16.0f, 16.0f), true);
        addTyped<float>(d, u"Bounce", 0.5f, true);
        addTyped<float>(d, u"LifeTime", 0.5f, true);
        addTyped<float>(d, u"Number", 20.0f, true);
        addTyped<float>(d, u"Velocity", 16.0f, true);
        addTyped<float>(d, u"Weight", 0.0f, true);
        addTyped<float>(d, u"AngularSpeed", 0.0f, true);
        addTyped<float>(d, u"Scal", 1.0f, true);
        addTyped<float>(d, u"MotionRandomness", 0.0f, true);
        addTyped<CVector4>(d, u"Color", kOne4, true);
        addTyped<float>(d, u"StartAngle", 0.0f, true);
        // The over-life properties are factors, so their default of 1 keeps the base value for the
        // particle's whole life. Life time has no such factor.
        addTyped<CVector3>(d, u"SizeOverLife", kOne3, true);
        addTyped<float>(d, u"BounceOverLife", 1.0f, true);
        addTyped<float>(d, u"VelocityOverLife", 1.0f, true);
        addTyped<float>(d, u"WeightOverLife", 1.0f, true);
        addTyped<float>(d, u"AngularSpeedOverLife", 1.0f, true);
        addTyped<float>(d, u"MotionRandomnessOverLife", 1.0f, true);
        addTyped<CVector4>(d, u"ColorOverLife", kOne4, true);
        // Bitmap refers to an object, so it needs its own description type and cannot go through
        // addTyped. It is marked as not archived, and it gets the invalidation callback without
        // the undo flag being set here.
        auto* bitmap = new ClassPropertyDescription(d);
        bitmap->m_name = CQelString(u"Bitmap");
        bitmap->m_archived = false;
        bitmap->setChangeCallback(&invalidateOwner);
        d->addProperty(bitmap);
        return d;
    }();
    return c;
}

CParticleDescription::CParticleDescription()
{
    initDataContainer();
    // The same values as the defaults in xread, so a new description and one read from a document
    // without these entries agree. Change both places together.
    m_oldestFirst = true;
    m_particleAngle = paValue;
}

// Particles hold a plain pointer to their description, so they must be retired before it
// disappears. The chain is still intact here, since members are destroyed only after the
// destructor body.
CParticleDescription::~CParticleDescription() { retireChainParticles(m_live); }

// Generates the setter and getter of a float property. The getter's fallback is 0, not the
// registered default: Number defaults to 20, but reads as 0 when there is no context or no
// matching container.
#define QEL_PD_FLOAT(Name)                                                                                  \
    void CParticleDescription::set##Name(float v) { store<float>(this, getStaticClassDescription(), k##Name, v); } \
    float CParticleDescription::get##Name(CalcContext* c)                                                    \
    {                                                                                                        \
        return evaluate<float>(this, getStaticClassDescription(), k##Name, c, 0.0f);                        \
    }
#define QEL_PD_TYPED(Name, T, fallback)                                                                      \
    void CParticleDescription::set##Name(const T& v) { store<T>(this, getStaticClassDescription(), k##Name, v); } \
    T CParticleDescription::get##Name(CalcContext* c)                                                        \
    {                                                                                                        \
        return evaluate<T>(this, getStaticClassDescription(), k##Name, c, fallback);                        \
    }
// The commas inside the CVector3 fallback do not split the macro arguments because they stand
// within parentheses.
QEL_PD_TYPED(Size, CVector3, CVector3(16.0f, 16.0f, 16.0f))
QEL_PD_FLOAT(Bounce)
QEL_PD_FLOAT(LifeTime)
QEL_PD_FLOAT(Number)
QEL_PD_FLOAT(Velocity)
QEL_PD_FLOAT(Weight)
QEL_PD_FLOAT(AngularSpeed)
QEL_PD_FLOAT(Scal)
QEL_PD_FLOAT(MotionRandomness)
QEL_PD_TYPED(Color, CVector4, kOne4)
QEL_PD_FLOAT(StartAngle)
QEL_PD_TYPED(SizeOverLife, CVector3, kOne3)
QEL_PD_FLOAT(BounceOverLife)
QEL_PD_FLOAT(VelocityOverLife)
QEL_PD_FLOAT(WeightOverLife)
QEL_PD_FLOAT(AngularSpeedOverLife)
QEL_PD_FLOAT(MotionRandomnessOverLife)
QEL_PD_TYPED(ColorOverLife, CVector4, kOne4)
#undef QEL_PD_FLOAT
#undef QEL_PD_TYPED

void CParticleDescription::setBitmap(ReferenceQelOB* bitmap)
{
    store<ReferenceQelOB*>(this, getStaticClassDescription(), kBitmap, bitmap);
}

ReferenceQelOB* CParticleDescription::getBitmap(CalcContext* c)
{
    return evaluate<ReferenceQelOB*>(this, getStaticClassDescription(), kBitmap, c, nullptr);
}

ParticleParameters CParticleDescription::getParameters(CalcContext* c)
{
    // The colour is added afterwards because the shared helper leaves it out: an emitter has no
    // Color property, only MixColor.
    ParticleParameters p = sharedParameters(this, c);
    p.colour = getColor(c);
    return p;
}

ParticleParameters CParticleDescription::getOverLifeFactors(CalcContext* c)
{
    ParticleParameters p;
    p.angularSpeed = getAngularSpeedOverLife(c);
    p.bounce = getBounceOverLife(c);
    // There is no over-life property for the life time, so the neutral factor 1 keeps a
    // multiplication from changing it.
    p.lifeTime = 1.0f;
    p.motionRandomness = getMotionRandomnessOverLife(c);
    p.size = getSizeOverLife(c);
    p.velocity = getVelocityOverLife(c);
    p.weight = getWeightOverLife(c);
    p.colour = getColorOverLife(c);
    return p;
}

void CParticleDescription::xwrite(CXNode* node, CWriteReadInterface* info)
{
    BaseViewerContainer::xwrite(node, info);
    // These three are members, not container properties, so each is written by itself. The names
    // must match those in xread exactly, including the spelling of KeepAligntoDirection.
    xwriteBool(m_oldestFirst.get(), node, info, CQelString(u"OldestFirst"));
    xwriteInt(static_cast<int>(m_particleAngle.get()), node, info, CQelString(u"ParticleAngle"));
    xwriteBool(m_keepAligntoDirection.get(), node, info, CQelString(u"KeepAligntoDirection"));
}

void CParticleDescription::xread(CXNode* node, CWriteReadInterface* info)
{
    BaseViewerContainer::xread(node, info);
    // The locals start with the same defaults that are passed to the read calls, and the members
    // are assigned only after all three reads.
    bool oldest = true, align = false;
    int angle = paValue;
    xreadBool(oldest, node, info, CQelString(u"OldestFirst"), true);
    xreadInt(angle, node, info, CQelString(u"ParticleAngle"), paValue);
    xreadBool(align, node, info, CQelString(u"KeepAligntoDirection"), false);
    m_oldestFirst.assignDirect(oldest);
    m_particleAngle.assignDirect(static_cast<TParticleAngle>(angle));
    m_keepAligntoDirection.assignDirect(align);
}

// ---------------------------------------------------------------------------
// CEmitter

ClassDescription* CEmitter::getStaticClassDescription()
{
    static ClassDescription* c = [] {
        ClassDescription* d = newClass(u"CEmitter");
        addTyped<float>(d, u"Active", 1.0f, true);
        addTyped<CVector3>(d, u"Size", kOne3, true);
        // The loop adds nine factors with the default 1, and the order of the names still decides
        // the indices: Bounce is 2 and Visibility is 10. This differs from CParticleDescription,
        // where Bounce is 1, so indices cannot be exchanged between the two classes.
        for (const char16_t* name : {u"Bounce", u"LifeTime", u"Number", u"Velocity", u"Weight", u"AngularSpeed",
                                     u"Scal", u"MotionRandomness", u"Visibility"})
            addTyped<float>(d, name, 1.0f, true);
        addTyped<float>(d, u"MixColorStrength", 0.0f, true);
        addTyped<float>(d, u"EmissionAngle", 0.0f, true);
        addTyped<CVector4>(d, u"MixColor", kOne4, true);
        addTyped<float>(d, u"GlobalLocalPositionMixFactor", 0.0f, true);
        return d;
    }();
    return c;
}

CEmitter::CEmitter()
{
    initDataContainer();
    // Must agree with the default that xread uses for Combiner.
    m_combiner = cmParticleAlpha;
}

// Like descriptions, emitters are referenced by their particles through an uncounted pointer, so
// these particles have to go first.
CEmitter::~CEmitter() { retireChainParticles(m_live); }

#define QEL_EM_FLOAT(Name, fallback)                                                                         \
    void CEmitter::set##Name(float v) { store<float>(this, getStaticClassDescription(), k##Name, v); }       \
    float CEmitter::get##Name(CalcContext* c)                                                                \
    {                                                                                                        \
        return evaluate<float>(this, getStaticClassDescription(), k##Name, c, fallback);                    \
    }
// Fallbacks are chosen per property here. Active reads as 0 although its registered default is 1,
// the multiplying factors read as the neutral 1, and MixColorStrength, EmissionAngle and the
// position mix read as 0.
QEL_EM_FLOAT(Active, 0.0f)
QEL_EM_FLOAT(Bounce, 1.0f)
QEL_EM_FLOAT(LifeTime, 1.0f)
QEL_EM_FLOAT(Number, 1.0f)
QEL_EM_FLOAT(Velocity, 1.0f)
QEL_EM_FLOAT(Weight, 1.0f)
QEL_EM_FLOAT(AngularSpeed, 1.0f)
QEL_EM_FLOAT(Scal, 1.0f)
QEL_EM_FLOAT(MotionRandomness, 1.0f)
QEL_EM_FLOAT(Visibility, 1.0f)
QEL_EM_FLOAT(MixColorStrength, 0.0f)
QEL_EM_FLOAT(EmissionAngle, 0.0f)
QEL_EM_FLOAT(GlobalLocalPositionMixFactor, 0.0f)
#undef QEL_EM_FLOAT

void CEmitter::setSize(const CVector3& v) { store<CVector3>(this, getStaticClassDescription(), kSize, v); }
CVector3 CEmitter::getSize(CalcContext* c) { return evaluate<CVector3>(this, getStaticClassDescription(), kSize, c, kOne3); }
void CEmitter::setMixColor(const CVector4& v) { store<CVector4>(this, getStaticClassDescription(), kMixColor, v); }
CVector4 CEmitter::getMixColor(CalcContext* c)
{
    return evaluate<CVector4>(this, getStaticClassDescription(), kMixColor, c, kOne4);
}

ParticleParameters CEmitter::getParameterFactors(CalcContext* c)
{
    ParticleParameters p = sharedParameters(this, c);
    // An emitter has no colour factor of its own, so white with full alpha leaves the other
    // operand's colour unchanged in a product.
    p.colour = kOne4;
    return p;
}

CParticleDescription* CEmitter::getParticleDescription(int index) const
{
    // An index outside the list gives null instead of reaching the list, so callers have to test
    // the result.
    return index >= 0 && index < m_descriptions.getCount() ? m_descriptions.get(index) : nullptr;
}

// Null is answered with -1 without a search, so an empty entry in the list is never reported as a
// match.
int CEmitter::indexOfParticleDescription(CParticleDescription* d) const { return d ? m_descriptions.indexOf(d) : -1; }

CSubEmitter* CEmitter::getSubEmitter(int index) const
{
    return index >= 0 && index < m_subEmitters.getCount() ? m_subEmitters.get(index) : nullptr;
}

int CEmitter::indexOfSubEmitter(CSubEmitter* s) const { return s ? m_subEmitters.indexOf(s) : -1; }

void CEmitter::xwrite(CXNode* node, CWriteReadInterface* info)
{
    BaseViewerContainer::xwrite(node, info);
    xwriteDouble(m_preTime.get(), node, info, CQelString(u"PreTime"));
    xwriteBool(m_sprite.get(), node, info, CQelString(u"Sprite"));
    xwriteBool(m_inLocalCoordinateSystem.get(), node, info, CQelString(u"InLocalCoordinateSystem"));
    xwriteInt(static_cast<int>(m_combiner.get()), node, info, CQelString(u"Combiner"));
    // The lists follow the plain values, through adapters that point at the member lists
    // themselves.
    xwriteReferenceList(new CListReferenceAdapter<CParticleDescription>(&m_descriptions), node, info,
                        CQelString(u"ParticleDescriptions"));
    xwriteReferenceList(new CListReferenceAdapter<CSubEmitter>(&m_subEmitters), node, info,
                        CQelString(u"SubEmitter"));
}

void CEmitter::xread(CXNode* node, CWriteReadInterface* info)
{
    BaseViewerContainer::xread(node, info);
    double preTime = 0.0;
    bool sprite = false, local = false;
    int combiner = cmParticleAlpha;
    xreadDouble(preTime, node, info, CQelString(u"PreTime"), 0.0);
    xreadBool(sprite, node, info, CQelString(u"Sprite"), false);
    xreadBool(local, node, info, CQelString(u"InLocalCoordinateSystem"), false);
    xreadInt(combiner, node, info, CQelString(u"Combiner"), cmParticleAlpha);
    m_preTime.assignDirect(preTime);
    m_sprite.assignDirect(sprite);
    m_inLocalCoordinateSystem.assignDirect(local);
    m_combiner.assignDirect(static_cast<TParticleCombineMode>(combiner));
    // Unlike the values above, which pass through locals, the lists are filled in place through
    // the adapter.
    xreadReferenceList(new CListReferenceAdapter<CParticleDescription>(&m_descriptions), node, info,
                       CQelString(u"ParticleDescriptions"));
    xreadReferenceList(new CListReferenceAdapter<CSubEmitter>(&m_subEmitters), node, info,
                       CQelString(u"SubEmitter"));
}

// ---------------------------------------------------------------------------
// CSubEmitter

ClassDescription* CSubEmitter::getStaticClassDescription()
{
    // No properties are added: the state of a sub-emitter is just its two references, which xwrite
    // and xread handle.
    static ClassDescription* c = newClass(u"CSubEmitter");
    return c;
}

CSubEmitter::CSubEmitter()
{
    initDataContainer();
    // A new sub-emitter starts with a default description and emitter. The local references keep
    // the new objects alive while the members take them over. This does not recurse, because the
    // constructor of CEmitter creates no sub-emitters.
    qel_refptr<CParticleDescription> d = new CParticleDescription();
    qel_refptr<CEmitter> e = new CEmitter();
    m_description = d.get();
    m_emitter = e.get();
}

CSubEmitter::~CSubEmitter() = default;

void CSubEmitter::xwrite(CXNode* node, CWriteReadInterface* info)
{
    BaseViewer::xwrite(node, info);
    xwriteReferenceAdapter(new CReferenceAdapter<CParticleDescription>(m_description.member()), node, info,
                           CQelString(u"ParticleDescription"));
    xwriteReferenceAdapter(new CReferenceAdapter<CEmitter>(m_emitter.member()), node, info,
                           CQelString(u"Emitter"));
}

void CSubEmitter::xread(CXNode* node, CWriteReadInterface* info)
{
    BaseViewer::xread(node, info);
    // The adapter works on the reference inside the member, so reading can replace the object made
    // by the constructor.
    xreadReferenceAdapter(new CReferenceAdapter<CParticleDescription>(m_description.member()), node, info,
                          CQelString(u"ParticleDescription"));
    xreadReferenceAdapter(new CReferenceAdapter<CEmitter>(m_emitter.member()), node, info,
                          CQelString(u"Emitter"));
}

// ---------------------------------------------------------------------------
// CAnimationSource

ClassDescription* CAnimationSource::getStaticClassDescription()
{
    static ClassDescription* c = [] {
        ClassDescription* d = newClass(u"CAnimationSource");
        // The only property, so its index is 0, the literal used by setValue and getValue. Passing
        // false means that a change neither turns on undo recording nor calls invalidateOwner.
        addTyped<float>(d, u"Value", 1.0f, false);
        return d;
    }();
    return c;
}

CAnimationSource::CAnimationSource() { initDataContainer(); }

void CAnimationSource::setValue(float v) { store<float>(this, getStaticClassDescription(), 0, v); }

float CAnimationSource::getValue(CalcContext* c)
{
    // Here the fallback equals the registered default, so an animation source without a context
    // reads as 1.
    return evaluate<float>(this, getStaticClassDescription(), 0, c, 1.0f);
}

// The four descriptions exist from start-up on, in the class-description
// registry.
[[maybe_unused]] static const bool particleDescriptionsMade = [] {
    // Each call runs the builder of its function-local static unless an earlier call already did;
    // later calls return the same pointer, which containerFor relies on for its comparison. The
    // bool exists only to give this code an initialiser to run in.
    CParticleDescription::getStaticClassDescription();
    CSubEmitter::getStaticClassDescription();
    CEmitter::getStaticClassDescription();
    CAnimationSource::getStaticClassDescription();
    return true;
}();
