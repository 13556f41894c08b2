// The vocabulary of the HTML dialect: tag, attribute and value names with
// their ids, the kind of value each attribute carries, and the syntax of
// colours and sizes. The parser looks names up here; layout sees only ids.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <unordered_map>

#include "core/QelOB.h"
#include "math/Vector.h"
#include "text/QelString.h"

// Attribute kinds: the property the parser makes for each.
enum EHtmlAttributeKind : int32_t {
    HtmlKindString = 0,
    HtmlKindInteger = 1,
    HtmlKindColour = 2,
    HtmlKindSize = 3,
    HtmlKindStyleSheet = 4, // read and dropped
    HtmlKindEnumerated = 5,
    HtmlKindImageName = 6,
};

// Size units stored with every size.
enum EHtmlSizeUnit : int32_t {
    HtmlUnitPercent = 0, // stored as the fraction
    HtmlUnitEm = 1,
    HtmlUnitEx = 2,
    HtmlUnitCentimetre = 3,
    HtmlUnitPixel = 4,
};

// The one vocabulary of the process, filled at the first get() and only read
// afterwards (main thread).
class CHtmlSystem : public ReferenceQelOB {
public:
    static CHtmlSystem* get();

    // Tag and attribute names match without regard to (ASCII) letter case;
    // the finders give the name as stored.
    bool findTag(const CQelString& name, CQelString* canonicalName, int32_t* id, bool* hasContent) const;
    bool findAttribute(const CQelString& name, CQelString* canonicalName, int32_t* kind, int32_t* id) const;
    // The value id; 0 when unknown. The name is matched exactly first, then in
    // lower case, so "a"/"A" and "i"/"I" stay distinct while the other names
    // match in any case.
    int32_t findValue(const CQelString& name) const;
    // The same look-ups over a range of code units, without making a string
    // (the parser's path): letter case is folded as above.
    bool findTag(const char16_t* name, int32_t length, int32_t* id, bool* hasContent) const;
    bool findAttribute(const char16_t* name, int32_t length, int32_t* kind, int32_t* id) const;
    int32_t findValue(const char16_t* name, int32_t length) const;

private:
    CHtmlSystem();
    void addContainerTag(const char16_t* name, int32_t id);
    void addEmptyTag(const char16_t* name, int32_t id);
    void addAttribute(const char16_t* name, int32_t kind, int32_t id);
    void addValue(const char16_t* name, int32_t id);

    struct STag {
        int32_t id;
        bool hasContent;
    };
    struct SAttribute {
        int32_t kind;
        int32_t id;
    };
    std::map<CQelString, STag> m_tags;
    std::map<CQelString, SAttribute> m_attributes;
    std::map<CQelString, int32_t> m_values;
    // Hashed views of the keys above (their texts are the program's
    // literals, so the views stay valid), filled once by the constructor.
    std::unordered_map<std::u16string_view, STag> m_tagIndex;
    std::unordered_map<std::u16string_view, SAttribute> m_attributeIndex;
    std::unordered_map<std::u16string_view, int32_t> m_valueIndex;
};

// A colour (red, green, blue in 0..1, not clamped for "rgb(...)") from the
// colour syntax: "" white, "#rrggbb", "#rgb", "rgb(r,g,b)", a named colour;
// anything else black.
CVector3 parseHtmlColor(const CQelString& text);
// The same over length code units (the parser's path: the usual hexadecimal
// forms make no string).
CVector3 parseHtmlColor(const char16_t* text, int32_t length);
// The number of a size and its unit (EHtmlSizeUnit).
float parseHtmlSize(const CQelString& text, int32_t* unit);
float parseHtmlSize(const char16_t* text, int32_t length, int32_t* unit);
// The number of the text; with a "%" in it, that number / 100 * full.
float parseColorComponent(const CQelString& text, float full);
