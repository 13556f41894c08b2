// The property panels of particle descriptions, emitters and sub-emitters,
// built through a GUI creator. Data-container properties are bound through
// data-flow sources (so a row shows what a link feeds in), members through
// their watched values; a change made through a member row invalidates the
// owner, like the member setters do.
#include "particles/ParticleDescription.h"

#include "gui-description/DataFlowSource.h"
#include "gui-description/Enumeration.h"
#include "gui-description/GUICreator.h"
#include "gui-description/ValueSource.h"
#include "reflect/ClassTree.h"
#include "undo/ReferenceAdapter.h"

// The enumeration members are edited as integers.
template <>
struct TWatchedSourceTraits<TParticleAngle> : TWatchedScalarTraits<TParticleAngle> {};
// Both specialisations only inherit the scalar traits. They have to stand before CEnumMemberSource
// is instantiated for these two types, which happens in the enumRow calls further down.
template <>
struct TWatchedSourceTraits<TParticleCombineMode> : TWatchedScalarTraits<TParticleCombineMode> {};

namespace {

// Shows a watched enumeration member as a CIntSource, the kind of source that enumRow hands to
// addEnum.
template <class E>
class CEnumMemberSource final : public CWatchedValueSource<CIntSource, E> {
public:
    CEnumMemberSource(CWatchedValue<E, true>* value, CUndoDocument* undoDocument, CQelOB* owner)
        : CWatchedValueSource<CIntSource, E>(value, false, undoDocument, owner)
    {
    }
};

// Passed as minus and plus limits of every float row, so a row knows no narrower range of its own:
// LifeTime gets the same -1e9 to 1e9 as Bounce.
constexpr float kFloatRange = 1e9f;
constexpr float kVectorRange = 1e7f;
// Flags words of the data-flow sources.
constexpr int kFloatFlags = 1;
// Used for all three-component rows, and in place of floatRow's default for Scal and StartAngle of
// a description and GlobalLocalPositionMixFactor of an emitter.
constexpr int kPlainFlags = 0;
constexpr int kClassFlags = 2;
constexpr int kColourFlags = 3;
// Display modes of vector rows.
constexpr int kPlainVector = 0;
constexpr int kColourVector = 4;

// Rows of one viewer's data container and members.
class PanelRows {
public:
    // Reads the data container and the undo document once for all rows. Creator and owner are
    // dereferenced here, so the createGUI methods test the creator for null before they build a
    // PanelRows.
    PanelRows(CGUICreator* creator, BaseViewerChild* owner)
        : m_creator(creator), m_owner(owner), m_container(owner->getDataContainer()),
          m_undo(creator->getUndoDocument())
    {
    }

    // The index is the property's slot in the owner's data container. The source is created per
    // row and handed to the creator; nothing in this class keeps it.
    void floatRow(const char16_t* name, int index, int flags = kFloatFlags)
    {
        m_creator->addFloat(CQelString(name), -kFloatRange, kFloatRange,
                            new CFloatDAGSource(m_container, index, flags, m_undo));
    }
    void vectorRow(const char16_t* name, int index)
    {
        m_creator->addVector(CQelString(name), 3, kPlainVector, range(-kVectorRange), range(kVectorRange),
                             new CVector3DAGSource(m_container, index, kPlainFlags, m_undo));
    }
    void colourRow(const char16_t* name, int index)
    {
        // A colour row is a four-component vector row with another display mode and other source
        // flags. Its limits are the wide vector ones, so components are not held to 0..1.
        m_creator->addVector(CQelString(name), 4, kColourVector, range(-kVectorRange), range(kVectorRange),
                             new CVector4DAGSource(m_container, index, kColourFlags, m_undo));
    }
    void classRow(const char16_t* name, int index, const char16_t* className)
    {
        m_creator->addNull(CQelString(name), CQelString(className),
                           new CClassPropertyDAGSource(m_container, index, kClassFlags, m_undo));
    }
    // Edits the member directly instead of a data-container slot, which is why the returned row
    // goes through invalidateOnChange while the container rows do not.
    void boolRow(const char16_t* name, CWatchedValue<bool>& member)
    {
        invalidateOnChange(m_creator->addBool(CQelString(name), member, m_owner));
    }
    void doubleRow(const char16_t* name, CWatchedValue<double>& member)
    {
        invalidateOnChange(m_creator->addFloat(CQelString(name), -kFloatRange, kFloatRange, member, m_owner));
    }
    template <class E>
    void enumRow(const char16_t* name, CWatchedValue<E>& member, std::initializer_list<const char16_t*> items)
    {
        // Items are added by text alone, without a number, so their order is what ties them to the
        // integer value of the member: the list in a call has to follow the order of the
        // enumeration.
        auto* enumeration = new CBasicEnumeration;
        for (const char16_t* item : items)
            enumeration->addItem(CQelString(item));
        invalidateOnChange(m_creator->addEnum(CQelString(name), enumeration,
                                              new CEnumMemberSource<E>(&member, m_undo, m_owner), m_owner));
    }

private:
    // addVector gets its limits as four components even for a three-component row, so one value is
    // repeated in all of them.
    static CVector4 range(float v) { return CVector4(v, v, v, v); }

    // A member row's changes reach the owner's invalidation; not once the
    // member itself is gone (its source then reports the loss once).
    void invalidateOnChange(CBaseDesc* row)
    {
        // A missing row or a row without a source is left unconnected, so the row methods can pass
        // on the creator's result unchecked.
        CSource* source = row ? row->getSource() : nullptr;
        if (!source)
            return;
        // Copied to a local because the PanelRows object lives on the stack of createGUI and is
        // gone when the signal fires later; capturing this would leave a dangling pointer. The
        // lambda holds plain pointers and keeps neither object alive.
        BaseViewerChild* owner = m_owner;
        source->signalChanged.connect([owner, source](CQelOB*) {
            if (!source->isValueDestroyed())
                owner->invalidate(0);
        });
    }

    CGUICreator* m_creator;
    BaseViewerChild* m_owner;
    DataContainer* m_container;
    CUndoDocument* m_undo;
};

// Either of the two lowest bits asks for the property rows; flags of 0 or 4 give the tree view
// instead.
bool wantsPanel(int flags) { return (flags & 3) != 0; }

// The tree of the object, and the group in which the panel of the node
// selected in it is shown.
void addTreeView(CGUICreator* creator, ReferenceQelOB* object, CQelOB* owner)
{
    CTreeViewDesc* tree = creator->addTreeView(CQelString(u"TreeView"), new CClassTreeModel(object), nullptr, owner);
    CGroupDesc* view = creator->beginGroup(CQelString(u"TreeView_View"), 1, 0, 0, owner);
    // The two are linked only when the creator returned both of them.
    if (tree && view)
        tree->setDetailGroup(view);
    // Runs whether or not the link was made, since it closes the group begun above; skipping it
    // would put later rows inside that group.
    creator->endGroup();
}

} // namespace

// Ignores its flags and adds the property rows in every case, unlike the emitter and sub-emitter,
// which can show a tree instead. The calls are made in the order in which the rows are to follow
// each other.
void CParticleDescription::createGUI(CGUICreator* creator, int /*a*/, int /*flags*/)
{
    if (!creator)
        return;
    PanelRows rows(creator, this);
    rows.vectorRow(u"Size", kSize);
    rows.floatRow(u"Bounce", kBounce);
    rows.floatRow(u"LifeTime", kLifeTime);
    rows.floatRow(u"Number", kNumber);
    rows.floatRow(u"Velocity", kVelocity);
    rows.floatRow(u"Weight", kWeight);
    rows.floatRow(u"AngularSpeed", kAngularSpeed);
    rows.floatRow(u"Scal", kScal, kPlainFlags);
    rows.floatRow(u"MotionRandomness", kMotionRandomness);
    rows.colourRow(u"Color", kColor);
    rows.boolRow(u"OldestFirst", m_oldestFirst);
    rows.enumRow(u"ParticleAngle", m_particleAngle, {u"paDirection", u"paValue"});
    rows.floatRow(u"StartAngle", kStartAngle, kPlainFlags);
    rows.boolRow(u"KeepAligntoDirection", m_keepAligntoDirection);
    rows.vectorRow(u"SizeOverLife", kSizeOverLife);
    rows.floatRow(u"BounceOverLife", kBounceOverLife);
    rows.floatRow(u"VelocityOverLife", kVelocityOverLife);
    rows.floatRow(u"WeightOverLife", kWeightOverLife);
    rows.floatRow(u"AngularSpeedOverLife", kAngularSpeedOverLife);
    rows.floatRow(u"MotionRandomnessOverLife", kMotionRandomnessOverLife);
    rows.colourRow(u"ColorOverLife", kColorOverLife);
    rows.classRow(u"Bitmap", kBitmap, u"CBitmapReference");
}

void CEmitter::createGUI(CGUICreator* creator, int /*a*/, int flags)
{
    if (!creator)
        return;
    // One of two forms is built: the tree of this emitter, or its own rows. The early return keeps
    // them from being mixed in one panel.
    if (!wantsPanel(flags)) {
        addTreeView(creator, this, this);
        return;
    }
    PanelRows rows(creator, this);
    rows.floatRow(u"Active", kActive);
    rows.vectorRow(u"Size", kSize);
    rows.floatRow(u"Bounce", kBounce);
    rows.floatRow(u"LifeTime", kLifeTime);
    rows.floatRow(u"Number", kNumber);
    rows.floatRow(u"Velocity", kVelocity);
    rows.floatRow(u"Weight", kWeight);
    rows.floatRow(u"AngularSpeed", kAngularSpeed);
    rows.floatRow(u"Scal", kScal);
    rows.floatRow(u"MotionRandomness", kMotionRandomness);
    rows.floatRow(u"Visibility", kVisibility);
    rows.floatRow(u"MixColorStrength", kMixColorStrength);
    rows.floatRow(u"EmissionAngle", kEmissionAngle);
    rows.colourRow(u"MixColor", kMixColor);
    // PreTime, Sprite, InLocalCoordinateSystem and Combiner are watched members rather than
    // container slots, so these rows invalidate the emitter on a change.
    rows.doubleRow(u"PreTime", m_preTime);
    rows.boolRow(u"Sprite", m_sprite);
    rows.boolRow(u"InLocalCoordinateSystem", m_inLocalCoordinateSystem);
    rows.floatRow(u"GlobalLocalPositionMixFactor", kGlobalLocalPositionMixFactor, kPlainFlags);
    rows.enumRow(u"Combiner", m_combiner,
                 {u"cmParticleNone", u"cmParticleAlpha", u"cmParticleAdd", u"cmParticleAddCorrected",
                  u"cmParticleMul"});
    // The adapter points at the member list itself, so the row works on m_descriptions and not on
    // a copy. Both reference lists go straight to the creator, so no invalidation is connected to
    // them here.
    creator->addReferenceList(CQelString(u"ParticleDescriptions"),
                              new CWatchedListReferenceAdapter<CParticleDescription>(&m_descriptions),
                              {CParticleDescription::typeCode()}, this);
    creator->addReferenceList(CQelString(u"SubEmitter"), new CWatchedListReferenceAdapter<CSubEmitter>(&m_subEmitters),
                              {CSubEmitter::typeCode()}, this);
}

// Has the same two forms as the emitter, but its panel consists of two single references.
// PanelRows is not needed, as no container slot or plain member is shown.
void CSubEmitter::createGUI(CGUICreator* creator, int /*a*/, int flags)
{
    if (!creator)
        return;
    if (!wantsPanel(flags)) {
        addTreeView(creator, this, this);
        return;
    }
    // member() supplies the watched value inside the reference, which is what the adapter works
    // on.
    creator->addReference(CQelString(u"ParticleDescription"),
                          new CWatchedReferenceAdapter<CParticleDescription>(m_description.member()), this);
    creator->addReference(CQelString(u"Emitter"), new CWatchedReferenceAdapter<CEmitter>(m_emitter.member()), this);
}
