// The class registry: one creator per archivable class, registered from a
// static initialiser, turns a class code into a new instance and names it.
// Registration objects made by the QEL_REGISTER_ macros are never destroyed,
// so the registry (never destroyed either) never lists a dead creator.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/NeverDestroyed.h"
#include "core/QelOB.h"
#include "text/QelString.h"

// Whether the registries report a key handed to them a second time: on in
// debug builds and in every build with tests, off otherwise. The report is
// one log line,
//   Duplicate <what> <key>: "<kept>" is kept, "<refused>" is ignored.
// Every registry keeps its first entry either way.
bool reportsDuplicateRegistrations();
void reportDuplicateRegistration(std::string_view what, std::string_view key, std::string_view kept,
                                 std::string_view refused);
// A class number alone ("2003"), any other code in its GUID form.
std::string registrationCodeText(const SCode& code);

class CClassRTTI : public CQelOB {
public:
    // For a creator, the object code is the class code of what it creates.
    SCode getObjectCode() override { return SCode(); }
    virtual CQelOB* createInstance(CQelOB* /*parent*/) { return nullptr; }
    CQelString getClassName() override { return CQelString(); }
};

// A creator carrying its creation function and class code as data.
class CCallClass : public CClassRTTI {
public:
    using CreateFn = CQelOB* (*)(CQelOB* parent);
    CCallClass(CreateFn create, const SCode& code) : m_create(create), m_code(code) {}
    SCode getObjectCode() override { return m_code; }
    CQelOB* createInstance(CQelOB* parent) override { return m_create ? m_create(parent) : nullptr; }

private:
    CreateFn m_create;
    SCode m_code;
};

class CRTTIManager : public CQelOB {
public:
    // A registry of its own (the program uses getInstance; tests and tools
    // may make private ones). It does not own its creators.
    CRTTIManager() = default;
    // The one registry of the process, made on first use, never destroyed.
    static CRTTIManager* getInstance();
    // Adds a creator; a code already taken keeps its first creator. The
    // creator list holds every creator handed, so an audit sees duplicates;
    // a taken code or name is reported (reportsDuplicateRegistrations).
    void registerClass(CClassRTTI* creator);
    CQelOB* createObject(const SCode& code, CQelOB* parent);
    // The class name, or "Unknown Object".
    CQelString getClassNameForCode(const SCode& code);
    CClassRTTI* findCreator(const SCode& code) const;
    int getCreatorCount() const { return static_cast<int>(m_creators.size()); }
    CClassRTTI* getCreator(int index) const { return m_creators[static_cast<size_t>(index)]; }

    // GUID order: word0, word1, word2 (unsigned), then the eight bytes.
    struct CodeLess {
        bool operator()(const SCode& a, const SCode& b) const;
    };

private:
    std::vector<CClassRTTI*> m_creators;
    std::map<SCode, CClassRTTI*, CodeLess> m_byCode;
    // Registered names, kept only while duplicates are reported.
    std::map<CQelString, CClassRTTI*> m_byName;
};

// Code forms of the registry.
inline SCode plainClassCode(int number) { return SCode(number); }
inline SCode eventClassCode(int eventId)
{
    const uint8_t zero[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    return SCode(eventId, 0x1000, 0x1000, zero);
}

// The creator of a class with a default constructor; Init runs the extra
// step some classes need after construction.
template <class T>
class CCreateClassOf : public CClassRTTI {
public:
    using InitFn = void (*)(T* object);
    CCreateClassOf(const char16_t* name, const SCode& code, InitFn init = nullptr)
        : m_name(name), m_code(code), m_init(init)
    {
        CRTTIManager::getInstance()->registerClass(this);
    }
    SCode getObjectCode() override { return m_code; }
    CQelString getClassName() override { return CQelString(m_name); }
    CQelOB* createInstance(CQelOB* parent) override
    {
        T* object = new T();
        if (m_init)
            m_init(object);
        object->setParent(parent);
        return object;
    }

private:
    const char16_t* m_name;
    SCode m_code;
    InitFn m_init;
};

// Registers Class under its own type code from a static initialiser; the
// creator CCreateClass_<Class> is never destroyed:
//   QEL_REGISTER_CLASS(CGameData, CGameData::typeCode())
#define QEL_REGISTER_CLASS(Class, code) \
    static ::QelNeverDestroyed<::CCreateClassOf<Class>> CCreateClass_##Class(u## #Class, code)
#define QEL_REGISTER_CLASS_INIT(Class, code, init) \
    static ::QelNeverDestroyed<::CCreateClassOf<Class>> CCreateClass_##Class(u## #Class, code, init)
