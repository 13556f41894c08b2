// The mesh operations of the canvas base: drawMesh through the recording
// back end, and the defaults of the buffer operations.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "vertex/VertexDescription.h"

using namespace testsupport;

namespace {

// The recording back end, also logging the vertex-array calls in order.
class MeshRecordingCanvas : public RecordingCanvas {
public:
    struct Call {
        std::string what;
        int usage = 0, format = 0, components = 0, stride = 0;
        const void* pointer = nullptr;
        int count = 0;
    };

    void setVertexDescription(CQelVertexDescription* d) override { log.push_back({"description", 0, 0, 0, 0, d, 0}); }
    void resetVertexArrays() override { log.push_back({"reset"}); }
    void setShaderParameter(int usage, int format, int components, int stride, const void* pointer,
                            int count) override
    {
        log.push_back({"bind", usage, format, components, stride, pointer, count});
    }
    std::vector<Call> log;
};

TEST(CanvasMesh, DrawMeshSelectsResetsAndBindsTheDrawableElements)
{
    // The 2D batch vertex with a normal of another component type between.
    qel_refptr<CQelVertexDescription> d = new CQelVertexDescription(36, 4);
    d->push(0, 3, 0);
    d->push(1, 3, 2); // not float or unsigned byte: skipped
    d->push(5, 2, 0);
    d->push(2, 4, 1);
    ASSERT_TRUE(d->finish());
    std::vector<uint8_t> vertices(36 * 4);
    const uint8_t* base = vertices.data();

    qel_refptr<MeshRecordingCanvas> canvas = new MeshRecordingCanvas();
    canvas->drawMesh(d.get(), base, 144);

    const MeshRecordingCanvas::Call expected[] = {
        {"description", 0, 0, 0, 0, d.get(), 0},
        {"reset"},
        {"bind", 0, 0, 3, 36, base + 0, 144},
        {"bind", 5, 0, 2, 36, base + 24, 144},
        {"bind", 2, 4, 4, 36, base + 32, 144},
    };
    ASSERT_EQ(canvas->log.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto& got = canvas->log[i];
        const auto& want = expected[i];
        EXPECT_EQ(got.what, want.what) << i;
        EXPECT_EQ(got.usage, want.usage) << i;
        EXPECT_EQ(got.format, want.format) << i;
        EXPECT_EQ(got.components, want.components) << i;
        EXPECT_EQ(got.stride, want.stride) << i;
        EXPECT_EQ(got.pointer, want.pointer) << i;
        EXPECT_EQ(got.count, want.count) << i;
    }
    // Drawing a mesh records no 2D primitive.
    EXPECT_TRUE(canvas->primitives().empty());

    // Without a description the arrays are only reset.
    canvas->log.clear();
    canvas->drawMesh(nullptr, base, 144);
    ASSERT_EQ(canvas->log.size(), 2u);
    EXPECT_EQ(canvas->log[0].what, "description");
    EXPECT_EQ(canvas->log[0].pointer, nullptr);
    EXPECT_EQ(canvas->log[1].what, "reset");
}

TEST(CanvasMesh, TheBaseCreatesNoBufferObjects)
{
    qel_refptr<RecordingCanvas> canvas = new RecordingCanvas();
    const uint8_t data[8] = {};
    // The recording canvas makes descriptions of its own; the base makes none.
    EXPECT_EQ(canvas->CQelCanvas::createVertexDescription(24, 3), nullptr);
    EXPECT_EQ(canvas->createVertexBuffer(8, data, 1, 0), nullptr);
    EXPECT_EQ(canvas->createIndexBuffer(8, data, 0, 1), nullptr);
    // The selection and buffer draws are empty in the base.
    qel_refptr<CQelVertexBuffer> vb = new CQelVertexBuffer(8, data, 0, 0);
    qel_refptr<CQelIndexBuffer> ib = new CQelIndexBuffer(8, data, 0, 0);
    canvas->setVertexBuffer(vb.get());
    canvas->setIndexBuffer(ib.get());
    canvas->drawArraysFromBuffer(0, 0, 3);
    canvas->drawElementsFromBuffer(0, 0, 3, 1);
    canvas->drawElements(0, 0, 3, 0, data);
    EXPECT_TRUE(canvas->primitives().empty());
    EXPECT_EQ(vb->getRefCount(), 1);
}

} // namespace
