#include "io/InvalidObject.h"

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

#include "text/TextConvert.h"

namespace {

CQelString runtimeTypeName(CQelOB* object)
{
    const char* raw = typeid(*object).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : raw;
    std::free(demangled);
    return fromUtf8(name);
}

} // namespace

CInvalidObject::SelfHold::SelfHold(CInvalidObject* node) : m_node(node), m_wasHeld(node->m_refCount > 0)
{
    ++m_node->m_refCount;
}

CInvalidObject::SelfHold::~SelfHold()
{
    // A node that nobody held when the operation began is not disposed here:
    // its creator still has to take it.
    if (--m_node->m_refCount <= 0 && m_wasHeld)
        m_node->dispose();
}

CInvalidObject::CInvalidObject(const CQelString& text, CQelOB* owner) : m_owner(owner)
{
    m_label = owner ? runtimeTypeName(owner) : CQelString(u"NULL: ");
    if (owner)
        m_label.append(CQelString(u": "));
    m_label.append(text);
}

CInvalidObject::~CInvalidObject()
{
    std::vector<CInvalidObject*> sources;
    sources.swap(m_sources);
    for (CInvalidObject* source : sources)
        source->removeDependent(this);
    for (CInvalidObject* source : sources)
        source->decRef();
}

void CInvalidObject::addDependent(CInvalidObject* node)
{
    if (node)
        m_dependents.insert(node);
}

void CInvalidObject::removeDependent(CInvalidObject* node)
{
    m_dependents.erase(node);
    if (!m_dependents.empty() || m_keep)
        return;
    invalidate();
}

int CInvalidObject::addSource(CInvalidObject* node)
{
    if (!node)
        return -1;
    for (size_t i = 0; i < m_sources.size(); ++i)
        if (m_sources[i] == node)
            return static_cast<int>(i);
    if (m_sources.size() == m_sources.capacity())
        m_sources.reserve(m_sources.capacity() + kGrowBy);
    node->incRef();
    m_sources.push_back(node);
    node->addDependent(this);
    return static_cast<int>(m_sources.size()) - 1;
}

void CInvalidObject::releaseSources()
{
    SelfHold hold(this);
    // Taken out first: the notifications below may reach this node again.
    std::vector<CInvalidObject*> sources;
    sources.swap(m_sources);
    for (CInvalidObject* source : sources)
        source->removeDependent(this);
    for (CInvalidObject* source : sources)
        source->decRef();
}

void CInvalidObject::invalidate()
{
    SelfHold hold(this);
    m_invalid = true;
    releaseSources();
    while (!m_dependents.empty()) {
        const bool last = m_dependents.size() == 1;
        CInvalidObject* dependent = *m_dependents.begin();
        dependent->invalidate();
        if (last)
            break;
        // A dependent that did not detach itself would be met again forever.
        m_dependents.erase(dependent);
    }
}
