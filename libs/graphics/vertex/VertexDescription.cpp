/*
 * Builds and checks vertex layouts, hands them to a canvas, and copies data into buffer objects.
 * push places elements one after another through setElement, finish checks them against the
 * stride, and bindVertexDescription turns each drawable element into one setShaderParameter call.
 */
#include "vertex/VertexDescription.h"

#include <string>

#include "canvas/Canvas.h"
#include "core/Log.h"

// A count of zero or less gives a layout without elements, on which setElement and push return
// false.
CQelVertexDescription::CQelVertexDescription(int stride, int elementCount)
    : m_elements(elementCount > 0 ? static_cast<size_t>(elementCount) : 0),
      m_elementCount(elementCount > 0 ? elementCount : 0), m_stride(stride)
{
}

bool CQelVertexDescription::setElement(int index, int usage, int offset, int count, int type)
{
    if (index < 0 || index >= m_elementCount)
        return false;
    CQelVertexProperty& e = m_elements[index];
    e.type = type;
    e.usage = usage;
    e.offset = offset;
    e.count = count;
    // The last element set with usage 0 wins, whereas find returns the first.
    if (usage == 0)
        m_positionElement = index;
    return true;
}

bool CQelVertexDescription::push(int usage, int count, int type)
{
    if (m_appendedCount >= m_elementCount)
        return false;
    const int index = m_appendedCount;
    // The offset is the sum of the sizes pushed so far; setElement called directly does not change
    // that sum.
    setElement(index, usage, m_appendedBytes, count, type);
    ++m_appendedCount;
    m_appendedBytes += m_elements[index].byteSize();
    return true;
}

bool CQelVertexDescription::finish()
{
    // Set before the check, so isFinished is true even when finish returns false.
    m_finished = true;
    for (int i = 0; i < m_elementCount; ++i) {
        const CQelVertexProperty& e = m_elements[i];
        if (e.offset < 0 || e.count < 0 || e.offset + e.byteSize() > m_stride) {
            qelLogLine("CQelVertexDescription: element " + std::to_string(i) + " lies outside the stride of " +
                       std::to_string(m_stride) + " bytes");
            return false;
        }
    }
    return true;
}

// Types that are not bound also give 0, the code of float, so callers test isBound first.
int canvasFormatOf(int32_t componentType)
{
    switch (componentType) {
    case kVertexComponentUnsignedByte: return 4;
    case kVertexComponentShort: return 7;
    default: return 0;
    }
}

int CQelVertexDescription::find(int usage) const
{
    for (int i = 0; i < m_elementCount; ++i)
        if (m_elements[i].usage == usage)
            return i;
    return -1;
}

void bindVertexDescription(CQelCanvas& canvas, const CQelVertexDescription& description, const void* base,
                           int vertexCount)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(base);
    for (int i = 0; i < description.getElementCount(); ++i) {
        const CQelVertexProperty& e = description.getElement(i);
        if (!e.isBound())
            continue;
        // Each pointer is the start of the array plus the element's offset; the stride then leads
        // from vertex to vertex.
        canvas.setShaderParameter(e.usage, canvasFormatOf(e.type), e.count, description.getStride(), bytes + e.offset,
                                  vertexCount);
    }
}

void CQelBufferObject::update(int offset, int length, const void* data, int flags)
{
    // Comparing with m_size - offset avoids the overflow that offset + length could cause.
    if (offset < 0 || length < 0 || offset > m_size || length > m_size - offset)
        return;
    void* pointer = nullptr;
    lock(offset, length, &pointer, flags);
    if (pointer && data && length > 0)
        std::memcpy(pointer, data, static_cast<size_t>(length));
    // Runs even when nothing was copied, because lock has already marked the buffer locked.
    unlock();
}
