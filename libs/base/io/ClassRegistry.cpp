#include "io/ClassRegistry.h"

#include "viewer/DataContainer.h"
#include "viewer/Viewer.h"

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
    m_byCode.emplace(creator->getObjectCode(), creator);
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
