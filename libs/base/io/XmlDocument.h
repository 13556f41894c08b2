// The XML document kind of the node tree, over TinyXML. The TinyXML tree is
// the only store: every node wraps one element, properties are attributes
// holding the values' text forms, binary values are base64 text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/XNode.h"

class TiXmlDocument;
class TiXmlElement;
class CXMLDocument;

// Base64 (RFC 4648 alphabet) without fill characters.
class CQel64Coder {
public:
    static int getEncodedSize(int n);
    static int encode(const unsigned char* data, int n, char* out);
    // Throws a pointer to a new CQel64CodeSize when length % 4 == 1.
    static int getDecodedSize(int length);
    // Writes n bytes; reads no character past length.
    static void decode(const char* text, int length, unsigned char* out, int n);
};

// Text values as the XML document stores them. XML 1.0 holds no control
// unit other than tab, line feed and carriage return, no unpaired surrogate
// and not U+FFFE or U+FFFF: each such unit is written as "_x" and four hex
// digits and "_" (as in "_x0001_"), and an underscore before "x" and four
// hex digits is written as "_x005F_". Reading reverses it; older files,
// which held such units as character references, read as they are.
CQelString xmlEscapeText(const CQelString& text);
CQelString xmlUnescapeText(const CQelString& text);

class CXMLNode : public CXNode {
public:
    CXMLNode(CXMLNode* parent, CXMLDocument* document, TiXmlElement* element);
    ~CXMLNode() override;

    void setName(const CQelString& name) override;
    CQelString getName() override { return m_name; }
    void setPropBool(const CQelString& name, bool value) override;
    bool getPropBool(const CQelString& name, bool def) override;
    void setPropInt(const CQelString& name, int value) override;
    int getPropInt(const CQelString& name, int def) override;
    void setPropFloat(const CQelString& name, float value) override;
    float getPropFloat(const CQelString& name, float def) override;
    void setPropDouble(const CQelString& name, double value) override;
    double getPropDouble(const CQelString& name, double def) override;
    void setPropCode(const CQelString& name, const SCode& value) override;
    SCode getPropCode(const CQelString& name, const SCode& def) override;
    void setPropVector(const CQelString& name, const CVector3& value) override;
    CVector3 getPropVector(const CQelString& name, const CVector3& def) override;
    void setPropVector4(const CQelString& name, const CVector4& value) override;
    CVector4 getPropVector4(const CQelString& name, const CVector4& def) override;
    void setPropString(const CQelString& name, const CQelString& value) override;
    CQelString getPropString(const CQelString& name, const CQelString& def) override;
    int getPropDataSize(const CQelString& name) override;
    void setPropBinary(const CQelString& name, const void* data, int length) override;
    bool getPropBinary(const CQelString& name, void** buffer, int* length) override;
    bool propExists(const CQelString& name) override;
    CXNode* addNode(const CQelString& name) override;
    CXNode* getNodeByName(const CQelString& name) override;
    void deleteNode(const CQelString& name) override;
    void deleteItem(int index) override;
    void remove(CXNode* child) override;
    void removeProperty(const CQelString& name) override;
    int getChildCount() override { return static_cast<int>(m_children.size()); }
    CXNode* getChild(int index) override;
    void clearNodes() override;
    void clearProperties() override;
    void copyContentTo(CXNode& target) override;
    virtual CQelString getText();

    TiXmlElement* getElement() const { return m_element; }

private:
    const char* attribute(const CQelString& name) const;
    void setAttribute(const CQelString& name, const std::string& text);

    TiXmlElement* m_element;
    std::vector<std::unique_ptr<CXMLNode>> m_children;
    CQelString m_name;
};

class CXMLDocument : public CXDocument {
public:
    CXMLDocument();
    ~CXMLDocument() override;

    // Written to a new temporary file beside the target, synced and renamed
    // over it; 0, or 1004 when writing fails or elements are nested deeper
    // than MaxDepth (nothing is written then).
    int saveToFile(const CQelString& path) override;
    // 0 or 1001; after a failed parse the document keeps its former tree.
    // Text whose elements nest deeper than MaxDepth is refused unparsed.
    int loadFromFile(const CQelString& path) override;
    // The rest of the stream as the text; 0 or 1001 as loadFromFile (also
    // when the stream fails before its end).
    int loadFromStream(CStream* stream) override;
    // Parses UTF-8 XML text held in memory; 0 or 1001 as loadFromFile.
    int loadFromText(const std::string& text);
    // The document as TinyXML writes it; empty when elements are nested
    // deeper than MaxDepth.
    std::string saveToText() const;
    // Why the last load failed, in English ("line 3, column 7: Error
    // reading end tag."); empty after a load that succeeded.
    const std::string& getLoadError() const { return m_loadError; }

private:
    int parse(const std::string& input);
    std::string m_loadError;
    int adopt(std::unique_ptr<TiXmlDocument> parsed);
    bool tooDeepToSave() const;
    std::unique_ptr<TiXmlDocument> m_xml;
};

// Where in an XML document a value that did not convert stood ("element
// 'modul', line 12"), for an exception a CXMLNode threw; empty for any other.
CQelString xmlFailurePlace(const CQelException& failure);

// A new TinyXML document with the declaration and an empty "root" element.
TiXmlDocument* createEmptyXMLTree();

// The bytes handed to TinyXML for a text: the text up to its first zero byte
// with its line ends as TinyXML's own file loader gives them (CR LF and a
// lone CR become LF), followed by more zero bytes than a UTF-8 character is
// long, so that the parser cannot step past the end inside an incomplete
// character. Files, streams and texts are all read through it.
std::string xmlParserInput(std::string_view text);
// How deeply TinyXML nests the elements of an input made by xmlParserInput
// (the top-level elements at 0), found without parsing it; the count stops
// soon after it passes limit. Never less than the depth TinyXML reaches.
int xmlElementDepth(const std::string& input, int limit);
// The deepest element of a parsed TinyXML tree, the top-level elements at 0.
int xmlTreeDepth(const TiXmlDocument& document);
