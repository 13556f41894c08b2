/*
 * Turns graphs of objects into trees of document nodes and builds them again. On the write side a
 * reference asks the write context whether its target was met before: the first meeting registers
 * the object and writes it in full, later ones store just its code. On the read side objects are
 * created from their type code and entered in the read context under their object code, while
 * stored references wait there as links. The link pass fills them once the root has been read, so
 * a reference may point forward in the document. The root readers turn read exceptions into result
 * codes.
 */
#include "io/ObjectArchive.h"

#include <exception>

#include "core/Exception.h"
#include "core/Log.h"
#include "io/BinaryDocument.h"
#include "io/XmlDocument.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "text/Translation.h"

namespace {

// These keys sit in the same node that is handed to the object's own xwrite and xread, so they
// share it with the member keys. They are part of the stored format: a document written with other
// spellings would read as having null codes, which means no object.
const CQelString kTypeCode(u"qelreserved_typecode");
const CQelString kObjectCode(u"qelreserved_objectcode");
const CQelString kIsReference(u"qelreserved_isreference");
const CQelString kCount(u"qelreserved_count");
const CQelString kChild(u"child");

void logUnknownClass(const SCode& code)
{
    CQelString line(u"Did not found the class code: ");
    line.append(codeToString(code));
    qelLogLine(line);
}

// The adapters hold counted objects; an object of another kind cannot be
// stored in them.
ReferenceQelOB* counted(CQelOB* object)
{
    if (!object)
        return nullptr;
    // The cast decides at run time whether the object carries a count. A null result clears the
    // member or list entry it was meant for, so the log line is the sole trace of the lost object.
    auto* ref = dynamic_cast<ReferenceQelOB*>(object);
    if (!ref)
        qelLogLine(std::string_view("archive: an object that is not reference counted was found for a reference member"));
    return ref;
}

// An object read for a reference member: the read context keeps a reference
// of it until the read ends, so that an object the member refuses (of a class
// the member cannot hold) is still freed. Without a read context the object
// is held for the call only. An object that is not counted cannot be stored
// in a reference member at all and is deleted at once.
class HeldObject {
public:
    HeldObject(CQelOB* object, CWriteReadInterface* context) : m_object(counted(object))
    {
        auto* read = dynamic_cast<CReadInfo*>(context);
        if (object && !m_object) {
            // The registration has to go before the delete; otherwise the link pass could hand out
            // a pointer to the freed object.
            if (read)
                read->forgetObject(object);
            delete object;
            return;
        }
        if (!m_object)
            return;
        if (read)
            read->holdCreated(m_object);
        else
            m_local = m_object;
    }
    // The conversion lets a temporary be passed straight to set or add. The temporary lives until
    // the end of that full expression, so m_local still holds the object while the member takes
    // its own reference.
    operator ReferenceQelOB*() const { return m_object; }

private:
    ReferenceQelOB* m_object;
    qel_refptr<ReferenceQelOB> m_local;
};

// Gives the code under which this save knows the object. Registration may have replaced the
// object's own code with a numbered or fresh one, and the object's node must carry the same code
// as the references to it. Without a write context, or for an object still new to it, the object's
// own code is used.
SCode contextCode(CWriteReadInterface* context, CQelOB* object)
{
    auto* write = dynamic_cast<CWriteInfo*>(context);
    if (write && !write->isNew(object))
        return write->getObjectCode(object);
    return object->getObjectCode();
}

} // namespace

// ----------------------------------------------------------------- contexts

bool CWriteInfo::isNew(CQelOB* object)
{
    return m_written.find(object) == m_written.end();
}

void CWriteInfo::registerObject(CQelOB* object, const SCode& code)
{
    // The first registration stays: a code that may already stand in the document must not change
    // during the save.
    if (m_written.count(object))
        return;
    SCode use = code;
    // A code set aside by reserveCode is stored with a null owner, so it differs from any real
    // object here and counts as taken.
    auto taken = m_codes.find(use);
    if (taken != m_codes.end() && taken->second != object) {
        // Two objects claiming one code would make references resolve to the
        // wrong object: the later one gets a code of its own.
        use = freshCode();
    }
    // The qualified call skips overrides and gives the base class's code. If that equals the code
    // in use, the class has supplied no lasting code of its own.
    if (object && use == object->CQelOB::getObjectCode()) {
        // An address says nothing beyond this run: number it instead.
        const uint8_t mark[8] = {'q', 'e', 'l', 's', 'a', 'v', 'e', 'd'};
        // Numbers start at 1 and skip codes already in use. If a reserved piece holds number 1
        // with this mark, the first object numbered here gets 2.
        do {
            use = SCode(m_nextSaved++, 0, 0, mark);
        } while (m_codes.count(use));
    }
    m_written[object] = use;
    m_codes[use] = object;
}

// Finds a free code but does not record it. The caller must enter it in m_codes. The mark and the
// 0xFFFF fields keep this series apart from the numbers given in registerObject.
SCode CWriteInfo::freshCode()
{
    const uint8_t mark[8] = {'q', 'e', 'l', 'f', 'r', 'e', 's', 'h'};
    SCode use;
    do {
        use = SCode(static_cast<int32_t>(m_nextCode++), 0xFFFF, 0xFFFF, mark);
    } while (m_codes.count(use));
    return use;
}

SCode CWriteInfo::reserveCode(const SCode& stored)
{
    SCode use = stored;
    if (m_codes.count(use))
        use = freshCode();
    // The null owner marks the code as used without tying it to an object. Reserving the same
    // stored code a second time therefore gives a fresh one.
    m_codes[use] = nullptr;
    return use;
}

// For an object that was not registered this falls back to the object's own code, and for an
// unregistered null to the null code.
SCode CWriteInfo::getObjectCode(CQelOB* object)
{
    auto it = m_written.find(object);
    return it == m_written.end() ? (object ? object->getObjectCode() : SCode()) : it->second;
}

void CReferenceLinkInfo::resolve(CQelOB* object)
{
    m_adapter->set(counted(object));
}

void CListReferenceLinkInfo::resolve(CQelOB* object)
{
    // The index was noted when the entry was read. If the list has become shorter by the time of
    // the link pass, the link is dropped without touching another entry.
    if (m_index >= 0 && m_index < m_adapter->getCount())
        m_adapter->set(m_index, counted(object));
}

void CReadInfo::addLink(CQelOB** member, const SCode& code)
{
    // The link keeps the bare address of the member, so the object containing it must stay alive
    // and in place until the links are resolved or dropped. The two adapter links below hold
    // counted references instead.
    m_links.push_back(std::make_unique<CStdLinkInfo>(member, code));
}

void CReadInfo::addReferenceLink(CBaseReferenceAdapter* member, const SCode& code)
{
    m_links.push_back(std::make_unique<CReferenceLinkInfo>(member, code));
}

void CReadInfo::addListLink(CBaseListReferenceAdapter* list, int index, const SCode& code)
{
    m_links.push_back(std::make_unique<CListReferenceLinkInfo>(list, index, code));
}

void CReadInfo::registerObject(CQelOB* object, const SCode& code)
{
    // emplace leaves an existing entry alone, so a later object with the same code does not
    // redirect references.
    m_objects.emplace(code, object);
}

CReadInfo::~CReadInfo() { releaseCreated(); }

void CReadInfo::holdCreated(ReferenceQelOB* object)
{
    if (object)
        m_created.emplace_back(object);
}

void CReadInfo::releaseCreated()
{
    // The read is over: nothing may be looked up any more, since the objects
    // that no member took go away with the references.
    m_objects.clear();
    // The swap empties m_created before any reference is dropped, so whatever runs while objects
    // are disposed finds the context already cleared.
    std::vector<qel_refptr<ReferenceQelOB>> created;
    created.swap(m_created);
    created.clear();
}

// The count is the value of getPendingLinkCount from before the failed read; links are appended,
// so everything from that position on is newer. With 3 links before and 5 at the failure,
// dropLinksFrom(3) removes positions 3 and 4. If links were resolved meanwhile and fewer remain,
// nothing is removed.
void CReadInfo::dropLinksFrom(int count)
{
    if (count >= 0 && static_cast<size_t>(count) < m_links.size())
        m_links.erase(m_links.begin() + count, m_links.end());
}

void CReadInfo::forgetObject(CQelOB* object)
{
    // The map is ordered by code, so finding an object means walking all of it. The walk does not
    // stop at the first hit, because one object may be entered under several codes.
    for (auto it = m_objects.begin(); it != m_objects.end();) {
        if (it->second == object)
            it = m_objects.erase(it);
        else
            ++it;
    }
}

// Must run after the objects are registered, since a code unknown now gives null for good. The
// links are moved out first: one that is added while resolving goes into the empty m_links and
// cannot disturb the loop. The lookup is virtual, which lets the duplication context search
// outside the copy.
void CReadInfo::resolveLinks()
{
    std::vector<std::unique_ptr<CLinkInfo>> links;
    links.swap(m_links);
    for (auto& link : links)
        link->resolve(findObject(link->getCode()));
}

CQelOB* CReadInfo::findObject(const SCode& code)
{
    auto it = m_objects.find(code);
    if (it != m_objects.end())
        return it->second;
    qelLogLine(translated(u"Link nicht gefunden"));
    return nullptr;
}

void CInstantReadInfo::addLink(CQelOB** member, const SCode& code)
{
    CReadInfo::addLink(member, code);
    resolveLinks();
}

void CInstantReadInfo::addReferenceLink(CBaseReferenceAdapter* member, const SCode& code)
{
    CReadInfo::addReferenceLink(member, code);
    resolveLinks();
}

// The entry must already exist in the list, because the link is resolved before this returns.
// xreadReferenceList adds the null placeholder first for that reason.
void CInstantReadInfo::addListLink(CBaseListReferenceAdapter* list, int index, const SCode& code)
{
    CReadInfo::addListLink(list, index, code);
    resolveLinks();
}

// ---------------------------------------------------------- archive functions

void xwriteObject(CXNode* node, CWriteReadInterface* context, CQelOB* object)
{
    if (!object) {
        // Null is stored explicitly as two null codes. Reference readers stop at the null object
        // code, object readers at the null type code.
        node->setPropCode(kTypeCode, SCode());
        node->setPropCode(kObjectCode, SCode());
        return;
    }
    node->setPropCode(kTypeCode, object->GetTypeCode());
    node->setPropCode(kObjectCode, contextCode(context, object));
    object->xwrite(node, context);
}

namespace {
void discardObject(CQelOB* object);

// Reads a new object's node. When the read throws (a damaged value), the
// object, which nobody holds yet, is forgotten by the context, the links it
// added (into its own members and its parts') are dropped, and it goes with
// what it read so far; the exception goes on to the root's guard.
void readOrDiscard(CQelOB* object, CXNode* node, CWriteReadInterface* context)
{
    auto* read = dynamic_cast<CReadInfo*>(context);
    // Noted before xread so that just the links added by this object and its parts are dropped on
    // failure; links queued earlier belong to objects that live on.
    const int links = read ? read->getPendingLinkCount() : 0;
    try {
        object->xread(node, context);
    } catch (...) {
        if (read) {
            read->forgetObject(object);
            read->dropLinksFrom(links);
        }
        // Comes last of the three steps, because the registration and the links still point into
        // the object until they are removed.
        discardObject(object);
        throw;
    }
}
} // namespace

// Creates the object under the given parent. Unlike xreadObject it does not register the object
// with the read context. Null means either a null type code, which is silent, or an unknown class,
// which is logged.
CQelOB* xreadObjectWithParent(CXNode* node, CWriteReadInterface* context, CQelOB* parent)
{
    SCode type = node->getPropCode(kTypeCode, SCode());
    if (type.isNull())
        return nullptr;
    CQelOB* object = CRTTIManager::getInstance()->createObject(type, parent);
    if (!object) {
        logUnknownClass(type);
        return nullptr;
    }
    readOrDiscard(object, node, context);
    return object;
}

CQelOB* xreadObject(CXNode* node, CWriteReadInterface* context)
{
    SCode type = node->getPropCode(kTypeCode, SCode());
    if (type.isNull())
        return nullptr;
    CQelOB* object = CRTTIManager::getInstance()->createObject(type, nullptr);
    if (!object) {
        logUnknownClass(type);
        return nullptr;
    }
    // Registered before its node is read, so that a member pointing back to this object is found
    // even by a context that resolves links at once. It also puts an object ahead of its parts
    // when codes collide.
    if (auto* read = dynamic_cast<CReadInfo*>(context))
        read->registerObject(object, node->getPropCode(kObjectCode, SCode()));
    readOrDiscard(object, node, context);
    return object;
}

void xreadIntoObject(CXNode* node, CWriteReadInterface* context, CQelOB* object)
{
    // The type code is only tested for null here. The class of the existing object, not the stored
    // code, decides how the node is read.
    SCode type = node->getPropCode(kTypeCode, SCode());
    if (type.isNull())
        return;
    if (object)
        object->xread(node, context);
    else
        logUnknownClass(type);
}

void xwriteReferenceFrom(CQelOB* object, CXNode* node, CWriteReadInterface* context)
{
    auto* write = dynamic_cast<CWriteInfo*>(context);
    // An object met before, or one that the duplication context places outside the copy, is stored
    // as its code alone.
    if (write && !write->isNew(object)) {
        node->setPropBool(kIsReference, true);
        node->setPropCode(kObjectCode, write->getObjectCode(object));
        return;
    }
    node->setPropBool(kIsReference, false);
    if (!object) {
        node->setPropCode(kObjectCode, SCode());
        return;
    }
    // Registering before writing is what ends cycles. If A refers to B and B back to A, A is
    // already known when B is written, so B stores just A's code. Registering afterwards would
    // recurse without end.
    if (write)
        write->registerObject(object, object->getObjectCode());
    // The code is asked from the context, not from the object, because registering may have
    // changed it. xwriteObject then writes into this same node.
    node->setPropCode(kObjectCode, contextCode(context, object));
    xwriteObject(node, context, object);
}

void xwriteReferenceAdapter(CBaseReferenceAdapter* member, CXNode* node, CWriteReadInterface* context,
                            const CQelString& key)
{
    qel_refptr<CBaseReferenceAdapter> hold(member);
    xwriteReferenceFrom(member->get(), node->getNodeOrCreate(key), context);
}

// Three cases: a null code clears the member, a reference queues a link and leaves the member as
// it is until the link pass, and anything else is an object stored in full, which is read on the
// spot.
void xreadReferenceInto(CBaseReferenceAdapter* member, CXNode* node, CWriteReadInterface* context)
{
    qel_refptr<CBaseReferenceAdapter> hold(member);
    SCode code = node->getPropCode(kObjectCode, SCode());
    if (code.isNull()) {
        member->set(nullptr);
        return;
    }
    if (node->getPropBool(kIsReference, false)) {
        if (auto* read = dynamic_cast<CReadInfo*>(context))
            read->addReferenceLink(member, code);
        return;
    }
    member->set(HeldObject(xreadObject(node, context), context));
}

void xreadReferenceAdapter(CBaseReferenceAdapter* member, CXNode* node, CWriteReadInterface* context,
                           const CQelString& key)
{
    qel_refptr<CBaseReferenceAdapter> hold(member);
    // A key absent from the document clears the member, so no value from before the read is left
    // in it.
    CXNode* sub = node->getNodeByName(key);
    if (!sub) {
        member->set(nullptr);
        return;
    }
    xreadReferenceInto(member, sub, context);
}

void xwriteReference(CQelOB** member, CXNode* node, CWriteReadInterface* context, const CQelString& key)
{
    xwriteReferenceFrom(*member, node->getNodeOrCreate(key), context);
}

// The result tells whether the node names an object, not whether *member is set. For a reference
// it is true while the member still waits for the link pass, and it is also true when the stored
// class is unknown and *member became null.
bool xreadReference(CQelOB** member, CXNode* node, CWriteReadInterface* context, const CQelString& key)
{
    CXNode* sub = node->getNodeByName(key);
    if (!sub) {
        *member = nullptr;
        return false;
    }
    SCode code = sub->getPropCode(kObjectCode, SCode());
    if (code.isNull()) {
        *member = nullptr;
        return false;
    }
    if (sub->getPropBool(kIsReference, false)) {
        // The address of the member itself is queued, so it must stay valid until the links are
        // resolved.
        if (auto* read = dynamic_cast<CReadInfo*>(context))
            read->addLink(member, code);
        return true;
    }
    *member = xreadObject(sub, context);
    return true;
}

void xwriteListCount(CXNode* sub, int count) { sub->setPropInt(kCount, count); }

int xreadListCount(CXNode* sub)
{
    // A stored count of 5 with 3 child nodes gives 3, and a missing count gives 0. A negative
    // count is passed on, and the loop in xreadReferenceList then runs no step.
    const int count = sub->getPropInt(kCount, 0);
    return count > sub->getChildCount() ? sub->getChildCount() : count;
}

void xwriteReferenceList(CBaseListReferenceAdapter* list, CXNode* node, CWriteReadInterface* context,
                         const CQelString& key)
{
    qel_refptr<CBaseListReferenceAdapter> hold(list);
    CXNode* sub = node->getNodeOrCreate(key);
    int count = list->getCount();
    xwriteListCount(sub, count);
    // Null entries get a child node too, so the position of a child equals the index of its entry.
    for (int i = 0; i < count; ++i)
        xwriteReferenceFrom(list->get(i), sub->addNode(kChild), context);
}

void xreadReferenceList(CBaseListReferenceAdapter* list, CXNode* node, CWriteReadInterface* context,
                        const CQelString& key)
{
    qel_refptr<CBaseListReferenceAdapter> hold(list);
    // Cleared before the key is looked up, so a missing key leaves an empty list rather than the
    // old entries.
    list->clear();
    CXNode* sub = node->getNodeByName(key);
    if (!sub)
        return;
    const int count = xreadListCount(sub);
    for (int i = 0; i < count; ++i) {
        CXNode* child = sub->getChild(i);
        SCode code = child->getPropCode(kObjectCode, SCode());
        if (code.isNull()) {
            list->add(nullptr);
        } else if (child->getPropBool(kIsReference, false)) {
            // The placeholder keeps the order of entries while the target is unknown. For a full
            // object followed by a reference, the list holds 2 entries after this add, so the link
            // gets index 1.
            list->add(nullptr);
            if (auto* read = dynamic_cast<CReadInfo*>(context))
                read->addListLink(list, list->getCount() - 1, code);
        } else {
            list->add(HeldObject(xreadObject(child, context), context));
        }
    }
}

int saveObjectToNode(CXNode* node, CQelOB* object)
{
    qel_refptr<CWriteInfo> context(new CWriteInfo());
    // The root is entered before writing so that a reference back to it inside the graph becomes a
    // code instead of a second full copy.
    if (object)
        context->registerObject(object, object->getObjectCode());
    xwriteObject(node, context.get(), object);
    return 0;
}

namespace {

void logReadFailure(std::string_view what, const CQelString& where = CQelString())
{
    std::string line = "archive: a value could not be read: " + std::string(what);
    if (where.length())
        line += " (" + toUtf8(where) + ")";
    qelLogLine(line);
}

CQelString whereOf(const CQelException& e) { return xmlFailurePlace(e); }

// Drops an object whose reading failed half-way, when nobody holds it yet.
void discardObject(CQelOB* object)
{
    if (auto* counted = dynamic_cast<ReferenceQelOB*>(object)) {
        // A count of zero means nobody took the object, so it is disposed of here. With a higher
        // count the holders decide when it goes.
        if (counted->getRefCount() == 0)
            counted->dispose();
        return;
    }
    delete object;
}

// Runs one step of a read and reports failure as false after logging it. Exceptions thrown as
// pointers need their own handler, since a reference handler does not match them; the message is
// read before the pointer is deleted.
template <class Fn>
bool runGuarded(Fn&& fn)
{
    try {
        fn();
        return true;
    } catch (CQelException* e) {
        logReadFailure(toUtf8(e->getMessage()), whereOf(*e));
        delete e;
    } catch (const CQelException& e) {
        logReadFailure(toUtf8(e.getMessage()), whereOf(e));
    } catch (const std::exception& e) {
        logReadFailure(e.what());
    }
    return false;
}

} // namespace

int readRootObject(CXNode* node, CReadInfo* context, CQelOB* parent, CQelOB** result)
{
    *result = nullptr;
    SCode type;
    if (!runGuarded([&] { type = node->getPropCode(kTypeCode, SCode()); }))
        return XDOC_DAMAGED;
    if (type.isNull())
        return 1003;
    CQelOB* object = CRTTIManager::getInstance()->createObject(type, parent);
    if (!object) {
        logUnknownClass(type);
        return 1003;
    }
    SCode code;
    if (!runGuarded([&] {
            // Calls xread directly, so the root is registered only after its members were read.
            // References to it from inside the graph are still found, because the link pass comes
            // later.
            object->xread(node, context);
            code = node->getPropCode(kObjectCode, SCode());
        })) {
        discardObject(object);
        return XDOC_DAMAGED;
    }
    context->registerObject(object, code);
    // Runs last, when the root and its parts are all registered. *result is set after it, so the
    // caller never receives a graph whose link pass failed.
    if (!runGuarded([&] { context->resolveLinks(); })) {
        discardObject(object);
        return XDOC_DAMAGED;
    }
    *result = object;
    return 0;
}

int readIntoRootObject(CXNode* node, CReadInfo* context, CQelOB* object)
{
    SCode code;
    if (!runGuarded([&] {
            xreadIntoObject(node, context, object);
            code = node->getPropCode(kObjectCode, SCode());
        }))
        return XDOC_DAMAGED;
    // The object belongs to the caller and is not discarded on failure; it may then be partly
    // filled. A root without a type code reads nothing and still gives 0.
    context->registerObject(object, code);
    if (!runGuarded([&] { context->resolveLinks(); }))
        return XDOC_DAMAGED;
    return 0;
}

int loadObjectFromNode(CXNode* node, CQelOB* parent, CQelOB** result)
{
    // The context ends with this function, which drops the references it held. Objects that no
    // member took go away then.
    qel_refptr<CReadInfo> context(new CReadInfo());
    const int code = readRootObject(node, context.get(), parent, result);
    // Callers of the node loader know only success and 1003.
    return code == XDOC_DAMAGED ? 1003 : code;
}

// -------------------------------------------------------------- duplication

bool CDuplicateWriteInfo::isNew(CQelOB* object)
{
    // Asking has a side effect: an object outside inner is collected into outer and reported as
    // not new, which makes the caller write a reference. Null and the objects of inner follow the
    // normal bookkeeping.
    if (!object || (m_inner && m_inner->containsObject(object)))
        return CWriteInfo::isNew(object);
    if (m_outer)
        m_outer->collect(object);
    return false;
}

SCode CDuplicateWriteInfo::getObjectCode(CQelOB* object)
{
    // The collector's code is written for outside objects because CDuplicateReadInfo looks the
    // same code up in its outer collector. If A is in inner and refers to C outside it, the copy
    // of A ends up pointing at C itself.
    if (object && m_outer && m_outer->containsObject(object))
        return m_outer->getCode(object);
    return CWriteInfo::getObjectCode(object);
}

CQelOB* CDuplicateReadInfo::findObject(const SCode& code)
{
    // Outer is searched first, since the base lookup logs a miss.
    if (m_outer) {
        if (CQelOB* outside = m_outer->findObject(code))
            return outside;
    }
    return CReadInfo::findObject(code);
}

CQelOB* duplicateObject(CQelOB* object, CQelOB* parent, CWriteInfo* writeContext, CReadInfo* readContext)
{
    if (!object || !writeContext || !readContext)
        return nullptr;
    CXQelDocument document;
    CXNode* root = document.getRoot();
    // xwriteObject writes the root in full without asking isNew, so the root must be registered by
    // hand for references back to it to be recognised.
    writeContext->registerObject(object, object->getObjectCode());
    xwriteObject(root, writeContext, object);
    CQelOB* copy = nullptr;
    // The result code is not needed: readRootObject sets copy to null before anything can fail.
    // Writing has to be finished by now, because it is what fills the outer collector used by the
    // link pass.
    readRootObject(root, readContext, parent, &copy);
    return copy;
}
