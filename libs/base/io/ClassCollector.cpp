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
    int index = static_cast<int>(m_objects.size());
    m_objects.push_back(object);
    m_byAddress.emplace(object, index);
    m_byCode.emplace(object->getObjectCode(), index);
}

CQelOB* CClassCollector::findByCode(const SCode& code) const
{
    auto it = m_byCode.find(code);
    return it == m_byCode.end() ? nullptr : m_objects[static_cast<size_t>(it->second)];
}
