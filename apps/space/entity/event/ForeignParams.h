// The arguments of remote events. A command typed into a terminal or the
// console, or a call from a mod, names a receiver event and passes its
// arguments as small typed value objects: ForeignStringParam for a text,
// ForeignFloatParam for a number, and the int and bool kinds that mods make.
// A command keeps them in a CRemoteEventContainer, which the events sent for
// the command share. All of them are archivable and made by class code.
#pragma once

#include <span>

#include "containers/GrowList.h"
#include "event/DeliverParam.h"
#include "text/QelString.h"

class CXNode;
class CWriteReadInterface;

namespace QelGame {

class BaseParam;

// One value, "Data" in the archive (a missing key reads the default).
template <class T>
class ForeignParam : public BaseDeliverParam {
public:
    T getData() const { return Data; }
    void setData(const T& value) { Data = value; }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

protected:
    T Data{};
};

extern template class ForeignParam<CQelString>;
extern template class ForeignParam<int>;
extern template class ForeignParam<bool>;
extern template class ForeignParam<float>;

class ForeignStringParam : public ForeignParam<CQelString> {
public:
    static const SCode TYPECODE; // 24452
    SCode GetTypeCode() override { return TYPECODE; }
    CQelString getClassName() override;
};

class ForeignIntParam : public ForeignParam<int> {
public:
    static const SCode TYPECODE; // 4252
    SCode GetTypeCode() override { return TYPECODE; }
    CQelString getClassName() override;
};

class ForeignBoolParam : public ForeignParam<bool> {
public:
    static const SCode TYPECODE; // 56754
    SCode GetTypeCode() override { return TYPECODE; }
    CQelString getClassName() override;
};

class ForeignFloatParam : public ForeignParam<float> {
public:
    static const SCode TYPECODE; // 9763
    SCode GetTypeCode() override { return TYPECODE; }
    CQelString getClassName() override;
};

// The argument list of one remote command, archived as the reference list
// "Params". Adding takes a reference, removing releases it. Indexes come
// from mods as well: outside the list, getParam answers null and the edits
// do nothing.
class CRemoteEventContainer : public ReferenceQelOB {
public:
    static const SCode TYPECODE; // 32486
    SCode GetTypeCode() override { return TYPECODE; }
    CQelString getClassName() override;
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    int getParamCount() const { return m_params.getCount(); }
    BaseDeliverParam* getParam(int index) const;
    void addParam(BaseDeliverParam* param) { m_params.pushBack(param); }
    // index 0 .. count.
    void insertParam(int index, BaseDeliverParam* param);
    void removeAt(int index);
    // The first occurrence; nothing when absent.
    void remove(BaseDeliverParam* param);
    // -1 when absent.
    int indexOf(BaseDeliverParam* param) const { return m_params.indexOf(param); }
    void clear() { m_params.clear(); }

private:
    CReferenceList<BaseDeliverParam> m_params;
};

// Hands a command's arguments to the parameter slots of a remote event.
// When the counts differ (a missing list has none) nothing changes and the
// answer is false: the event must not fire. Otherwise, slot by slot: a text
// sets a CQelString slot and a number a float slot, or an int slot rounded
// to the nearest whole number (map commands write every number as a float;
// one that is no number or lies beyond the int range resets the slot); a
// text or a number meant for a slot of another type resets that slot to its
// initial value; an int
// or bool argument and a missing one leave the slot as it is. The answer is
// then true and the caller fires the event's source.
bool deliverForeignParams(CRemoteEventContainer* params, std::span<BaseParam* const> receivers);

} // namespace QelGame
