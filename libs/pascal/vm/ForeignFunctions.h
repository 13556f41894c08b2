// Host functions callable from Pascal code. The host registers each native
// under a name; the generator records the names a unit calls; a VirtualPC
// binds them by name when it is made.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "core/Exception.h"
#include "core/QelOB.h"
#include "text/QelString.h"
#include "text/Translation.h"

class VirtualPC;

// (machine, result area, parameter area) -> true when the call has finished;
// false asks the machine to call it again as its next instruction. The areas
// are host pointers into the machine's memory, valid during the call.
using NativeFunction = std::function<bool(VirtualPC* machine, uint8_t* result, uint8_t* parameters)>;

class ForeignFuncDescTable : public ReferenceQelOB {
public:
    // Appends the native and the name; the name map keeps the first number of
    // a name. Returns the new number.
    int32_t addFunction(const CQelString& name, NativeFunction native);
    int32_t getRegistrationCount() const { return m_registrations; }
    int32_t getCount() const { return static_cast<int32_t>(m_natives.size()); }

    // std::out_of_range for a number outside the table.
    const CQelString& getName(int32_t number) const { return m_names.at(static_cast<size_t>(number)); }
    const NativeFunction& getFunction(int32_t number) const { return m_natives.at(static_cast<size_t>(number)); }
    // The number the name map holds for the name, -1 when none.
    int32_t findFunction(const CQelString& name) const;

private:
    std::vector<NativeFunction> m_natives;
    std::vector<CQelString> m_names;
    std::map<CQelString, int32_t> m_nameMap;
    int32_t m_registrations = 0;
};

// A unit names a foreign procedure that the host never registered. Carries
// the name; no machine is made.
class CUnknownForeignFunction : public CQelException {
public:
    explicit CUnknownForeignFunction(const CQelString& name)
        : CQelException(translated(u"ForeignFunc nicht gefunden: ") + name), m_name(name)
    {
    }
    const CQelString& getName() const { return m_name; }

private:
    CQelString m_name;
};
