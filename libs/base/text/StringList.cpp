#include "text/StringList.h"

#include <algorithm>

#include "text/TextFile.h"

// --- operations built on the abstract slots

bool CStrings::saveToFile(const CQelString& fileName) { return ::saveToFile(getText(), fileName); }

void CStrings::loadFromFile(const CQelString& fileName)
{
    CQelString text;
    ::loadFromFile(text, fileName);
    setText(text);
}

int CStrings::addAll(const CStrings* other)
{
    if (!other)
        return 0;
    const int n = other->size();
    for (int i = 0; i < n; ++i) {
        // A copy first: adding to the list itself may move its storage.
        CQelString text = other->getConst(i);
        add(text);
    }
    return n;
}

int CStrings::indexOf(const CQelString& text) const
{
    const int n = size();
    for (int i = 0; i < n; ++i)
        if (getConst(i).equals(text))
            return i;
    return -1;
}

int CStrings::indexOfKey(const CQelString& key) const
{
    const int n = size();
    for (int i = 0; i < n; ++i) {
        const CQelString& entry = getConst(i);
        const char16_t* p = entry.c_str();
        int keyLength = entry.length();
        for (int j = 0; j < entry.length(); ++j)
            if (p[j] == u':') {
                keyLength = j;
                break;
            }
        if (keyLength == key.length() &&
            std::equal(p, p + keyLength, key.c_str()))
            return i;
    }
    return -1;
}

void CStrings::swap(int a, int b)
{
    CQelString first = get(a);
    CQelString second = get(b);
    get(a) = second;
    get(b) = first;
}

CQelString CStrings::getText() const
{
    const int n = size();
    if (n == 0)
        return CQelString();
    int64_t total = n - 1;
    for (int i = 0; i < n; ++i)
        total += getConst(i).length();
    CQelString text;
    text.setBlanks(static_cast<int>(total));
    int pos = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            text[pos++] = u'\n';
        const CQelString& s = getConst(i);
        const char16_t* p = s.c_str();
        for (int j = 0, m = s.length(); j < m; ++j)
            text[pos++] = p[j];
    }
    return text;
}

void CStrings::setText(const CQelString& text)
{
    clear();
    const char16_t* p = text.c_str();
    const int length = text.length();
    int lineStart = 0;
    int c = 0;
    while (c < length && p[c] != 0) {
        if (p[c] == u'\n' || p[c] == u'\r') {
            add(CQelString(text, lineStart, c - lineStart));
            while (c < length && (p[c] == u'\n' || p[c] == u'\r'))
                ++c;
            lineStart = c;
        } else {
            ++c;
        }
    }
    add(CQelString(text, lineStart, length - lineStart));
}

// --- the vector implementation

CStringList::CStringList() : m_data(new CStringListInternData()) {}

CStringList::~CStringList() = default;

CQelString& CStringList::get(int index) { return m_data->m_strings.at(static_cast<size_t>(index)); }

const CQelString& CStringList::getConst(int index) const { return m_data->m_strings.at(static_cast<size_t>(index)); }

int32_t CStringList::size() const { return static_cast<int32_t>(m_data->m_strings.size()); }

void CStringList::clear() { m_data->m_strings.clear(); }

void CStringList::removeAt(int index) { m_data->m_strings.erase(m_data->m_strings.begin() + index); }

void CStringList::add(const CQelString& text) { m_data->m_strings.push_back(text); }

void CStringList::insert(int index, const CQelString& text)
{
    m_data->m_strings.insert(m_data->m_strings.begin() + index, text);
}

void CStringList::sort() { std::sort(m_data->m_strings.begin(), m_data->m_strings.end()); }
