#include "io/XmlDocument.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "core/Log.h"
#include "io/FileStream.h"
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

// ------------------------------------------------- text XML 1.0 cannot hold

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// The number of a "_xHHHH" at i, or -1.
int escapeNumberAt(const char16_t* units, int length, int i)
{
    if (i + 6 > length || units[i] != u'_' || units[i + 1] != u'x')
        return -1;
    int value = 0;
    for (int k = 2; k < 6; ++k) {
        const int digit = hexValue(units[i + k]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The unit of a whole "_xHHHH_" at i, or -1.
int escapedUnitAt(const char16_t* units, int length, int i)
{
    return i + 7 <= length && units[i + 6] == u'_' ? escapeNumberAt(units, length, i) : -1;
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

CQelString xmlEscapeText(const CQelString& text)
{
    const char16_t* units = text.c_str();
    const int length = text.length();
    std::u16string out;
    bool changed = false;
    for (int i = 0; i < length; ++i) {
        const char16_t c = units[i];
        // An underscore before "xHHHH" is escaped whatever follows: an
        // escaped unit right after it would close the form.
        bool escape = (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == 0xFFFF ||
                      escapeNumberAt(units, length, i) >= 0;
        if (isHighSurrogate(c)) {
            if (i + 1 < length && isLowSurrogate(units[i + 1])) {
                out.push_back(c);
                out.push_back(units[++i]);
                continue;
            }
            escape = true;
        } else if (isLowSurrogate(c)) {
            escape = true;
        }
        if (!escape) {
            out.push_back(c);
            continue;
        }
        changed = true;
        out += u"_x";
        for (int shift = 12; shift >= 0; shift -= 4)
            out.push_back(kHexDigits[(c >> shift) & 0xF]);
        out.push_back(u'_');
    }
    if (!changed)
        return text;
    CQelString result;
    result.assign(out.data(), static_cast<int>(out.size()));
    return result;
}

CQelString xmlUnescapeText(const CQelString& text)
{
    const char16_t* units = text.c_str();
    const int length = text.length();
    std::u16string out;
    bool changed = false;
    for (int i = 0; i < length; ++i) {
        const int escaped = escapedUnitAt(units, length, i);
        if (escaped < 0) {
            out.push_back(units[i]);
            continue;
        }
        changed = true;
        out.push_back(static_cast<char16_t>(escaped));
        i += 6;
    }
    if (!changed)
        return text;
    CQelString result;
    result.assign(out.data(), static_cast<int>(out.size()));
    return result;
}

// ---------------------------------------------------------------- CXMLNode

namespace {

void dismantleBelow(TiXmlNode* top);

std::string narrow(const CQelString& s)
{
    return toUtf8(s);
}

// A conversion failure that knows its element.
class CQelXMLPlacedException : public CQelXMLException {
public:
    CQelXMLPlacedException(const CQelString& message, const CQelString& place)
        : CQelXMLException(message), m_place(place)
    {
    }
    CQelString m_place;
};

[[noreturn]] void conversionFailure(const char16_t* prefix, const char* text, const char16_t* suffix,
                                    const TiXmlElement* element)
{
    CQelString message(prefix);
    message.append(fromUtf8(text));
    message.append(suffix);
    throw new CQelXMLPlacedException(message, fromUtf8("element '" + std::string(element->Value() ? element->Value() : "") +
                                                       "', line " + std::to_string(element->Row())));
}

} // namespace

CQelString xmlFailurePlace(const CQelException& failure)
{
    const auto* placed = dynamic_cast<const CQelXMLPlacedException*>(&failure);
    return placed ? placed->m_place : CQelString();
}

CXMLNode::CXMLNode(CXMLNode* parent, CXMLDocument* document, TiXmlElement* element)
    : CXNode(document, parent), m_element(element)
{
    m_name = fromUtf8(element->Value() ? element->Value() : "");
    for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        m_children.push_back(std::make_unique<CXMLNode>(this, document, child));
}

CXMLNode::~CXMLNode()
{
    // Taken apart level by level, so that destroying a deep tree needs no
    // deep recursion.
    std::vector<std::unique_ptr<CXMLNode>> pending = std::move(m_children);
    while (!pending.empty()) {
        std::unique_ptr<CXMLNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->m_children)
            pending.push_back(std::move(child));
        node->m_children.clear();
    }
}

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
                      u"' can not be converted to a bool value. Use 0, 1, true, false, Y, N, y, n instead.", m_element);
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
        conversionFailure(u"CXMLNode::getPropInt: the value '", text, u"' can not be converted to a int value.",
                          m_element);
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
        conversionFailure(u"CXMLNode::getPropDouble: the value '", text, u"' can not be converted to a int value.",
                          m_element);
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
        conversionFailure(u"CXMLNode::getPropCode: Error in Code", "", u"", m_element);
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
                          u"' can not be converted to a CVector value.", m_element);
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
                          u"' can not be converted to a CVector4 value.", m_element);
    return CVector4(static_cast<float>(f[0].f), static_cast<float>(f[1].f), static_cast<float>(f[2].f),
                    static_cast<float>(f[3].f));
}

void CXMLNode::setPropString(const CQelString& name, const CQelString& value)
{
    setAttribute(name, narrow(xmlEscapeText(value)));
}

CQelString CXMLNode::getPropString(const CQelString& name, const CQelString& def)
{
    const char* text = attribute(name);
    return text ? xmlUnescapeText(fromUtf8(text)) : def;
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

void CXMLNode::copyContentTo(CXNode& target)
{
    auto* xml = dynamic_cast<CXMLNode*>(&target);
    for (const TiXmlAttribute* a = m_element->FirstAttribute(); a; a = a->Next()) {
        const CQelString name = fromUtf8(a->Name());
        if (xml)
            xml->setAttribute(name, a->Value());
        else
            target.setPropString(name, xmlUnescapeText(fromUtf8(a->Value())));
    }
    for (const std::unique_ptr<CXMLNode>& child : m_children)
        child->copyContentTo(*target.addNode(child->getName()));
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
    dismantleBelow(element);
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
    dismantleBelow(m_element);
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

// ------------------------------------------------- TinyXML input and trees

namespace {

// Zero bytes after a text handed to TinyXML: more than its longest
// character has bytes.
constexpr size_t kParserPadding = 8;

// Deletes every node below top, the deepest first, so that TinyXML's
// recursive destructors never meet a deep tree; top stays, empty.
void dismantleBelow(TiXmlNode* top)
{
    TiXmlNode* node = top;
    while (node) {
        if (TiXmlNode* last = node->LastChild()) {
            node = last;
            continue;
        }
        if (node == top)
            break;
        TiXmlNode* parent = node->Parent();
        parent->RemoveChild(node);
        node = parent;
    }
}

void destroyTree(std::unique_ptr<TiXmlDocument> tree)
{
    if (tree)
        dismantleBelow(tree.get());
}

// Follows the steps of TinyXML's parser (version 2.6) over a text without
// building anything, to learn how deeply its recursive descent would nest
// before it is allowed to run. Wherever TinyXML stops with an error the
// scan may stop or go on: it only has to reach at least the depth that
// TinyXML reaches before its stop.
class NestingScan {
public:
    NestingScan(const std::string& input, int limit) : m_text(input.c_str()), m_size(std::strlen(input.c_str())), m_limit(limit) {}

    int run()
    {
        size_t i = skipSpace(0);
        while (at(i) && m_deepest <= m_limit) {
            size_t next = npos;
            if (m_open == 0) {
                // Top level: TinyXML ends the document at anything but markup.
                if (at(i) != '<')
                    break;
                next = markup(i);
            } else if (at(i) != '<') {
                // Text up to the next '<' that starts a character.
                const size_t end = textUntil(i, '<');
                if (end != npos && at(end + 1))
                    next = end;
            } else if (at(i + 1) == '/') {
                // An end tag closes the open element (or stops TinyXML).
                next = after(i, ">");
                --m_open;
            } else {
                next = markup(i);
            }
            if (next == npos)
                break;
            i = skipSpace(next);
        }
        return m_deepest;
    }

private:
    static constexpr size_t npos = std::string::npos;

    unsigned char at(size_t i) const { return i < m_size ? static_cast<unsigned char>(m_text[i]) : 0; }
    static bool space(unsigned char c) { return std::isspace(c) || c == '\n' || c == '\r'; }
    static bool alpha(unsigned char c) { return c >= 127 || std::isalpha(c); }
    static bool alnum(unsigned char c) { return c >= 127 || std::isalnum(c); }
    bool startsWith(size_t i, const char* tag, bool ignoreCase = false) const
    {
        for (size_t k = 0; tag[k]; ++k) {
            unsigned char c = at(i + k);
            unsigned char t = static_cast<unsigned char>(tag[k]);
            if (ignoreCase && c < 128)
                c = static_cast<unsigned char>(std::tolower(c));
            if (c != t)
                return false;
        }
        return true;
    }
    // The position after the next occurrence of tag at or after i.
    size_t after(size_t i, const char* tag) const
    {
        const std::string_view text(m_text, m_size);
        const size_t found = text.find(tag, i);
        return found == npos ? npos : found + std::strlen(tag);
    }
    // TinyXML's white space, with the three byte-order-mark-like sequences.
    size_t skipSpace(size_t i) const
    {
        for (;;) {
            if (at(i) == 0xEF && ((at(i + 1) == 0xBB && at(i + 2) == 0xBF) || (at(i + 1) == 0xBF && (at(i + 2) == 0xBE || at(i + 2) == 0xBF)))) {
                i += 3;
                continue;
            }
            if (at(i) && space(at(i))) {
                ++i;
                continue;
            }
            return i;
        }
    }
    size_t name(size_t i) const
    {
        if (!(alpha(at(i)) || at(i) == '_'))
            return npos;
        while (at(i) && (alnum(at(i)) || at(i) == '_' || at(i) == '-' || at(i) == '.' || at(i) == ':'))
            ++i;
        return i;
    }
    // An entity as TinyXML takes it: the position after it, npos where
    // TinyXML stops.
    size_t entity(size_t i) const
    {
        if (at(i + 1) == '#' && at(i + 2)) {
            const bool hex = at(i + 2) == 'x';
            if (hex && !at(i + 3))
                return npos;
            const std::string_view text(m_text, m_size);
            const size_t semicolon = text.find(';', hex ? i + 3 : i + 2);
            if (semicolon == npos)
                return npos;
            for (size_t k = semicolon - 1; at(k) != (hex ? 'x' : '#'); --k)
                if (!(hex ? std::isxdigit(at(k)) : std::isdigit(at(k))))
                    return npos;
            return semicolon + 1;
        }
        for (const char* named : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
            if (startsWith(i, named))
                return i + std::strlen(named);
        return i + 1;
    }
    // Steps character by character (a multi-byte character as a whole,
    // an entity as a whole) to the first character that is end; npos when
    // the text ends first or TinyXML stops.
    size_t textUntil(size_t i, char end) const
    {
        while (at(i)) {
            if (at(i) == static_cast<unsigned char>(end))
                return i;
            if (at(i) == '&') {
                i = entity(i);
                if (i == npos)
                    return npos;
            } else {
                i += static_cast<size_t>(TiXmlBase::utf8ByteTable[at(i)]);
            }
        }
        return npos;
    }
    // name = "value", name = 'value' or name = value; the position after it.
    size_t attribute(size_t i) const
    {
        i = name(skipSpace(i));
        if (i == npos || !at(i))
            return npos;
        i = skipSpace(i);
        if (at(i) != '=')
            return npos;
        i = skipSpace(i + 1);
        if (!at(i))
            return npos;
        if (at(i) == '"' || at(i) == '\'') {
            const size_t end = textUntil(i + 1, static_cast<char>(at(i)));
            return end == npos || !at(end + 1) ? npos : end + 1;
        }
        while (at(i) && !space(at(i)) && at(i) != '/' && at(i) != '>') {
            if (at(i) == '"' || at(i) == '\'')
                return npos;
            ++i;
        }
        return i;
    }
    size_t declaration(size_t i) const
    {
        i += 5;
        while (at(i)) {
            if (at(i) == '>')
                return i + 1;
            i = skipSpace(i);
            if (!at(i))
                return npos;
            if (startsWith(i, "version", true) || startsWith(i, "encoding", true) || startsWith(i, "standalone", true)) {
                i = attribute(i);
                if (i == npos)
                    return npos;
            } else {
                while (at(i) && at(i) != '>' && !space(at(i)))
                    ++i;
            }
        }
        return npos;
    }
    // The start tag of an element: opens it unless it ends in "/>".
    size_t element(size_t i)
    {
        m_deepest = std::max(m_deepest, m_open);
        i = name(skipSpace(i + 1));
        if (i == npos || !at(i))
            return npos;
        for (;;) {
            i = skipSpace(i);
            if (!at(i))
                return npos;
            if (at(i) == '/')
                return at(i + 1) == '>' ? i + 2 : npos;
            if (at(i) == '>') {
                ++m_open;
                return i + 1;
            }
            i = attribute(i);
            if (i == npos || !at(i))
                return npos;
        }
    }
    // Markup at a '<' as TinyXML tells its kinds apart.
    size_t markup(size_t i)
    {
        if (startsWith(i, "<?xml", true))
            return declaration(i);
        if (startsWith(i, "<!--"))
            return after(i + 4, "-->");
        if (startsWith(i, "<![CDATA[")) {
            const size_t end = after(i + 9, "]]>");
            return end == npos || !at(end) ? npos : end;
        }
        if (startsWith(i, "<!"))
            return after(i + 1, ">");
        if (alpha(at(i + 1)) || at(i + 1) == '_')
            return element(i);
        return after(i + 1, ">");
    }

    const char* m_text;
    size_t m_size;
    int m_limit;
    int m_open = 0;
    int m_deepest = 0;
};

} // namespace

int xmlTreeDepth(const TiXmlDocument& document)
{
    int depth = 0;
    int deepest = 0;
    const TiXmlNode* top = &document;
    for (const TiXmlNode* node = top->FirstChild(); node;) {
        if (node->ToElement())
            deepest = std::max(deepest, depth);
        if (const TiXmlNode* child = node->FirstChild()) {
            node = child;
            ++depth;
            continue;
        }
        while (node != top && !node->NextSibling()) {
            node = node->Parent();
            --depth;
        }
        node = node == top ? nullptr : node->NextSibling();
    }
    return deepest;
}

// Line ends as TinyXML's own file loader gives them: CR LF and a lone CR
// become LF, and the text ends at its first NUL. Files and texts held in
// memory go through it alike, so the same bytes read the same either way.
static std::string withLineFeeds(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
        if (bytes[i] == '\r') {
            text += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            text += bytes[i];
        }
    }
    return text;
}

std::string xmlParserInput(std::string_view text)
{
    // TinyXML reads up to the first zero byte, but it takes a multi-byte
    // UTF-8 lead byte as a whole character even when the text ends inside
    // it, and so steps over a single terminator and reads on.
    std::string input = withLineFeeds(text);
    input.append(kParserPadding, '\0');
    return input;
}

int xmlElementDepth(const std::string& input, int limit)
{
    return NestingScan(input, limit).run();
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
    destroyTree(std::move(m_xml));
}

int CXMLDocument::adopt(std::unique_ptr<TiXmlDocument> parsed)
{
    if (!parsed->FirstChildElement())
        parsed->InsertEndChild(TiXmlElement("root"));
    delete m_root;
    m_root = nullptr;
    destroyTree(std::move(m_xml));
    m_xml = std::move(parsed);
    m_root = new CXMLNode(nullptr, this, m_xml->FirstChildElement());
    return XDOC_OK;
}

int CXMLDocument::parse(const std::string& input)
{
    // TinyXML descends recursively; a text nested deeper than a document
    // may be is refused before it runs.
    m_loadError.clear();
    if (xmlElementDepth(input, MaxDepth) > MaxDepth) {
        qelLogLine(std::string_view("XML document: elements nested too deeply, nothing loaded"));
        m_loadError = "the elements are nested too deeply";
        return XDOC_CANNOT_LOAD;
    }
    // Parsed into a separate tree: a text that does not parse leaves this
    // document as it was.
    auto parsed = std::make_unique<TiXmlDocument>();
    parsed->Parse(input.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (parsed->Error()) {
        m_loadError = "line " + std::to_string(parsed->ErrorRow()) + ", column " + std::to_string(parsed->ErrorCol()) +
                      ": " + (parsed->ErrorDesc() ? parsed->ErrorDesc() : "the text is no XML");
        return XDOC_CANNOT_LOAD;
    }
    return adopt(std::move(parsed));
}

namespace {

// The rest of the stream; false when it fails before its end.
bool readRest(CStream& stream, std::string& bytes)
{
    std::vector<char> chunk(1 << 16);
    for (;;) {
        const int n = stream.read(chunk.data(), static_cast<int>(chunk.size()));
        if (n <= 0)
            break;
        bytes.append(chunk.data(), static_cast<size_t>(n));
    }
    return !stream.hasError() || stream.eof();
}

} // namespace

int CXMLDocument::loadFromFile(const CQelString& path)
{
    if (!sysFileExists(path)) {
        m_loadError = "the file does not exist";
        return XDOC_CANNOT_LOAD;
    }
    std::string bytes;
    {
        CFileStream file(path, false, false);
        if (file.hasError() || !readRest(file, bytes)) {
            m_loadError = "the file cannot be read";
            return XDOC_CANNOT_LOAD;
        }
    }
    return parse(xmlParserInput(bytes));
}

int CXMLDocument::loadFromStream(CStream* stream)
{
    std::string bytes;
    if (!stream || !readRest(*stream, bytes)) {
        m_loadError = "the file cannot be read";
        return XDOC_CANNOT_LOAD;
    }
    return parse(xmlParserInput(bytes));
}

int CXMLDocument::loadFromText(const std::string& text)
{
    return parse(xmlParserInput(text));
}

bool CXMLDocument::tooDeepToSave() const
{
    if (xmlTreeDepth(*m_xml) <= MaxDepth)
        return false;
    qelLogLine(std::string_view("XML document: nodes nested deeper than a document may be, not saved"));
    return true;
}

std::string CXMLDocument::saveToText() const
{
    if (tooDeepToSave())
        return std::string();
    TiXmlPrinter printer;
    m_xml->Accept(&printer);
    return printer.CStr();
}

int CXMLDocument::saveToFile(const CQelString& path)
{
    if (tooDeepToSave())
        return XDOC_CANNOT_WRITE;
    // TinyXML writes into memory; the bytes then replace the file through a
    // new temporary file of its own beside it.
    char* buffer = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&buffer, &size);
    if (!memory)
        return XDOC_CANNOT_WRITE;
    bool good = m_xml->SaveFile(memory);
    good = std::fclose(memory) == 0 && good;
    good = good && writeFileReplacing(path, buffer, static_cast<int64_t>(size));
    std::free(buffer);
    return good ? XDOC_OK : XDOC_CANNOT_WRITE;
}
