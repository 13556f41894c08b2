/*
 * Carries the typed argument values of a remote command into the parameter slots of a receiver
 * event. A value object archives its base part and then its one value, and the container archives
 * the list of them. On delivery the counts are compared before anything is written, then the slots
 * are handled in order, chosen first by the class of the argument and then by the type of the
 * slot. The slots are changed in place, so the event has to be fired after delivery and only when
 * the answer was true.
 */
#include "event/ForeignParams.h"

#include <cmath>
#include <limits>

#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"
#include "io/TypedArchive.h"
#include "modul/Value.h"

namespace QelGame {

namespace foreign_param_detail {
const CQelString kData(u"Data");

// Overloads on the value type, so that one template body of xread and xwrite serves each kind. A
// further kind needs a pair here and an instantiation below.
void readData(CQelString& v, CXNode* n, CWriteReadInterface* c) { xreadString(v, n, c, kData, CQelString()); }
void readData(int& v, CXNode* n, CWriteReadInterface* c) { xreadInt(v, n, c, kData, 0); }
void readData(bool& v, CXNode* n, CWriteReadInterface* c) { xreadBool(v, n, c, kData, false); }
void readData(float& v, CXNode* n, CWriteReadInterface* c) { xreadFloat(v, n, c, kData, 0.0f); }
void writeData(const CQelString& v, CXNode* n, CWriteReadInterface* c) { xwriteString(v, n, c, kData); }
void writeData(int v, CXNode* n, CWriteReadInterface* c) { xwriteInt(v, n, c, kData); }
void writeData(bool v, CXNode* n, CWriteReadInterface* c) { xwriteBool(v, n, c, kData); }
void writeData(float v, CXNode* n, CWriteReadInterface* c) { xwriteFloat(v, n, c, kData); }

// A text or number argument: sets a slot of its own type, resets another.
template <class T, class Foreign>
void deliverTo(BaseParam* slot, Foreign* argument)
{
    // The cast asks for the slot's exact value type and nothing is converted: the text "5" sent to
    // an int slot finds no ReceiverParam<CQelString> and resets the slot instead of setting 5.
    if (auto* typed = dynamic_cast<ReceiverParam<T>*>(slot))
        typed->setCurrent(argument->getData());
    else
        slot->initParam();
}

// A number for an int slot: the nearest whole number within the int range.
bool deliverNumberToInt(BaseParam* slot, ForeignFloatParam* number)
{
    auto* typed = dynamic_cast<ReceiverParam<int>*>(slot);
    if (!typed)
        return false;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The work is done in double
    // because it holds both int limits exactly; in float the upper limit would become 2147483648,
    // and that value would pass the test and overflow the cast.
    const double value = std::round(static_cast<double>(number->getData()));
    if (std::isfinite(value) && value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
        typed->setCurrent(static_cast<int>(value));
    else
        typed->initParam();
    // True also after a reset, because it means "this was an int slot". On false the caller goes
    // on to deliverTo<float>, which would reset the int slot and lose the value just set.
    return true;
}
} // namespace foreign_param_detail


template <class T>
void ForeignParam<T>::xread(CXNode* node, CWriteReadInterface* info)
{
    BaseDeliverParam::xread(node, info);
    foreign_param_detail::readData(Data, node, info);
}

template <class T>
void ForeignParam<T>::xwrite(CXNode* node, CWriteReadInterface* info)
{
    BaseDeliverParam::xwrite(node, info);
    foreign_param_detail::writeData(Data, node, info);
}

// The header declares these four instantiations extern, so other files rely on the ones made here.
template class ForeignParam<CQelString>;
template class ForeignParam<int>;
template class ForeignParam<bool>;
template class ForeignParam<float>;

// Each number is written again in the registration below. The two must stay equal, so that an
// object reports the code its class is registered under.
const SCode ForeignStringParam::TYPECODE = plainClassCode(24452);
const SCode ForeignIntParam::TYPECODE = plainClassCode(4252);
const SCode ForeignBoolParam::TYPECODE = plainClassCode(56754);
const SCode ForeignFloatParam::TYPECODE = plainClassCode(9763);
const SCode CRemoteEventContainer::TYPECODE = plainClassCode(32486);

CQelString ForeignStringParam::getClassName() { return CQelString(u"ForeignStringParam"); }
CQelString ForeignIntParam::getClassName() { return CQelString(u"ForeignIntParam"); }
CQelString ForeignBoolParam::getClassName() { return CQelString(u"ForeignBoolParam"); }
CQelString ForeignFloatParam::getClassName() { return CQelString(u"ForeignFloatParam"); }
CQelString CRemoteEventContainer::getClassName() { return CQelString(u"CRemoteEventContainer"); }

QEL_REGISTER_CLASS(ForeignStringParam, plainClassCode(24452));
QEL_REGISTER_CLASS(ForeignIntParam, plainClassCode(4252));
QEL_REGISTER_CLASS(ForeignBoolParam, plainClassCode(56754));
QEL_REGISTER_CLASS(ForeignFloatParam, plainClassCode(9763));
QEL_REGISTER_CLASS(CRemoteEventContainer, plainClassCode(32486));

BaseDeliverParam* CRemoteEventContainer::getParam(int index) const
{
    return index >= 0 && index < m_params.getCount() ? m_params.get(index) : nullptr;
}

void CRemoteEventContainer::insertParam(int index, BaseDeliverParam* param)
{
    // The count itself is a valid index and appends: with three entries, 3 is accepted and 4 does
    // nothing.
    if (index >= 0 && index <= m_params.getCount())
        m_params.insertAt(index, param);
}

void CRemoteEventContainer::removeAt(int index)
{
    if (index >= 0 && index < m_params.getCount())
        m_params.removeAt(index);
}

void CRemoteEventContainer::remove(BaseDeliverParam* param)
{
    m_params.removeValue(param);
}

void CRemoteEventContainer::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xread(node, info);
    xreadReferenceList(new CListReferenceAdapter<BaseDeliverParam>(&m_params), node, info, CQelString(u"Params"));
}

void CRemoteEventContainer::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceQelOB::xwrite(node, info);
    xwriteReferenceList(new CListReferenceAdapter<BaseDeliverParam>(&m_params), node, info, CQelString(u"Params"));
}

bool deliverForeignParams(CRemoteEventContainer* params, std::span<BaseParam* const> receivers)
{
    // A null list counts as zero arguments, so it suits an event without parameters: the answer is
    // true, and the loop that would use the pointer never runs.
    const int count = params ? params->getParamCount() : 0;
    if (count != static_cast<int>(receivers.size()))
        return false;
    for (int i = 0; i < count; ++i) {
        BaseParam* slot = receivers[static_cast<size_t>(i)];
        BaseDeliverParam* argument = params->getParam(i);
        if (!slot || !argument)
            continue;
        if (auto* text = dynamic_cast<ForeignStringParam*>(argument))
            foreign_param_detail::deliverTo<CQelString>(slot, text);
        else if (auto* number = dynamic_cast<ForeignFloatParam*>(argument)) {
            // The int slot must be tried first, since deliverTo<float> resets whatever is not a
            // float slot. The number 2.6 sets an int slot to 3 and a float slot to 2.6, and resets
            // a bool slot.
            if (!foreign_param_detail::deliverNumberToInt(slot, number))
                foreign_param_detail::deliverTo<float>(slot, number);
        }
    }
    return true;
}

} // namespace QelGame
