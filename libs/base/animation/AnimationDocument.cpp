// Document form of the animation classes and their registration with the
// class registry.
#include <vector>

#include "animation/Animation.h"
#include "core/Log.h"
#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"
#include "io/TypedArchive.h"
#include "undo/ReferenceAdapter.h"

namespace {

// One key serves both the base list and the curve list.
const CQelString kPoints(u"Points");

// A reference-list adapter over a vector of counted references. The archive
// may add empty slots that links fill later; the vector only ever holds the
// non-null elements of the right class that the filter accepts, in slot order.
template <class E>
class CVectorListAdapter : public CBaseListReferenceAdapter {
public:
    using Filter = bool (*)(ReferenceQelOB* owner, E* element);

    // Copies the present elements into slots without running the filter. The target stays as it is
    // until the first edit calls rebuild.
    CVectorListAdapter(ReferenceQelOB* owner, std::vector<qel_refptr<E>>* target, Filter filter = nullptr)
        : m_owner(owner), m_target(target), m_filter(filter)
    {
        for (const auto& e : *target)
            m_slots.push_back(e);
    }

    // An index outside the slots gives null just as an empty slot does; getCount tells the two
    // apart.
    ReferenceQelOB* get(int index) override { return valid(index) ? m_slots[index].get() : nullptr; }
    void set(int index, ReferenceQelOB* object) override
    {
        if (!valid(index))
            return;
        // A refused object empties the slot instead of leaving the former element in it.
        m_slots[static_cast<size_t>(index)] = take(object);
        rebuild();
    }
    void removeAt(int index) override
    {
        if (!valid(index))
            return;
        m_slots.erase(m_slots.begin() + index);
        rebuild();
    }
    // An object that is not found gives -1, which removeAt ignores.
    void remove(ReferenceQelOB* object) override { removeAt(indexOf(object)); }
    int getCount() override { return static_cast<int>(m_slots.size()); }
    // A null or refused object still takes a slot, so later indexes stay in step with the caller's
    // count. After adding A, an unfit object and B, getCount is 3 and B is at index 2, while the
    // target holds just A and B.
    void add(ReferenceQelOB* object) override
    {
        m_slots.push_back(take(object));
        rebuild();
    }
    void insert(int index, ReferenceQelOB* object) override
    {
        // An index equal to the count is allowed and appends.
        if (index < 0 || index > getCount())
            return;
        m_slots.insert(m_slots.begin() + index, take(object));
        rebuild();
    }
    void swap(int i, int j) override
    {
        if (!valid(i) || !valid(j))
            return;
        std::swap(m_slots[static_cast<size_t>(i)], m_slots[static_cast<size_t>(j)]);
        rebuild();
    }
    // Searching for null finds the first empty slot, so remove(nullptr) takes out that slot.
    int indexOf(ReferenceQelOB* object) override
    {
        for (size_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i].get() == object)
                return static_cast<int>(i);
        return -1;
    }
    void clear() override
    {
        m_slots.clear();
        rebuild();
    }

private:
    bool valid(int index) const { return index >= 0 && index < static_cast<int>(m_slots.size()); }
    // Turns an incoming object into a slot value: null stays null, an element of class E that
    // passes the filter is returned, and anything else is logged and becomes null.
    qel_refptr<E> take(ReferenceQelOB* object)
    {
        if (!object)
            return nullptr;
        E* e = dynamic_cast<E*>(object);
        if (!e || (m_filter && !m_filter(m_owner, e))) {
            qelLogLine("Animation document: an element of an unfitting class was dropped");
            // An element nobody holds yet (made for this list) would be lost:
            // it stays alive, unused, with the owner. One that is held
            // elsewhere, or the owner itself, is not kept, so the owner never
            // ends up holding itself.
            if (object->getRefCount() > 0 || object == m_owner)
                return nullptr;
            // Data sources have a list that keeps such an object as long as they live. For other
            // owners it goes into m_refused and is held by this adapter.
            if (auto* holder = dynamic_cast<CAnimationDataSource*>(m_owner))
                holder->keepDropped(object);
            else
                m_refused.emplace_back(object);
            return nullptr;
        }
        return e;
    }
    // Makes the target match the slots again and has to follow each change to them. Slots A,
    // empty, B give a target of A, B, so slot indexes and target indexes can differ. Clearing
    // first does not destroy the elements, since the slots still hold a reference to them.
    void rebuild()
    {
        m_target->clear();
        for (const auto& e : m_slots)
            if (e)
                m_target->push_back(e);
    }

    // Not counted: the owner may still be unheld while it is being read.
    ReferenceQelOB* m_owner;
    // Borrowed pointer: the vector must outlive the adapter, because edits write straight into it.
    std::vector<qel_refptr<E>>* m_target;
    // Null means that the class check alone decides.
    Filter m_filter;
    std::vector<qel_refptr<E>> m_slots;
    std::vector<qel_refptr<ReferenceQelOB>> m_refused;
};

// The cast is unchecked, so this filter may be passed only with an owner that is a
// CAnimationDataPoints, as its xread does. The call is virtual, so a typed curve applies its own
// test of the value kind.
bool curveAccepts(ReferenceQelOB* owner, CAniPoint* point)
{
    return static_cast<CAnimationDataPoints*>(owner)->acceptsPoint(point);
}

template <class E>
void writeList(ReferenceQelOB* owner, std::vector<qel_refptr<E>>& list, CXNode* node, CWriteReadInterface* info,
               const CQelString& key)
{
    // The counted local holds the adapter during the call and drops its reference on return. No
    // filter is needed, since the elements are already in the list.
    qel_refptr<CVectorListAdapter<E>> a = new CVectorListAdapter<E>(owner, &list);
    xwriteReferenceList(a.get(), node, info, key);
}

template <class E>
void readList(ReferenceQelOB* owner, std::vector<qel_refptr<E>>& list, CXNode* node, CWriteReadInterface* info,
              const CQelString& key, typename CVectorListAdapter<E>::Filter filter = nullptr)
{
    // The adapter starts with whatever the list holds already and updates the list at each edit,
    // so there is no copying back after the read.
    qel_refptr<CVectorListAdapter<E>> a = new CVectorListAdapter<E>(owner, &list, filter);
    xreadReferenceList(a.get(), node, info, key);
}

template <class T>
void writeRef(qel_refptr<T>& member, CXNode* node, CWriteReadInterface* info, const CQelString& key)
{
    // The adapter is given the address of the member itself, so the object that owns the member
    // has to stay alive while the adapter is in use.
    qel_refptr<CReferenceAdapter<T>> a = new CReferenceAdapter<T>(&member);
    xwriteReferenceAdapter(a.get(), node, info, key);
}

template <class T>
void readRef(qel_refptr<T>& member, CXNode* node, CWriteReadInterface* info, const CQelString& key)
{
    qel_refptr<CReferenceAdapter<T>> a = new CReferenceAdapter<T>(&member);
    xreadReferenceAdapter(a.get(), node, info, key);
}

// The uncounted back reference is written for other readers; it is never read
// (the owner sets it after reading).
void writeBackReference(CAnimationClass* owner, CXNode* node, CWriteReadInterface* info)
{
    // The local supplies a CQelOB pointer whose address can be passed; the address of owner would
    // have another pointer type. It also keeps the caller's pointer out of reach of the call.
    CQelOB* o = owner;
    xwriteReference(&o, node, info, CQelString(u"AnimationClass"));
}

} // namespace

// ---------------------------------------------------------------------------

void CAniPoint::xread(CXNode* node, CWriteReadInterface* info)
{
    // The base part goes first here and in the overrides below, in reading as in writing, so both
    // directions visit the keys in the same order.
    CQelOB::xread(node, info);
    xreadDouble(Time, node, info, CQelString(u"Time"), 0.0);
}

void CAniPoint::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xwrite(node, info);
    xwriteDouble(Time, node, info, CQelString(u"Time"));
}

void CAniDoublePoint::xread(CXNode* node, CWriteReadInterface* info)
{
    CAniPoint::xread(node, info);
    xreadFloat(Value, node, info, CQelString(u"Value"), 0.0f);
}

void CAniDoublePoint::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CAniPoint::xwrite(node, info);
    xwriteFloat(Value, node, info, CQelString(u"Value"));
}

void CAnimationDataSource::xread(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xread(node, info);
    readList(this, m_basePoints, node, info, kPoints);
}

void CAnimationDataSource::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xwrite(node, info);
    writeList(this, m_basePoints, node, info, kPoints);
}

void CAnimationDataPoints::xread(CXNode* node, CWriteReadInterface* info)
{
    // Calls CQelOB directly because the next line reads the base list itself; going through
    // CAnimationDataSource would read it twice.
    CQelOB::xread(node, info);
    readList(this, m_basePoints, node, info, kPoints);
    // The same key is read a second time, now with the filter. For a float curve whose document
    // lists a float point and a CVector2 point, the base list can take both and the curve only the
    // float one.
    readList(this, m_points, node, info, kPoints, &curveAccepts);
}

// Bypasses CAnimationDataSource::xwrite, which would write the base list under the same key. What
// reaches the document is therefore the curve list, including points added or moved since reading.
void CAnimationDataPoints::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xwrite(node, info);
    writeList(this, m_points, node, info, kPoints);
}

void CAnimationSubPart::xread(CXNode* node, CWriteReadInterface* info)
{
    // The window is a data source too, so it reads its own base list under "Points" before its
    // three keys.
    CAnimationDataSource::xread(node, info);
    readRef(Data, node, info, CQelString(u"Data"));
    // The defaults 0.0 and 1.0 equal the initial values of the two fields, so they describe the
    // same window as a newly made object.
    xreadDouble(Start, node, info, CQelString(u"Start"), 0.0);
    xreadDouble(Length, node, info, CQelString(u"Length"), 1.0);
}

void CAnimationSubPart::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CAnimationDataSource::xwrite(node, info);
    writeRef(Data, node, info, CQelString(u"Data"));
    xwriteDouble(Start, node, info, CQelString(u"Start"));
    xwriteDouble(Length, node, info, CQelString(u"Length"));
}

// Leaves AnimationClass as it was. The owning value sets it once its own reading has got that far,
// so code running during the read must not rely on it.
void CAnimation::xread(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xread(node, info);
    xreadDouble(CurrentPosition, node, info, CQelString(u"CurrentPosition"), 0.0);
    xreadDouble(TimeUsed, node, info, CQelString(u"TimeUsed"), 0.0);
    readRef(Data, node, info, CQelString(u"Data"));
    xreadCode(Code, node, info, CQelString(u"Code"), SCode());
    int flags = 0;
    xreadInt(flags, node, info, CQelString(u"Flags"), 0);
    Flags = flags;
}

void CAnimation::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xwrite(node, info);
    xwriteDouble(CurrentPosition, node, info, CQelString(u"CurrentPosition"));
    xwriteDouble(TimeUsed, node, info, CQelString(u"TimeUsed"));
    writeRef(Data, node, info, CQelString(u"Data"));
    // Written between "Data" and "Code", though xread has no counterpart for it. An animation
    // without an owner passes null here.
    writeBackReference(AnimationClass, node, info);
    xwriteCode(Code, node, info, CQelString(u"Code"));
    xwriteInt(Flags, node, info, CQelString(u"Flags"));
}

// The queue has no key in the document form and is left untouched by reading. Active is read as a
// reference of its own, without a check that it is also in Animations.
void CAnimationInfo::xread(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xread(node, info);
    readList(this, Animations, node, info, CQelString(u"Animations"));
    readRef(Active, node, info, CQelString(u"Active"));
}

void CAnimationInfo::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xwrite(node, info);
    writeList(this, Animations, node, info, CQelString(u"Animations"));
    writeBackReference(AnimationClass, node, info);
    writeRef(Active, node, info, CQelString(u"Active"));
}

// Needs a list without null entries, which the list adapter ensures by leaving empty slots out.
// The pointers set here are uncounted: the value holds the info and the info holds its animations,
// so counted pointers back would form a cycle that keeps them all alive.
void CAnimationInfo::adoptOwner(CAnimationClass* owner)
{
    AnimationClass = owner;
    for (auto& a : Animations)
        a->AnimationClass = owner;
}

void CAnimationClass::xread(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xread(node, info);
    readList(this, Animations, node, info, CQelString(u"Animations"));
    int valueInfo = 0;
    xreadInt(valueInfo, node, info, CQelString(u"ValueInfo"), 0);
    ValueInfo = valueInfo;
    readRef(AniInfo, node, info, CQelString(u"AniInfo"));
    // Must come after the info has been read, since adoptOwner reaches just the animations present
    // in its list at that moment. A value without an info is not animated and skips this.
    if (AniInfo)
        AniInfo->adoptOwner(this);
    // The value's own list is separate from the one in the info, so adoptOwner does not cover it.
    for (auto& a : Animations)
        a->AnimationClass = this;
}

void CAnimationClass::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xwrite(node, info);
    writeList(this, Animations, node, info, CQelString(u"Animations"));
    xwriteInt(ValueInfo, node, info, CQelString(u"ValueInfo"));
    // Writing the info leads on to its animations, and both write a back reference to this value,
    // which is already being written at that point.
    writeRef(AniInfo, node, info, CQelString(u"AniInfo"));
}

// ---------------------------------------------------------------------------
// Registration

QEL_REGISTER_CLASS(CAniPoint, SCode(2003));
QEL_REGISTER_CLASS(CAniDoublePoint, SCode(2002));
// In the typed families below, the last digit of the code tells the value type: 0 for float, 2 for
// CVector2, 3 for CVector3 and 4 for CVector4.
QEL_REGISTER_CLASS(CLinearInterpolationPoint_float, SCode(2100));
QEL_REGISTER_CLASS(CLinearInterpolationPoint_CVector2, SCode(2102));
QEL_REGISTER_CLASS(CLinearInterpolationPoint_CVector3, SCode(2103));
QEL_REGISTER_CLASS(CLinearInterpolationPoint_CVector4, SCode(2104));
QEL_REGISTER_CLASS(CLinearInterpolationPointNoWatch_float, SCode(12110));
QEL_REGISTER_CLASS(CLinearInterpolationPointNoWatch_CVector2, SCode(12112));
QEL_REGISTER_CLASS(CLinearInterpolationPointNoWatch_CVector3, SCode(12113));
QEL_REGISTER_CLASS(CLinearInterpolationPointNoWatch_CVector4, SCode(12114));
QEL_REGISTER_CLASS(CFixedPoint_float, SCode(12120));
QEL_REGISTER_CLASS(CFixedPoint_CVector2, SCode(12122));
QEL_REGISTER_CLASS(CFixedPoint_CVector3, SCode(12123));
QEL_REGISTER_CLASS(CFixedPoint_CVector4, SCode(12124));
QEL_REGISTER_CLASS(CFixedPointNoWatch_float, SCode(12130));
QEL_REGISTER_CLASS(CFixedPointNoWatch_CVector2, SCode(12132));
QEL_REGISTER_CLASS(CFixedPointNoWatch_CVector3, SCode(12133));
QEL_REGISTER_CLASS(CFixedPointNoWatch_CVector4, SCode(12134));
QEL_REGISTER_CLASS(CBezierInterpolationPointNoWatch_float, SCode(12140));
QEL_REGISTER_CLASS(CBezierInterpolationPointNoWatch_CVector2, SCode(12142));
QEL_REGISTER_CLASS(CBezierInterpolationPointNoWatch_CVector3, SCode(12143));
QEL_REGISTER_CLASS(CBezierInterpolationPointNoWatch_CVector4, SCode(12144));
// From here down the codes repeat what GetTypeCode of each class returns, so a change to one needs
// the same change to the other.
QEL_REGISTER_CLASS(CAnimationDataSource, SCode(2340));
QEL_REGISTER_CLASS(CAnimationDataPoints, SCode(2341));
QEL_REGISTER_CLASS(CAnimationSubPart, SCode(2342));
// The suffixed classes are registered, not the templates: CAnimationDataTemplate<float> by itself
// inherits code 2341 from the untyped point list.
QEL_REGISTER_CLASS(CAnimationDataTemplate_float, SCode(12280));
QEL_REGISTER_CLASS(CAnimationDataTemplate_CVector2, SCode(12282));
QEL_REGISTER_CLASS(CAnimationDataTemplate_CVector3, SCode(12283));
QEL_REGISTER_CLASS(CAnimationDataTemplate_CVector4, SCode(12284));
QEL_REGISTER_CLASS(CAnimation, SCode(2001));
QEL_REGISTER_CLASS(CAnimationInfo, SCode(2004));
QEL_REGISTER_CLASS(CAnimationClass, SCode(2005));
// The template alone would likewise report the inherited 2005. These subclasses also override
// createPoint and createDataSource, so that the points and curves they make are of suffixed
// classes too.
QEL_REGISTER_CLASS(CAnimationValueClass_float, SCode(2200));
QEL_REGISTER_CLASS(CAnimationValueClass_CVector2, SCode(2202));
QEL_REGISTER_CLASS(CAnimationValueClass_CVector3, SCode(2203));
QEL_REGISTER_CLASS(CAnimationValueClass_CVector4, SCode(2204));
