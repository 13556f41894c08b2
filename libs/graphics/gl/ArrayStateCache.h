// GLArrayStateCache: the process-wide record of the buffer objects bound to
// the array and element targets and of the enabled client arrays. Every
// binding of a vertex or index buffer and every switch of a client array of
// the OpenGL back end goes through it, so OpenGL is called only when the
// value changes. It mirrors OpenGL only as long as nobody else changes those
// states.
//
// Array flags, in the order of the client states: 0 vertex, 1 colour,
// 2 secondary colour, 3 normal, 4 fog coordinate, 5..8 texture coordinates of
// units 0..3, 9 not used. Vertex usages map to flags: 0 -> 0, 1 -> 3, 2 -> 1,
// 3 -> 2, 4 -> 4, 5..8 -> 5..8.
#pragma once

#include <array>
#include <cstdint>

class CQelVertexDescription;

class GLArrayStateCache {
public:
    static constexpr int kFlagCount = 10;
    using FlagSet = std::array<bool, kFlagCount>;

    // The one cache, made on first use (by the first OpenGL canvas) and
    // never destroyed.
    static GLArrayStateCache& instance();
    // True once instance() made it.
    static bool exists();

    // glBindBufferARB only when the name differs from the recorded one.
    void bindArrayBuffer(uint32_t name);
    void bindElementBuffer(uint32_t name);
    // Enables or disables exactly the client arrays whose flag differs from
    // the current set (texture coordinate arrays after selecting their
    // client texture unit); the wanted set becomes the current one.
    void applyArrays(const FlagSet& wanted);
    // Position, normal and texture unit 0 coordinates, nothing else.
    void setStandardArrays();
    // A buffer name is being deleted: OpenGL binds 0 in its place, and the
    // name may be handed out again for a new buffer, which must then be
    // bound for real.
    void forgetBuffer(uint32_t name);
    // Someone else has put OpenGL's array state back to its defaults (no
    // buffer bound to either target, every client array off, client texture
    // unit 0): records that and that no canvas owns the vertex pointers.
    void assumeDefaults();

    // The canvas whose vertex pointers and array switches OpenGL holds (an
    // id a canvas takes from newOwnerId; 0 none). Several canvases share the
    // one context: a canvas trusts what it sent only while it is the owner.
    static uint64_t newOwnerId();
    uint64_t getArrayOwner() const { return m_arrayOwner; }
    void setArrayOwner(uint64_t owner) { m_arrayOwner = owner; }

    uint32_t getArrayBuffer() const { return m_arrayBuffer; }
    uint32_t getElementBuffer() const { return m_elementBuffer; }
    const FlagSet& getCurrentArrays() const { return *m_current; }

private:
    GLArrayStateCache();

    FlagSet m_sets[2];
    FlagSet* m_current;
    FlagSet* m_spare;
    uint32_t m_elementBuffer = 0;
    uint32_t m_arrayBuffer = 0;
    uint64_t m_arrayOwner = 0;
};

// The array flag of a vertex usage; -1 for usages without one.
int arrayFlagOfUsage(int usage);

// Clears the set and sets the flag of every element's usage (fog coordinate
// elements set nothing).
void wantedArraysFromDescription(const CQelVertexDescription& description, GLArrayStateCache::FlagSet& out);

// Points the client arrays at the elements of the description: base + the
// element's byte offset, with the description's stride (base 0 while a
// buffer object is bound makes the offsets offsets into that buffer). Fog
// coordinates and usages above 8 are skipped.
void setupVertexPointers(const CQelVertexDescription& description, const uint8_t* base);
