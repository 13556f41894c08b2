// Small hash containers of the voxel and mesh code, where a key (an integer
// position or a packed mesh vertex) is mapped to a small value millions of
// times per second and a table is emptied and refilled for every piece of
// work:
//   CLinearHash<K, V, H, b, probes>  open addressing with a fixed run of linear
//                                    probes, a stamp per slot (clearing is
//                                    O(1)) and an ordered overflow map
//   CNormalHash<K, V, H, b>          the same storage with two candidate slots
//   CModuloHash<T>                   direct-mapped cubic caches per level of
//                                    detail with a generation counter
//   CListHash<K, V, b, H>            chained buckets of owned entries
//   CCheckHash<V, H>                 a stamp-cleared set of two-slot probes
//
// The hasher H supplies the 32-bit hash of a key (static hash(key)); when its
// kAbsolute is true the slot position takes the two's-complement absolute
// value of the hash first. A slot position is (hash & 0x0FFFFFFF) mod n.
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <type_traits>

#include "containers/Array.h"
#include "containers/Array3D.h"
#include "containers/ArrayAccess.h"
#include "containers/NodeList.h"
#include "core/QelOB.h"
#include "math/Vector.h"

// ---------------------------------------------------------------------------
// Hashers.

// h = x + 23 y + 7 z with 32-bit wrap-around.
struct CCacheHash_CIVector3 {
    static constexpr bool kAbsolute = false;
    static uint32_t hash(const CIVector3& k)
    {
        return static_cast<uint32_t>(k.x) + 23u * static_cast<uint32_t>(k.y) + 7u * static_cast<uint32_t>(k.z);
    }
};

// The two-sum hash of packed vertex keys over their 32-bit words (floats by
// their bit patterns): A = w0 + ... + w(n-1), B = n w0 + (n-1) w1 + ... + 1 w(n-1)
// (the sum of the running sums of A); h = (B << 16) | (A & 0xFFFF).
inline uint32_t qelTwoSumHash(const uint32_t* words, int count)
{
    uint32_t a = 0, b = 0;
    for (int i = 0; i < count; ++i) {
        a += words[i];
        b += a;
    }
    return (b << 16) | (a & 0xFFFFu);
}

// Two-sum hasher over the bytes of a plain key of whole 32-bit words.
template <class K>
struct CCacheHash_TwoSum {
    static_assert(sizeof(K) % 4 == 0 && std::is_trivially_copyable_v<K>, "keys of whole 32-bit words");
    static constexpr bool kAbsolute = true;
    static uint32_t hash(const K& k)
    {
        uint32_t words[sizeof(K) / 4];
        std::memcpy(words, &k, sizeof(K));
        return qelTwoSumHash(words, static_cast<int>(sizeof(K) / 4));
    }
};

// A pointer or integer taken as a signed 32-bit number.
template <class V>
struct CCacheHash_ConvertToInt {
    static constexpr bool kAbsolute = true;
    static uint32_t hash(const V& v)
    {
        if constexpr (std::is_pointer_v<V>)
            return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v));
        else
            return static_cast<uint32_t>(v);
    }
};

namespace qel_hash_detail {

template <class H>
constexpr bool absoluteOf()
{
    if constexpr (requires { H::kAbsolute; })
        return H::kAbsolute;
    else
        return false;
}

// (hash & 0x0FFFFFFF), after the absolute value for hashers that ask for it.
template <class H, class K>
inline uint32_t maskedHash(const K& key)
{
    uint32_t h = H::hash(key);
    if constexpr (absoluteOf<H>()) {
        if (static_cast<int32_t>(h) < 0)
            h = 0u - h;
    }
    return h & 0x0FFFFFFFu;
}

// The second candidate of the two-slot tables: (n * ((h * 375) & 0x3FF)) >> 10,
// mod n. The product is taken in 64 bits so that it can never turn negative
// (for tables up to 2^21 slots the result is the same as in 32 bits).
inline uint32_t secondSlot(uint32_t h, uint32_t n)
{
    const uint64_t t = (h * 375u) & 0x3FFu;
    return static_cast<uint32_t>((static_cast<uint64_t>(n) * t) >> 10) % n;
}

// The order of the overflow maps: the key's operator<, else its less(), else
// the bytes of the key.
template <class K>
struct KeyLess {
    bool operator()(const K& a, const K& b) const
    {
        if constexpr (requires { a < b; })
            return a < b;
        else if constexpr (requires { a.less(b); })
            return a.less(b);
        else {
            static_assert(std::is_trivially_copyable_v<K>, "keys without an order are compared by bytes");
            return std::memcmp(&a, &b, sizeof(K)) < 0;
        }
    }
};

} // namespace qel_hash_detail

// ---------------------------------------------------------------------------
// Shared storage of CLinearHash and CNormalHash: a slot table of {element
// index, stamp}, an element store filled through a growing sink, an ordered
// overflow map and the current stamp. A slot is occupied exactly when its
// stamp equals the current stamp.
template <class K, class V, class H, bool b>
class CStampHashBase {
public:
    // Six bytes (the index is read unaligned): the painters' tables hold
    // millions of slots, and a padded slot of eight bytes made them a
    // quarter larger for nothing.
    struct __attribute__((packed, aligned(2))) ArrayElement {
        int32_t index = 0;
        uint16_t stamp = 0;
    };
    static_assert(sizeof(ArrayElement) == 6, "a slot is an index and a stamp");
    struct GrowArrayElement {
        K key;
        V value;
    };

    static constexpr int kStoreStart = 1024;
    static constexpr int kStampLimit = 65000;

    explicit CStampHashBase(int tableSize)
        : m_slots(tableSize), m_elements(kStoreStart), m_appender(&m_elements), m_tableSize(static_cast<uint32_t>(tableSize))
    {
        if (tableSize < kStoreStart)
            resizeStore(tableSize);
    }
    CStampHashBase(const CStampHashBase&) = delete;
    CStampHashBase& operator=(const CStampHashBase&) = delete;

    ~CStampHashBase() { m_overflow.clear(); }

    // Empties the table in O(1): only the stamp, the count and the overflow
    // map change, except once every 65000 clears when the slots are reset.
    void clear()
    {
        ++m_stamp;
        if (m_stamp >= kStampLimit) {
            for (int i = 0; i < m_slots.size(); ++i)
                m_slots[i] = ArrayElement();
            m_stamp = 1;
        }
        // Restart the sink and trim a store that grew large: to the table size
        // when one of the stamp bits 0x04, 0x20, 0x40 is set, else to 64.
        const int keep = (m_stamp & 100) != 0 ? tableSize() : 64;
        m_appender.setSizeAndCount(m_elements.size() > keep ? keep : m_elements.size(), 0);
        m_overflow.clear();
    }

    int tableSize() const { return static_cast<int>(m_tableSize); }
    // Elements stored in slots (not counting the overflow map).
    int getCount() { return m_appender.getCount(); }
    int getOverflowCount() const { return static_cast<int>(m_overflow.size()); }
    int getStamp() const { return m_stamp; }
    int getStoreSize() const { return m_elements.size(); }
    // The slot elements in insertion order.
    const GrowArrayElement& getElement(int i) const { return m_elements[i]; }
    const ArrayElement& getSlot(int i) const { return m_slots[i]; }

protected:
    bool occupied(uint32_t i) const { return m_slots[static_cast<int>(i)].stamp == static_cast<uint16_t>(m_stamp); }
    GrowArrayElement& elementOf(uint32_t i) const { return m_elements[m_slots[static_cast<int>(i)].index]; }

    void take(uint32_t slot, const K& key, const V& value)
    {
        const int index = m_appender.add(GrowArrayElement{key, value});
        ArrayElement& s = m_slots[static_cast<int>(slot)];
        s.index = index;
        s.stamp = static_cast<uint16_t>(m_stamp);
    }

    V* findOverflow(const K& key)
    {
        auto it = m_overflow.find(key);
        return it == m_overflow.end() ? nullptr : &it->second;
    }

    void resizeStore(int n)
    {
        if constexpr (b)
            m_elements.setSizeCopyHighSpeed(n);
        else
            m_elements.setSizeCopy(n);
    }

    Array<ArrayElement> m_slots;
    Array<GrowArrayElement> m_elements;
    QelArrayAccessGrow<GrowArrayElement, b, Array<GrowArrayElement>> m_appender;
    std::map<K, V, qel_hash_detail::KeyLess<K>> m_overflow;
    int32_t m_stamp = 1;
    uint32_t m_tableSize;
};

// Open addressing with `probes` linear probes per key.
template <class K, class V, class H, bool b, int probes = 4>
class CLinearHash : public CStampHashBase<K, V, H, b> {
    using Base = CStampHashBase<K, V, H, b>;

public:
    explicit CLinearHash(int tableSize) : Base(tableSize), m_ceiling(this->m_tableSize) {}
    // A table that starts at tableSize slots and grows toward ceiling: when
    // a key would fill more than a third of the slots, the slot table about
    // doubles and every key is placed again (keys that find no free probe
    // slot there go to the overflow map, overflow keys that find one come
    // back). Work with few keys keeps a small table; a clear keeps the size.
    CLinearHash(int tableSize, int ceiling)
        : Base(tableSize), m_ceiling(ceiling > tableSize ? static_cast<uint32_t>(ceiling) : this->m_tableSize)
    {
    }

    int getCeiling() const { return static_cast<int>(m_ceiling); }

    // The value of key, or null when it is absent. The pointer stays valid
    // until the next add or clear.
    V* find(const K& key)
    {
        uint32_t i = qel_hash_detail::maskedHash<H>(key) % this->m_tableSize;
        for (int p = 0; p < probes; ++p) {
            if (!this->occupied(i))
                return nullptr;
            auto& e = this->elementOf(i);
            if (e.key == key)
                return &e.value;
            if (++i == this->m_tableSize)
                i = 0;
        }
        return this->findOverflow(key);
    }

    V findOr(const K& key, const V& absent)
    {
        V* v = find(key);
        return v ? *v : absent;
    }

    // Stores a key that is known to be absent.
    void add(const K& key, const V& value)
    {
        if (this->m_tableSize < m_ceiling &&
            (uint64_t(this->getCount()) + this->m_overflow.size() + 1) * 3 > uint64_t(this->m_tableSize))
            grow();
        if (!place(key, value))
            this->m_overflow.emplace(key, value);
    }

private:
    // Takes the first free probe slot of key; false when all are taken.
    bool place(const K& key, const V& value)
    {
        uint32_t i = qel_hash_detail::maskedHash<H>(key) % this->m_tableSize;
        for (int p = 0; p < probes; ++p) {
            if (!this->occupied(i)) {
                this->take(i, key, value);
                return true;
            }
            if (++i == this->m_tableSize)
                i = 0;
        }
        return false;
    }

    void grow()
    {
        const uint64_t doubled = uint64_t(this->m_tableSize) * 2 + 1;
        this->m_tableSize = static_cast<uint32_t>(doubled < m_ceiling ? doubled : m_ceiling);
        // Fresh slots carry stamp 0, never the current one: all free.
        this->m_slots.setSize(static_cast<int>(this->m_tableSize));
        // The store is compacted in place: each key that finds a slot moves
        // to the next kept position, the others go to the overflow map.
        const int count = this->getCount();
        int kept = 0;
        for (int j = 0; j < count; ++j) {
            const auto element = this->m_elements[j];
            uint32_t i = qel_hash_detail::maskedHash<H>(element.key) % this->m_tableSize;
            bool placed = false;
            for (int p = 0; p < probes && !placed; ++p) {
                if (!this->occupied(i)) {
                    this->m_elements[kept] = element;
                    this->m_slots[static_cast<int>(i)].index = kept++;
                    this->m_slots[static_cast<int>(i)].stamp = static_cast<uint16_t>(this->m_stamp);
                    placed = true;
                } else if (++i == this->m_tableSize) {
                    i = 0;
                }
            }
            if (!placed)
                this->m_overflow.emplace(element.key, element.value);
        }
        this->m_appender.setSizeAndCount(this->m_elements.size(), kept);
        for (auto it = this->m_overflow.begin(); it != this->m_overflow.end();)
            it = place(it->first, it->second) ? this->m_overflow.erase(it) : std::next(it);
    }

    uint32_t m_ceiling;
};

// Two candidate slots per key: the primary and a scaled secondary position.
template <class K, class V, class H, bool b>
class CNormalHash : public CStampHashBase<K, V, H, b> {
    using Base = CStampHashBase<K, V, H, b>;

public:
    explicit CNormalHash(int tableSize) : Base(tableSize) {}

    V* find(const K& key)
    {
        const uint32_t h = H::hash(key);
        const uint32_t i1 = qel_hash_detail::maskedHash<H>(key) % this->m_tableSize;
        if (!this->occupied(i1))
            return nullptr;
        auto& e1 = this->elementOf(i1);
        if (e1.key == key)
            return &e1.value;
        const uint32_t i2 = qel_hash_detail::secondSlot(h, this->m_tableSize);
        if (!this->occupied(i2))
            return nullptr;
        auto& e2 = this->elementOf(i2);
        if (e2.key == key)
            return &e2.value;
        return this->findOverflow(key);
    }

    V findOr(const K& key, const V& absent)
    {
        V* v = find(key);
        return v ? *v : absent;
    }

    void add(const K& key, const V& value)
    {
        const uint32_t i1 = qel_hash_detail::maskedHash<H>(key) % this->m_tableSize;
        if (!this->occupied(i1)) {
            this->take(i1, key, value);
            return;
        }
        const uint32_t i2 = qel_hash_detail::secondSlot(H::hash(key), this->m_tableSize);
        if (!this->occupied(i2)) {
            this->take(i2, key, value);
            return;
        }
        this->m_overflow.emplace(key, value);
    }
};

// ---------------------------------------------------------------------------
template <class T>
struct CModuloHash_Element {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    // 0: never stored (no generation is 0).
    uint32_t stamp = 0;
    T value;
};

// Ten cubic direct-mapped caches, one per level of detail, addressed by a
// position modulo the cube edge; a generation counter invalidates every entry
// at once.
template <class T>
class CModuloHash : public ReferenceQelOB {
public:
    static constexpr int kLevels = 10;
    using Element = CModuloHash_Element<T>;

    CModuloHash(int edge, int mask) : m_levels(kLevels), m_edge(edge), m_mask(mask)
    {
        for (int l = 0; l < kLevels; ++l)
            m_levels[l].setSize(edge, edge, edge); // elements start cleared
    }

    int getEdge() const { return m_edge; }
    int getMask() const { return m_mask; }
    uint32_t getGeneration() const { return m_generation; }

    Element& entryAt(int level, int x, int y, int z) const
    {
        return m_levels[level].get((x >> level) & m_mask, (y >> level) & m_mask, (z >> level) & m_mask);
    }
    bool isValid(const Element& e, int x, int y, int z) const
    {
        return e.x == x && e.y == y && e.z == z && e.stamp == m_generation;
    }
    void store(Element& e, int x, int y, int z, const T& value)
    {
        e.x = x;
        e.y = y;
        e.z = z;
        e.value = value;
        e.stamp = m_generation;
    }
    // Marks the entries of the position stale from level up to the coarsest.
    void invalidateFrom(int level, int x, int y, int z)
    {
        for (int l = level; l < kLevels; ++l)
            entryAt(l, x, y, z).stamp = m_generation - 1;
    }
    // Wraps in unsigned arithmetic, past 0: cleared entries never count.
    void newGeneration()
    {
        if (++m_generation == 0)
            m_generation = 1;
    }
    void setGeneration(uint32_t generation) { m_generation = generation != 0 ? generation : 1; }

private:
    Array<Array3D<Element>> m_levels;
    int m_edge;
    int m_mask;
    uint32_t m_generation = 1;
};

// ---------------------------------------------------------------------------
// Chained hash: each bucket is an intrusive list of owned entries.
template <class K, class V, bool b, class H>
class CListHash {
public:
    struct OneEntry : public CQelOB {
        CNodeHook<OneEntry> hook;
        K key;
        V value;
        OneEntry(const K& k, const V& v) : key(k), value(v) {}
    };
    using ArrayElement = CNodeList<OneEntry, &OneEntry::hook, NodePolicyOwned>;

    explicit CListHash(int bucketCount = 29) : m_buckets(bucketCount < 1 ? 1 : bucketCount) {}
    CListHash(const CListHash&) = delete;
    CListHash& operator=(const CListHash&) = delete;

    int getBucketCount() const { return m_buckets.size(); }
    int getEntryCount() const { return m_entryCount; }
    // Gives an empty hash a new number of buckets.
    void setBucketCount(int bucketCount)
    {
        if (m_entryCount == 0)
            m_buckets.setSize(bucketCount < 1 ? 1 : bucketCount);
    }
    int bucketIndex(const K& key) const
    {
        return static_cast<int>(qel_hash_detail::maskedHash<H>(key) % static_cast<uint32_t>(m_buckets.size()));
    }
    ArrayElement& bucket(int i) const { return m_buckets[i]; }

    // Appends a new entry to the key's bucket and returns it.
    OneEntry* add(const K& key, const V& value)
    {
        OneEntry* e = new OneEntry(key, value);
        m_buckets[bucketIndex(key)].pushBack(e);
        ++m_entryCount;
        return e;
    }

    // The first entry of the key's bucket with this key and value, or null.
    OneEntry* find(const K& key, const V& value) const
    {
        for (OneEntry* e = m_buckets[bucketIndex(key)].first; e; e = e->hook.next)
            if (e->key == key && e->value == value)
                return e;
        return nullptr;
    }

    // Unhooks and deletes an entry of this hash.
    void remove(OneEntry* e)
    {
        m_buckets[bucketIndex(e->key)].remove(e);
        --m_entryCount;
        delete e;
    }

private:
    Array<ArrayElement> m_buckets;
    int32_t m_entryCount = 0;
};

// ---------------------------------------------------------------------------
// A stamp-cleared set: two candidate slots per value, then an ordered
// overflow set. Slot one is |v| mod n, slot two (n * ((|v| * 375) & 1023)) >> 10.
template <class V, class H = CCacheHash_ConvertToInt<V>>
class CCheckHash {
public:
    struct ArrayElement {
        V value{};
        uint32_t stamp = 0;
    };

    explicit CCheckHash(int slotCount = 29) : m_slots(slotCount < 1 ? 1 : slotCount) {}

    bool contains(const V& v) const
    {
        const uint32_t n = static_cast<uint32_t>(m_slots.size());
        const uint32_t m = absoluteHash(v);
        const ArrayElement& s1 = m_slots[static_cast<int>(m % n)];
        if (s1.stamp != m_stamp)
            return false;
        if (s1.value == v)
            return true;
        const ArrayElement& s2 = m_slots[static_cast<int>(qel_hash_detail::secondSlot(m, n))];
        if (s2.stamp != m_stamp)
            return false;
        if (s2.value == v)
            return true;
        return m_overflow.count(v) != 0;
    }

    // Does not test whether the value is there already.
    void insert(const V& v)
    {
        const uint32_t n = static_cast<uint32_t>(m_slots.size());
        const uint32_t m = absoluteHash(v);
        ArrayElement& s1 = m_slots[static_cast<int>(m % n)];
        if (s1.stamp != m_stamp) {
            s1.value = v;
            s1.stamp = m_stamp;
            return;
        }
        ArrayElement& s2 = m_slots[static_cast<int>(qel_hash_detail::secondSlot(m, n))];
        if (s2.stamp != m_stamp) {
            s2.value = v;
            s2.stamp = m_stamp;
            return;
        }
        m_overflow.insert(v);
    }

    // Empties the set by moving to the next stamp.
    void clear()
    {
        if (++m_stamp == 0) { // wrapped: old stamps could match again
            for (int i = 0; i < m_slots.size(); ++i)
                m_slots[i].stamp = 0;
            m_stamp = 1;
        }
        m_overflow.clear();
    }
    uint32_t getStamp() const { return m_stamp; }

private:
    static uint32_t absoluteHash(const V& v)
    {
        uint32_t h = H::hash(v);
        if (static_cast<int32_t>(h) < 0)
            h = 0u - h;
        return h;
    }

    Array<ArrayElement> m_slots;
    std::set<V> m_overflow;
    uint32_t m_stamp = 1;
};
