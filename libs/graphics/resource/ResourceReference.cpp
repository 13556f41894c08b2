/*
 * Containers list their handles by plain pointer in an active and a cached map, and m_listed,
 * m_list and m_fullName tell unlist which entry to remove. get looks in the active map, then the
 * cache, then calls create; dispose leads back through release, which deletes the handle or caches
 * it. An entry must be gone before its handle is deleted. A resource holds its generator by a
 * counted reference, while the generator points back with a plain one.
 */
#include "resource/ResourceReference.h"

#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"
#include "system/SystemServices.h"

void CResourceNotifier::invalidate()
{
    if (m_invalidated)
        return;
    // Set before the walk, so nodes that depend on each other in a ring end the recursion.
    m_invalidated = true;
    for (auto& d : m_dependents)
        d->invalidate();
}

void CResourceNotifier::addDependent(CResourceNotifier* node)
{
    if (!node || node == this)
        return;
    for (auto& d : m_dependents)
        if (d.get() == node)
            return;
    m_dependents.emplace_back(node);
}

CResourceReference::CResourceReference(CResourceContainer* container, const CQelString& name)
    : m_container(container), m_name(name), m_notifier(new CResourceNotifier(u"CResourceReference: Main", this))
{
}

CResourceReference::~CResourceReference()
{
    dropGenerator();
    if (m_container)
        m_container->addToTotal(-m_size);
    m_object = nullptr;
    m_notifier = nullptr;
}

void CResourceReference::dispose()
{
    if (m_container)
        m_container->release(this, false);
    else
        delete this;
}

// Clearing the generator here also sets the notifier's keep flag; dropGenerator resets the member
// directly, without it.
void CResourceReference::setGenerator(CGeneralGenerationClass* generator)
{
    m_generator = generator;
    if (!generator && m_notifier)
        m_notifier->setKeep(true);
}

ReferenceQelOB* CResourceReference::getObject()
{
    load();
    return m_object.get();
}

void CResourceReference::reload()
{
    m_object = nullptr;
    load();
}

void CResourceReference::setSize(int size)
{
    if (!m_container)
        return;
    // Only the difference is added: going from 100 to 250 adds 150, so the total counts this
    // handle once.
    m_container->addToTotal(size - m_size);
    m_size = size;
}

void CResourceReference::dropGenerator()
{
    if (!m_generator)
        return;
    // Keeps the generator alive through abort, which may itself make the resource let go of it.
    qel_refptr<CGeneralGenerationClass> generator = m_generator;
    generator->abort();
    m_generator = nullptr;
}

// Returns only once m_generator has been cleared, for instance by finish.
void CResourceReference::waitForGenerator()
{
    while (m_generator) {
        getBinResourceController()->reportGeneration(true);
        sysSleep(0);
    }
}

void CResourceReference::addDependent(CResourceNotifier* node)
{
    if (m_notifier)
        m_notifier->addDependent(node);
}

void CResourceReference::dependOn(CResourceReference* other)
{
    if (!other)
        return;
    if (other->m_firstFlag)
        m_firstFlag = 1;
    if (other->m_secondFlag)
        m_secondFlag = 1;
    if (m_notifier)
        m_notifier->addDependent(other->getNotifier());
}

CResourceContainer::~CResourceContainer()
{
    for (auto* map : {&m_active, &m_cache})
        for (auto& [key, reference] : *map) {
            reference->m_listed = 0;
            reference->m_list = 0;
            reference->m_container = nullptr;
        }
    m_active.clear();
    m_cache.clear();
}

CQelString CResourceContainer::makeKey(const CQelString& name, ReferenceQelOB*)
{
    return name.lowerCaseCopy();
}

CResourceReference* CResourceContainer::findActive(const CQelString& key) const
{
    auto it = m_active.find(key);
    return it == m_active.end() ? nullptr : it->second;
}

CResourceReference* CResourceContainer::get(const CQelString& name, ReferenceQelOB* creationData)
{
    const CQelString key = makeKey(name, creationData);
    if (CResourceReference* r = findActive(key))
        return r;
    auto cached = m_cache.find(key);
    if (cached != m_cache.end()) {
        CResourceReference* r = cached->second;
        m_cache.erase(cached);
        m_active[key] = r;
        r->m_list = 1;
        r->m_listed = 1;
        return r;
    }
    CResourceReference* r = create(name, creationData);
    if (r) {
        // The full name must equal the map key and stay unchanged while listed, because unlist
        // searches by it. A null from create is not stored, so the next get tries again.
        r->setFullName(key);
        r->m_listed = 1;
        r->m_list = 1;
        m_active[key] = r;
    }
    return r;
}

void CResourceContainer::unlist(CResourceReference* reference)
{
    if (!reference->m_listed)
        return;
    auto& map = reference->m_list == 2 ? m_cache : m_active;
    auto it = map.find(reference->m_fullName);
    // The key may by now belong to another handle, whose entry must stay.
    if (it != map.end() && it->second == reference)
        map.erase(it);
    reference->m_listed = 0;
    reference->m_list = 0;
}

void CResourceContainer::release(CResourceReference* reference, bool force)
{
    if (!reference)
        return;
    if (!cachesReleased() || force) {
        unlist(reference);
        delete reference;
        return;
    }
    // Has to run before m_list becomes 2, since unlist picks the map by the old value.
    unlist(reference);
    m_cache[reference->m_fullName] = reference;
    reference->m_listed = 1;
    reference->m_list = 2;
}

void CResourceContainer::clearCache()
{
    std::map<CQelString, CResourceReference*> cache;
    // Emptied first, so a destructor that reaches back into this container cannot disturb the
    // loop.
    cache.swap(m_cache);
    for (auto& [key, reference] : cache) {
        reference->m_listed = 0;
        reference->m_list = 0;
        delete reference;
    }
}

void CResourceContainer::detach(CResourceReference* reference)
{
    // The controller offers one handle to several containers; only its own may act.
    if (!reference || reference->m_container != this)
        return;
    unlist(reference);
    reference->m_container = nullptr;
}

CGeneralGenerationClass::CGeneralGenerationClass(CResourceReference* resource) : m_resource(resource)
{
    if (m_resource)
        m_resource->setGenerator(this);
    getBinResourceController()->m_generators.push_back(this);
}

CGeneralGenerationClass::~CGeneralGenerationClass()
{
    auto& list = getBinResourceController()->m_generators;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (*it == this) {
            list.erase(it);
            break;
        }
}

void CGeneralGenerationClass::finish()
{
    // Set first, because setGenerator may drop the last reference and delete this object.
    m_done = 1;
    if (m_resource)
        m_resource->setGenerator(nullptr);
}

CBitmapGenerationClass::CBitmapGenerationClass(CBitmapReference* reference)
    : CGeneralGenerationClass(reference), m_bitmapReference(reference)
{
}
