// Named animation entries of a group (CAnimationManager) with their binary
// record, and the commands a simple animation fires (CAnimationCommandSystem,
// CAnimationCommand).
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

class CGroup;
class CStream;
class CWorld;

// One named animation of a group's model; the keyframes live in the animated
// values of the group's joints, each with one animation at the entry's index.
class CAnimationManager : public CQelOB {
public:
    static constexpr int32_t kFlagRepeat = 1;
    // The narrow name of an old record (version 3 or below) has this many bytes.
    static constexpr int kOldNameBytes = 20;

    // Appends the entry to the group's animation list (which owns it) when
    // there is a group.
    CAnimationManager(CGroup* group, CWorld* world, int index);
    static SCode typeCode();
    SCode GetTypeCode() override { return typeCode(); }

    // reserved int32, name, code, length in ms, flags; versions 3 and below
    // start with a count byte and 20 narrow characters. Both return 0; a read
    // that ends early keeps the fields not reached.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;

    int getIndex() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    const CQelString& getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    CGroup* getGroup() const { return m_group; }
    const SCode& getAnimationCode() const { return m_code; }
    void setAnimationCode(const SCode& code) { m_code = code; }
    double getLength() const { return m_length; }
    void setLength(double seconds) { m_length = seconds; }
    int32_t getAnimationFlags() const { return m_flags; }
    void setAnimationFlags(int32_t flags) { m_flags = flags; }
    bool repeats() const { return (m_flags & kFlagRepeat) != 0; }

private:
    int m_index = 0;
    CQelString m_name{u"Unbennant"};
    CGroup* m_group = nullptr;
    SCode m_code;
    double m_length = 1.0;
    int32_t m_flags = 0;
};

class CAnimationCommand : public ReferenceQelOB {
public:
    CAnimationCommand() = default;
    CAnimationCommand(double time, const CQelString& name, int widget, int subId)
        : time(time), name(name), widget(widget), subId(subId)
    {
    }
    CQelString getClassName() override { return CQelString(u"CAnimationCommand"); }

    double time = 0.0;
    CQelString name;
    int widget = 0;
    int subId = 0;
};

class CAnimationCommandSystem : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"CAnimationCommandSystem"); }

    int getCount() const { return static_cast<int>(m_commands.size()); }
    CAnimationCommand* getAt(int index) const;
    void append(CAnimationCommand* command) { m_commands.emplace_back(command); }
    void addCommand(double time, const CQelString& name, int widget, int subId)
    {
        append(new CAnimationCommand(time, name, widget, subId));
    }
    void insertAt(int index, CAnimationCommand* command);
    void clear() { m_commands.clear(); }
    void removeAt(int index);
    void remove(CAnimationCommand* command) { removeAt(indexOf(command)); }
    int indexOf(CAnimationCommand* command) const;

private:
    std::vector<qel_refptr<CAnimationCommand>> m_commands;
};
