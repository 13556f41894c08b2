/*
 * Mirrors the GL client array switches and the two buffer bindings, so that calls which would
 * change nothing are skipped. wantedArraysFromDescription turns a vertex description into the flag
 * set applyArrays takes, and setupVertexPointers sets the matching pointers. The mirror is right
 * only while switches and bindings are changed through it. Flags 5 to 8 stand for the texture
 * coordinates of units 0 to 3.
 */
#include "gl/ArrayStateCache.h"

#include <cstdint>
#include <utility>

#include "gl/GLApi.h"
#include "vertex/VertexDescription.h"

namespace {

GLArrayStateCache* g_cache = nullptr;

GLenum clientStateOfFlag(int flag)
{
    switch (flag) {
    case 0: return GL_VERTEX_ARRAY;
    case 1: return GL_COLOR_ARRAY;
    case 2: return GL_SECONDARY_COLOR_ARRAY;
    case 3: return GL_NORMAL_ARRAY;
    case 4: return GL_FOG_COORDINATE_ARRAY;
    default: return GL_TEXTURE_COORD_ARRAY;
    }
}

} // namespace

GLArrayStateCache::GLArrayStateCache() : m_current(&m_sets[0]), m_spare(&m_sets[1])
{
    m_sets[0].fill(false);
    m_sets[1].fill(false);
}

GLArrayStateCache& GLArrayStateCache::instance()
{
    // Never destroyed: buffers released during static destruction still
    // find it.
    static GLArrayStateCache* cache = g_cache = new GLArrayStateCache();
    return *cache;
}

bool GLArrayStateCache::exists() { return g_cache != nullptr; }

// Makes no GL call, so it fits only a context whose arrays are off and whose buffer bindings are
// 0. Owner 0 matches no id, because newOwnerId starts at 1.
void GLArrayStateCache::assumeDefaults()
{
    m_current->fill(false);
    m_spare->fill(false);
    m_arrayBuffer = 0;
    m_elementBuffer = 0;
    m_arrayOwner = 0;
}

uint64_t GLArrayStateCache::newOwnerId()
{
    static uint64_t next = 0;
    return ++next;
}

void GLArrayStateCache::bindArrayBuffer(uint32_t name)
{
    if (name == m_arrayBuffer)
        return;
    ORB_GL(glBindBufferARB)(GL_ARRAY_BUFFER_ARB, name);
    m_arrayBuffer = name;
}

void GLArrayStateCache::bindElementBuffer(uint32_t name)
{
    if (name == m_elementBuffer)
        return;
    ORB_GL(glBindBufferARB)(GL_ELEMENT_ARRAY_BUFFER_ARB, name);
    m_elementBuffer = name;
}

// Going from flags 0, 3 and 5 to flags 0, 1 and 5 switches just two arrays: 1 on and 3 off.
void GLArrayStateCache::applyArrays(const FlagSet& wanted)
{
    *m_spare = wanted;
    for (int flag = 0; flag < 9; ++flag) {
        if ((*m_spare)[flag] == (*m_current)[flag])
            continue;
        // Texture coordinate arrays are switched per client texture unit, so the unit must be
        // selected first: flag 6 selects GL_TEXTURE1.
        if (flag >= 5)
            ORB_GL(glClientActiveTexture)(GL_TEXTURE0 + (flag - 5));
        if ((*m_spare)[flag])
            ORB_GL(glEnableClientState)(clientStateOfFlag(flag));
        else
            ORB_GL(glDisableClientState)(clientStateOfFlag(flag));
    }
    std::swap(m_current, m_spare);
}

void GLArrayStateCache::setStandardArrays()
{
    FlagSet wanted{};
    wanted[0] = wanted[3] = wanted[5] = true;
    applyArrays(wanted);
}

// Deleting a bound buffer makes GL set the binding back to 0, and GL may hand the name out again.
// Without this call, binding a new buffer with the old name would be skipped as already bound.
void GLArrayStateCache::forgetBuffer(uint32_t name)
{
    if (name == 0)
        return;
    if (m_arrayBuffer == name)
        m_arrayBuffer = 0;
    if (m_elementBuffer == name)
        m_elementBuffer = 0;
}

int arrayFlagOfUsage(int usage)
{
    // Usage 1, the normal, maps to flag 3, and usages 2 and 3 move down to flags 1 and 2; the
    // others keep their number.
    static const int flags[9] = {0, 3, 1, 2, 4, 5, 6, 7, 8};
    return (usage >= 0 && usage <= 8) ? flags[usage] : -1;
}

void wantedArraysFromDescription(const CQelVertexDescription& description, GLArrayStateCache::FlagSet& out)
{
    out.fill(false);
    for (int i = 0; i < description.getElementCount(); ++i) {
        const int usage = description.getElement(i).usage;
        // setupVertexPointers sets no pointer for usage 4, so its array must stay off or GL would
        // read through an old one.
        if (usage == 4)
            continue;
        const int flag = arrayFlagOfUsage(usage);
        if (flag >= 0)
            out[flag] = true;
    }
}

// GL ties each pointer to the array buffer bound at the time of the call, so the buffer must be
// bound first.
void setupVertexPointers(const CQelVertexDescription& description, const uint8_t* base)
{
    const GLsizei stride = description.getStride();
    for (int i = 0; i < description.getElementCount(); ++i) {
        const CQelVertexProperty& e = description.getElement(i);
        if (e.usage < 0 || e.usage > 8 || e.usage == 4)
            continue;
        const GLenum type = e.type == kVertexComponentUnsignedByte ? GL_UNSIGNED_BYTE
                            : e.type == kVertexComponentShort      ? GL_SHORT
                                                                   : GL_FLOAT;
        // Integer arithmetic: base is 0 while a buffer object is bound.
        const void* pointer = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + uintptr_t(e.offset));
        switch (e.usage) {
        case 0: ORB_GL(glVertexPointer)(e.count, type, stride, pointer); break;
        case 1: ORB_GL(glNormalPointer)(type, stride, pointer); break;
        case 2: ORB_GL(glColorPointer)(e.count, type, stride, pointer); break;
        case 3:
            if (glSecondaryColorPointerEXT)
                ORB_GL(glSecondaryColorPointerEXT)(e.count, type, stride, pointer);
            break;
        default:
            ORB_GL(glClientActiveTexture)(GL_TEXTURE0 + (e.usage - 5));
            ORB_GL(glTexCoordPointer)(e.count, type, stride, pointer);
            break;
        }
    }
}
