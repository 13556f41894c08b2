#include "io/InvalidObject.h"

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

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

// Empties the source list of a node first (the notifications may reach the
// node again), then tells each source that the node no longer depends on it
// and drops the node's reference to it.
void detachSources(CInvalidObject* node, std::vector<CInvalidObject*>& nodeSources)
{
    std::vector<CInvalidObject*> sources;
    sources.swap(nodeSources);
    for (CInvalidObject* source : sources)
        source->removeDependent(node);
    for (CInvalidObject* source : sources)
        source->decRef();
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

CInvalidObject::~CInvalidObject() { detachSources(this, m_sources); }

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
    detachSources(this, m_sources);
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
