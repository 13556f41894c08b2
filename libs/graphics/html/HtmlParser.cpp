#include "html/HtmlParser.h"

#include <vector>

#include "core/RefPtr.h"
#include "html/HtmlDocument.h"
#include "html/HtmlSystem.h"
#include "text/NumberFormat.h"

namespace {

bool isHtmlSpace(char16_t c) { return c == 32 || c == 13 || c == 10 || c == 7; }

bool isNameStart(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }

bool isNamePart(char16_t c) { return isNameStart(c) || (c >= u'0' && c <= u'9'); }

} // namespace

bool CHtmlLexer::next()
{
    const char16_t* c = m_text.c_str();
    const int32_t n = m_text.length();
    while (m_position < n && isHtmlSpace(c[m_position]))
        ++m_position;
    if (m_position >= n) {
        m_type = HtmlTokenEnd;
        return false;
    }
    const int32_t start = m_position;
    m_tokenStart = start;
    m_tokenLength = 0;
    if (!m_inTag) {
        if (c[start] == u'<') {
            const bool closing = start + 1 < n && c[start + 1] == u'/';
            m_type = closing ? HtmlTokenClosingOpen : HtmlTokenOpen;
            m_position += closing ? 2 : 1;
            m_inTag = true;
            return true;
        }
        int32_t end = start;
        while (end < n && c[end] != u'<')
            ++end;
        m_position = end;
        while (end > start && isHtmlSpace(c[end - 1]))
            --end;
        m_tokenLength = end - start;
        m_type = HtmlTokenText;
        return true;
    }
    const char16_t first = c[start];
    if (first == u'=') {
        m_type = HtmlTokenEquals;
        ++m_position;
        return true;
    }
    if (first == u'>') {
        m_type = HtmlTokenClose;
        ++m_position;
        m_inTag = false;
        return true;
    }
    if (first == u'"') {
        if (start + 1 >= n) {
            m_type = HtmlTokenError;
            return false;
        }
        int32_t end = start + 1;
        while (end < n && c[end] != u'"') {
            if (c[end] <= 29) {
                m_type = HtmlTokenError;
                return false;
            }
            ++end;
        }
        m_tokenStart = start + 1;
        m_tokenLength = end - start - 1;
        m_position = end < n ? end + 1 : n;
        m_type = HtmlTokenString;
        return true;
    }
    if (isNameStart(first)) {
        int32_t end = start + 1;
        while (end < n && isNamePart(c[end]))
            ++end;
        m_tokenLength = end - start;
        m_position = end;
        m_type = HtmlTokenName;
        return true;
    }
    m_type = HtmlTokenError;
    return false;
}

namespace {

constexpr int32_t kFaceAttribute = 6;

// The property of one attribute by its kind from its value, the length
// code units of source at start (none: no value, data null); null for style
// sheets. Colours and sizes are read in place; the kinds that keep their
// text make it, as one substring of the source.
CHtmlProperty* makeProperty(int32_t kind, int32_t id, const CQelString& source, int32_t start, int32_t length,
                            const char16_t* data, CHtmlDocResolver* resolver)
{
    auto text = [&] { return data && length > 0 ? CQelString(source, start, length) : CQelString(); };
    switch (kind) {
    case HtmlKindString:
        return new CHtmlStringProperty(id, resolver && id == kFaceAttribute ? resolver->resolveFont(text()) : text());
    case HtmlKindInteger:
        return new CHtmlIntProperty(id, toInt(text()));
    case HtmlKindColour:
        return new CHtmlColorProperty(id, parseHtmlColor(data, length));
    case HtmlKindSize: {
        int32_t unit = HtmlUnitPixel;
        const float size = parseHtmlSize(data, length, &unit);
        return new CHtmlSizeProperty(id, size, unit);
    }
    case HtmlKindEnumerated:
        return new CHtmlEnumProperty(id, text(), CHtmlSystem::get()->findValue(data, length));
    case HtmlKindImageName:
        return new CHtmlImageNameProperty(id, text());
    default:
        return nullptr;
    }
}

// The children of the elements being parsed, one list per open level,
// handed to their tag at its end at their exact size (a tag grown child by
// child would reallocate its list several times). A level's list keeps its
// capacity for the next tag at that depth.
struct SOpenLevels {
    std::vector<CHtmlTag*> tags;
    std::vector<std::vector<qel_refptr<CHtmlNode>>> children;
    size_t depth = 0;

    void open(CHtmlTag* tag)
    {
        if (depth == children.size())
            children.emplace_back();
        tags.push_back(tag);
        ++depth;
    }
    std::vector<qel_refptr<CHtmlNode>>& innermost() { return children[depth - 1]; }
    void close()
    {
        std::vector<qel_refptr<CHtmlNode>>& gathered = innermost();
        CHtmlTag* tag = tags.back();
        tag->children.reserve(tag->children.size() + gathered.size());
        for (auto& child : gathered)
            tag->children.push_back(std::move(child));
        gathered.clear();
        tags.pop_back();
        --depth;
    }
};

// Reads a tag whose "<" is the current token into the innermost level. Gives
// the new tag when its content follows (the caller parses it next), else
// null. The properties are gathered in properties (kept by the caller for
// its capacity) and handed to the tag at their exact size.
CHtmlTag* parseTagProperties(CHtmlLexer& lexer, std::vector<qel_refptr<CHtmlNode>>& siblings,
                             CHtmlDocResolver* resolver, std::vector<qel_refptr<CHtmlProperty>>& properties,
                             CHtmlTag*& made);

CHtmlTag* parseTag(CHtmlLexer& lexer, std::vector<qel_refptr<CHtmlNode>>& siblings, CHtmlDocResolver* resolver,
                   std::vector<qel_refptr<CHtmlProperty>>& properties)
{
    CHtmlTag* made = nullptr;
    CHtmlTag* open = parseTagProperties(lexer, siblings, resolver, properties, made);
    if (made && !properties.empty()) {
        made->properties.reserve(properties.size());
        for (auto& property : properties)
            made->properties.push_back(std::move(property));
    }
    properties.clear();
    return open;
}

CHtmlTag* parseTagProperties(CHtmlLexer& lexer, std::vector<qel_refptr<CHtmlNode>>& siblings,
                             CHtmlDocResolver* resolver, std::vector<qel_refptr<CHtmlProperty>>& properties,
                             CHtmlTag*& made)
{
    if (!lexer.advance() || lexer.getType() != HtmlTokenName)
        return nullptr;
    int32_t id = 0;
    bool hasContent = false;
    if (!CHtmlSystem::get()->findTag(lexer.tokenData(), lexer.tokenLength(), &id, &hasContent))
        return nullptr;
    if (!lexer.advance())
        return nullptr;
    auto* tag = new CHtmlTag(id);
    siblings.emplace_back(tag);
    made = tag;
    for (;;) {
        switch (lexer.getType()) {
        case HtmlTokenClose:
            return hasContent ? tag : nullptr;
        case HtmlTokenEnd:
        case HtmlTokenError:
        case HtmlTokenText:
            return nullptr;
        case HtmlTokenName: {
            // Unknown names are read and dropped.
            int32_t kind = 0;
            int32_t attribute = 0;
            const bool known =
                CHtmlSystem::get()->findAttribute(lexer.tokenData(), lexer.tokenLength(), &kind, &attribute);
            if (!lexer.advance())
                return nullptr;
            bool quoted = false;
            // The value in place: the lexer's text outlives the property's making.
            const char16_t* value = nullptr;
            int32_t valueStart = 0;
            int32_t valueLength = 0;
            if (lexer.getType() == HtmlTokenEquals) {
                if (!lexer.advance())
                    return nullptr;
                if (lexer.getType() != HtmlTokenString)
                    continue; // the attribute is dropped; the token is read again
                value = lexer.tokenData();
                valueStart = lexer.tokenStart();
                valueLength = lexer.tokenLength();
                quoted = true;
            }
            if (CHtmlProperty* property =
                    known ? makeProperty(kind, attribute, lexer.source(), valueStart, valueLength, value, resolver)
                          : nullptr)
                properties.emplace_back(property);
            if (quoted && !lexer.advance())
                return nullptr;
            continue;
        }
        default:
            if (!lexer.advance())
                return nullptr;
            continue;
        }
    }
}

} // namespace

CHtmlTag* CHtmlParser::parse(const CQelString& text)
{
    // The tree and its lists are cut from slabs of this parse; they stay
    // while any of their nodes is held.
    htmlarena::Scope scope;
    // Handed back at the count 0: the caller takes the first reference.
    auto* root = new CHtmlTag(0);
    CHtmlLexer lexer(text);
    // The elements being parsed, innermost last.
    SOpenLevels open;
    open.open(root);
    std::vector<qel_refptr<CHtmlProperty>> properties;
    while (open.depth > 0) {
        // An error ends every level at once, and so does the end of the text.
        if (lexer.getType() == HtmlTokenError || !lexer.next())
            break;
        switch (lexer.getType()) {
        case HtmlTokenOpen:
            if (CHtmlTag* tag = parseTag(lexer, open.innermost(), m_resolver, properties))
                open.open(tag);
            break;
        case HtmlTokenClosingOpen:
            // Whatever its name, a closing tag ends the innermost element.
            if (lexer.next() && lexer.getType() == HtmlTokenName)
                lexer.next();
            open.close();
            break;
        case HtmlTokenText:
        {
            auto* text = new CHtmlText(lexer.source(), lexer.tokenStart(), lexer.tokenLength());
            const char16_t* source = lexer.source().c_str();
            const int32_t end = lexer.tokenStart() + lexer.tokenLength();
            text->spaceBefore = lexer.tokenStart() > 0 && isHtmlSpace(source[lexer.tokenStart() - 1]);
            text->spaceAfter = end < lexer.source().length() && isHtmlSpace(source[end]);
            open.innermost().emplace_back(text);
            break;
        }
        default:
            break; // left over from a skipped tag
        }
    }
    while (open.depth > 0)
        open.close();
    return root;
}
