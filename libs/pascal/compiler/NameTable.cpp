#include "compiler/NameTable.h"

#include "text/NumberFormat.h"
#include "text/TextConvert.h"

namespace {

struct SKeyword {
    const char16_t* name;
    int32_t id;
};

// In the order in which the table is filled: the type names first, then the
// other words by id.
const SKeyword kKeywords[] = {
    {u"integer", 81},
    {u"longword", 12},
    {u"single", 1},
    {u"double", 2},
    {u"string", 3},
    {u"char", 4},
    {u"byte", 5},
    {u"word", 7},
    {u"smallint", 8},
    {u"shortint", 9},
    {u"boolean", 10},
    {u"pointer", 11},
    {u"int64", 6},
    {u"self", 13},
    {u"this", 14},
    {u"result", 15},
    {u"@invisibleresult@", 16},
    {u"<type>", 17},
    {u"begin", 18},
    {u"end", 19},
    {u"type", 20},
    {u"var", 21},
    {u"const", 22},
    {u"while", 23},
    {u"repeat", 24},
    {u"until", 25},
    {u"if", 26},
    {u"uses", 27},
    {u"class", 28},
    {u"destructor", 29},
    {u"constructor", 30},
    {u"procedure", 31},
    {u"function", 32},
    {u"published", 33},
    {u"public", 34},
    {u"protected", 35},
    {u"private", 36},
    {u"else", 37},
    {u"in", 38},
    {u"is", 39},
    {u"as", 40},
    {u"=", 41},
    {u"<>", 42},
    {u"<", 43},
    {u">", 44},
    {u"<=", 45},
    {u">=", 46},
    {u"override", 47},
    {u"abstract", 48},
    {u"reintroduce", 49},
    {u"dynamic", 50},
    {u"virtual", 51},
    {u"stdcall", 52},
    {u"forward", 53},
    {u"read", 54},
    {u"readln", 55},
    {u"write", 56},
    {u"writeln", 57},
    {u"halt", 58},
    {u"exit", 59},
    {u"continue", 60},
    {u"break", 61},
    {u"with", 62},
    {u"for", 63},
    {u"case", 64},
    {u"not", 65},
    {u"low", 66},
    {u"high", 67},
    {u"sizeof", 68},
    {u"false", 69},
    {u"true", 70},
    {u"nil", 71},
    {u"shr", 72},
    {u"shl", 73},
    {u"and", 74},
    {u"mod", 75},
    {u"div", 76},
    {u"xor", 77},
    {u"or", 78},
    {u"inherited", 79},
    {u"implementation", 80},
    {u"interface", 82},
    {u"then", 83},
    {u"@SpecialVarTyp", 84},
    {u"program", 85},
    {u"array", 86},
    {u"record", 87},
    {u"unit", 88},
    {u"do", 89},
    {u"to", 90},
    {u"downto", 91},
    {u"<Variablenname>", 92},
    {u"<Typbezeichner>", 93},
    {u"+", 94},
    {u"-", 95},
    {u"*", 96},
    {u"/", 97},
    {u"<bezeichner>", 98},
    {u"of", 99},
    {u"getmem", 100},
    {u"setlength", 101},
    {u"assert", 102},
    {u"TClass", 103},
};

} // namespace

CNameTable::CNameTable()
{
    for (const SKeyword& k : kKeywords)
        addKeyword(CQelString(k.name, false), k.id);
}

CNameTable* CNameTable::getInstance()
{
    static CNameTable table;
    return &table;
}

void CNameTable::addKeyword(const CQelString& name, int32_t id)
{
    m_byId[id] = name;
    m_byName[name] = id;
}

int32_t CNameTable::intern(const CQelString& name)
{
    auto it = m_byName.find(name);
    if (it != m_byName.end())
        return it->second;
    const int32_t id = 1000 + static_cast<int32_t>(m_byId.size());
    m_byId[id] = name;
    m_byName[name] = id;
    return id;
}

int32_t CNameTable::internNarrow(const char* text) { return intern(fromUtf8(text ? text : "")); }

int32_t CNameTable::internComposed(int32_t id, const CQelString& suffix) { return intern(getName(id) + suffix); }

CQelString CNameTable::getName(int32_t id) const
{
    auto it = m_byId.find(id);
    if (it != m_byId.end())
        return it->second;
    return CQelString(u"<id ") + fromInt(id) + u">";
}

int32_t CNameTable::find(const CQelString& name) const
{
    auto it = m_byName.find(name);
    return it == m_byName.end() ? -1 : it->second;
}

CQelString nameOf(int32_t id) { return CNameTable::getInstance()->getName(id); }
