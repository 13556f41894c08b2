/*
 * Checks how a vertex layout assigns offsets, tracks its position element, feeds iterators and is
 * bound to a canvas, and how buffers copy data. The layout tests mostly share batchLayout; small
 * subclasses of the canvas and the vertex buffer record calls, so no graphics device is needed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "vertex/VertexDescription.h"

namespace {

// Three floats of position take bytes 0 to 11, two floats of texture coordinates 12 to 19 and four
// colour bytes 20 to 23, which fills the stride of 24 exactly. Callers hand the new object to a
// qel_refptr.
CQelVertexDescription* batchLayout()
{
    auto* d = new CQelVertexDescription(24, 3);
    d->push(0, 3, 0);
    d->push(5, 2, 0);
    d->push(2, 4, 1);
    return d;
}

} // namespace

TEST(VertexDescription, PushLaysOutTheBatchVertex)
{
    qel_refptr<CQelVertexDescription> d = batchLayout();
    EXPECT_EQ(d->getElement(0).offset, 0);
    EXPECT_EQ(d->getElement(1).offset, 12);
    EXPECT_EQ(d->getElement(2).offset, 20);
    EXPECT_EQ(d->getAppendedBytes(), 24);
    EXPECT_EQ(d->getAppendedCount(), 3);
    EXPECT_EQ(d->getPositionElement(), 0);
    EXPECT_TRUE(d->finish());
    EXPECT_TRUE(d->isFinished());
    // Every element is filled: a fourth push changes nothing.
    EXPECT_FALSE(d->push(1, 3, 0));
    EXPECT_EQ(d->getAppendedBytes(), 24);
}

TEST(VertexDescription, SetElementMovesPositionAndFinishChecksStride)
{
    qel_refptr<CQelVertexDescription> d = batchLayout();
    // Element 2 turns from colour into a second usage 0 element, and the latest one set becomes
    // the position element. It ends at 12 + 3 * 4 = 24, so finish still accepts it.
    EXPECT_TRUE(d->setElement(2, 0, 12, 3, 0));
    EXPECT_EQ(d->getPositionElement(), 2);
    // Index 3 equals the element count and is refused before usage 0 can move the position
    // element.
    EXPECT_FALSE(d->setElement(3, 0, 0, 3, 0));
    EXPECT_FALSE(d->setElement(-1, 0, 0, 3, 0));
    EXPECT_EQ(d->getPositionElement(), 2);
    EXPECT_TRUE(d->finish());
    d->setElement(1, 5, 20, 2, 0); // 20 + 8 > 24
    EXPECT_FALSE(d->finish());
}

TEST(VertexDescription, IteratorsWalkOneAttribute)
{
    qel_refptr<CQelVertexDescription> d = batchLayout();
    std::vector<uint8_t> data(24 * 3, 0);
    for (int v = 0; v < 3; ++v) {
        const float u = static_cast<float>(v) + 0.5f;
        // memcpy writes the float without needing the byte array to be aligned for it.
        std::memcpy(&data[v * 24 + 12], &u, 4);
        data[v * 24 + 20] = static_cast<uint8_t>(10 * v);
    }
    CStridedIterator<float> tex;
    d->getIterator(5, data.data(), tex);
    ASSERT_FALSE(tex.isEmpty());
    // Indexing counts from the first vertex whatever the iterator's current place, while ++ and *
    // below move and read that place.
    EXPECT_FLOAT_EQ(tex[2], 2.5f);
    ++tex;
    EXPECT_FLOAT_EQ(*tex, 1.5f);
    EXPECT_EQ(tex.index, 1);
    CStridedIterator<uint8_t> colour;
    d->getIterator(2, data.data(), colour);
    EXPECT_EQ(colour[2], 20);

    CStridedIterator<float> normal;
    // No element has usage 1, so the iterator gets the stride but no base.
    d->getIterator(1, data.data(), normal);
    EXPECT_TRUE(normal.isEmpty());
    EXPECT_EQ(normal.stride, 24);
    EXPECT_FALSE(d->hasUsage(1));
    EXPECT_TRUE(d->hasUsage(2));
}

namespace {
struct Binding {
    int usage, format, components, stride;
    const void* pointer;
    int count;
};
// Keeps the arguments of each binding call, so a test can compare offsets as plain pointers.
class BindingCanvas : public testsupport::RecordingCanvas {
public:
    void setShaderParameter(int usage, int format, int components, int stride, const void* pointer,
                            int count) override
    {
        bindings.push_back({usage, format, components, stride, pointer, count});
    }
    std::vector<Binding> bindings;
};
} // namespace

TEST(VertexDescription, BindingSkipsTypesThatAreNotDrawn)
{
    qel_refptr<CQelVertexDescription> d = new CQelVertexDescription(40, 4);
    // The four elements start at 0, 12, 24 and 28 and end at 32. The unbound one still takes its
    // 12 bytes, which is why colour is expected at 24. The stride of 40 leaves 8 bytes free, which
    // finish allows.
    d->push(0, 3, 0);
    d->push(1, 3, 2); // another 4-byte type: not bound
    d->push(2, 4, 1);
    d->push(5, 2, kVertexComponentShort); // 2 bytes a component
    ASSERT_TRUE(d->finish());
    qel_refptr<BindingCanvas> canvas = new BindingCanvas();
    std::vector<uint8_t> data(80);
    bindVertexDescription(*canvas, *d, data.data(), 2);
    ASSERT_EQ(canvas->bindings.size(), 3u);
    EXPECT_EQ(canvas->bindings[0].format, 0);
    EXPECT_EQ(canvas->bindings[0].pointer, data.data());
    // The second binding is element 2, as element 1 was skipped.
    EXPECT_EQ(canvas->bindings[1].usage, 2);
    EXPECT_EQ(canvas->bindings[1].format, 4);
    EXPECT_EQ(canvas->bindings[1].pointer, data.data() + 24);
    EXPECT_EQ(canvas->bindings[1].stride, 40);
    EXPECT_EQ(canvas->bindings[1].count, 2);
    EXPECT_EQ(canvas->bindings[2].usage, 5);
    EXPECT_EQ(canvas->bindings[2].format, 7);
    EXPECT_EQ(canvas->bindings[2].pointer, data.data() + 28);
    EXPECT_EQ(d->getAppendedBytes(), 32);
}

namespace {
// A client-memory buffer as a back end would give it.
class MemoryBuffer : public CQelVertexBuffer {
public:
    // Usage flags of 1 set bit 0, which makes the buffer dynamic.
    MemoryBuffer(int size) : CQelVertexBuffer(size, nullptr, 1, 0), bytes(size, 0) {}
    void lock(int offset, int length, void** pointer, int flags) override
    {
        // The base call must come first: it marks the buffer locked and also sets the pointer to
        // null, which would undo the assignment below.
        CQelVertexBuffer::lock(offset, length, pointer, flags);
        *pointer = bytes.data() + offset;
        ++locks;
    }
    std::vector<uint8_t> bytes;
    int locks = 0;
};
} // namespace

TEST(VertexBuffer, UpdateCopiesThroughLockAndRefusesOutsideRanges)
{
    qel_refptr<CQelIndexBuffer> base = new CQelIndexBuffer(16, nullptr, 0, 1);
    const uint8_t src[4] = {1, 2, 3, 4};
    base->update(0, 4, src, 0); // no pointer: nothing copied, not left locked
    EXPECT_FALSE(base->isLocked());
    EXPECT_EQ(base->getSize(), 16);
    EXPECT_EQ(base->getStreamFlag(), 1);
    EXPECT_FALSE(base->isDynamic());

    qel_refptr<MemoryBuffer> buffer = new MemoryBuffer(8);
    EXPECT_TRUE(buffer->isDynamic());
    // Offset 4 plus length 4 ends exactly at the size of 8, the last range accepted.
    buffer->update(4, 4, src, 0);
    EXPECT_EQ(buffer->bytes[4], 1);
    EXPECT_EQ(buffer->bytes[7], 4);
    EXPECT_FALSE(buffer->isLocked());
    // From offset 6 only 2 bytes remain. This update and the next are refused before lock, so the
    // count stays at 1.
    buffer->update(6, 4, src, 0);
    buffer->update(-1, 2, src, 0);
    EXPECT_EQ(buffer->locks, 1);
}
