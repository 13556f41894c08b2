// The object-graph archive: objects write and read themselves by key into
// document nodes; an object reachable several times is written in full once
// and as a reference (its object code) at every later place; the read
// context fills references in a link pass at the end of a load.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "io/ClassCollector.h"
#include "io/ClassRegistry.h"
#include "io/XNode.h"
#include "undo/ReferenceAdapter.h"

class CWriteReadInterface : public ReferenceQelOB {};

class CWriteInfo : public CWriteReadInterface {
public:
    // Objects that keep the address-made object code get a code numbered in
    // the order of writing instead, so that saving the same graph twice gives
    // the same bytes; objects whose class gives a lasting code keep it.
    // True when the object was not written in full yet (null is new unless
    // null was registered).
    virtual bool isNew(CQelOB* object);
    virtual void registerObject(CQelOB* object, const SCode& code);
    virtual SCode getObjectCode(CQelOB* object);
    // Takes a code that a stored piece written back as it is holds (an
    // object inside it): the code itself when no object of this save has
    // it, else a fresh one; no object written afterwards gets it.
    SCode reserveCode(const SCode& stored);

protected:
    // A code of the kind handed to an object whose code is taken, free in
    // this save.
    SCode freshCode();
    std::map<CQelOB*, SCode> m_written;
    // Codes handed out in this save; an object whose own code is already
    // taken by another object gets a fresh one, so no two objects share one.
    std::map<SCode, CQelOB*, CRTTIManager::CodeLess> m_codes;
    uint32_t m_nextCode = 1;
    int32_t m_nextSaved = 1;
};

class CLinkInfo : public CQelOB {
public:
    explicit CLinkInfo(const SCode& code) : m_code(code) {}
    virtual void resolve(CQelOB* /*object*/) {}
    const SCode& getCode() const { return m_code; }

protected:
    SCode m_code;
};

class CStdLinkInfo : public CLinkInfo {
public:
    CStdLinkInfo(CQelOB** target, const SCode& code) : CLinkInfo(code), m_target(target) {}
    void resolve(CQelOB* object) override { *m_target = object; }

private:
    CQelOB** m_target;
};

class CReferenceLinkInfo : public CLinkInfo {
public:
    CReferenceLinkInfo(CBaseReferenceAdapter* adapter, const SCode& code) : CLinkInfo(code), m_adapter(adapter) {}
    void resolve(CQelOB* object) override;

private:
    qel_refptr<CBaseReferenceAdapter> m_adapter;
};

class CListReferenceLinkInfo : public CLinkInfo {
public:
    CListReferenceLinkInfo(CBaseListReferenceAdapter* adapter, int index, const SCode& code)
        : CLinkInfo(code), m_adapter(adapter), m_index(index)
    {
    }
    void resolve(CQelOB* object) override;

private:
    qel_refptr<CBaseListReferenceAdapter> m_adapter;
    int m_index;
};

class CReadInfo : public CWriteReadInterface {
public:
    virtual void addLink(CQelOB** member, const SCode& code);
    virtual void addReferenceLink(CBaseReferenceAdapter* member, const SCode& code);
    virtual void addListLink(CBaseListReferenceAdapter* list, int index, const SCode& code);
    // The first object read under a code stays.
    virtual void registerObject(CQelOB* object, const SCode& code);
    virtual void resolveLinks();
    // Logs "Link nicht gefunden" and gives null for an unknown code.
    virtual CQelOB* findObject(const SCode& code);
    int getPendingLinkCount() const { return static_cast<int>(m_links.size()); }
    // Drops the pending links after the first count: those an object added
    // while it was read, when its read failed and it goes away (they point
    // into it).
    void dropLinksFrom(int count);
    // Keeps one reference of a counted object made for a reference member
    // until the read ends, so that the link pass may still find it; an object
    // that no member took is disposed when the references are dropped.
    void holdCreated(ReferenceQelOB* object);
    // Ends the read: forgets every registered object and drops the held
    // references. Done when the context is destroyed.
    void releaseCreated();
    int getHeldCount() const { return static_cast<int>(m_created.size()); }
    // Removes every registration of the object (it is about to go away).
    void forgetObject(CQelOB* object);
    ~CReadInfo() override;

protected:
    std::vector<std::unique_ptr<CLinkInfo>> m_links;
    std::map<SCode, CQelOB*, CRTTIManager::CodeLess> m_objects;
    std::vector<qel_refptr<ReferenceQelOB>> m_created;
};

// Resolves every link at once: a reference reaches only objects read before.
class CInstantReadInfo : public CReadInfo {
public:
    void addLink(CQelOB** member, const SCode& code) override;
    void addReferenceLink(CBaseReferenceAdapter* member, const SCode& code) override;
    void addListLink(CBaseListReferenceAdapter* list, int index, const SCode& code) override;
};

// Duplication: writes the objects of inner in full; every other object met
// is collected into outer and written as a reference with its own code.
class CDuplicateWriteInfo : public CWriteInfo {
public:
    CDuplicateWriteInfo(CClassCollector* inner, CClassCollector* outer) : m_inner(inner), m_outer(outer) {}
    bool isNew(CQelOB* object) override;
    SCode getObjectCode(CQelOB* object) override;
    CClassCollector* getInner() const { return m_inner.get(); }
    CClassCollector* getOuter() const { return m_outer.get(); }

private:
    qel_refptr<CClassCollector> m_inner;
    qel_refptr<CClassCollector> m_outer;
};

// Duplication: a reference to an object that the write side collected into
// outer keeps pointing at that object; others resolve inside the copy.
class CDuplicateReadInfo : public CReadInfo {
public:
    CDuplicateReadInfo(CClassCollector* inner, CClassCollector* outer) : m_inner(inner), m_outer(outer) {}
    CQelOB* findObject(const SCode& code) override;

private:
    qel_refptr<CClassCollector> m_inner;
    qel_refptr<CClassCollector> m_outer;
};

void xwriteObject(CXNode* node, CWriteReadInterface* context, CQelOB* object);
CQelOB* xreadObject(CXNode* node, CWriteReadInterface* context);
CQelOB* xreadObjectWithParent(CXNode* node, CWriteReadInterface* context, CQelOB* parent);
void xreadIntoObject(CXNode* node, CWriteReadInterface* context, CQelOB* object);
void xwriteReferenceFrom(CQelOB* object, CXNode* node, CWriteReadInterface* context);
void xreadReferenceInto(CBaseReferenceAdapter* member, CXNode* node, CWriteReadInterface* context);
void xwriteReferenceAdapter(CBaseReferenceAdapter* member, CXNode* node, CWriteReadInterface* context,
                            const CQelString& key);
void xreadReferenceAdapter(CBaseReferenceAdapter* member, CXNode* node, CWriteReadInterface* context,
                           const CQelString& key);
void xwriteReference(CQelOB** member, CXNode* node, CWriteReadInterface* context, const CQelString& key);
bool xreadReference(CQelOB** member, CXNode* node, CWriteReadInterface* context, const CQelString& key);
void xwriteReferenceList(CBaseListReferenceAdapter* list, CXNode* node, CWriteReadInterface* context,
                         const CQelString& key);
void xreadReferenceList(CBaseListReferenceAdapter* list, CXNode* node, CWriteReadInterface* context,
                        const CQelString& key);
// A list in a node: the entry count is a property of the list's sub-node,
// every entry one child node of it. Reading gives the stored count, never more
// than the child nodes the sub-node holds, whatever the count claims.
void xwriteListCount(CXNode* sub, int count);
int xreadListCount(CXNode* sub);
int saveObjectToNode(CXNode* node, CQelOB* object);
// 0, or 1003 when no object was created. No exception leaves it.
int loadObjectFromNode(CXNode* node, CQelOB* parent, CQelOB** result);
// The load of a root object into a fresh context, shared by the node and file
// loaders: 0 with *result set, 1003 when no object was created, or 1008
// (XDOC_DAMAGED) when a value of the node could not be read; then the
// half-read object is dropped, *result stays null and nothing escapes.
int readRootObject(CXNode* node, CReadInfo* context, CQelOB* parent, CQelOB** result);
// Reads the node into the existing object and runs the link pass: 0, or 1008
// when a value could not be read.
int readIntoRootObject(CXNode* node, CReadInfo* context, CQelOB* object);
// A copy of the object made through an in-memory binary document; with the
// duplication contexts sharing one outer collector, references that leave
// the copied part keep their targets. Null when no copy could be made.
CQelOB* duplicateObject(CQelOB* object, CQelOB* parent, CWriteInfo* writeContext, CReadInfo* readContext);
