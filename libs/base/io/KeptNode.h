// CKeptNode: a node of a document that was read, kept as it was stored and
// apart from its document, so that it can be written back unchanged into a
// later document: what a reader cannot take in now (an archived object
// whose class is not there this time) and must not lose.
#pragma once

#include "core/QelOB.h"
#include "core/RefPtr.h"

class CXDocument;
class CXNode;
class CWriteReadInterface;

class CKeptNode : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"CKeptNode"); }

    // A copy of the node (its properties with their kinds and its children,
    // in order) in a document of its own, of the node's kind. Written back
    // into a document of that kind it is exact (the game's saves write the
    // kind they read); into the other kind see CXNode::copyContentTo.
    static qel_refptr<CKeptNode> keep(CXNode& node);
    CXNode* getNode() const;

    // Writes the kept properties and children into target, as an archive
    // object's writer does for the object at target: target's own object
    // keys (class, object code, reference mark) stay the ones its writer
    // set. The codes of the objects stored in full inside are taken in the
    // write context, so no object written after gets one; one that an
    // object written before holds gets a fresh code, and the references
    // inside the kept node follow it.
    void writeInto(CXNode& target, CWriteReadInterface* context) const;

private:
    qel_refptr<CXDocument> m_document;
};
