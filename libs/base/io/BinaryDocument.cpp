/*
 * Stores a tree of named, typed properties in a binary form and reads it back. Node and property
 * names live in one table owned by the document, and the tree refers to them by position, so the
 * table is written before the root record and its positions must not shift. Saving walks the tree
 * recursively after a depth test. Loading runs through a reader whose failure flag sticks, builds
 * fresh names and nodes beside the current ones, and swaps them in at the end. Nodes own their
 * children and properties in lists, with maps of plain pointers beside them for lookup by name
 * position.
 */
#include "io/BinaryDocument.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/Endian.h"
#include "core/Log.h"
#include "io/FileStream.h"
#include "io/MemoryStream.h"
#include "io/Stream.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"

namespace {

constexpr int32_t kVersion = 12;

// Builds the lookup key from pointer and length rather than up to a terminator, so a name holding
// a zero character keeps its full text and stays distinct from its shorter prefix.
std::u16string key(const CQelString& s)
{
    return std::u16string(s.c_str(), static_cast<size_t>(s.length()));
}

void putRaw(CStream* stream, const void* data, int n)
{
    // An empty block has nothing to write, and the data pointer of an empty vector may be null, so
    // the stream is not called at all in that case.
    if (n > 0)
        stream->write(data, n);
}

void putInt(CStream* stream, int32_t v)
{
    uint8_t b[4];
    qel_le::put<int32_t>(b, v);
    putRaw(stream, b, 4);
}

void putFloat(CStream* stream, float v)
{
    uint8_t b[4];
    qel_le::put<float>(b, v);
    putRaw(stream, b, 4);
}

// Writes the length in 16-bit units, then the units. Prefix and text go into one buffer so that
// the stream sees a single write; "root" becomes 4 + 2 * 4 = 12 bytes. getString is the
// counterpart and must change with it.
void putString(CStream* stream, const CQelString& s)
{
    std::vector<uint8_t> b(4 + 2 * static_cast<size_t>(s.length()));
    qel_le::put<int32_t>(b.data(), s.length());
    for (int i = 0; i < s.length(); ++i)
        qel_le::put<uint16_t>(b.data() + 4 + 2 * i, static_cast<uint16_t>(s.c_str()[i]));
    putRaw(stream, b.data(), static_cast<int>(b.size()));
}

// Longest block read from the stream in one call: strings and data blocks
// grow step by step with what actually arrives, so a length that claims more
// than the stream holds costs no more than the bytes that are there.
constexpr int64_t kReadStep = 64 * 1024;

// The bytes a stream can still deliver when it knows its size (memory
// streams); unknown (the largest value) for the others.
int64_t knownRemaining(CStream* stream)
{
    // A size of 0 counts as unknown, so an empty stream gets the largest value and fails on its
    // first read instead. With size 100 and read position 40 the result is 60; a position past the
    // end gives 0, not a negative number.
    if (stream->getSize() > 0)
        return std::max<int64_t>(0, stream->getSize() - stream->tellRead());
    return std::numeric_limits<int64_t>::max();
}

} // namespace

// Reads the file format field by field. Every count, length and index is
// checked against the bytes the stream can still hold (when it tells) and
// against the name table; nothing is allocated ahead of the bytes that
// arrive. The first fault stops the reading and marks it failed.
struct CXQelReader {
    CStream* stream;
    // Upper bound on the bytes still to come. It shrinks only after a complete read and stays
    // practically unlimited for streams that do not tell their size.
    int64_t remaining;
    // Once false it stays false, and further reads return zero values without touching the stream.
    // This lets callers chain several reads and test the flag once afterwards.
    bool ok = true;
    // Stays 0 until the caller knows the name table, and until then validName refuses every index.
    int nameCount = 0;

    // Fills out completely or fails. A stream may deliver less than asked, so the loop goes on
    // until n bytes are there; a return of 0 or less before that counts as truncated data. On
    // failure the buffer may be partly filled and must not be used.
    bool bytes(void* out, int64_t n)
    {
        if (!ok || n < 0 || n > remaining) {
            ok = false;
            return false;
        }
        auto* at = static_cast<uint8_t*>(out);
        int64_t done = 0;
        while (done < n) {
            // Limiting the request to one step also keeps the value within int, whatever the
            // 64-bit n is.
            const int want = static_cast<int>(std::min<int64_t>(n - done, kReadStep));
            const int got = stream->read(at + done, want);
            if (got <= 0) {
                ok = false;
                return false;
            }
            done += got;
        }
        remaining -= n;
        return true;
    }
    // Returns 0 on failure, which is also a legal stored value, so callers for whom 0 means
    // something have to look at ok as well.
    int32_t getInt()
    {
        uint8_t b[4] = {0, 0, 0, 0};
        if (!bytes(b, 4))
            return 0;
        return qel_le::get<int32_t>(b);
    }
    float getFloat()
    {
        uint8_t b[4] = {0, 0, 0, 0};
        if (!bytes(b, 4))
            return 0.0f;
        return qel_le::get<float>(b);
    }
    double getDouble()
    {
        uint8_t b[8] = {0};
        if (!bytes(b, 8))
            return 0.0;
        return qel_le::get<double>(b);
    }
    // Refuses a negative count and one that cannot fit in what is known to
    // be left, at itemSize bytes each.
    int32_t getCount(int itemSize)
    {
        int32_t n = getInt();
        // The product is formed in 64 bits, so a huge count cannot wrap around and pass. With 100
        // bytes left and 12 bytes per item, 8 items (96) are accepted and 9 (108) are refused.
        // When the remaining size is unknown, the limit comes from the reads themselves.
        if (!ok || n < 0 || static_cast<int64_t>(n) * itemSize > remaining) {
            ok = false;
            return 0;
        }
        return n;
    }
    // n bytes, taken in steps; the block grows only with what arrived.
    bool block(std::vector<uint8_t>& out, int64_t n)
    {
        out.clear();
        while (ok && static_cast<int64_t>(out.size()) < n) {
            const size_t have = out.size();
            const int64_t take = std::min<int64_t>(n - static_cast<int64_t>(have), kReadStep);
            out.resize(have + static_cast<size_t>(take));
            // The result needs no test here: a failed read clears ok, which ends the loop and
            // becomes the return value. A block of 150000 bytes arrives as 65536, 65536 and 18928.
            bytes(out.data() + have, take);
        }
        return ok;
    }
    CQelString getString()
    {
        // The prefix counts 16-bit units, not bytes, hence two bytes per item in the check and the
        // doubled length for the block.
        int32_t n = getCount(2);
        std::vector<uint8_t> raw;
        if (!ok || !block(raw, static_cast<int64_t>(n) * 2))
            return CQelString();
        std::u16string text(static_cast<size_t>(n), u'\0');
        for (int32_t i = 0; i < n; ++i)
            text[static_cast<size_t>(i)] = static_cast<char16_t>(qel_le::get<uint16_t>(raw.data() + 2 * i));
        CQelString s;
        s.assign(text.data(), n);
        return s;
    }
    bool validName(int64_t index) const { return index >= 0 && index < nameCount; }

    void readNode(CXQelNode* node, std::vector<int32_t>& usage, int depth);
};

// Reads one record and, recursively, its children: name index, property count, properties, child
// count, children. On failure it returns with ok cleared and node partly filled, so callers pass a
// node they can throw away. Name uses are counted in usage rather than in the document, which
// keeps the real counts untouched until the whole read has succeeded.
void CXQelReader::readNode(CXQelNode* node, std::vector<int32_t>& usage, int depth)
{
    // The top node has depth 0 and MaxDepth itself is still accepted, the same counting as in
    // deeperThan, so whatever passes the test on saving also passes here. The limit bounds the
    // recursion on nested input.
    if (depth > CXQelDocument::MaxDepth) {
        ok = false;
        return;
    }
    int32_t nameIndex = getInt();
    // Has to come before the index is used, because usage has exactly nameCount entries.
    if (!ok || !validName(nameIndex)) {
        ok = false;
        return;
    }
    node->m_nameIndex = nameIndex;
    ++usage[static_cast<size_t>(nameIndex)];
    // A property takes at least the 4 bytes of its tag word, which gives the smallest item size
    // for the count.
    int32_t propCount = getCount(4);
    for (int32_t i = 0; ok && i < propCount; ++i) {
        uint32_t word = static_cast<uint32_t>(getInt());
        if (!ok)
            return;
        // The low 24 bits hold the name index and the top byte the tag: 0x03000005 is tag 3 with
        // name 5. The tag is shifted as a signed value, so a top byte of 0xFF gives -1 and not
        // 255.
        int32_t index = static_cast<int32_t>(word & 0x00FFFFFFu);
        int tag = static_cast<int32_t>(word) >> 24;
        if (tag < XPROP_STRING || tag > XPROP_VECTOR)
            continue; // an unknown tag carries no value
        if (!validName(index)) {
            ok = false;
            return;
        }
        ++usage[static_cast<size_t>(index)];
        std::unique_ptr<CBaseProp> prop;
        switch (tag) {
        case XPROP_STRING:
            prop = std::make_unique<CStringProp>(index, getString());
            break;
        case XPROP_DATA: {
            int32_t n = getCount(1);
            std::vector<uint8_t> data;
            // After a refused length the block is left empty; the property is still built, but the
            // test below the switch drops it.
            if (ok)
                block(data, n);
            prop = std::make_unique<CDataProp>(index, std::move(data));
            break;
        }
        case XPROP_BOOL: {
            uint8_t b = 0;
            bytes(&b, 1);
            prop = std::make_unique<CBoolProp>(index, b != 0);
            break;
        }
        case XPROP_CODE: {
            uint8_t b[16] = {0};
            bytes(b, 16);
            prop = std::make_unique<CCodeProp>(index, SCode::fromBytes(b));
            break;
        }
        case XPROP_VECTOR4: {
            // Separate declarators are evaluated in order, so the components are read as x, y, z,
            // w. Passing the four calls straight to the constructor in parentheses would leave
            // their order open.
            float x = getFloat(), y = getFloat(), z = getFloat(), w = getFloat();
            prop = std::make_unique<CVector4Prop>(index, CVector4(x, y, z, w));
            break;
        }
        case XPROP_INT:
            prop = std::make_unique<CIntProp>(index, getInt());
            break;
        case XPROP_DOUBLE:
            prop = std::make_unique<CDoubleProp>(index, getDouble());
            break;
        case XPROP_FLOAT:
            prop = std::make_unique<CFloatProp>(index, getFloat());
            break;
        case XPROP_VECTOR: {
            float x = getFloat(), y = getFloat(), z = getFloat();
            prop = std::make_unique<CVectorProp>(index, CVector3(x, y, z));
            break;
        }
        }
        // One test covers the value reads of all cases above, so a property built from a failed
        // read never reaches the node.
        if (!ok)
            return;
        // The map keeps a plain pointer to an object owned by the list, and moving the unique_ptr
        // does not move the object. If a name repeats in a record, both properties stay in the
        // list and lookups find the last one.
        node->m_propertyIndex[index] = prop.get();
        node->m_properties.push_back(std::move(prop));
    }
    // The smallest child is 12 bytes: a name index, a property count of 0 and a child count of 0.
    int32_t childCount = getCount(12);
    for (int32_t i = 0; ok && i < childCount; ++i) {
        auto child = std::make_unique<CXQelNode>(node->doc(), node);
        readNode(child.get(), usage, depth + 1);
        if (!ok)
            return;
        node->m_childIndex[child->m_nameIndex] = child.get();
        node->m_children.push_back(std::move(child));
    }
}

// ---------------------------------------------------------------- CXQelNode

CXQelNode::CXQelNode(CXQelDocument* document, CXQelNode* parent) : CXNode(document, parent) {}

CXQelNode::~CXQelNode()
{
    // Taken apart level by level, so that destroying a deep tree needs no
    // deep recursion.
    m_childIndex.clear();
    std::vector<std::unique_ptr<CXQelNode>> pending = std::move(m_children);
    while (!pending.empty()) {
        std::unique_ptr<CXQelNode> node = std::move(pending.back());
        pending.pop_back();
        // The children leave the node before it is destroyed at the end of this pass, so its own
        // destructor finds nothing left to descend into.
        for (auto& child : node->m_children)
            pending.push_back(std::move(child));
        node->m_children.clear();
        node->m_childIndex.clear();
    }
}

// Tells whether any node lies more than levels below this one, which itself counts as 0; with
// levels 0, a single child is enough for true. It uses an explicit list instead of recursion, so
// it can measure trees too deep for the recursive writer.
bool CXQelNode::deeperThan(int levels) const
{
    std::vector<std::pair<const CXQelNode*, int>> pending{{this, 0}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > levels)
            return true;
        for (const auto& child : node->m_children)
            pending.emplace_back(child.get(), depth + 1);
    }
    return false;
}

CXQelDocument* CXQelNode::doc() const
{
    return static_cast<CXQelDocument*>(m_document);
}

int CXQelNode::write(CStream* stream, int flags, int version)
{
    // A record nested deeper than the reader takes is not written at all.
    if (deeperThan(CXQelDocument::MaxDepth))
        return XDOC_CANNOT_WRITE;
    writeRecord(stream, flags, version);
    return 0;
}

// Writes the layout that readNode expects, so the two must change together. It recurses without a
// depth test of its own and relies on write or saveToStream having made one. The flags and version
// are handed on to the children but do not alter the layout.
void CXQelNode::writeRecord(CStream* stream, int flags, int version) const
{
    putInt(stream, m_nameIndex);
    putInt(stream, static_cast<int32_t>(m_properties.size()));
    for (const auto& p : m_properties) {
        // Packs tag and name index into one word, the reverse of the split in readNode: tag 3 with
        // name 5 gives 0x03000005. Only 24 bits are there for the index.
        uint32_t word = (static_cast<uint32_t>(p->getTag()) << 24) | (static_cast<uint32_t>(p->m_nameIndex) & 0x00FFFFFFu);
        putInt(stream, static_cast<int32_t>(word));
        switch (p->getTag()) {
        case XPROP_STRING:
            putString(stream, static_cast<CStringProp*>(p.get())->m_value);
            break;
        case XPROP_DATA: {
            const auto& d = static_cast<CDataProp*>(p.get())->m_value;
            putInt(stream, static_cast<int32_t>(d.size()));
            putRaw(stream, d.data(), static_cast<int>(d.size()));
            break;
        }
        case XPROP_BOOL: {
            uint8_t b = static_cast<CBoolProp*>(p.get())->m_value ? 1 : 0;
            putRaw(stream, &b, 1);
            break;
        }
        case XPROP_CODE: {
            uint8_t b[16];
            static_cast<CCodeProp*>(p.get())->m_value.toBytes(b);
            putRaw(stream, b, 16);
            break;
        }
        case XPROP_VECTOR4: {
            const CVector4& v = static_cast<CVector4Prop*>(p.get())->m_value;
            putFloat(stream, v.x);
            putFloat(stream, v.y);
            putFloat(stream, v.z);
            putFloat(stream, v.w);
            break;
        }
        case XPROP_INT:
            putInt(stream, static_cast<CIntProp*>(p.get())->m_value);
            break;
        case XPROP_DOUBLE: {
            uint8_t b[8];
            qel_le::put<double>(b, static_cast<CDoubleProp*>(p.get())->m_value);
            putRaw(stream, b, 8);
            break;
        }
        case XPROP_FLOAT:
            putFloat(stream, static_cast<CFloatProp*>(p.get())->m_value);
            break;
        case XPROP_VECTOR: {
            const CVector3& v = static_cast<CVectorProp*>(p.get())->m_value;
            putFloat(stream, v.x);
            putFloat(stream, v.y);
            putFloat(stream, v.z);
            break;
        }
        }
    }
    putInt(stream, static_cast<int32_t>(m_children.size()));
    for (const auto& c : m_children)
        c->writeRecord(stream, flags, version);
}

int CXQelNode::read(CStream* stream, int /*flags*/, int /*version*/)
{
    // Reads a node record into this node, checked as in a document load; on
    // a damaged record the node keeps its content.
    CXQelReader reader{stream, knownRemaining(stream)};
    reader.nameCount = doc()->getNameCount();
    std::vector<int32_t> usage(static_cast<size_t>(reader.nameCount), 0);
    CXQelNode fresh(doc(), static_cast<CXQelNode*>(m_parent));
    reader.readNode(&fresh, usage, 0);
    if (!reader.ok)
        return 0;
    takeContentFrom(fresh);
    // The counts are added only after success, since the record's names join those already in use
    // elsewhere in the document.
    for (int i = 0; i < reader.nameCount; ++i)
        doc()->m_names[static_cast<size_t>(i)]->m_usage += usage[static_cast<size_t>(i)];
    return 0;
}

// Replaces name, properties and children with those of other and leaves other empty. This node
// keeps its address and its own parent, so pointers to it stay valid, while pointers to its former
// children and properties do not. The moved maps remain correct because the objects they point to
// stay where they are.
void CXQelNode::takeContentFrom(CXQelNode& other)
{
    m_nameIndex = other.m_nameIndex;
    m_children = std::move(other.m_children);
    m_properties = std::move(other.m_properties);
    m_propertyIndex = std::move(other.m_propertyIndex);
    m_childIndex = std::move(other.m_childIndex);
    other.m_children.clear();
    other.m_properties.clear();
    other.m_propertyIndex.clear();
    other.m_childIndex.clear();
    // Only direct children need a new parent; deeper nodes point to parents that did not move.
    for (auto& c : m_children)
        c->m_parent = this;
}

void CXQelNode::setName(const CQelString& name)
{
    doc()->releaseName(m_nameIndex);
    m_nameIndex = doc()->addName(name);
}

CQelString CXQelNode::getName()
{
    return doc()->getNameAt(m_nameIndex);
}

CBaseProp* CXQelNode::findProperty(int32_t nameIndex) const
{
    auto it = m_propertyIndex.find(nameIndex);
    return it == m_propertyIndex.end() ? nullptr : it->second;
}

// Finds a property by name without adding the name to the table. A name unknown to the document
// and one this node does not use both give null.
CBaseProp* CXQelNode::lookup(const CQelString& name) const
{
    int index = doc()->indexOfName(name);
    return index < 0 ? nullptr : findProperty(index);
}

// Overwrites an existing property only if it has the same type; otherwise it throws and leaves the
// old value as it was. A name already in the table but not on this node falls through to the
// creation below with its existing index.
template <class P, class T>
void CXQelNode::setValue(const CQelString& name, const T& value)
{
    int index = doc()->indexOfName(name);
    if (index >= 0) {
        if (CBaseProp* found = findProperty(index)) {
            auto* typed = dynamic_cast<P*>(found);
            if (!typed)
                throw CQelTypeException();
            typed->m_value = value;
            return;
        }
    } else {
        index = doc()->addName(name);
    }
    auto prop = std::make_unique<P>(index, value);
    // List and map have to be filled together: the list owns and is what gets saved, the map is
    // what lookups use.
    m_propertyIndex[index] = prop.get();
    m_properties.push_back(std::move(prop));
}

template <class P, class T>
T CXQelNode::getValue(const CQelString& name, const T& def) const
{
    // dynamic_cast turns a null pointer into null, so a missing property and one of another type
    // both give the default.
    auto* typed = dynamic_cast<P*>(lookup(name));
    return typed ? typed->m_value : def;
}

// These accessors differ only in the property class they name, and numbers are not converted
// between types. After setPropInt("a", 5), getPropFloat("a", 1.0f) returns 1.0f and
// setPropFloat("a", 2.0f) throws.
void CXQelNode::setPropBool(const CQelString& name, bool value) { setValue<CBoolProp>(name, value); }
bool CXQelNode::getPropBool(const CQelString& name, bool def) { return getValue<CBoolProp>(name, def); }
void CXQelNode::setPropInt(const CQelString& name, int value) { setValue<CIntProp>(name, static_cast<int32_t>(value)); }
int CXQelNode::getPropInt(const CQelString& name, int def) { return getValue<CIntProp>(name, static_cast<int32_t>(def)); }
void CXQelNode::setPropFloat(const CQelString& name, float value) { setValue<CFloatProp>(name, value); }
float CXQelNode::getPropFloat(const CQelString& name, float def) { return getValue<CFloatProp>(name, def); }
void CXQelNode::setPropDouble(const CQelString& name, double value) { setValue<CDoubleProp>(name, value); }

double CXQelNode::getPropDouble(const CQelString& name, double def)
{
    // Unlike the other getters this one also accepts a float property, since widening to double
    // loses nothing. An int property still gives the default.
    CBaseProp* found = lookup(name);
    if (auto* d = dynamic_cast<CDoubleProp*>(found))
        return d->m_value;
    if (auto* f = dynamic_cast<CFloatProp*>(found))
        return f->m_value;
    return def;
}

void CXQelNode::setPropCode(const CQelString& name, const SCode& value) { setValue<CCodeProp>(name, value); }
SCode CXQelNode::getPropCode(const CQelString& name, const SCode& def) { return getValue<CCodeProp>(name, def); }
void CXQelNode::setPropVector(const CQelString& name, const CVector3& value) { setValue<CVectorProp>(name, value); }
CVector3 CXQelNode::getPropVector(const CQelString& name, const CVector3& def) { return getValue<CVectorProp>(name, def); }
void CXQelNode::setPropVector4(const CQelString& name, const CVector4& value) { setValue<CVector4Prop>(name, value); }
CVector4 CXQelNode::getPropVector4(const CQelString& name, const CVector4& def) { return getValue<CVector4Prop>(name, def); }
void CXQelNode::setPropString(const CQelString& name, const CQelString& value) { setValue<CStringProp>(name, value); }
CQelString CXQelNode::getPropString(const CQelString& name, const CQelString& def) { return getValue<CStringProp>(name, def); }

int CXQelNode::getPropDataSize(const CQelString& name)
{
    auto* d = dynamic_cast<CDataProp*>(lookup(name));
    return d ? static_cast<int>(d->m_value.size()) : 0;
}

// Stores its own copy of the bytes. A null pointer or a length of 0 or less stores an empty block,
// which exists as a property but has size 0.
void CXQelNode::setPropBinary(const CQelString& name, const void* data, int length)
{
    std::vector<uint8_t> bytes;
    if (data && length > 0)
        bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    setValue<CDataProp>(name, bytes);
}

// If *buffer is null, a block is allocated with new[], handed to the caller to free with delete[],
// and *length receives the stored size. Otherwise *length is read as the room in the caller's
// buffer: with 20 bytes stored and room for 8, the first 8 are copied. A missing property or one
// of another type gives false and leaves both arguments alone.
bool CXQelNode::getPropBinary(const CQelString& name, void** buffer, int* length)
{
    auto* d = dynamic_cast<CDataProp*>(lookup(name));
    if (!d || !buffer || !length)
        return false;
    int stored = static_cast<int>(d->m_value.size());
    if (!*buffer) {
        *buffer = new unsigned char[static_cast<size_t>(std::max(stored, 1))];
        *length = stored;
    }
    // Never more than the caller's room, never more than the stored block.
    int n = std::min(std::max(*length, 0), stored);
    if (n > 0)
        std::memcpy(*buffer, d->m_value.data(), static_cast<size_t>(n));
    return true;
}

bool CXQelNode::propExists(const CQelString& name)
{
    return lookup(name) != nullptr;
}

// Copies properties and subtree through the general node interface, by name and not by index,
// because the target may belong to a document with a different name table. Content is added to
// what the target already has, and the target's own name is left alone.
void CXQelNode::copyContentTo(CXNode& target)
{
    for (const std::unique_ptr<CBaseProp>& prop : m_properties) {
        const CQelString name = doc()->getNameAt(prop->m_nameIndex);
        switch (prop->getTag()) {
        case XPROP_STRING:
            target.setPropString(name, static_cast<CStringProp*>(prop.get())->m_value);
            break;
        case XPROP_DATA: {
            const std::vector<uint8_t>& bytes = static_cast<CDataProp*>(prop.get())->m_value;
            target.setPropBinary(name, bytes.data(), static_cast<int>(bytes.size()));
            break;
        }
        case XPROP_BOOL:
            target.setPropBool(name, static_cast<CBoolProp*>(prop.get())->m_value);
            break;
        case XPROP_CODE:
            target.setPropCode(name, static_cast<CCodeProp*>(prop.get())->m_value);
            break;
        case XPROP_VECTOR4:
            target.setPropVector4(name, static_cast<CVector4Prop*>(prop.get())->m_value);
            break;
        case XPROP_INT:
            target.setPropInt(name, static_cast<CIntProp*>(prop.get())->m_value);
            break;
        case XPROP_DOUBLE:
            target.setPropDouble(name, static_cast<CDoubleProp*>(prop.get())->m_value);
            break;
        case XPROP_FLOAT:
            target.setPropFloat(name, static_cast<CFloatProp*>(prop.get())->m_value);
            break;
        case XPROP_VECTOR:
            target.setPropVector(name, static_cast<CVectorProp*>(prop.get())->m_value);
            break;
        default:
            break;
        }
    }
    for (const std::unique_ptr<CXQelNode>& child : m_children)
        child->copyContentTo(*target.addNode(child->getName()));
}

// Adds a child at the end and returns a pointer that the parent still owns. The name is set first
// because the map needs its index. Children may share a name; getNodeByName then finds the one
// added last.
CXNode* CXQelNode::addNode(const CQelString& name)
{
    auto child = std::make_unique<CXQelNode>(doc(), this);
    child->setName(name);
    CXQelNode* raw = child.get();
    m_childIndex[raw->m_nameIndex] = raw;
    m_children.push_back(std::move(child));
    return raw;
}

CXNode* CXQelNode::getNodeByName(const CQelString& name)
{
    int index = doc()->indexOfName(name);
    if (index < 0)
        return nullptr;
    auto it = m_childIndex.find(index);
    return it == m_childIndex.end() ? nullptr : it->second;
}

// Removes one child and its whole subtree. The position must be valid, which callers ensure.
void CXQelNode::destroyChildAt(size_t position)
{
    CXQelNode* child = m_children[position].get();
    auto it = m_childIndex.find(child->m_nameIndex);
    // Another child of the same name may hold the map entry. With two children "a", the entry
    // points to the second, so destroying the first must leave it in place.
    if (it != m_childIndex.end() && it->second == child)
        m_childIndex.erase(it);
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(position));
}

void CXQelNode::deleteNode(const CQelString& name)
{
    int index = doc()->indexOfName(name);
    if (index < 0)
        return;
    auto it = m_childIndex.find(index);
    if (it == m_childIndex.end())
        return;
    m_childIndex.erase(it);
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i]->m_nameIndex == index) {
            destroyChildAt(i);
            return;
        }
    }
}

void CXQelNode::deleteItem(int index)
{
    if (index < 0 || index >= getChildCount())
        return;
    destroyChildAt(static_cast<size_t>(index));
}

// Compares addresses, not names, and does nothing if the node is not a direct child. After a match
// the child is destroyed and the caller's pointer must not be used again.
void CXQelNode::remove(CXNode* child)
{
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i].get() == child) {
            destroyChildAt(i);
            return;
        }
    }
}

void CXQelNode::removeProperty(const CQelString& name)
{
    int index = doc()->indexOfName(name);
    if (index < 0)
        return;
    auto it = m_propertyIndex.find(index);
    if (it == m_propertyIndex.end())
        return;
    // The pointer is kept because the map entry goes first, and the list is then searched for the
    // same object. Erasing it there destroys the property.
    CBaseProp* prop = it->second;
    m_propertyIndex.erase(it);
    m_properties.erase(std::remove_if(m_properties.begin(), m_properties.end(),
                                      [prop](const std::unique_ptr<CBaseProp>& p) { return p.get() == prop; }),
                       m_properties.end());
}

CXNode* CXQelNode::getChild(int index)
{
    if (index < 0 || index >= getChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

void CXQelNode::clearNodes()
{
    // The map goes first so that it never holds pointers to destroyed children.
    m_childIndex.clear();
    m_children.clear();
}

void CXQelNode::clearProperties()
{
    m_propertyIndex.clear();
    m_properties.clear();
}

// ------------------------------------------------------------ CXQelDocument

CXQelDocument::CXQelDocument()
{
    // The root is created while the name table is empty, so the release inside setName changes
    // nothing and "root" takes index 0 with a count of 1.
    auto* root = new CXQelNode(this, nullptr);
    m_root = root;
    root->setName(CQelString(u"root"));
}

CXQelDocument::~CXQelDocument()
{
    // The document owns the root through a plain pointer. It is deleted here in the body, while
    // the name table still exists.
    delete m_root;
    m_root = nullptr;
}

// Returns the position of a name and counts one more use, or appends it with a count of 1. With
// three names in the table, a new one gets index 3. Every call that counts a use is meant to be
// balanced by releaseName.
int CXQelDocument::addName(const CQelString& name)
{
    auto it = m_lookup.find(key(name));
    if (it != m_lookup.end() && it->second != -1) {
        ++m_names[static_cast<size_t>(it->second)]->m_usage;
        return it->second;
    }
    int index = static_cast<int>(m_names.size());
    m_names.push_back(std::make_unique<CXName>(name, 1));
    m_lookup[key(name)] = index;
    return index;
}

// Gives -1 for an unknown name and neither adds the name nor counts a use, so it suits pure
// queries.
int CXQelDocument::indexOfName(const CQelString& name) const
{
    auto it = m_lookup.find(key(name));
    return it == m_lookup.end() ? -1 : it->second;
}

CXName* CXQelDocument::acquireName(int index)
{
    if (index < 0 || index >= getNameCount())
        return nullptr;
    CXName* entry = m_names[static_cast<size_t>(index)].get();
    ++entry->m_usage;
    return entry;
}

CQelString CXQelDocument::getNameAt(int index) const
{
    if (index < 0 || index >= getNameCount())
        return CQelString();
    return m_names[static_cast<size_t>(index)]->m_name;
}

// Only the way from text to position is removed. Nodes that store the index can still get the
// text, while adding the same name again creates a new entry at the end.
void CXQelDocument::removeName(const CQelString& name)
{
    auto it = m_lookup.find(key(name));
    if (it == m_lookup.end())
        return;
    // Read before the erase, which invalidates the iterator.
    int index = it->second;
    m_lookup.erase(it);
    releaseName(index);
}

void CXQelDocument::releaseName(int index)
{
    // Entries stay in place when their count reaches 0: nodes and records
    // store positions, so the table never shifts.
    if (index >= 0 && index < getNameCount())
        --m_names[static_cast<size_t>(index)]->m_usage;
}

int CXQelDocument::getNameUsage(int index) const
{
    return index >= 0 && index < getNameCount() ? m_names[static_cast<size_t>(index)]->m_usage : 0;
}

int CXQelDocument::saveToStream(CStream* stream)
{
    // A tree the reader would refuse is not written at all.
    if (static_cast<CXQelNode*>(m_root)->deeperThan(MaxDepth)) {
        qelLogLine(std::string_view("binary document: nodes nested deeper than a document may be, not saved"));
        return XDOC_CANNOT_WRITE;
    }
    putRaw(stream, "QelX", 4);
    putInt(stream, 0);
    putInt(stream, kVersion);
    putInt(stream, static_cast<int32_t>(m_names.size()));
    // Names with a use count of 0 are written too; leaving them out would shift the positions
    // stored in the nodes.
    for (const auto& n : m_names)
        putString(stream, n->m_name);
    static_cast<CXQelNode*>(m_root)->writeRecord(stream, 0, kVersion);
    return XDOC_OK;
}

int CXQelDocument::loadFromStream(CStream* stream)
{
    if (!stream)
        return XDOC_CANNOT_LOAD;
    return load(stream, knownRemaining(stream));
}

// Shared by stream and file loading; remaining is the largest number of bytes the caller expects.
// On any result other than XDOC_OK the names and tree are as they were before.
int CXQelDocument::load(CStream* stream, int64_t remaining)
{
    CXQelReader reader{stream, remaining};
    char magic[4] = {0, 0, 0, 0};
    reader.bytes(magic, 4);
    if (!reader.ok || std::memcmp(magic, "QelX", 4) != 0)
        return XDOC_WRONG_HEADER;
    // A failed read also returns 0, which would look like the expected value, so ok is tested too.
    if (reader.getInt() != 0 || !reader.ok)
        return XDOC_WRONG_HEADER;
    if (reader.getInt() != kVersion || !reader.ok)
        return XDOC_WRONG_HEADER;
    int32_t count = reader.getInt();
    if (!reader.ok)
        return XDOC_WRONG_HEADER;
    if (count <= 0)
        return XDOC_NO_NAMES;
    // Even an empty name takes 4 bytes for its length. With 3000 bytes left, a count of 1000 would
    // need at least 4000 and is refused.
    if (static_cast<int64_t>(count) * 4 > reader.remaining) {
        qelLogLine(std::string_view("binary document: name count exceeds the data"));
        return XDOC_DAMAGED;
    }
    // Everything is read into fresh structures first; the document changes
    // only when the whole file was read.
    std::vector<std::unique_ptr<CXName>> names;
    std::map<std::u16string, int> lookup;
    for (int32_t i = 0; i < count && reader.ok; ++i) {
        CQelString text = reader.getString();
        if (!reader.ok)
            break;
        // If a name occurs twice, both entries keep their position and the lookup leads to the
        // later one.
        lookup[key(text)] = i;
        names.push_back(std::make_unique<CXName>(text, 0));
    }
    // Sized only now that every name has arrived.
    std::vector<int32_t> usage(reader.ok ? static_cast<size_t>(count) : 0, 0);
    // Must be set before the nodes are read, since their name indexes are tested against it.
    reader.nameCount = count;
    CXQelNode fresh(this, nullptr);
    if (reader.ok)
        reader.readNode(&fresh, usage, 0);
    if (!reader.ok) {
        qelLogLine(std::string_view("binary document: damaged or truncated data, nothing loaded"));
        return XDOC_DAMAGED;
    }
    for (size_t i = 0; i < names.size(); ++i)
        names[i]->m_usage = usage[i];
    m_names = std::move(names);
    m_lookup = std::move(lookup);
    // The root object itself stays and only its content changes, so pointers to the root survive a
    // load while those to older descendants do not.
    static_cast<CXQelNode*>(m_root)->takeContentFrom(fresh);
    return XDOC_OK;
}

int CXQelDocument::saveToFile(const CQelString& path)
{
    // Written into memory first, then through a new temporary file beside
    // the target that is synced and renamed over it: a failed save keeps the
    // previous file.
    CMemoryStream memory;
    // The tree is complete in memory before the target path is touched, so a refused tree or a
    // memory stream error ends here without any file work.
    if (saveToStream(&memory) != XDOC_OK || memory.hasError())
        return XDOC_CANNOT_WRITE;
    return writeFileReplacing(path, memory.getData(), memory.getSize()) ? XDOC_OK : XDOC_CANNOT_WRITE;
}

int CXQelDocument::loadFromFile(const CQelString& path)
{
    if (!sysFileExists(path))
        return XDOC_CANNOT_LOAD;
    qel_refptr<CFileStream> file(new CFileStream(path, false, false));
    if (file->hasError())
        return XDOC_CANNOT_LOAD;
    // The file's size bounds every count before anything is read.
    const int64_t size = file->getFileSize();
    qel_refptr<CBufferedReadStream> buffered(new CBufferedReadStream(file.get(), 1 << 16, size));
    // The size is passed on directly instead of being asked from the buffered stream. An empty
    // file thus fails on the first 4 bytes and gives XDOC_WRONG_HEADER.
    const int result = load(buffered.get(), size);
    file->close();
    return result;
}
