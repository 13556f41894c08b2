// The document node tree shared by the XML and the binary document kinds.
// Archiving code works only against CXNode/CXDocument, so one piece of code
// serves both file kinds.
#pragma once

#include "containers/Array.h"
#include "core/Exception.h"
#include "core/QelOB.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CStream;
class CXDocument;

// Result codes of the document operations.
enum : int {
    XDOC_OK = 0,
    XDOC_CANNOT_LOAD = 1001, // missing, unreadable or unparsable file
    XDOC_CANNOT_WRITE = 1004,
    XDOC_WRONG_HEADER = 1005,
    XDOC_NO_NAMES = 1007,
    // The header was fine but the body is truncated or inconsistent (an
    // index, count, length or tag out of range). The document is unchanged.
    XDOC_DAMAGED = 1008,
};

// Thrown by value by binary node setters meeting a property of another kind.
class CQelTypeException : public CQelException {
public:
    CQelTypeException() = default;
};

// Thrown as a pointer to a new object by XML node getters; the catcher
// deletes it. The message is written to the log when the object is made.
class CQelXMLException : public CQelException {
public:
    explicit CQelXMLException(const CQelString& message);
};

class CXNode : public CQelOB {
public:
    CXNode(CXDocument* document, CXNode* parent) : m_document(document), m_parent(parent) {}
    ~CXNode() override = default;
    CXNode(const CXNode&) = delete;
    CXNode& operator=(const CXNode&) = delete;

    virtual void setName(const CQelString& name) = 0;
    virtual CQelString getName() = 0;
    virtual void setPropBool(const CQelString& name, bool value) = 0;
    virtual bool getPropBool(const CQelString& name, bool def) = 0;
    virtual void setPropInt(const CQelString& name, int value) = 0;
    virtual int getPropInt(const CQelString& name, int def) = 0;
    virtual void setPropFloat(const CQelString& name, float value) = 0;
    virtual float getPropFloat(const CQelString& name, float def) = 0;
    virtual void setPropDouble(const CQelString& name, double value) = 0;
    virtual double getPropDouble(const CQelString& name, double def) = 0;
    virtual void setPropCode(const CQelString& name, const SCode& value) = 0;
    virtual SCode getPropCode(const CQelString& name, const SCode& def) = 0;
    virtual void setPropVector(const CQelString& name, const CVector3& value) = 0;
    virtual CVector3 getPropVector(const CQelString& name, const CVector3& def) = 0;
    virtual void setPropVector4(const CQelString& name, const CVector4& value) = 0;
    virtual CVector4 getPropVector4(const CQelString& name, const CVector4& def) = 0;
    virtual void setPropString(const CQelString& name, const CQelString& value) = 0;
    virtual CQelString getPropString(const CQelString& name, const CQelString& def) = 0;
    virtual int getPropDataSize(const CQelString& name) = 0;
    virtual void setPropBinary(const CQelString& name, const void* data, int length) = 0;
    // *buffer null: allocates (new[]) the stored length; the caller frees it
    // with delete[]. *buffer given: *length is the room the caller provides;
    // at most that many bytes are written.
    virtual bool getPropBinary(const CQelString& name, void** buffer, int* length) = 0;
    virtual void setPropData(const CQelString& name, const Array<unsigned char>& data);
    virtual bool getPropData(const CQelString& name, Array<unsigned char>& data);
    virtual bool propExists(const CQelString& name) = 0;
    virtual CXNode* getNodeOrCreate(const CQelString& name);
    virtual CXNode* addNode(const CQelString& name) = 0;
    virtual CXNode* getNodeByName(const CQelString& name) = 0;
    virtual int getNodeCount(const CQelString& name);
    virtual void deleteNode(const CQelString& name) = 0;
    virtual void deleteItem(int index) = 0;
    virtual void remove(CXNode* child) = 0;
    virtual void removeProperty(const CQelString& name) = 0;
    virtual int getChildCount() = 0;
    virtual CXNode* getChild(int index) = 0;
    virtual void clearNodes() = 0;
    virtual void clearProperties() = 0;
    // Adds this node's properties (in their order, each of its kind) and a
    // copy of each child (in order, recursively) to target, which may be of
    // another document. Into a node of the same kind the copy is exact; a
    // binary node's values reach an XML node as their text, an XML node's
    // values reach a binary node as text properties.
    virtual void copyContentTo(CXNode& target) = 0;

    CXDocument* getDocument() const { return m_document; }
    CXNode* getParentNode() const { return m_parent; }

protected:
    CXDocument* m_document;
    CXNode* m_parent;
};

// What getNodeByName of the node finds; null for a null node.
CXNode* findSubElement(CXNode* node, const CQelString& name);

class CXDocument : public ReferenceADR {
public:
    CXDocument() = default;
    ~CXDocument() override;
    CXDocument(const CXDocument&) = delete;
    CXDocument& operator=(const CXDocument&) = delete;

    virtual CXNode* getRoot() { return m_root; }
    virtual int saveToStream(CStream* /*stream*/) { return XDOC_OK; }
    virtual int loadFromStream(CStream* /*stream*/) { return XDOC_OK; }
    virtual int saveToFile(const CQelString& /*path*/) { return XDOC_OK; }
    virtual int loadFromFile(const CQelString& /*path*/) { return XDOC_OK; }

    // Deepest node nesting (the root at depth 0) a document reads, and so
    // the deepest it writes.
    static constexpr int MaxDepth = 512;

protected:
    CXNode* m_root = nullptr; // owned
};
