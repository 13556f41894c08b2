#include "io/ClassCollector.h"

size_t CClassCollector::CodeHash::operator()(const SCode& c) const
{
    uint8_t b[16];
    c.toBytes(b);
    size_t h = 1469598103934665603ull;
    for (uint8_t x : b)
        h = (h ^ x) * 1099511628211ull;
    return h;
}

void CClassCollector::collect(CQelOB* object)
{
    if (!object || m_byAddress.count(object))
        return;
    const SCode code = object->getObjectCode();
    m_objects.push_back(object);
    m_byAddress.emplace(object, code);
    m_byCode.emplace(code, object);
}

CQelOB* CClassCollector::findObject(const SCode& code) const
{
    auto it = m_byCode.find(code);
    return it == m_byCode.end() ? nullptr : it->second;
}

SCode CClassCollector::getCode(CQelOB* object) const
{
    auto it = m_byAddress.find(object);
    return it == m_byAddress.end() ? SCode() : it->second;
}
