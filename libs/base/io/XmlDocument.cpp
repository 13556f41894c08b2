#include "io/XmlDocument.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "io/ValueText.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"

// ------------------------------------------------------------- CQel64Coder

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

const unsigned char* decodeTable()
{
    static unsigned char table[256];
    static std::once_flag once;
    std::call_once(once, [] {
        std::memset(table, 0, sizeof(table));
        for (int i = 0; i < 64; ++i)
            table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    });
    return table;
}

} // namespace

int CQel64Coder::getEncodedSize(int n)
{
    if (n <= 0)
        return 0;
    int size = 4 * (n / 3);
    if (n % 3 == 1)
        size += 2;
    else if (n % 3 == 2)
        size += 3;
    return size;
}

int CQel64Coder::encode(const unsigned char* data, int n, char* out)
{
    int o = 0;
    int i = 0;
    for (; i + 2 < n; i += 3) {
        unsigned v = (unsigned(data[i]) << 16) | (unsigned(data[i + 1]) << 8) | data[i + 2];
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = kAlphabet[v & 63];
    }
    if (n - i == 1) {
        unsigned v = unsigned(data[i]) << 16;
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
    } else if (n - i == 2) {
        unsigned v = (unsigned(data[i]) << 16) | (unsigned(data[i + 1]) << 8);
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
    }
    return o;
}

int CQel64Coder::getDecodedSize(int length)
{
    if (length <= 0)
        return 0;
    if (length % 4 == 1)
        throw new CQel64CodeSize();
    int size = 3 * (length / 4);
    if (length % 4 == 2)
        size += 1;
    else if (length % 4 == 3)
        size += 2;
    return size;
}

void CQel64Coder::decode(const char* text, int length, unsigned char* out, int n)
{
    const unsigned char* table = decodeTable();
    int o = 0;
    for (int i = 0; o < n && i < length; i += 4) {
        unsigned v = 0;
        int have = 0;
        for (int k = 0; k < 4; ++k) {
            v <<= 6;
            if (i + k < length) {
                v |= table[static_cast<unsigned char>(text[i + k])];
                ++have;
            }
        }
        int bytes = have == 4 ? 3 : (have == 3 ? 2 : (have == 2 ? 1 : 0));
        for (int b = 0; b < bytes && o < n; ++b)
            out[o++] = static_cast<unsigned char>((v >> (16 - 8 * b)) & 0xFF);
    }
}

// ---------------------------------------------------------------- CXMLNode

namespace {

std::string narrow(const CQelString& s)
{
    return toUtf8(s);
}

[[noreturn]] void conversionFailure(const char16_t* prefix, const char* text, const char16_t* suffix)
{
    CQelString message(prefix);
    message.append(fromUtf8(text));
    message.append(suffix);
    throw new CQelXMLException(message);
}

} // namespace

CXMLNode::CXMLNode(CXMLNode* parent, CXMLDocument* document, TiXmlElement* element)
    : CXNode(document, parent), m_element(element)
{
    m_name = fromUtf8(element->Value() ? element->Value() : "");
    for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        m_children.push_back(std::make_unique<CXMLNode>(this, document, child));
}

CXMLNode::~CXMLNode() = default;

const char* CXMLNode::attribute(const CQelString& name) const
{
    return m_element->Attribute(narrow(name).c_str());
}

void CXMLNode::setAttribute(const CQelString& name, const std::string& text)
{
    m_element->SetAttribute(narrow(name).c_str(), text.c_str());
}

void CXMLNode::setName(const CQelString& name)
{
    m_element->SetValue(narrow(name).c_str());
    m_name = name;
}

void CXMLNode::setPropBool(const CQelString& name, bool value)
{
    setAttribute(name, value ? "1" : "0");
}

bool CXMLNode::getPropBool(const CQelString& name, bool def)
{
    const char* text = attribute(name);
    if (!text)
        return def;
    std::string_view t(text);
    if (t == "1" || t == "true" || t == "Y" || t == "y")
        return true;
    if (t == "0" || t == "false" || t == "N" || t == "n")
        return false;
    conversionFailure(u"CXMLNode::getPropBool: the value '", text,
                      u"' can not be converted to a bool value. Use 0, 1, true, false, Y, N, y, n instead.");
}

void CXMLNode::setPropInt(const CQelString& name, int value)
{
    setAttribute(name, qel_text::formatInt(value));
}

int CXMLNode::getPropInt(const CQelString& name, int def)
{
    const char* text = attribute(name);
    if (!text)
        return def;
    int32_t value = 0;
    if (!qel_text::parseLeadingInt(text, value))
        conversionFailure(u"CXMLNode::getPropInt: the value '", text, u"' can not be converted to a int value.");
    return value;
}

void CXMLNode::setPropFloat(const CQelString& name, float value)
{
    setPropDouble(name, static_cast<double>(value));
}

float CXMLNode::getPropFloat(const CQelString& name, float def)
{
    return static_cast<float>(getPropDouble(name, static_cast<double>(def)));
}

void CXMLNode::setPropDouble(const CQelString& name, double value)
{
    setAttribute(name, qel_text::formatFloat(value));
}

double CXMLNode::getPropDouble(const CQelString& name, double def)
{
    const char* text = attribute(name);
    if (!text)
        return def;
    double value = 0.0;
    if (!qel_text::parseLeadingDouble(text, value))
        conversionFailure(u"CXMLNode::getPropDouble: the value '", text, u"' can not be converted to a int value.");
    return value;
}

void CXMLNode::setPropCode(const CQelString& name, const SCode& value)
{
    unsigned char bytes[16];
    value.toBytes(bytes);
    char text[32];
    int n = CQel64Coder::encode(bytes, 16, text);
    setAttribute(name, std::string(text, static_cast<size_t>(n)));
}

SCode CXMLNode::getPropCode(const CQelString& name, const SCode& def)
{
    const char* text = attribute(name);
    if (!text)
        return def;
    if (std::strlen(text) != 22)
        throw new CQelXMLException(CQelString(u"CXMLNode::getPropCode: Error in Code"));
    unsigned char bytes[16];
    CQel64Coder::decode(text, 22, bytes, 16);
    return SCode::fromBytes(bytes);
}

void CXMLNode::setPropVector(const CQelString& name, const CVector3& v)
{
    setAttribute(name, qel_text::formatFloat(v.x) + ", " + qel_text::formatFloat(v.y) + ", " +
                           qel_text::formatFloat(v.z));
}

CVector3 CXMLNode::getPropVector(const CQelString& name, const CVector3& def)
{
    const char* text = attribute(name);
    if (!text)
        return def;
    qel_text::ScanField f[3];
    if (qel_text::scanFields(text, "f , f , f", f, 3) < 3)
        conversionFailure(u"CXMLNode::getPropVector: the value '", text,
                          u"' can not be converted to a CVector value.");
    return CVector3(static_cast<float>(f[0].f), static_cast<float>(f[1].f), static_cast<float>(f[2].f));
}

void CXMLNode::setPropVector4(const CQelString& name, const CVector4& v)
{
    setAttribute(name, qel_text::formatFloat(v.x) + ", " + qel_text::formatFloat(v.y) + ", " +
                           qel_text::formatFloat(v.z) + ", " + qel_text::formatFloat(v.w));
}

CVector4 CXMLNode::getPropVector4(const CQelString& name, const CVector4& def)
{
    const char* text = attribute(name);
    if (!text)
        return def;
    qel_text::ScanField f[4];
    if (qel_text::scanFields(text, "f , f , f , f", f, 4) < 4)
        conversionFailure(u"CXMLNode::getPropVector4: the value '", text,
                          u"' can not be converted to a CVector4 value.");
    return CVector4(static_cast<float>(f[0].f), static_cast<float>(f[1].f), static_cast<float>(f[2].f),
                    static_cast<float>(f[3].f));
}

void CXMLNode::setPropString(const CQelString& name, const CQelString& value)
{
    setAttribute(name, narrow(value));
}

CQelString CXMLNode::getPropString(const CQelString& name, const CQelString& def)
{
    const char* text = attribute(name);
    return text ? fromUtf8(text) : def;
}

int CXMLNode::getPropDataSize(const CQelString& name)
{
    const char* text = attribute(name);
    if (!text)
        return 0;
    return CQel64Coder::getDecodedSize(static_cast<int>(std::strlen(text)));
}

void CXMLNode::setPropBinary(const CQelString& name, const void* data, int length)
{
    if (!data || length < 0)
        length = 0;
    std::string text(static_cast<size_t>(CQel64Coder::getEncodedSize(length)), '\0');
    CQel64Coder::encode(static_cast<const unsigned char*>(data), length, text.data());
    setAttribute(name, text);
}

bool CXMLNode::getPropBinary(const CQelString& name, void** buffer, int* length)
{
    const char* text = attribute(name);
    if (!text || !buffer || !length)
        return false;
    int textLength = static_cast<int>(std::strlen(text));
    int stored = CQel64Coder::getDecodedSize(textLength);
    if (!*buffer) {
        *buffer = new unsigned char[static_cast<size_t>(stored > 0 ? stored : 1)];
        *length = stored;
    }
    // Never more than the caller's room.
    int n = *length < stored ? (*length > 0 ? *length : 0) : stored;
    CQel64Coder::decode(text, textLength, static_cast<unsigned char*>(*buffer), n);
    return true;
}

bool CXMLNode::propExists(const CQelString& name)
{
    return attribute(name) != nullptr;
}

CXNode* CXMLNode::addNode(const CQelString& name)
{
    TiXmlElement element(narrow(name).c_str());
    TiXmlNode* inserted = m_element->InsertEndChild(element);
    auto child = std::make_unique<CXMLNode>(this, static_cast<CXMLDocument*>(m_document), inserted->ToElement());
    CXMLNode* raw = child.get();
    m_children.push_back(std::move(child));
    return raw;
}

CXNode* CXMLNode::getNodeByName(const CQelString& name)
{
    for (auto& c : m_children)
        if (c->m_name.equals(name))
            return c.get();
    return nullptr;
}

void CXMLNode::deleteNode(const CQelString& name)
{
    for (int i = getChildCount() - 1; i >= 0; --i)
        if (m_children[static_cast<size_t>(i)]->m_name.equals(name))
            deleteItem(i);
}

void CXMLNode::deleteItem(int index)
{
    if (index < 0 || index >= getChildCount())
        return;
    TiXmlElement* element = m_children[static_cast<size_t>(index)]->m_element;
    m_children.erase(m_children.begin() + index);
    m_element->RemoveChild(element);
}

void CXMLNode::remove(CXNode* child)
{
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child) {
            deleteItem(static_cast<int>(i));
            return;
        }
}

void CXMLNode::removeProperty(const CQelString& name)
{
    m_element->RemoveAttribute(narrow(name).c_str());
}

CXNode* CXMLNode::getChild(int index)
{
    if (index < 0 || index >= getChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

void CXMLNode::clearNodes()
{
    m_children.clear();
    m_children.shrink_to_fit();
    m_element->Clear();
}

void CXMLNode::clearProperties()
{
    while (const TiXmlAttribute* a = m_element->FirstAttribute())
        m_element->RemoveAttribute(a->Name());
}

CQelString CXMLNode::getText()
{
    TiXmlNode* first = m_element->FirstChild();
    if (first && first->ToText())
        return fromUtf8(first->Value() ? first->Value() : "");
    return CQelString();
}

// ------------------------------------------------------------ CXMLDocument

TiXmlDocument* createEmptyXMLTree()
{
    auto* doc = new TiXmlDocument();
    doc->InsertEndChild(TiXmlDeclaration("1.0", "", ""));
    doc->InsertEndChild(TiXmlElement("root"));
    return doc;
}

CXMLDocument::CXMLDocument() : m_xml(createEmptyXMLTree())
{
    m_root = new CXMLNode(nullptr, this, m_xml->FirstChildElement());
}

CXMLDocument::~CXMLDocument()
{
    delete m_root; // node objects first, then the TinyXML tree they wrap
    m_root = nullptr;
    m_xml.reset();
}

int CXMLDocument::adopt(std::unique_ptr<TiXmlDocument> parsed)
{
    if (!parsed->FirstChildElement())
        parsed->InsertEndChild(TiXmlElement("root"));
    delete m_root;
    m_root = nullptr;
    m_xml = std::move(parsed);
    m_root = new CXMLNode(nullptr, this, m_xml->FirstChildElement());
    return XDOC_OK;
}

int CXMLDocument::loadFromFile(const CQelString& path)
{
    if (!sysFileExists(path))
        return XDOC_CANNOT_LOAD;
    // Parsed into a separate tree: a file that does not parse leaves this
    // document as it was.
    auto parsed = std::make_unique<TiXmlDocument>();
    if (!parsed->LoadFile(narrow(path).c_str(), TIXML_ENCODING_UTF8))
        return XDOC_CANNOT_LOAD;
    return adopt(std::move(parsed));
}

int CXMLDocument::loadFromText(const std::string& text)
{
    auto parsed = std::make_unique<TiXmlDocument>();
    parsed->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (parsed->Error())
        return XDOC_CANNOT_LOAD;
    return adopt(std::move(parsed));
}

std::string CXMLDocument::saveToText() const
{
    TiXmlPrinter printer;
    m_xml->Accept(&printer);
    return printer.CStr();
}

int CXMLDocument::saveToFile(const CQelString& path)
{
    std::string target = narrow(path);
    std::string temp = target + ".tmp";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file)
        return XDOC_CANNOT_WRITE;
    bool good = m_xml->SaveFile(file);
    good = std::fflush(file) == 0 && good;
    good = ::fsync(fileno(file)) == 0 && good;
    good = std::fclose(file) == 0 && good;
    if (!good || std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        return XDOC_CANNOT_WRITE;
    }
    return XDOC_OK;
}
