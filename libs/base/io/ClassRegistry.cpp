#include "io/ClassRegistry.h"

#include <string>

#include "core/Log.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "viewer/DataContainer.h"
#include "viewer/Viewer.h"

// ORB_REGISTRY_REPORT is defined for this file in builds with tests.
#if !defined(NDEBUG) || defined(ORB_REGISTRY_REPORT)
static constexpr bool kReportDuplicates = true;
#else
static constexpr bool kReportDuplicates = false;
#endif

bool reportsDuplicateRegistrations() { return kReportDuplicates; }

void reportDuplicateRegistration(std::string_view what, std::string_view key, std::string_view kept,
                                 std::string_view refused)
{
    if (!kReportDuplicates)
        return;
    std::string line = "Duplicate ";
    line.append(what).append(" ").append(key).append(": \"").append(kept).append("\" is kept, \"");
    line.append(refused).append("\" is ignored.");
    qelLogLine(line);
}

std::string registrationCodeText(const SCode& code)
{
    if (code == SCode(code.word0))
        return std::to_string(code.word0);
    return toUtf8(codeToString(code));
}

bool CRTTIManager::CodeLess::operator()(const SCode& a, const SCode& b) const
{
    if (a.word0 != b.word0)
        return static_cast<uint32_t>(a.word0) < static_cast<uint32_t>(b.word0);
    if (a.word1 != b.word1)
        return a.word1 < b.word1;
    if (a.word2 != b.word2)
        return a.word2 < b.word2;
    for (int i = 0; i < 8; ++i)
        if (a.bytes[i] != b.bytes[i])
            return a.bytes[i] < b.bytes[i];
    return false;
}

CRTTIManager* CRTTIManager::getInstance()
{
    // Never destroyed: creators in other translation units may still be
    // looked up while static objects end.
    static CRTTIManager* instance = new CRTTIManager();
    return instance;
}

void CRTTIManager::registerClass(CClassRTTI* creator)
{
    if (!creator)
        return;
    m_creators.push_back(creator);
    const auto [byCode, entered] = m_byCode.emplace(creator->getObjectCode(), creator);
    if (!kReportDuplicates)
        return;
    const CQelString name = creator->getClassName();
    if (!entered)
        reportDuplicateRegistration("class code", registrationCodeText(creator->getObjectCode()),
                                    toUtf8(byCode->second->getClassName()), toUtf8(name));
    if (name.isEmpty() || !entered)
        return;
    const auto [byName, named] = m_byName.emplace(name, creator);
    if (!named)
        reportDuplicateRegistration("class name", "\"" + toUtf8(name) + "\"",
                                    registrationCodeText(byName->second->getObjectCode()),
                                    registrationCodeText(creator->getObjectCode()));
}

CClassRTTI* CRTTIManager::findCreator(const SCode& code) const
{
    auto it = m_byCode.find(code);
    return it == m_byCode.end() ? nullptr : it->second;
}

CQelOB* CRTTIManager::createObject(const SCode& code, CQelOB* parent)
{
    CClassRTTI* creator = findCreator(code);
    return creator ? creator->createInstance(parent) : nullptr;
}

CQelString CRTTIManager::getClassNameForCode(const SCode& code)
{
    CClassRTTI* creator = findCreator(code);
    return creator ? creator->getClassName() : CQelString(u"Unknown Object");
}

// The classes of the viewer/property model built into this library.
QEL_REGISTER_CLASS(BaseViewerContainer, BaseViewerContainer::typeCode());
QEL_REGISTER_CLASS(BaseViewerChild, BaseViewerChild::typeCode());
QEL_REGISTER_CLASS(BasePositionChild, BasePositionChild::typeCode());
QEL_REGISTER_CLASS(DataContainer, DataContainer::typeCode());
