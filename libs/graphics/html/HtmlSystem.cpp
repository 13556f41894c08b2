/*
 * Turns the names and literals of HTML text into numbers: tags, attributes and enumerated values
 * become ids through lookup tables, and colours and sizes become floats through free functions
 * that use none of those tables. The constructor fills three ordered maps and then builds a hashed
 * index over each map's keys, so the maps have to be complete first. Tag and attribute look-ups by
 * string object go to the maps, which also yield the stored name; look-ups by code-unit range and
 * the value look-ups go to the indexes.
 */
#include "html/HtmlSystem.h"

#include "core/RefPtr.h"
#include "text/NumberFormat.h"

CHtmlSystem* CHtmlSystem::get()
{
    // Never destroyed: the tables are read until the process ends.
    static CHtmlSystem* const system = [] {
        auto* made = new CHtmlSystem();
        // This reference is never given back, so a caller that takes and releases its own cannot
        // bring the count to zero and delete the shared object.
        made->incRef();
        return made;
    }();
    return system;
}

CHtmlSystem::CHtmlSystem()
{
    // The ids are written out, so rows may be reordered. Names must be in lower case: the finders
    // lower the asked name before they compare, and an upper-case entry would not be found.
    static const struct {
        const char16_t* name;
        int32_t id;
    } containers[] = {
        {u"html", 1},     {u"body", 2},      {u"font", 4},     {u"callback", 5},    {u"basefont", 6},
        {u"tt", 6},       {u"hr", 7},        {u"center", 8},   {u"div", 9},         {u"b", 10},
        {u"i", 11},       {u"u", 13},        {u"strike", 14},  {u"s", 15},          {u"ul", 16},
        {u"li", 17},      {u"p", 18},        {u"h1", 19},      {u"h2", 20},         {u"h3", 21},
        {u"h4", 22},      {u"h5", 23},       {u"h6", 24},      {u"pre", 25},        {u"ol", 26},
        {u"dl", 27},      {u"dt", 28},       {u"dd", 29},      {u"menu", 30},       {u"dir", 31},
        {u"blockquote", 32}, {u"address", 33}, {u"em", 34},    {u"strong", 35},     {u"code", 36},
        {u"samp", 37},    {u"kdb", 38},      {u"var", 39},     {u"cite", 40},       {u"dfn", 41},
        {u"abbr", 42},    {u"acronym", 43},  {u"q", 44},       {u"ins", 45},        {u"del", 46},
        {u"big", 47},     {u"small", 48},    {u"sup", 49},     {u"sub", 50},        {u"span", 51},
        {u"table", 52},   {u"tr", 53},       {u"td", 55},      {u"colgroup", 56},   {u"thead", 58},
        {u"tfoot", 59},   {u"tbody", 60},    {u"caption", 61}, {u"indent", 63},
    };
    for (const auto& tag : containers)
        addContainerTag(tag.name, tag.id);
    addEmptyTag(u"br", 3);
    addEmptyTag(u"col", 57);
    addEmptyTag(u"img", 62);

    // The middle column is an EHtmlAttributeKind and decides which form of value goes with the
    // name: width is 3, a size, while border is 5, an enumerated word. Id 0 is a real attribute
    // (align), so a miss has to be read from the return value of findAttribute, not from the id.
    static const struct {
        const char16_t* name;
        int32_t kind;
        int32_t id;
    } attributes[] = {
        {u"compact", 0, 1},        {u"face", 0, 6},
        {u"nowrap", 0, 18},        {u"summary", 0, 21},
        {u"alt", 0, 23},           {u"name", 0, 25},
        {u"char", 0, 27},          {u"id", 0, 32},
        {u"callbacktype", 0, 33},  {u"caption", 0, 34},
        {u"start", 1, 2},          {u"span", 1, 9},
        {u"rowspan", 1, 19},       {u"colspan", 1, 20},
        {u"color", 2, 5},          {u"bgcolor", 2, 13},
        {u"text", 2, 14},          {u"bordercolor", 2, 53},
        {u"bordercolortop", 2, 54}, {u"bordercolorbottom", 2, 55},
        {u"bordercolorleft", 2, 56}, {u"bordercolorright", 2, 57},
        {u"size", 3, 4},           {u"width", 3, 8},
        {u"cellspacing", 3, 15},   {u"cellpadding", 3, 16},
        {u"height", 3, 24},        {u"letterspacing", 3, 28},
        {u"wordspacing", 3, 29},   {u"lineheight", 3, 30},
        {u"shifty", 3, 31},        {u"linewidth", 3, 35},
        {u"startgap", 3, 36},      {u"endgap", 3, 37},
        {u"margin", 3, 38},        {u"margintop", 3, 39},
        {u"marginbottom", 3, 40},  {u"marginleft", 3, 41},
        {u"marginright", 3, 42},   {u"padding", 3, 43},
        {u"paddingtop", 3, 44},    {u"paddingbottom", 3, 45},
        {u"paddingleft", 3, 46},   {u"paddingright", 3, 47},
        {u"borderwidth", 3, 48},   {u"borderwidthtop", 3, 49},
        {u"borderwidthbottom", 3, 50}, {u"borderwidthleft", 3, 51},
        {u"borderwidthright", 3, 52},
        {u"style", 4, 26},
        {u"align", 5, 0},          {u"type", 5, 1},
        {u"dir", 5, 3},            {u"border", 5, 7},
        {u"frame", 5, 10},         {u"valign", 5, 11},
        {u"rules", 5, 17},         {u"borderstyle", 5, 58},
        {u"borderstyletop", 5, 59}, {u"borderstylebottom", 5, 60},
        {u"borderstyleleft", 5, 61}, {u"borderstyleright", 5, 62},
        {u"background", 6, 12},    {u"src", 6, 22},
    };
    for (const auto& attribute : attributes)
        addAttribute(attribute.name, attribute.kind, attribute.id);

    // The position fixes the id: left is 1, A is 11 and outset is 39. A new word goes at the end,
    // since one put in the middle would shift the ids after it. Counting from 1 leaves 0 free for
    // findValue to mean unknown.
    static const char16_t* const values[] = {
        u"left",  u"center", u"right",  u"justify", u"circle", u"disc",     u"square",   u"opensquare",
        u"line",  u"a",      u"A",      u"i",       u"I",      u"rtl",      u"ltr",      u"box",
        u"above", u"below",  u"hsides", u"vsides",  u"none",   u"rows",     u"cols",     u"groups",
        u"all",   u"char",   u"top",    u"middle",  u"bottom", u"baseline", u"number",   u"dotted",
        u"dashed", u"solid", u"double", u"groove",  u"ridge",  u"inset",    u"outset",
    };
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(values)); ++i)
        addValue(values[i], i + 1);
    // The views point into the keys of the maps, whose nodes stay where they are. A name added
    // after this point would be in its map but not in the index that the range look-ups use.
    for (const auto& [name, tag] : m_tags)
        m_tagIndex.emplace(std::u16string_view(name.c_str(), static_cast<size_t>(name.length())), tag);
    for (const auto& [name, attribute] : m_attributes)
        m_attributeIndex.emplace(std::u16string_view(name.c_str(), static_cast<size_t>(name.length())), attribute);
    for (const auto& [name, id] : m_values)
        m_valueIndex.emplace(std::u16string_view(name.c_str(), static_cast<size_t>(name.length())), id);
}

namespace {

// Longer than every name of the vocabulary.
constexpr int32_t kLongestName = 32;

// The name in ASCII lower case in buffer; false when it is longer than any
// name of the vocabulary (or empty-handed).
bool foldName(const char16_t* name, int32_t length, char16_t (&buffer)[kLongestName], std::u16string_view* out)
{
    // A length of exactly 32 still fits, as the view carries its length and no terminator is
    // written. A zero length passes even with a null name and gives an empty key, which matches
    // nothing in the tables.
    if (length < 0 || length > kLongestName || (length > 0 && !name))
        return false;
    for (int32_t i = 0; i < length; ++i) {
        const char16_t c = name[i];
        buffer[i] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    }
    *out = std::u16string_view(buffer, static_cast<size_t>(length));
    return true;
}

} // namespace

bool CHtmlSystem::findTag(const char16_t* name, int32_t length, int32_t* id, bool* hasContent) const
{
    // The key is a view into this buffer, so the buffer has to live until the look-up is done.
    char16_t buffer[kLongestName];
    std::u16string_view key;
    if (!foldName(name, length, buffer, &key))
        return false;
    const auto found = m_tagIndex.find(key);
    if (found == m_tagIndex.end())
        return false;
    // Outputs are written on a hit alone; after a miss the caller's variables keep what they held.
    if (id)
        *id = found->second.id;
    if (hasContent)
        *hasContent = found->second.hasContent;
    return true;
}

bool CHtmlSystem::findAttribute(const char16_t* name, int32_t length, int32_t* kind, int32_t* id) const
{
    char16_t buffer[kLongestName];
    std::u16string_view key;
    if (!foldName(name, length, buffer, &key))
        return false;
    const auto found = m_attributeIndex.find(key);
    if (found == m_attributeIndex.end())
        return false;
    if (kind)
        *kind = found->second.kind;
    if (id)
        *id = found->second.id;
    return true;
}

void CHtmlSystem::addContainerTag(const char16_t* name, int32_t id) { m_tags[CQelString(name)] = {id, true}; }

void CHtmlSystem::addEmptyTag(const char16_t* name, int32_t id) { m_tags[CQelString(name)] = {id, false}; }

void CHtmlSystem::addAttribute(const char16_t* name, int32_t kind, int32_t id)
{
    m_attributes[CQelString(name)] = {kind, id};
}

void CHtmlSystem::addValue(const char16_t* name, int32_t id) { m_values[CQelString(name)] = id; }

bool CHtmlSystem::findTag(const CQelString& name, CQelString* canonicalName, int32_t* id, bool* hasContent) const
{
    const auto found = m_tags.find(name.lowerCaseCopy());
    if (found == m_tags.end())
        return false;
    if (canonicalName)
        *canonicalName = found->first;
    if (id)
        *id = found->second.id;
    if (hasContent)
        *hasContent = found->second.hasContent;
    return true;
}

bool CHtmlSystem::findAttribute(const CQelString& name, CQelString* canonicalName, int32_t* kind, int32_t* id) const
{
    const auto found = m_attributes.find(name.lowerCaseCopy());
    if (found == m_attributes.end())
        return false;
    if (canonicalName)
        *canonicalName = found->first;
    if (kind)
        *kind = found->second.kind;
    if (id)
        *id = found->second.id;
    return true;
}

int32_t CHtmlSystem::findValue(const CQelString& name) const { return findValue(name.c_str(), name.length()); }

int32_t CHtmlSystem::findValue(const char16_t* name, int32_t length) const
{
    if (length < 0 || (length > 0 && !name))
        return 0;
    const std::u16string_view exact(name, static_cast<size_t>(length));
    auto found = m_valueIndex.find(exact);
    if (found != m_valueIndex.end())
        return found->second;
    char16_t buffer[kLongestName];
    std::u16string_view folded;
    if (!foldName(name, length, buffer, &folded))
        return 0; // longer than every name
    found = m_valueIndex.find(folded);
    return found == m_valueIndex.end() ? 0 : found->second;
}

namespace {

float valueOf(const CQelString& text) { return static_cast<float>(toDouble(text)); }

CQelString before(const CQelString& text, int index)
{
    CQelString out;
    text.copySubstring(out, 0, index);
    return out;
}

CQelString between(const CQelString& text, int from, int to)
{
    CQelString out;
    text.copySubstring(out, from, to - from);
    return out;
}

// The value of one hexadecimal digit (the conversion stops at anything
// else, which gives 0).
float hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return static_cast<float>(c - u'0');
    if (c >= u'a' && c <= u'f')
        return static_cast<float>(c - u'a' + 10);
    return 0.0f;
}

// The two-digit hexadecimal value at index (the conversion stops at the first
// character that is no digit).
float hexPair(const char16_t* text)
{
    const auto isHex = [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); };
    // A bad first digit gives 0 even if the second is good, and a bad second digit leaves the
    // first as the whole value: 1f is 31, fg is 15, g1 is 0.
    if (!isHex(text[0]))
        return 0.0f;
    if (!isHex(text[1]))
        return hexDigit(text[0]);
    return hexDigit(text[0]) * 16.0f + hexDigit(text[1]);
}

// A string of exactly n code units (zeros included).
CQelString unitsOf(const char16_t* c, int n)
{
    CQelString out;
    if (c && n > 0)
        out.assign(c, n);
    return out;
}

// The first place of the code unit first (followed by second unless that is
// 0) in the n units at c; -1 when there is none.
int indexOfUnit(const char16_t* c, int n, char16_t first, char16_t second)
{
    // With a second unit to match, the search stops one place early so that c[i + 1] stays inside
    // the n units. For n of 0 the bound is then -1 and the loop does not run.
    const int last = second ? n - 1 : n;
    for (int i = 0; i < last; ++i)
        if (c[i] == first && (!second || c[i + 1] == second))
            return i;
    return -1;
}

} // namespace

CVector3 parseHtmlColor(const char16_t* text, int32_t length)
{
    if (length <= 0 || !text)
        return CVector3(1.0f, 1.0f, 1.0f);
    // The hexadecimal forms, lowered in place.
    if ((length == 7 || length == 4) && text[0] == u'#') {
        // Seven units and a closing zero fit the eight places. Lowering comes first because the
        // digit readers accept a to f but count A to F as 0.
        char16_t c[8] = {};
        for (int i = 0; i < length; ++i)
            c[i] = qelToLower(text[i]);
        if (length == 7)
            return CVector3(hexPair(c + 1) / 255.0f, hexPair(c + 3) / 255.0f, hexPair(c + 5) / 255.0f);
        // One digit spans 0 to 15, so dividing by 15 lets f reach 1: #f80 gives 1, about 0.533 and
        // 0.
        return CVector3(hexDigit(c[1]) / 15.0f, hexDigit(c[2]) / 15.0f, hexDigit(c[3]) / 15.0f);
    }
    // The two overloads call each other without looping: the string form hands over just the texts
    // that the branch above answers, and the rest comes here.
    return parseHtmlColor(unitsOf(text, length));
}

CVector3 parseHtmlColor(const CQelString& original)
{
    const int length = original.length();
    if ((length == 7 || length == 4) && original.c_str()[0] == u'#')
        return parseHtmlColor(original.c_str(), length);
    const CQelString text = original.lowerCaseCopy();
    const int n = text.length();
    if (n == 0)
        return CVector3(1.0f, 1.0f, 1.0f);
    // For rgb(255,50%,0) the commas are at 7 and 11 and the bracket at 13, so the parts are 255,
    // 50% and 0. A percentage is resolved against 255 before the division, which gives 1, 0.5 and
    // 0. Each search is skipped once an earlier one has failed, so the one test of close covers a
    // missing comma or bracket and yields white.
    if (n > 4 && text.startsWith(CQelString(u"rgb("))) {
        const int first = text.indexOf(4, CQelString(u","));
        const int second = first < 0 ? -1 : text.indexOf(first + 1, CQelString(u","));
        const int close = second < 0 ? -1 : text.indexOf(second + 1, CQelString(u")"));
        if (close < 0)
            return CVector3(1.0f, 1.0f, 1.0f);
        return CVector3(parseColorComponent(between(text, 4, first), 255.0f) / 255.0f,
                        parseColorComponent(between(text, first + 1, second), 255.0f) / 255.0f,
                        parseColorComponent(between(text, second + 1, close), 255.0f) / 255.0f);
    }
    // Components are 0 to 255 and are divided on the way out: orange gives 1, about 0.647 and 0.
    // The compare uses the lowered text, so names match in mixed case.
    static const struct {
        const char16_t* name;
        float r, g, b;
    } named[] = {
        {u"black", 0, 0, 0},       {u"gray", 128, 128, 128},  {u"maroon", 128, 0, 0},   {u"green", 0, 128, 0},
        {u"olive", 128, 128, 0},   {u"navy", 0, 0, 128},      {u"purple", 128, 0, 128}, {u"teal", 0, 128, 128},
        {u"silver", 192, 192, 192}, {u"red", 255, 0, 0},      {u"lime", 0, 255, 0},     {u"yellow", 255, 255, 0},
        {u"blue", 0, 0, 255},      {u"fuchsia", 255, 0, 255}, {u"aqua", 0, 255, 255},   {u"white", 255, 255, 255},
        {u"orange", 255, 165, 0},
    };
    for (const auto& colour : named)
        if (text.equals(CQelString(colour.name)))
            return CVector3(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f);
    return CVector3(0.0f, 0.0f, 0.0f);
}

float parseHtmlSize(const CQelString& text, int32_t* unit) { return parseHtmlSize(text.c_str(), text.length(), unit); }

float parseHtmlSize(const char16_t* c, int32_t n, int32_t* unit)
{
    int32_t ignored = 0;
    int32_t& out = unit ? *unit : ignored;
    if (n < 0 || (n > 0 && !c))
        n = 0;
    // The number before the unit, read as a text of its own; a plain run of
    // at most 15 digits (the usual size) is read in place, to the same
    // value: its double is exact.
    auto number = [&](int length) {
        if (length > 0 && length <= 15) {
            int64_t value = 0;
            int i = 0;
            for (; i < length && c[i] >= u'0' && c[i] <= u'9'; ++i)
                value = value * 10 + (c[i] - u'0');
            if (i == length)
                return static_cast<double>(value);
        }
        return toDouble(unitsOf(c, length));
    };
    // Percent is tested before the units, so a text with both counts as percent; 50% gives 0.5.
    const int percent = indexOfUnit(c, n, u'%', 0);
    if (percent >= 0) {
        out = HtmlUnitPercent;
        return static_cast<float>(number(percent)) / 100.0f;
    }
    // Physical units are brought to centimetres with 72 points to the inch and 12 points to the
    // pica: 36pt is 36 * 2.54 / 72, or 1.27. Pixel, em and ex keep their number. The order of the
    // rows matters when a text holds more than one unit: the earlier row wins, wherever its unit
    // stands in the text.
    static const struct {
        char16_t first, second;
        int32_t unit;
        double factor;
    } units[] = {
        {u'p', u't', HtmlUnitCentimetre, 2.54 / 72.0}, {u'p', u'c', HtmlUnitCentimetre, 12.0 * 2.54 / 72.0},
        {u'i', u'n', HtmlUnitCentimetre, 2.54},        {u'm', u'm', HtmlUnitCentimetre, 0.1},
        {u'c', u'm', HtmlUnitCentimetre, 1.0},         {u'p', u'x', HtmlUnitPixel, 1.0},
        {u'e', u'm', HtmlUnitEm, 1.0},                 {u'e', u'x', HtmlUnitEx, 1.0},
    };
    // The first unit of the list that occurs anywhere, at its first place.
    for (const auto& u : units) {
        const int at = indexOfUnit(c, n, u.first, u.second);
        if (at >= 0) {
            out = u.unit;
            return static_cast<float>(number(at) * u.factor);
        }
    }
    out = HtmlUnitPixel;
    return static_cast<float>(number(n));
}

float parseColorComponent(const CQelString& text, float full)
{
    // With full at 255, 50% gives 127.5 while a plain 50 stays 50, so the caller divides both by
    // the same full.
    const int percent = text.indexOf(CQelString(u"%"));
    if (percent >= 0)
        return valueOf(before(text, percent)) / 100.0f * full;
    return valueOf(text);
}
