// Root of the class tree: Object, CQelOB with the framework's virtual protocol,
// the intrusively counted ReferenceQelOB and ReferenceADR, the 16-byte SCode,
// the main-thread record, the deferred-release queue and the event manager.
#pragma once

#include <cstdint>
#include <cstring>

class CQelString;
class CStream;
class CXNode;
class CWriteReadInterface;
class CTypeInterface;
class CClassCollector;
class CGUICreator;
namespace QelGame {
class CEntityModulDescOperator;
}

// ---------------------------------------------------------------------------
// SCode: a 16-byte code in GUID layout naming a class or an object instance.
// Always stored little-endian, field by field.
struct SCode {
    int32_t word0 = 0;
    uint16_t word1 = 0;
    uint16_t word2 = 0;
    uint8_t bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};

    SCode() = default;
    // A type code made from a number: word 0 = n, every other byte zero.
    explicit SCode(int n) : word0(n) {}
    SCode(int32_t w0, uint16_t w1, uint16_t w2, const uint8_t (&b)[8]) : word0(w0), word1(w1), word2(w2)
    {
        std::memcpy(bytes, b, 8);
    }

    bool isNull() const;
    // The 16 bytes of the stored form.
    void toBytes(uint8_t out[16]) const;
    static SCode fromBytes(const uint8_t in[16]);

    bool operator==(const SCode& o) const;
    bool operator!=(const SCode& o) const { return !(*this == o); }
};
static_assert(sizeof(SCode) == 16, "SCode is a 16-byte record");

SCode createCode();
bool compareCode(const SCode& a, const SCode& b);
int codeToIndex(const SCode& code);
// Version 10 and below store only the first 8 bytes.
void writeCodeVersioned(CStream* stream, const SCode& code, int version);
void readCodeVersioned(CStream* stream, SCode* target, int version);

// ---------------------------------------------------------------------------
class Object {
public:
    virtual ~Object() = default;
    virtual int hashCode();
    virtual bool equals(Object* other);
    virtual CQelString toString();
};

class CQelOB : public Object {
public:
    CQelOB() = default;
    CQelOB(const CQelOB&) = default;
    CQelOB& operator=(const CQelOB&) = default;
    // Rows still registered under this object leave their panels.
    ~CQelOB() override;

    virtual CQelOB* clone() const { return nullptr; }
    virtual void check(const void* arg) const { checkIntern(arg); }
    virtual void checkIntern(const void* /*arg*/) const {}
    virtual CQelOB* getParent() { return nullptr; }
    virtual bool hasParent(CQelOB* /*candidate*/) { return false; }
    virtual int32_t getHeapKey() { return 0; }
    virtual void exchange(CTypeInterface* /*ti*/) {}
    virtual SCode GetTypeCode() { return SCode(); }
    virtual CQelString getClassName();
    // With a collector: the collector collects the object. Otherwise the
    // deletion notice: the rows that edit this object leave their panels,
    // then handleDelete or the event manager's "object deleted" listeners
    // hear of it.
    virtual void deleteMe(CQelOB* info);
    virtual bool handleDelete(CQelOB* /*info*/) { return false; }
    virtual void setParent(CQelOB* /*parent*/) {}
    virtual void createGUI(CGUICreator* /*creator*/, int /*a*/, int /*b*/) {}
    virtual void describeProperties(QelGame::CEntityModulDescOperator* /*op*/, int /*flags*/) {}
    virtual SCode getObjectCode();
    virtual int read(CStream* /*stream*/, int /*flags*/, int /*version*/) { return 0; }
    virtual int write(CStream* /*stream*/, int /*flags*/, int /*version*/) { return 0; }
    virtual void xread(CXNode* node, CWriteReadInterface* info) { xreadIntern(node, info); }
    virtual void xwrite(CXNode* node, CWriteReadInterface* info) { xwriteIntern(node, info); }
    virtual void xreadIntern(CXNode* /*node*/, CWriteReadInterface* /*info*/) {}
    virtual void xwriteIntern(CXNode* /*node*/, CWriteReadInterface* /*info*/) {}
    virtual int receiveEvent(CQelOB* /*sender*/, int /*type*/, int /*param*/, CQelOB* /*object*/,
                             bool* /*handled*/)
    {
        return 0;
    }
};

// An object with an intrusive, non-atomic reference count. A new object has
// count 0; the first holder takes it to 1 and the last release disposes it.
class ReferenceQelOB : public CQelOB {
public:
    ReferenceQelOB() = default;
    // Copies of a counted object start unreferenced.
    ReferenceQelOB(const ReferenceQelOB&) : CQelOB() {}
    ReferenceQelOB& operator=(const ReferenceQelOB&) { return *this; }
    ~ReferenceQelOB() override = default;

    // Called once when a release leaves the count at zero or below.
    virtual void dispose() { delete this; }

    void incRef() { ++m_refCount; }
    void decRef()
    {
        if (--m_refCount <= 0)
            dispose();
    }
    int32_t getRefCount() const { return m_refCount; }

protected:
    int32_t m_refCount = 0;
};

// A counted object whose release can be handed to the run loop.
class ReferenceADR : public ReferenceQelOB {
public:
    ReferenceADR() = default;
    ReferenceADR(const ReferenceADR& o) : ReferenceQelOB(o) {}
    ReferenceADR& operator=(const ReferenceADR&) { return *this; }

    // Queues one release for the next drain; the count does not change now.
    // Safe to call from any thread.
    virtual void asyn_decRef();
    void addRef() { incRef(); }
};

// Carries out the queued releases, including those queued by the disposals
// it triggers. Called by the run loop after every application step.
void processDeferredReleases();
// Number of releases waiting in the queue.
int pendingDeferredReleases();

void rememberMainThread();
bool isMainThread();

// ---------------------------------------------------------------------------
// Base of listeners; its notification takes three values and does nothing.
class CBaseObserver : public ReferenceQelOB {
public:
    virtual void observe(CQelOB* object, int param, int extra) {}
};

// Listener of the event manager: notified with (object, param).
class CEventListener : public ReferenceQelOB {
public:
    virtual void notifyEvent(CQelOB* object, int param) = 0;
};

// Notification object; derived classes define fire.
class CNotifyEvent : public ReferenceQelOB {
public:
    virtual void fire() = 0;
};

// The process-wide listener registry. Kind 1 means "an object was deleted".
class CEventManager : public CQelOB {
public:
    enum : unsigned { KindObjectDeleted = 1 };

    static CEventManager* getInstance();
    // The instance when it was created already, else null.
    static CEventManager* peekInstance();

    void addListener(unsigned kind, CEventListener* listener);
    void notify(unsigned kind, CQelOB* object, int param);
    // Number of entries of the kind table.
    unsigned getKindCount() const;
    int getListenerCount(unsigned kind) const;

    ~CEventManager() override;

private:
    CEventManager();
    struct Impl;
    Impl* m_impl;
};

// Separate root of exception objects.
class Exception {
public:
    virtual ~Exception() = default;
};
