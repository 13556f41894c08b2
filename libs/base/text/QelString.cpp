/*
 * Implements a shared, copy-on-write UTF-16 string. Strings point at reference-counted containers,
 * and a container either owns a writable buffer or wraps constant text without copying it. Copying
 * or assigning a string just takes another share. An edit first goes through detach or reserve,
 * which put a private owned copy in place when the container is shared or wrapped, then writes the
 * units and sets the new length. Since that step can replace the container, buffer pointers are
 * fetched after it, and source text lying in the string's own buffer is kept alive or copied
 * beforehand.
 */
#include "text/QelString.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <string>

#include "text/TextConvert.h"

// The bounds of the program's image, defined by the linker: the ELF header at
// its start and the end of its static data. Weak, so that a link without them
// leaves them null and every text is copied.
extern "C" const char __ehdr_start[] __attribute__((weak, visibility("hidden")));
extern "C" const char _end[] __attribute__((weak, visibility("hidden")));

namespace {

// The text of every default-constructed string.
const char16_t kEmptyText[1] = {0};

// Every new buffer gets room for the needed length, the terminator and 32 spare units.
constexpr int kSpareUnits = 33;

// Turns a text length into a buffer capacity: length 10 gives 43 units. The limit is tested before
// adding, so the sum cannot overflow.
int capacityFor(int length)
{
    if (length < 0 || length > INT_MAX - kSpareUnits)
        throw std::bad_alloc();
    return length + kSpareUnits;
}

// Sum of two lengths; a string can never hold more than fits a new buffer.
int addLengths(int a, int b)
{
    // Compared by subtraction because a + b itself could overflow. a is an existing length, so the
    // right side does not go below zero.
    if (b > INT_MAX - kSpareUnits - a)
        throw std::bad_alloc();
    return a + b;
}

// The ranges must not overlap. With n at 0 or below neither pointer is touched, so from may then
// be null.
void copyUnits(char16_t* to, const char16_t* from, int n)
{
    if (n > 0)
        std::memcpy(to, from, sizeof(char16_t) * static_cast<size_t>(n));
}

// Like copyUnits, but the ranges may overlap, as they do when insert and remove shift the tail
// inside one buffer.
void moveUnits(char16_t* to, const char16_t* from, int n)
{
    if (n > 0)
        std::memmove(to, from, sizeof(char16_t) * static_cast<size_t>(n));
}

// Tells whether p lies in the container's buffer, spare units included. std::less gives a total
// order even for pointers into unrelated arrays, where the plain < operator gives no guaranteed
// result.
bool pointsInto(const char16_t* p, const CQelStringContainer* c)
{
    std::less<const char16_t*> less;
    const char16_t* begin = c->data();
    return begin && !less(p, begin) && less(p, begin + c->capacity());
}

// set ends at its zero unit, so a zero unit can't itself be a member of the set.
bool setContains(const char16_t* set, char16_t c)
{
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// CQelStringContainer

CQelStringContainer* CQelStringContainer::createOwned(int capacity)
{
    if (capacity < 1)
        capacity = 1;
    // One allocation for the container and its text: most strings keep
    // their first buffer for life.
    static_assert(sizeof(CQelStringContainer) % alignof(char16_t) == 0);
    // Room for the container is followed directly by the text. The assertion above ensures that
    // the text starts at an address aligned for char16_t.
    void* block = ::operator new(sizeof(CQelStringContainer) + sizeof(char16_t) * static_cast<size_t>(capacity));
    auto* container = ::new (block) CQelStringContainer();
    auto* text = reinterpret_cast<char16_t*>(static_cast<unsigned char*>(block) + sizeof(CQelStringContainer));
    std::fill(text, text + capacity, char16_t(0));
    // The buffer is set as not dynamic because the text is part of the container's block;
    // setCapacity must not pass it to delete[].
    container->m_buffer.setRaw(text, capacity, false);
    container->m_inline = true;
    container->m_length = 0;
    return container;
}

// Keeps the caller's pointer, so text must outlive the container. The const_cast is only for
// storage: detach and reserve replace a container that is not owned before anything is written.
// Capacity is length + 1 to count the terminator.
CQelStringContainer* CQelStringContainer::createWrapped(const char16_t* text, int length)
{
    auto* container = new CQelStringContainer();
    container->m_buffer.setRaw(const_cast<char16_t*>(text), length + 1, false);
    container->m_length = length;
    return container;
}

// The copy has no share yet; adopt gives it the first one. Text longer than c - 1 units is cut to
// leave room for the terminator.
CQelStringContainer* CQelStringContainer::copyWithCapacity(int c) const
{
    CQelStringContainer* copy = createOwned(c);
    int n = std::min(m_length, copy->capacity() - 1);
    copyUnits(copy->data(), data(), n);
    copy->setLength(n);
    return copy;
}

void CQelStringContainer::shrink()
{
    // Halves the buffer at most once per call, and only if more than 16 units stay spare
    // afterwards. At capacity 100, a length of 33 shrinks it to 50, while 34 leaves it alone.
    int half = capacity() / 2;
    if (m_length + 16 < half)
        setCapacity(half);
}

void CQelStringContainer::setCapacity(int c)
{
    if (c < 1)
        c = 1;
    char16_t* block = new char16_t[static_cast<size_t>(c)]();
    int n = std::min(m_length, c - 1);
    copyUnits(block, data(), n);
    // The old text is freed only after it was copied, and only if it has its own allocation. An
    // inline text stays unused inside the container's block.
    if (m_buffer.isDynamic())
        delete[] m_buffer.getData();
    m_buffer.setRaw(block, c, true);
    m_inline = false;
    setLength(n);
}

// Decides whether a text may be wrapped instead of copied. Addresses are compared as integers
// against the half-open range from begin to end; if either linker symbol is null the answer is
// false.
bool isProgramStaticText(const char16_t* text)
{
    const char* begin = __ehdr_start;
    const char* end = _end;
    if (!text || !begin || !end)
        return false;
    const auto p = reinterpret_cast<std::uintptr_t>(text);
    return p >= reinterpret_cast<std::uintptr_t>(begin) && p < reinterpret_cast<std::uintptr_t>(end);
}

int wideTextLength(const char16_t* text)
{
    if (!text)
        return 0;
    const char16_t* p = text;
    while (*p)
        ++p;
    return static_cast<int>(p - text);
}

// ---------------------------------------------------------------------------
// CQelString: construction and assignment

CQelString::CQelString()
{
    m_container = CQelStringContainer::createWrapped(kEmptyText, 0);
    // Even an empty string has a container of its own, but the text is the common kEmptyText, so
    // no text buffer is allocated until the first edit.
    m_container->setFirstShare();
}

CQelString::CQelString(const CQelString& other) : CQelOB(), m_container(other.m_container)
{
    m_container->addShare();
}

CQelString::CQelString(const char16_t* text, bool wrap)
{
    if (!text)
        text = kEmptyText;
    int n = wideTextLength(text);
    // wrap is only a request: text outside the program image, such as a stack or heap buffer, is
    // copied because it could vanish before the string does.
    if (wrap && isProgramStaticText(text)) {
        m_container = CQelStringContainer::createWrapped(text, n);
    } else {
        m_container = CQelStringContainer::createOwned(capacityFor(n));
        copyUnits(m_container->data(), text, n);
        m_container->setLength(n);
    }
    m_container->setFirstShare();
}

CQelString::CQelString(char16_t c)
{
    if (c == 0) {
        m_container = CQelStringContainer::createWrapped(kEmptyText, 0);
    } else {
        m_container = CQelStringContainer::createOwned(capacityFor(1));
        m_container->data()[0] = c;
        m_container->setLength(1);
    }
    m_container->setFirstShare();
}

// Copies part of source. With length 5, index 2 and count -1, the unsigned sum is far above 5, so
// count becomes 3. An index outside 0 to length gives the empty text. The sum is formed in 64 bits
// so that it can't wrap.
CQelString::CQelString(const CQelString& source, int index, int count)
{
    int sourceLength = source.length();
    if (index < 0 || index > sourceLength) {
        count = -1;
    } else if (static_cast<uint64_t>(static_cast<uint32_t>(index)) + static_cast<uint32_t>(count) >
               static_cast<uint64_t>(sourceLength)) {
        // Both taken as unsigned: a count of -1 means "to the end".
        count = sourceLength - index;
    }
    if (count < 0) {
        m_container = CQelStringContainer::createWrapped(kEmptyText, 0);
    } else {
        m_container = CQelStringContainer::createOwned(capacityFor(count));
        copyUnits(m_container->data(), source.c_str() + index, count);
        m_container->setLength(count);
    }
    m_container->setFirstShare();
}

CQelString::~CQelString()
{
    if (m_container)
        m_container->releaseShare();
}

void CQelString::switchTo(CQelStringContainer* container)
{
    // Assigning a string to itself, or to one that already shares its container, must leave the
    // share count as it is.
    if (container == m_container)
        return;
    CQelStringContainer* old = m_container;
    m_container = container;
    container->addShare();
    if (old)
        old->releaseShare();
}

// Takes over a container that no string holds yet, hence setFirstShare where switchTo uses
// addShare. The old container is released last, after m_container already points at the new one.
void CQelString::adopt(CQelStringContainer* fresh)
{
    CQelStringContainer* old = m_container;
    m_container = fresh;
    fresh->setFirstShare();
    if (old)
        old->releaseShare();
}

CQelString& CQelString::operator=(const CQelString& other)
{
    switchTo(other.m_container);
    return *this;
}

CQelString& CQelString::operator=(const char16_t* text)
{
    // A null pointer leaves the string unchanged here, whereas assign(nullptr) empties it.
    if (text)
        assign(text);
    return *this;
}

CQelString& CQelString::operator=(char16_t c)
{
    assign(&c, c ? 1 : 0);
    return *this;
}

void CQelString::assign(const char16_t* text)
{
    if (!text)
        text = kEmptyText;
    assign(text, wideTextLength(text));
}

void CQelString::assign(const char16_t* text, int n)
{
    if (n < 0 || !text)
        n = 0;
    // A text kept for reuse (owned, held by this string alone, large
    // enough) takes the units where it is.
    CQelStringContainer* c = m_container;
    // The test is n < capacity, not <=, because one unit is needed for the terminator. Text from
    // the same buffer is excluded since copyUnits can't handle overlap.
    if (c && n < c->capacity() && c->isOwned() && c->getRefCount() <= 1 && !pointsInto(text, c)) {
        copyUnits(c->data(), text, n);
        c->setLength(n);
        return;
    }
    // reserve may release the buffer text points into, so the units go through a temporary. The
    // second call gets text outside the buffer and does not come back here.
    if (n > 0 && pointsInto(text, m_container)) {
        std::u16string copy(text, static_cast<size_t>(n));
        assign(copy.data(), n);
        return;
    }
    reserve(n);
    copyUnits(m_container->data(), text, n);
    m_container->setLength(n);
}

void CQelString::setBlanks(int n)
{
    if (n < 0)
        n = 0;
    reserve(n);
    char16_t* d = m_container->data();
    for (int i = 0; i < n; ++i)
        d[i] = u' ';
    m_container->setLength(n);
}

// Makes the container private and writable while keeping the text. A string that already owns its
// container alone is left untouched, so repeated calls cost no copy.
void CQelString::detach()
{
    if (!m_container)
        adopt(CQelStringContainer::createOwned(16));
    else if (m_container->getRefCount() > 1 || !m_container->isOwned())
        adopt(m_container->copyWithCapacity(capacityFor(m_container->length())));
}

// Ensures a private, writable buffer for n units plus terminator; capacity 43 is enough for n up
// to 42. When a new buffer is needed, only the first n + 32 units of the old text survive. Callers
// that want to keep the text must therefore pass at least its length, while assign and setBlanks
// overwrite it anyway.
void CQelString::reserve(int n)
{
    if (n < 0)
        n = 0;
    if (!m_container)
        adopt(CQelStringContainer::createOwned(capacityFor(n)));
    else if (m_container->getRefCount() > 1 || !m_container->isOwned() || n >= m_container->capacity())
        adopt(m_container->copyWithCapacity(capacityFor(n)));
}

char16_t& CQelString::operator[](int index)
{
    // Detaches even if the caller only reads, since the reference permits writing. The reference
    // goes stale when an edit replaces the buffer, and a copy made later shares the unit it refers
    // to.
    detach();
    return m_container->data()[index];
}

// ---------------------------------------------------------------------------
// Editing

void CQelString::appendUnits(const char16_t* text, int n)
{
    // Needed for calls such as s.append(s.c_str() + 1): growing could free the source before it is
    // read.
    if (n > 0 && pointsInto(text, m_container)) {
        std::u16string copy(text, static_cast<size_t>(n));
        appendUnits(copy.data(), n);
        return;
    }
    int oldLength = length();
    int newLength = addLengths(oldLength, n);
    reserve(newLength);
    copyUnits(m_container->data() + oldLength, text, n);
    m_container->setLength(newLength);
}

void CQelString::append(const CQelString& other)
{
    // Holding a share keeps the text alive when other is this string itself.
    CQelString keep(other);
    // When other is this string, keep also raises the share count, so reserve must switch to a new
    // buffer while keep still reads the old one.
    int oldLength = length();
    int n = keep.length();
    int newLength = addLengths(oldLength, n);
    reserve(newLength);
    copyUnits(m_container->data() + oldLength, keep.c_str(), n);
    m_container->setLength(newLength);
}

void CQelString::append(const char16_t* text)
{
    if (!text)
        text = kEmptyText;
    appendUnits(text, wideTextLength(text));
}

// Appends up to n units but stops at the first zero unit, so text shorter than n is not read past
// its terminator.
void CQelString::append(const char16_t* text, int n)
{
    int m = 0;
    if (text)
        while (m < n && text[m])
            ++m;
    appendUnits(text, m);
}

void CQelString::append(char16_t c)
{
    int oldLength = length();
    int newLength = addLengths(oldLength, 1);
    reserve(newLength);
    m_container->data()[oldLength] = c;
    m_container->setLength(newLength);
}

void CQelString::insert(int index, const CQelString& other)
{
    // If other is this string, keep's text lies in this buffer, and the overload below then works
    // from a temporary copy.
    CQelString keep(other);
    insert(index, keep.length(), keep.c_str());
}

void CQelString::insert(int index, int n, const char16_t* text)
{
    int oldLength = length();
    // An index equal to the length is valid and appends. Other arguments out of range leave the
    // string unchanged.
    if (index < 0 || index > oldLength || n < 0 || (n > 0 && !text))
        return;
    if (n > 0 && pointsInto(text, m_container)) {
        std::u16string copy(text, static_cast<size_t>(n));
        insert(index, n, copy.data());
        return;
    }
    int newLength = addLengths(oldLength, n);
    reserve(newLength);
    char16_t* d = m_container->data();
    // Opens the gap before filling it. Inserting 2 units at index 1 of "abcd" moves the 3 units
    // "bcd" from index 1 to 3.
    moveUnits(d + index + n, d + index, oldLength - index);
    copyUnits(d + index, text, n);
    m_container->setLength(newLength);
}

void CQelString::remove(int index, int count)
{
    detach();
    int oldLength = length();
    if (count <= 0 || index < 0 || index >= oldLength)
        return;
    int newLength;
    // The 64-bit sum lets a caller pass a huge count such as INT_MAX to mean "to the end"; that
    // case merely cuts the text at index. Otherwise the tail moves down: removing 2 units at 1
    // from "abcdef" moves "def" to 1 and leaves length 4.
    if (static_cast<int64_t>(index) + count < oldLength) {
        char16_t* d = m_container->data();
        moveUnits(d + index, d + index + count, oldLength - index - count);
        newLength = oldLength - count;
    } else {
        newLength = index;
    }
    m_container->setLength(newLength);
    m_container->shrink();
}

void CQelString::removeFromEnd(int n)
{
    int oldLength = length();
    // An n larger than the text is ignored, not clamped: nothing is removed.
    if (n < 0 || n > oldLength)
        return;
    detach();
    m_container->setLength(oldLength - n);
    m_container->shrink();
}

void CQelString::replaceChar(char16_t from, char16_t to)
{
    detach();
    char16_t* d = m_container->data();
    int n = length();
    for (int i = 0; i < n; ++i)
        if (d[i] == from)
            d[i] = to;
}

void CQelString::replace(const CQelString& search, const CQelString& replacement)
{
    // Shares, so that either argument may be this string itself.
    CQelString s(search);
    CQelString r(replacement);
    int searchLength = s.length();
    // An empty search text would match at every position and the loop would not end.
    if (searchLength == 0)
        return;
    int replacementLength = r.length();
    int i = 0;
    for (;;) {
        int pos = indexOf(i, s);
        if (pos < 0)
            break;
        remove(pos, searchLength);
        insert(pos, r);
        // Searching resumes behind the inserted text, so a replacement containing the search text
        // is not replaced again: "a" to "aa" turns "aba" into "aabaa".
        i = pos + replacementLength;
    }
}

// width is the total length wanted, not the number of blanks: "42" at width 5 gets three. A text
// already that long is not cut.
void CQelString::padLeft(int width)
{
    int n = length();
    if (n >= width) {
        detach();
        return;
    }
    std::u16string blanks(static_cast<size_t>(width - n), u' ');
    insert(0, width - n, blanks.data());
}

// ---------------------------------------------------------------------------
// Comparison and search

bool CQelString::equals(const CQelString& other) const
{
    // Strings sharing a container are equal without looking at the units.
    if (m_container == other.m_container)
        return true;
    int n = length();
    if (n != other.length())
        return false;
    return n == 0 || std::memcmp(c_str(), other.c_str(), sizeof(char16_t) * static_cast<size_t>(n)) == 0;
}

// Orders by plain unit value, so "Z" (90) comes before "a" (97), and a text comes before its own
// extensions. The comparison ends at the first zero unit, which makes equal texts give false.
bool CQelString::operator<(const CQelString& other) const
{
    const char16_t* a = c_str();
    const char16_t* b = other.c_str();
    for (;; ++a, ++b) {
        if (*a != *b)
            return *a < *b;
        if (*a == 0)
            return false;
    }
}

bool CQelString::startsWith(const CQelString& prefix) const
{
    int n = prefix.length();
    if (n > length())
        return false;
    return n == 0 || std::memcmp(c_str(), prefix.c_str(), sizeof(char16_t) * static_cast<size_t>(n)) == 0;
}

int CQelString::indexOf(const CQelString& needle) const { return indexOf(0, needle); }

int CQelString::indexOf(int start, const CQelString& needle) const
{
    if (start < 0)
        start = 0;
    const char16_t* d = c_str();
    const char16_t* nd = needle.c_str();
    int n = length();
    int m = needle.length();
    if (m == 1) {
        for (int i = start; i < n; ++i)
            if (d[i] == nd[0])
                return i;
        return -1;
    }
    // Also bounds the empty needle, which matches at start as long as start is within the text: in
    // "abc" it is found at 3 but not at 4.
    if (n - m < start)
        return -1;
    for (int i = start; i <= n - m; ++i)
        if (m == 0 || std::memcmp(d + i, nd, sizeof(char16_t) * static_cast<size_t>(m)) == 0)
            return i;
    return -1;
}

int CQelString::indexOfAny(const char16_t* set) const { return indexOfAny(0, set); }

int CQelString::indexOfAny(int start, const char16_t* set) const
{
    if (!set || !set[0])
        return -1;
    if (start < 0)
        start = 0;
    const char16_t* d = c_str();
    int n = length();
    for (int i = start; i < n; ++i)
        if (setContains(set, d[i]))
            return i;
    return -1;
}

// Returns the length, not -1, when nothing matches or the set is null or empty. Callers must
// compare with length() to detect a miss.
int CQelString::lastIndexOfAny(const char16_t* set) const
{
    int n = length();
    if (!set || !set[0])
        return n;
    const char16_t* d = c_str();
    for (int i = n - 1; i >= 0; --i)
        if (setContains(set, d[i]))
            return i;
    return n;
}

// start is exclusive: in "a/b/c" a search for '/' from 3 looks at indexes 2, 1 and 0 and returns
// 1. A start beyond the end means the whole text.
int lastIndexOfChar(const char16_t* text, int start, char16_t c)
{
    if (!text)
        return -1;
    int n = wideTextLength(text);
    if (start > n)
        start = n;
    for (int i = start - 1; i >= 0; --i)
        if (text[i] == c)
            return i;
    return -1;
}

bool equalsIgnoreCaseN(const char16_t* a, const char16_t* b, int n)
{
    // Null equals only null.
    if (!a || !b)
        return a == b;
    for (int i = 0; i < n; ++i) {
        if (qelToUpper(a[i]) != qelToUpper(b[i]))
            return false;
        // A matched terminator ends the comparison early, so n may be larger than both texts.
        if (a[i] == 0)
            return true;
    }
    return true;
}

int indexOfIgnoreCase(const char16_t* text, int textLength, const char16_t* needle, int needleLength)
{
    if (!text || !needle || textLength < 0 || needleLength < 0 || needleLength > textLength)
        return -1;
    // Tries each position that leaves room for the whole needle, so text[i + k] stays below
    // textLength. An empty needle matches at 0.
    for (int i = 0; i <= textLength - needleLength; ++i) {
        int k = 0;
        while (k < needleLength && qelToUpper(text[i + k]) == qelToUpper(needle[k]))
            ++k;
        if (k == needleLength)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Substrings, case and trimming

void CQelString::copySubstring(CQelString& out, int index, int count) const
{
    int n = length();
    if (index < 0 || index > n) {
        out = CQelString();
        return;
    }
    // Compared with the remaining length instead of adding index and count, which could overflow.
    // Unlike in the substring constructor, a count of -1 gives the empty text here.
    if (count > n - index)
        count = n - index;
    if (count < 0) {
        out = CQelString();
        return;
    }
    // out may be this string itself; assign handles a source within its own buffer.
    out.assign(c_str() + index, count);
}

CQelString CQelString::lowerCaseCopy() const
{
    // The copy first shares the text; toLowerCase detaches it before writing, so this string stays
    // as it is.
    CQelString copy(*this);
    copy.toLowerCase();
    return copy;
}

CQelString CQelString::upperCaseCopy() const
{
    CQelString copy(*this);
    copy.toUpperCase();
    return copy;
}

void CQelString::toLowerCase()
{
    detach();
    char16_t* d = m_container->data();
    for (int i = 0, n = length(); i < n; ++i)
        d[i] = qelToLower(d[i]);
}

void CQelString::toUpperCase()
{
    detach();
    char16_t* d = m_container->data();
    for (int i = 0, n = length(); i < n; ++i)
        d[i] = qelToUpper(d[i]);
}

// Removes only the blank u' '; tabs and line breaks stay. Without leading blanks the result just
// shares this string's container.
CQelString CQelString::trimLeft() const
{
    const char16_t* d = c_str();
    int n = length();
    int k = 0;
    while (k < n && d[k] == u' ')
        ++k;
    if (k == 0)
        return *this;
    if (k == n)
        return CQelString();
    CQelString result(*this);
    result.remove(0, k);
    return result;
}

CQelString CQelString::trimRight() const
{
    const char16_t* d = c_str();
    int n = length();
    int k = 0;
    // k counts blanks from the end, and k < n keeps the index from falling below 0 for a text of
    // blanks only.
    while (k < n && d[n - 1 - k] == u' ')
        ++k;
    if (k == 0)
        return *this;
    if (k == n)
        return CQelString();
    CQelString result(*this);
    result.removeFromEnd(k);
    return result;
}

CQelString CQelString::trim() const { return trimLeft().trimRight(); }

// ---------------------------------------------------------------------------
// Narrow text

void CQelString::assignMultiByte(const char* text)
{
    std::u16string wide = text ? utf8ToUtf16(text) : std::u16string();
    // Checked before the size is narrowed to int, where a larger value would not fit.
    if (wide.size() > static_cast<size_t>(INT_MAX - kSpareUnits))
        throw std::bad_alloc();
    assign(wide.data(), static_cast<int>(wide.size()));
}

// The caller owns the result and must free it with delete[]. The text is converted to UTF-8 up to
// its first zero unit, and the + 1 carries the terminator along.
char* CQelString::newMultiByteCopy() const
{
    std::string narrow = utf16ToUtf8(std::u16string_view(c_str(), static_cast<size_t>(wideTextLength(c_str()))));
    char* copy = new char[narrow.size() + 1];
    std::memcpy(copy, narrow.c_str(), narrow.size() + 1);
    return copy;
}

std::ostream& operator<<(std::ostream& out, const CQelString& text)
{
    std::string narrow =
        utf16ToUtf8(std::u16string_view(text.c_str(), static_cast<size_t>(wideTextLength(text.c_str()))));
    // write is unformatted output, so a field width or fill character set on the stream does not
    // apply.
    return out.write(narrow.data(), static_cast<std::streamsize>(narrow.size()));
}

// ---------------------------------------------------------------------------
// Concatenation

CQelString operator+(const CQelString& a, const CQelString& b)
{
    CQelString result(a);
    // result still shares a's container, so this call makes the private copy, sized for both parts
    // at once. The append then needs no second allocation.
    result.reserve(addLengths(a.length(), b.length()));
    result.append(b);
    return result;
}

CQelString operator+(const CQelString& a, const char16_t* b)
{
    if (!b)
        b = kEmptyText;
    CQelString result(a);
    result.reserve(addLengths(a.length(), wideTextLength(b)));
    result.append(b);
    return result;
}

CQelString operator+(const CQelString& a, char16_t b)
{
    // A zero unit adds nothing, and the result simply shares a's text.
    if (b == 0)
        return a;
    CQelString result(a);
    result.reserve(addLengths(a.length(), 1));
    result.append(b);
    return result;
}

CQelString operator+(char16_t a, const CQelString& b)
{
    CQelString result(a);
    result.append(b);
    return result;
}

CQelString operator+(const char16_t* a, const CQelString& b)
{
    if (!a)
        a = kEmptyText;
    CQelString result;
    result.reserve(addLengths(wideTextLength(a), b.length()));
    result.append(a);
    result.append(b);
    return result;
}

// ---------------------------------------------------------------------------

std::size_t CQelStringHash::operator()(const CQelString& text) const
{
    uint64_t h = 14695981039346656037ull;
    const char16_t* d = text.c_str();
    for (int i = 0, n = text.length(); i < n; ++i) {
        h ^= static_cast<uint16_t>(d[i]);
        h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
}
