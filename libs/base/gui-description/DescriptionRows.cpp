/*
 * Gives the typed rows their behaviour: a value read or write looks up the row's source by type at
 * the time of the call, and the row keeps no copy of the value. Without a fitting source a read
 * answers a fixed default and a write does nothing. A write goes to the source first and is then
 * announced by the source, while a changed range or detail group is announced by the row itself.
 * Reference and list rows build their sub group on demand, guarded by a flag that collapse resets.
 */
#include "gui-description/DescriptionRows.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/Log.h"
#include "gui-description/GUICreator.h"
#include "gui-description/ReferenceListListener.h"

namespace {
// The row's source as the typed base it must be; null when the row has no
// source or one of another type.
template <class S>
S* sourceAs(const CBaseDesc* row)
{
    // A null source casts to null as well, so callers need one test for both a missing source and
    // one of another type.
    return dynamic_cast<S*>(row->getSource());
}
} // namespace

// ---------------------------------------------------------------- int, float

void CIntDesc::setMin(int minimum)
{
    // Stored before the signal, so a listener that reads the row sees the new bound. The source's
    // value is untouched; only later reads clamp differently.
    m_min = minimum;
    emitChanged();
}

void CIntDesc::setMax(int maximum)
{
    m_max = maximum;
    emitChanged();
}

int CIntDesc::getValue(const TSourceAccess& access)
{
    auto* s = sourceAs<CIntSource>(this);
    if (!s)
        return m_min;
    // With range 0..100 a source value of 150 passes the raise as 150 and is then lowered to 100;
    // -5 is raised to 0.
    int value = std::max(s->getValue(access), m_min);
    return std::min(value, m_max);
}

void CIntDesc::setValue(const TSourceAccess& access, int value)
{
    auto* s = sourceAs<CIntSource>(this);
    // The comparison uses the clamped read: in range 0..100 a source holding 150 counts as 100, so
    // writing 100 is no change, while writing 120 goes through and still reads 100.
    if (!s || value == getValue(access))
        return;
    s->setValue(access, value);
    s->notifyChanged();
}

void CFloatDesc::setMin(double minimum)
{
    m_min = minimum;
    emitChanged();
}

void CFloatDesc::setMax(double maximum)
{
    m_max = maximum;
    emitChanged();
}

// The default 0.0 ignores the range: a row with range 1..2 and no source reads 0.0, where CIntDesc
// would answer its minimum.
double CFloatDesc::getValue(const TSourceAccess& access)
{
    auto* s = sourceAs<CFloatSource>(this);
    if (!s)
        return 0.0;
    double value = s->getValue(access);
    // Must come before the clamp: comparisons with NaN are false, so std::max and std::min would
    // both hand the NaN on.
    if (std::isnan(value))
        value = m_min; // no control can show it
    value = std::max(value, m_min);
    return std::min(value, m_max);
}

void CFloatDesc::setValue(const TSourceAccess& access, double value)
{
    auto* s = sourceAs<CFloatSource>(this);
    // A NaN argument equals nothing, so it is passed to the source each time.
    if (!s || value == getValue(access))
        return;
    s->setValue(access, value);
    s->notifyChanged();
}

// ---------------------------------------------------------------- bool

bool CBoolDesc::getValue(const TSourceAccess& access)
{
    auto* s = sourceAs<CBoolSource>(this);
    return s ? s->getValue(access) : false;
}

void CBoolDesc::setValue(const TSourceAccess& access, bool value)
{
    auto* s = sourceAs<CBoolSource>(this);
    // The null test has to stand first, since the second half reads through the pointer.
    if (!s || s->getValue(access) == value)
        return;
    s->setValue(access, value);
    s->notifyChanged();
}

// ---------------------------------------------------------------- vectors

CVectorDesc::CVectorDesc(CGroupDesc* parent)
    : CBaseDesc(parent), m_min(-100000.0f, -100000.0f, -100000.0f, -100000.0f),
      m_max(100000.0f, 100000.0f, 100000.0f, 100000.0f)
{
}

CVectorDesc::~CVectorDesc() { qelLogLine("I get freed"); }

void CVectorDesc::setValue(const TSourceAccess& access, const CVector4& value)
{
    auto* s = sourceAs<CVectorSource>(this);
    if (!s)
        return;
    // One read serves all four comparisons. The row's minimum and maximum play no part in writing
    // or reading; they are only kept for whoever asks.
    const CVector4 current = s->getValue(access);
    if (current.x == value.x && current.y == value.y && current.z == value.z && current.w == value.w)
        return;
    s->setValue(access, value);
    s->notifyChanged();
}

CVector4 CVectorDesc::getValue(const TSourceAccess& access)
{
    auto* s = sourceAs<CVectorSource>(this);
    return s ? s->getValue(access) : CVector4(0, 0, 0, 1);
}

CIVectorDesc::CIVectorDesc(CGroupDesc* parent)
    : CBaseDesc(parent), m_min(-100000, -100000, -100000, -100000), m_max(100000, 100000, 100000, 100000)
{
}

void CIVectorDesc::setValue(const TSourceAccess& access, const CIVector4& value)
{
    auto* s = sourceAs<CIVectorSource>(this);
    if (!s)
        return;
    const CIVector4 current = s->getValue(access);
    if (current.x == value.x && current.y == value.y && current.z == value.z && current.w == value.w)
        return;
    s->setValue(access, value);
    s->notifyChanged();
}

CIVector4 CIVectorDesc::getValue(const TSourceAccess& access)
{
    auto* s = sourceAs<CIVectorSource>(this);
    return s ? s->getValue(access) : CIVector4(0, 0, 0, 1);
}

// ---------------------------------------------------------------- string

CQelString CStringDesc::getValue(const TSourceAccess& access)
{
    auto* s = sourceAs<CStringSource>(this);
    return s ? s->getValue(access) : CQelString();
}

void CStringDesc::setValue(const TSourceAccess& access, const CQelString& value)
{
    auto* s = sourceAs<CStringSource>(this);
    if (!s)
        return;
    const CQelString current = s->getValue(access);
    // An empty text on either side skips the comparison, so writing an empty text over an empty
    // one still stores and notifies.
    if (!current.isEmpty() && !value.isEmpty() && current == value)
        return;
    s->setValue(access, value);
    s->notifyChanged();
}

// ---------------------------------------------------------------- enumeration

CEnumDesc::~CEnumDesc() { setEnumeration(nullptr); }

void CEnumDesc::setEnumeration(CEnumeration* enumeration)
{
    // Setting the same enumeration again must not connect a second time, or each item signal would
    // be re-emitted twice.
    if (enumeration == m_enumeration.get())
        return;
    if (m_enumeration) {
        // The old connections are cut before the assignment below gives up the old enumeration, so
        // its items are no longer announced as this row's.
        m_removedConnection.disconnect();
        m_addedConnection.disconnect();
    }
    m_enumeration = enumeration;
    if (enumeration) {
        m_removedConnection = enumeration->signalItemRemoved.connect(sigc::mem_fun(*this, &CEnumDesc::onItemRemoved));
        m_addedConnection = enumeration->signalItemAdded.connect(sigc::mem_fun(*this, &CEnumDesc::onItemAdded));
    }
}

int CEnumDesc::getValue(const TSourceAccess& access)
{
    auto* s = sourceAs<CIntSource>(this);
    return s ? s->getValue(access) : 0;
}

int CEnumDesc::getSelectedIndex(const TSourceAccess& access)
{
    auto* s = sourceAs<CIntSource>(this);
    if (!s || !m_enumeration)
        return -1;
    return m_enumeration->indexOfValue(s->getValue(access));
}

void CEnumDesc::setValue(const TSourceAccess& access, int value)
{
    auto* s = sourceAs<CIntSource>(this);
    if (!s)
        return;
    s->setValue(access, value);
    s->notifyChanged();
}

int CEnumDesc::getItemCount() { return m_enumeration ? m_enumeration->getItemCount() : 0; }

int CEnumDesc::getItemValue(int index)
{
    if (!m_enumeration || index < 0 || index >= m_enumeration->getItemCount())
        return index;
    try {
        return m_enumeration->getItemValue(index);
    } catch (const std::exception&) {
        return index; // nothing leaves a row into the panel
    }
}

CQelString CEnumDesc::getItemName(int index)
{
    // Raised before the range test: in an empty enumeration -1 becomes 0, and 0 >= 0 then answers
    // the empty text.
    index = std::max(index, 0);
    if (!m_enumeration || index >= m_enumeration->getItemCount())
        return CQelString();
    try {
        return m_enumeration->getItemName(index);
    } catch (const std::exception&) {
        return CQelString();
    }
}

// ---------------------------------------------------------------- references

ReferenceQelOB* CReferenceDesc::getReference(const TSourceAccess& access)
{
    auto* s = sourceAs<CReferenceSource>(this);
    return s ? s->getReference(access) : nullptr;
}

void CReferenceDesc::expand()
{
    if (m_expanded)
        return;
    // Keeps the row alive while the object's createGUI runs, as m_expanded is written afterwards.
    // Rows start with count 0, so the caller must already hold this one.
    qel_refptr<CReferenceDesc> self(this);
    CGroupDesc* group = getSubGroup();
    CSource* source = getSource();
    {
        // Its release tells the views of the sub group that the rows are made.
        qel_refptr<CGroupGUIGenerator> generator(
            new CGroupGUIGenerator(group, source ? source->getUndoDocument() : nullptr));
        // With no referenced object the row still becomes expanded, with nothing added; a
        // reference set later shows only after collapse and another expand.
        qel_refptr<ReferenceQelOB> object(getReference(TSourceAccess()));
        if (object)
            object->createGUI(generator.get(), 0, 0);
        // Set inside the block, before the generator is released, so views told by that release
        // find the row already expanded.
        m_expanded = true;
    }
}

void CReferenceDesc::collapse()
{
    if (!m_expanded)
        return;
    // Dropping the rows lets the next expand describe whatever object the source refers to by
    // then.
    getSubGroup()->clear();
    m_expanded = false;
}

CReferenceListDesc::CReferenceListDesc(CGroupDesc* parent, const std::vector<SCode>& allowedClasses,
                                       CReferenceListSource* source)
    : CBaseDesc(parent), m_allowedClasses(allowedClasses), m_listener(new CReferenceListVectorListener(this))
{
    setSource(source);
    if (source)
        source->addListener(m_listener.get(), nullptr);
}

CReferenceListDesc::~CReferenceListDesc()
{
    // Done while the row still holds its source: the listener was made for this row and must not
    // hear of the list once the row is gone.
    if (CReferenceListSource* source = getListSource())
        source->removeListener(m_listener.get(), nullptr);
    m_listener.release();
}

SCode CReferenceListDesc::getAllowedClass(int index) const
{
    // Tested while still signed; a negative index cast to size_t would become a huge one.
    if (index < 0 || index >= getAllowedClassCount())
        throw std::out_of_range("CReferenceListDesc::getAllowedClass");
    return m_allowedClasses[static_cast<size_t>(index)];
}

CReferenceListSource* CReferenceListDesc::getListSource() const { return sourceAs<CReferenceListSource>(this); }

void CReferenceListDesc::fill()
{
    if (m_filled)
        return;
    CGroupDesc* group = getSubGroup();
    if (group->getChildCount() > 0)
        collapse();
    if (CReferenceListSource* list = getListSource()) {
        const int count = list->getCount();
        for (int i = 0; i < count; ++i) {
            CReferenceSource* item = list->getItemSource(i);
            // The local reference holds the new row, made with count 0, until the group takes its
            // own.
            qel_refptr<CReferenceDesc> row(new CReferenceDesc(group));
            // An element without a source still gets a row, only unnamed, so the rows keep the
            // order and number of the elements.
            if (item)
                row->setName(item->getLabel());
            row->setSource(item);
            group->appendChild(row);
        }
    }
    // Set even without a list source, so later calls do nothing until collapse.
    m_filled = true;
}

void CReferenceListDesc::collapse()
{
    if (!m_filled)
        return;
    getSubGroup()->clear();
    m_filled = false;
}

// ---------------------------------------------------------------- the others

void CCommandDesc::execute()
{
    if (auto* s = sourceAs<CCommandSource>(this)) {
        s->execute();
        return;
    }
    qelLogLine(CQelString(u"Unzustellbares Event: ") + getName());
}

double CFunctionDesc::getFunctionValue(const TSourceAccess& access, double x)
{
    auto* s = sourceAs<CFunctionSource>(this);
    // Narrowing x loses digits: 16777217 reaches the source as 16777216.
    return s ? s->getFunctionValue(access, static_cast<float>(x)) : 0.0;
}

void CTreeViewDesc::setDetailGroup(CGroupDesc* group)
{
    // Null is accepted and removes the group, with a notification if there was one.
    if (group == m_detailGroup.get())
        return;
    m_detailGroup = group;
    emitChanged();
}

// The current filter copies m_filter, which works because m_filter is declared first in the class;
// a later setFilter leaves the current filter as it is.
CFileLoaderDesc::CFileLoaderDesc(CGroupDesc* parent)
    : CBaseDesc(parent), m_filter(u"Textdatei (*.txt)|*.txt"), m_currentFilter(m_filter)
{
}
