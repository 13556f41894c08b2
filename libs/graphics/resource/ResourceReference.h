// Shared, named resources: CResourceReference is a counted handle with a
// name; CResourceContainer owns the handles of one kind and finds them by a
// key made from the name (lower case by default), so that asking twice for
// the same file gives the same object while somebody holds it. When the last
// holder lets go, the handle is delisted and deleted.
//
// CResourceNotifier is the handle's invalidation node (dependents are told
// when the resource becomes invalid). CGeneralGenerationClass is the hook of
// resources that are generated over time instead of loaded.
//
// Main thread only; no locks.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

class CResourceContainer;
class CResourceReference;
class CGeneralGenerationClass;

// The invalidation node of a resource handle: a text, a non-counted owner,
// a keep flag, an invalidated flag and the nodes that depend on it.
class CResourceNotifier : public ReferenceQelOB {
public:
    CResourceNotifier(const CQelString& text, CQelOB* owner) : m_text(text), m_owner(owner) {}

    const CQelString& getText() const { return m_text; }
    CQelOB* getOwner() const { return m_owner; }
    void setKeep(bool keep) { m_keep = keep; }
    bool getKeep() const { return m_keep; }
    bool isInvalidated() const { return m_invalidated; }
    // Marks this node and, once, every dependent invalid.
    void invalidate();
    void addDependent(CResourceNotifier* node);
    int getDependentCount() const { return static_cast<int>(m_dependents.size()); }

private:
    CQelString m_text;
    CQelOB* m_owner;
    bool m_keep = false;
    bool m_invalidated = false;
    std::vector<qel_refptr<CResourceNotifier>> m_dependents;
};

class CResourceReference : public ReferenceADR {
public:
    CResourceReference(CResourceContainer* container, const CQelString& name);
    ~CResourceReference() override;

    // The last holder let go: a listed handle goes back to its container,
    // one without a container deletes itself.
    void dispose() override;

    virtual CQelString getName() { return m_name; }
    virtual CQelString getFullName() { return m_fullName; }
    virtual void setFullName(const CQelString& text) { m_fullName = text; }
    virtual CResourceContainer* getContainer() { return m_container; }
    virtual void setContainer(CResourceContainer* container) { m_container = container; }
    virtual void setGenerator(CGeneralGenerationClass* generator);
    virtual CGeneralGenerationClass* getGenerator() { return m_generator.get(); }
    virtual void load() {}
    virtual void unload() { m_object = nullptr; }
    virtual void setPriority(float priority) { m_priority = priority; }
    virtual float getPriority() { return m_priority; }
    virtual void onLoaded(void*) {}
    virtual int onUnloaded() { return 0; }
    virtual int getSize() { return m_size; }

    // load, then the object (may be null).
    ReferenceQelOB* getObject();
    void reload();
    // Counted in the container's total; without a container nothing changes.
    void setSize(int size);
    void dropGenerator();
    void waitForGenerator();
    CResourceNotifier* getNotifier() const { return m_notifier.get(); }
    void addDependent(CResourceNotifier* node);
    void dependOn(CResourceReference* other);
    uint16_t getFlags() const { return static_cast<uint16_t>(m_firstFlag | (m_secondFlag << 8)); }
    void setFlags(uint16_t flags)
    {
        m_firstFlag = static_cast<uint8_t>(flags & 0xFF);
        m_secondFlag = static_cast<uint8_t>(flags >> 8);
    }
    bool getFirstFlag() const { return m_firstFlag != 0; }
    bool getSecondFlag() const { return m_secondFlag != 0; }
    void setFirstFlag(bool on) { m_firstFlag = on ? 1 : 0; }
    void setSecondFlag(bool on) { m_secondFlag = on ? 1 : 0; }
    const CQelString& getText() const { return m_text; }
    void setText(const CQelString& text) { m_text = text; }
    bool isListed() const { return m_listed != 0; }

protected:
    friend class CResourceContainer;

    CResourceContainer* m_container;
    CQelString m_name;
    CQelString m_fullName;
    CQelString m_text;
    float m_priority = 1.0f;
    int32_t m_size = 0;
    uint8_t m_firstFlag = 0;
    uint8_t m_secondFlag = 0;
    qel_refptr<CGeneralGenerationClass> m_generator;
    qel_refptr<CResourceNotifier> m_notifier;
    uint8_t m_listed = 0;
    // 0: in no list, 1: active, 2: cached.
    uint8_t m_list = 0;
    qel_refptr<ReferenceQelOB> m_object;
};

class CResourceContainer : public ReferenceQelOB {
public:
    CResourceContainer() = default;
    // Delists every handle and clears its container pointer, so that handles
    // still held elsewhere never reach a destroyed container.
    ~CResourceContainer() override;
    CResourceContainer(const CResourceContainer&) = delete;
    CResourceContainer& operator=(const CResourceContainer&) = delete;

    virtual CResourceReference* create(const CQelString& name, ReferenceQelOB* creationData) { return nullptr; }
    virtual CQelString makeKey(const CQelString& name, ReferenceQelOB* creationData);
    // The active handle of the key, a cached one made active, or a new one.
    virtual CResourceReference* get(const CQelString& name, ReferenceQelOB* creationData);
    virtual void release(CResourceReference* reference, bool force);
    virtual bool queryDefault() { return false; }
    // Released handles are deleted, never cached.
    virtual bool cachesReleased() { return false; }
    virtual void clearCache();
    virtual void notifyHook(void*) {}
    virtual int getTotalSize() { return m_total; }
    virtual void detach(CResourceReference* reference);

    void addToTotal(int delta) { m_total += delta; }
    int getActiveCount() const { return static_cast<int>(m_active.size()); }
    int getCacheCount() const { return static_cast<int>(m_cache.size()); }
    // The active handle of a key, or null; changes nothing.
    CResourceReference* findActive(const CQelString& key) const;

private:
    void unlist(CResourceReference* reference);

    std::map<CQelString, CResourceReference*> m_active;
    std::map<CQelString, CResourceReference*> m_cache;
    int32_t m_total = 0;
};

// Produces the content of one resource over time. Live objects are listed in
// the software controller's generation list.
class CGeneralGenerationClass : public ReferenceQelOB {
public:
    explicit CGeneralGenerationClass(CResourceReference* resource);
    ~CGeneralGenerationClass() override;

    virtual void abort() {}
    // Done; the resource lets go of its generator.
    virtual void finish();
    virtual void getProgress(bool flag, int32_t& done, int32_t& total)
    {
        done = 0;
        total = 1;
    }
    CResourceReference* getResource() const { return m_resource; }
    bool isDone() const { return m_done != 0; }

private:
    CResourceReference* m_resource;
    int32_t m_done = 0;
};

class CBitmapReference;

class CBitmapGenerationClass : public CGeneralGenerationClass {
public:
    explicit CBitmapGenerationClass(CBitmapReference* reference);
    CBitmapReference* getBitmapReference() const { return m_bitmapReference; }

private:
    CBitmapReference* m_bitmapReference;
};
