// CQelString: the program's text type. UTF-16 code units in a shared,
// reference-counted buffer with copy on write; literals are wrapped in place.
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <type_traits>

#include "containers/Array.h"
#include "core/QelOB.h"

// Holds the text of one or more strings. The embedded array is only the buffer
// holder: its data pointer, its size (the capacity, terminator included) and
// its dynamic flag (true when the container allocated the buffer and frees it).
//
// Strings travel between threads (file names in loader jobs, names in job
// queues), and copies on two threads share one container, so unlike other
// counted objects its count is changed atomically: through addShare and
// releaseShare, never through the plain incRef and decRef.
class CQelStringContainer : public ReferenceQelOB {
public:
    // No buffer, length 0; the string code fills it in.
    CQelStringContainer() = default;
    CQelStringContainer(const CQelStringContainer&) = delete;
    CQelStringContainer& operator=(const CQelStringContainer&) = delete;
    ~CQelStringContainer() override = default; // the array frees an owned buffer

    // A new owned container with capacity code units, all 0, length 0.
    static CQelStringContainer* createOwned(int capacity);
    // A container over a zero-terminated text that outlives it (a literal):
    // not owned, capacity = length + 1.
    static CQelStringContainer* createWrapped(const char16_t* text, int length);

    // The first string of a new container: no other thread can see it yet,
    // so no atomic update is needed.
    void setFirstShare() { shares().store(1, std::memory_order_relaxed); }
    // One more string shares the container.
    void addShare() { shares().fetch_add(1, std::memory_order_relaxed); }
    // The same for a container that only the calling thread's strings can
    // reach while its count is 1 (see CQelString::ownerCopy): then no other
    // thread can change the count, and it is raised without an atomic
    // update.
    void addShareFromOwner()
    {
        if (shares().load(std::memory_order_relaxed) == 1)
            shares().store(2, std::memory_order_relaxed);
        else
            addShare();
    }
    // One string less; the last one disposes the container. The release and
    // acquire order every use of the text before its disposal. A string that
    // finds itself alone skips the atomic update: nobody else holds a share
    // from which a new one could be taken.
    void releaseShare()
    {
        if (shares().load(std::memory_order_acquire) <= 1 || shares().fetch_sub(1, std::memory_order_acq_rel) <= 1)
            dispose();
    }
    // Number of strings sharing the container. Read with acquire: a string
    // that sees itself alone may then write the text other threads read.
    int32_t getRefCount() const { return shares().load(std::memory_order_acquire); }
    void incRef() = delete;
    void decRef() = delete;

    // A new owned container of capacity c holding the text cut to c - 1 units.
    CQelStringContainer* copyWithCapacity(int c) const;
    // When length + 16 < capacity / 2, reallocates to capacity / 2.
    void shrink();
    // Reallocates to exactly c units (c >= 1), cutting the text to c - 1.
    void setCapacity(int c);

    char16_t* data() const { return m_buffer.getData(); }
    int capacity() const { return m_buffer.size(); }
    bool isOwned() const { return m_inline || m_buffer.isDynamic(); }
    int length() const { return m_length; }
    // Sets the length and writes the terminator; 0 <= n < capacity.
    void setLength(int n)
    {
        m_length = n;
        m_buffer.getData()[n] = 0;
    }

private:
    std::atomic_ref<int32_t> shares() const { return std::atomic_ref<int32_t>(const_cast<int32_t&>(m_refCount)); }
    static_assert(alignof(int32_t) >= std::atomic_ref<int32_t>::required_alignment);

    // createOwned places the container and its first buffer in one block;
    // the class's own delete frees that block whole.
    static void operator delete(void* block) { ::operator delete(block); }

    Array<char16_t> m_buffer;
    int32_t m_length = 0;
    // The buffer is the tail of the container's own block (owned, freed with
    // it); a buffer set later by setCapacity is an array of its own.
    bool m_inline = false;
};

// True when the text lies in the program's own image (its literals and other
// static arrays), which outlives every string. Texts on a stack, on the heap
// or in thread-local storage do not.
bool isProgramStaticText(const char16_t* text);

// Number of code units before the first 0 of a zero-terminated text.
int wideTextLength(const char16_t* text);

class CQelString : public CQelOB {
public:
    // Empty string over the static empty text (capacity 1, not owned).
    CQelString();
    // Shares the source's container.
    CQelString(const CQelString& other);
    // Wraps a string literal in place: no copy of the text, capacity length + 1.
    // Only literals and other static arrays are wrapped; an array on a stack
    // (a function's local array dies with the function) is copied, and so are
    // a pointer and a writable array.
    template <std::size_t N>
    CQelString(const char16_t (&literal)[N]) : CQelString(literal, true)
    {
    }
    template <std::size_t N>
    CQelString(char16_t (&buffer)[N]) : CQelString(static_cast<const char16_t*>(buffer), false)
    {
    }
    // Copies a zero-terminated text into an owned buffer of length + 33 units.
    // A null pointer gives the empty string.
    template <class P>
        requires(std::is_pointer_v<P> && std::same_as<std::remove_cv_t<std::remove_pointer_t<P>>, char16_t>)
    CQelString(P text) : CQelString(static_cast<const char16_t*>(text), false)
    {
    }
    // wrap true: wraps the text in place when it is a static text of the
    // program (isProgramStaticText), else copies it; false: copies it
    // (capacity length + 33). Null gives the empty string.
    CQelString(const char16_t* text, bool wrap);
    // One-character string; the character 0 gives the empty string.
    explicit CQelString(char16_t c);
    // Substring: count units from index; count is cut to the end, an index past
    // the end (or below 0) gives the empty string; count -1 takes the rest.
    CQelString(const CQelString& source, int index, int count);
    ~CQelString() override;

    // A copy, made by the one thread that reaches this string (a member its
    // object changes without a lock, as a text kept for reuse): when this
    // string holds its container alone, the share is counted without an
    // atomic update. A text handed out at every frame or tick costs no
    // locked instruction then; it is released as any copy.
    CQelString ownerCopy() const
    {
        m_container->addShareFromOwner();
        return CQelString(m_container, CountedShare{});
    }

    // Shares the other's container.
    CQelString& operator=(const CQelString& other);
    // Copies the text; null leaves the string unchanged.
    CQelString& operator=(const char16_t* text);
    // One character; 0 gives the empty string.
    CQelString& operator=(char16_t c);
    // Copies a zero-terminated text (null: the empty string).
    void assign(const char16_t* text);
    // Copies exactly n code units, zeros included.
    void assign(const char16_t* text, int n);
    // Length n, every unit a blank (code 32), in a private container.
    void setBlanks(int n);
    // Makes the container private and owned.
    void detach();
    // Makes the container private, owned and large enough for n code units.
    void reserve(int n);

    // --- access
    int length() const { return m_container->length(); }
    const char16_t* c_str() const { return m_container->data(); }
    const char16_t* getBuffer() const { return m_container->data(); }
    // Read-only pointer to the unit at index; no range check, no copy.
    const char16_t* at(int index) const { return m_container->data() + index; }
    // Writable unit at index; makes the container private first. No range check.
    char16_t& operator[](int index);
    int getShareCount() const { return m_container->getRefCount(); }
    int capacity() const { return m_container->capacity(); }
    bool ownsBuffer() const { return m_container->isOwned(); }
    bool isEmpty() const { return length() == 0; }
    // False for an empty string over a text it does not own (the shared empty
    // text of a default string, an empty literal): such a string has no text
    // storage of its own. Watched strings count assigning to or from one as a
    // change.
    bool hasTextStorage() const { return ownsBuffer() || length() > 0; }

    // --- editing
    void append(const CQelString& other);
    void append(const char16_t* text);
    // The first n units of text, stopping early at a 0 among them.
    void append(const char16_t* text, int n);
    // One unit, also the unit 0 (the length grows by one in every case).
    void append(char16_t c);
    // 0 <= index <= length; other indexes change nothing.
    void insert(int index, const CQelString& other);
    // Inserts n units of text as they are (zeros included).
    void insert(int index, int n, const char16_t* text);
    // Removes count units at index; may shrink the buffer.
    void remove(int index, int count);
    // Removes the last n units; nothing when n exceeds the length.
    void removeFromEnd(int n);
    void replaceChar(char16_t from, char16_t to);
    // Replaces every occurrence of search by replacement, left to right, without
    // searching the inserted text again. An empty search changes nothing.
    void replace(const CQelString& search, const CQelString& replacement);
    // Prepends blanks up to width units.
    void padLeft(int width);

    // --- comparison and search (code units as unsigned 16-bit values)
    using CQelOB::equals;
    bool equals(const CQelString& other) const;
    bool operator<(const CQelString& other) const;
    bool startsWith(const CQelString& prefix) const;
    int indexOf(const CQelString& needle) const;
    int indexOf(int start, const CQelString& needle) const;
    int indexOfAny(const char16_t* set) const;
    int indexOfAny(int start, const char16_t* set) const;
    // Last index of any unit of set; the length when none occurs.
    int lastIndexOfAny(const char16_t* set) const;

    // --- substrings, case and trimming
    void copySubstring(CQelString& out, int index, int count) const;
    CQelString lowerCaseCopy() const;
    CQelString upperCaseCopy() const;
    void toLowerCase();
    void toUpperCase();
    CQelString trimLeft() const;
    CQelString trimRight() const;
    CQelString trim() const;

    // --- narrow text at the edges (UTF-8)
    void assignMultiByte(const char* text);
    // A new zero-terminated UTF-8 copy; release it with delete[].
    char* newMultiByteCopy() const;

    // Strings are stored through CStream::writeString / readString instead.
    int read(CStream* /*stream*/, int /*flags*/, int /*version*/) override { return 0; }
    int write(CStream* /*stream*/, int /*flags*/, int /*version*/) override { return 0; }

private:
    // Holds a container whose share for this string is already counted.
    struct CountedShare {};
    CQelString(CQelStringContainer* container, CountedShare) : m_container(container) {}
    // Shares the other container, releases the old one.
    void switchTo(CQelStringContainer* container);
    // Holds a container just made (as its first string), releases the old one.
    void adopt(CQelStringContainer* fresh);
    // Appends n units as they are (the text may lie in this string's buffer).
    void appendUnits(const char16_t* text, int n);

    CQelStringContainer* m_container = nullptr;
};

CQelString operator+(const CQelString& a, const CQelString& b);
CQelString operator+(const CQelString& a, const char16_t* b);
CQelString operator+(const CQelString& a, char16_t b);
CQelString operator+(char16_t a, const CQelString& b);
CQelString operator+(const char16_t* a, const CQelString& b);

inline bool operator==(const CQelString& a, const CQelString& b) { return a.equals(b); }
inline bool operator!=(const CQelString& a, const CQelString& b) { return !a.equals(b); }

// Last index below start at which text holds c; -1 when none. start is cut to
// the text's length.
int lastIndexOfChar(const char16_t* text, int start, char16_t c);
// True when the first n units of both texts match after ASCII upper-casing
// (both texts ending earlier together also matches).
bool equalsIgnoreCaseN(const char16_t* a, const char16_t* b, int n);
// First position of needle in text, comparing after ASCII upper-casing; -1 when
// absent; an empty needle is found at 0.
int indexOfIgnoreCase(const char16_t* text, int textLength, const char16_t* needle, int needleLength);

// ASCII-only case mapping of one code unit.
inline char16_t qelToLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
inline char16_t qelToUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// Writes the text up to its first 0 as UTF-8.
std::ostream& operator<<(std::ostream& out, const CQelString& text);

// Hash of the text (FNV-1a over the code units), for unordered containers.
struct CQelStringHash {
    std::size_t operator()(const CQelString& text) const;
};
