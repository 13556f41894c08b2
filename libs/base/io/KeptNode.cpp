#include "io/KeptNode.h"

#include <map>
#include <string>

#include "core/Exception.h"
#include "core/Log.h"
#include "io/BinaryDocument.h"
#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"
#include "text/TextConvert.h"

namespace {

const char16_t* const kKeptTypeKey = u"qelreserved_typecode";
const char16_t* const kKeptCodeKey = u"qelreserved_objectcode";
const char16_t* const kKeptReferenceKey = u"qelreserved_isreference";

using KeptCodeMap = std::map<SCode, SCode, CRTTIManager::CodeLess>;

// The codes of the objects stored in full below node (in its children from
// the first given on), taken in the context.
void reserveCodes(CXNode& node, int first, CWriteInfo& context, KeptCodeMap& moved)
{
    for (int i = first; i < node.getChildCount(); ++i) {
        CXNode* child = node.getChild(i);
        if (!child)
            continue;
        const SCode code = child->getPropCode(kKeptCodeKey, SCode());
        if (!code.isNull() && !child->getPropBool(kKeptReferenceKey, false)) {
            const SCode use = context.reserveCode(code);
            if (!(use == code))
                moved[code] = use;
        }
        reserveCodes(*child, 0, context, moved);
    }
}

// Every object code below node (from its first given child on) that moved,
// definitions and references.
void moveCodes(CXNode& node, int first, const KeptCodeMap& moved)
{
    for (int i = first; i < node.getChildCount(); ++i) {
        CXNode* child = node.getChild(i);
        if (!child)
            continue;
        if (child->propExists(kKeptCodeKey)) {
            auto it = moved.find(child->getPropCode(kKeptCodeKey, SCode()));
            if (it != moved.end())
                child->setPropCode(kKeptCodeKey, it->second);
        }
        moveCodes(*child, 0, moved);
    }
}

} // namespace

qel_refptr<CKeptNode> CKeptNode::keep(CXNode& node)
{
    qel_refptr<CKeptNode> kept(new CKeptNode());
    if (dynamic_cast<CXMLNode*>(&node))
        kept->m_document = new CXMLDocument();
    else
        kept->m_document = new CXQelDocument();
    node.copyContentTo(*kept->m_document->getRoot());
    return kept;
}

CXNode* CKeptNode::getNode() const { return m_document ? m_document->getRoot() : nullptr; }

void CKeptNode::writeInto(CXNode& target, CWriteReadInterface* context) const
{
    CXNode* kept = getNode();
    if (!kept)
        return;
    const bool hadType = target.propExists(kKeptTypeKey), hadCode = target.propExists(kKeptCodeKey),
               hadMark = target.propExists(kKeptReferenceKey);
    const SCode type = target.getPropCode(kKeptTypeKey, SCode()), code = target.getPropCode(kKeptCodeKey, SCode());
    const bool mark = target.getPropBool(kKeptReferenceKey, false);
    const int firstChild = target.getChildCount();
    // The object keys the writer set go while the kept ones are copied (a
    // binary node refuses a value of another kind under a name it holds)
    // and come back in place of the kept ones.
    const auto dropKeys = [&] {
        for (const char16_t* key : {kKeptTypeKey, kKeptCodeKey, kKeptReferenceKey})
            target.removeProperty(key);
    };
    // Nothing of a kept node stops a save: a value that does not go into
    // the target (a binary node's refusal, an XML value that does not
    // convert) leaves the copy as far as it came, and is logged.
    const auto logged = [](const std::string& why) {
        qelLogLine("A kept entry could not be written back whole: " + why);
    };
    dropKeys();
    try {
        kept->copyContentTo(target);
    } catch (CQelException* e) {
        logged(toUtf8(e->getMessage()));
        delete e;
    } catch (const CQelException& e) {
        logged(toUtf8(e.getMessage()));
    }
    dropKeys();
    if (hadType)
        target.setPropCode(kKeptTypeKey, type);
    if (hadCode)
        target.setPropCode(kKeptCodeKey, code);
    if (hadMark)
        target.setPropBool(kKeptReferenceKey, mark);
    auto* write = dynamic_cast<CWriteInfo*>(context);
    if (!write)
        return;
    // A value of an XML node that does not convert throws: the codes stay
    // as they were stored.
    try {
        KeptCodeMap moved;
        reserveCodes(target, firstChild, *write, moved);
        if (!moved.empty())
            moveCodes(target, firstChild, moved);
    } catch (CQelException* e) {
        delete e;
    } catch (const CQelException&) {
    }
}
