// Documents a mod reads: XML and binary node documents loaded by a content
// name through the game's mounted file system, never from a disk path, and
// the child queries over their nodes. Nothing is saved from Java: a mod
// writes its data into the player's node that savePlayer hands it.
//
// A document is counted and Java's to release; its nodes are its own. A
// node's proxy reached from a document (its root, then the children found
// from there) keeps the document's proxy alive, so the nodes stay valid as
// long as Java can reach them. Nodes a hook hands over are valid during the
// hook.
%{
#include "io/BinaryDocument.h"
#include "io/FileSystem.h"
#include "io/TypedArchive.h"
#include "io/XmlDocument.h"
%}

%typemap(javacode) CXNode %{
  // The document this node belongs to, when Java reached it from one.
  Object swigOwner;
%}
%typemap(javaout) CXNode* getRoot {
    long cPtr = $jnicall;
    if (cPtr == 0)
      return null;
    CXNode node = new CXNode(cPtr, false);
    node.swigOwner = this;
    return node;
  }
%typemap(javaout) CXNode* getNodeOrCreate, CXNode* addNode, CXNode* getNodeByName, CXNode* getChild,
                  CXNode* getParentNode {
    long cPtr = $jnicall;
    if (cPtr == 0)
      return null;
    CXNode node = new CXNode(cPtr, false);
    node.swigOwner = swigOwner;
    return node;
  }

class CXNode;

ORB_COUNTED(CXDocument)
ORB_COUNTED(CXMLDocument)
ORB_COUNTED(CXQelDocument)
%nodefaultctor CXDocument;
class CXDocument : public ReferenceADR {
public:
    virtual CXNode* getRoot();
};
%extend CXDocument {
    // Reads the document from a content name ("data/x.xml"; "\" is taken
    // as "/") through the mounted file system: 0, or 1001 for a missing
    // file and, with a log line, for a name that is a disk path, is
    // absolute, leaves its folder ("..") or holds a colon. A file that does
    // not parse leaves the document as it was.
    int loadFromFile(const CQelString& name) { return loadContentDocument(name, *$self); }
}

class CXMLDocument : public CXDocument {
public:
    CXMLDocument();
};

class CXQelDocument : public CXDocument {
public:
    CXQelDocument();
};

// The first child of the name; null when there is none.
CXNode* findSubElement(CXNode* node, const CQelString& name);
// The first child of the name whose string property equals the value; null
// when there is none or the node is null.
CXNode* findSubElementByProperty(CXNode* node, const CQelString& name, const CQelString& property,
                                 const CQelString& value);
// The number of children of the name (0 for a null node).
int getElementCount(CXNode* node, const CQelString& name);
