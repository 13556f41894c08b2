// Vertex collections: one drawable piece of geometry as the scene manager
// keeps it (a vertex array in a vertex layout, an index array, a short list of
// draw commands and a bounding box).
//
// VertexBlaster keeps vertices and indices in buffers the canvas makes (buffer
// objects, or client memory without them), optionally with a client-memory
// copy that the scene manager reads triangles back from.
// VertexFilterBlaster keeps its vertices in client memory and runs them
// through a chain of software vertex filters before every draw.
//
// Ranges are checked: uploads must lie inside the sizes given at
// construction (refused otherwise, nothing written), command indexes inside
// the command list, and a command whose range lies outside the collection's
// data is skipped when drawing (logged once per collection). A filter blaster
// draws its indices from client memory and refuses index values at or above
// its vertex count.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/SegmentArray.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Plane.h"
#include "math/Vector.h"
#include "vertex/VertexDescription.h"

class CQelCanvas;
class CQelVertexDescription;
class CQelVertexBuffer;
class CQelIndexBuffer;
class frVertexFilter;

// Index types: 0 8-bit, 1 16-bit, 2 32-bit.
enum : int { kIndexType8 = 0, kIndexType16 = 1, kIndexType32 = 2 };

// The largest vertex count that 16-bit indices serve.
inline constexpr int kMaxVerticesFor16BitIndices = 0xfff9;

// The index type a mesh of vertexCount vertices is built with: 16-bit up to
// kMaxVerticesFor16BitIndices vertices, 32-bit above.
int indexTypeForVertexCount(int vertexCount);

// Bytes per index of an index type (4 for unknown types).
int indexSizeOfType(int indexType);

// A paged source of 32-bit indices: pages of 1024 values (the terrain's mesh
// pools hold their indices in one of these, or in the 16-bit form while
// their vertices fit it).
using PagedIndexArray = Defrag_SegmentArray<uint32_t, 13, 10>;
using PagedShortIndexArray = Defrag_SegmentArray<uint16_t, 13, 10>;

// Primitive codes: 0 triangles, 1 polygon, 2 triangle strip, 3 triangle fan,
// 4 quads, 5 quad strip.
struct VertexCommand {
    int32_t kind = 0;      // 0 non-indexed, 1 indexed, other values are skipped
    int32_t primitive = 0;
    int32_t first = 0;     // first vertex (kind 0) or first index (kind 1)
    int32_t count = 0;
};

class VertexCommands : public ReferenceQelOB {
public:
    explicit VertexCommands(int count);

    // False (nothing written) when i is outside the list.
    bool setCommand(int i, int kind, int primitive, int first, int count);
    int getCount() const { return static_cast<int>(m_commands.size()); }
    const VertexCommand& getCommand(int i) const { return m_commands[static_cast<size_t>(i)]; }

private:
    std::vector<VertexCommand> m_commands;
};

// Triangles of one command's count for a primitive (0 for unknown ones).
int triangleCountOf(int primitive, int count);

// A run of a collection's triangle indices and the box of the positions they
// name, in the collection's own space (decoded, as its bounding box is).
struct SIndexRange {
    int32_t first = 0;
    int32_t count = 0;
    CBox box;
};

// The view a pass draws into, for collections with index ranges: while one is
// set (setIndexRangeCull), a collection draws only the runs of its ranges whose
// box lies outside none of the planes (in the collection's own space). What a
// range outside a plane holds would be clipped away whole, so the target gets
// the same fragments. Main thread only, as drawing is.
struct SIndexRangeCull {
    const CCullPlane* planes = nullptr;
    int planeCount = 0;
    // The main view's occlusion: while hiding, the ranges of every group
    // whose hiddenInFrame is hiddenFrame are left out too (a query found the
    // group's box hidden behind what the view drew).
    bool hiding = false;
    uint32_t hiddenFrame = 0;
};

// Ranges in a row whose boxes together stay within kRangeGroupExtent on
// every axis (at most kRangeGroupRanges of them), with the box of them all:
// what the main view's occlusion queries ask about as one. The frames are
// the asker's count: the one in which a query found the box hidden, the
// latest in which one found it showing (~0u: none).
struct SIndexRangeGroup {
    int32_t firstRange = 0;
    int32_t rangeCount = 0;
    CBox box;
    bool hasBox = false; // false: only ranges of which nothing draws
    uint32_t hiddenInFrame = ~0u;
    uint32_t seenFrame = ~0u;
};

class VertexCollection : public ReferenceQelOB {
public:
    VertexCollection(int indexCount, int vertexCount, int indexType, CQelVertexDescription* description,
                     VertexCommands* commands, CQelCanvas* canvas);
    ~VertexCollection() override;

    // Uploads; false (nothing written) when first + count lies outside the
    // collection or the source is missing.
    virtual bool setVertices(int first, int count, const void* data) = 0;
    virtual bool setIndices(int first, int count, const uint32_t* indices) = 0;
    virtual bool setIndicesPaged(int first, int count, const PagedIndexArray& indices) = 0;
    // count zero indices from first through setIndices.
    virtual bool clearIndices(int first, int count);
    virtual int getVertexCount() { return m_vertexCount; }
    virtual int getTriangleCount();
    virtual void extendBoundingBox(const CQelVertexDescription* description, int count, const void* data);
    virtual void draw(int mode, double time) = 0;
    // True when each of the count values is below the vertex count.
    virtual bool checkIndices(const uint32_t* indices, int count);
    virtual void setFlag() { m_flag = true; }
    virtual bool getFlag() { return m_flag; }
    virtual void clearFlag() { m_flag = false; }
    virtual void resetBoundingBox();
    virtual void getBoundingBox(CBox& box) {}
    virtual void setFilter(int index, frVertexFilter* filter) {}
    // Drawing now builds nothing from a source that is not at hand (a
    // deferred collection whose callback's source is kept packed).
    virtual bool isReadyToDraw() const { return true; }
    // Drawing now draws the geometry, building it first if need be, even
    // from a source that must be made at once (unpacked on this thread).
    virtual bool canDrawAtOnce() const { return isReadyToDraw(); }
    // The geometry is built: drawing now builds nothing.
    virtual bool isBuilt() const { return true; }
    // 16-bit positions stand for position * scale + origin: the bounding box
    // counts them so, and a blaster hands the decode to its programs on every
    // draw (the constant coordinates of kPositionDecodeUnit). Set it before
    // the vertices.
    void setPositionDecode(const CVector3& origin, float scale)
    {
        m_positionDecode = CVector4(origin.x, origin.y, origin.z, scale);
        m_decodesPositions = true;
    }
    bool decodesPositions() const { return m_decodesPositions; }
    const CVector4& getPositionDecode() const { return m_positionDecode; }

    int getIndexCount() const { return m_indexCount; }
    int getIndexType() const { return m_indexType; }

    // The view of the draws that follow (null: every range is drawn). The
    // caller keeps it alive while it is set.
    static void setIndexRangeCull(const SIndexRangeCull* cull);
    static const SIndexRangeCull* getIndexRangeCull();
    // Off: the view is ignored and every collection draws whole (the
    // comparisons of the tests and benchmarks). On by default.
    static void setIndexRangeCutting(bool on);
    static bool getIndexRangeCutting();
    // Indices left out by the views since the program started, and of them
    // those of hidden groups.
    static int64_t getIndicesLeftOut();
    static int64_t getIndicesHidden();
    VertexCommands* getCommands() const { return m_commands.get(); }
    CQelVertexDescription* getVertexDescription() const { return m_vertexDescription; }

protected:
    // Whether a command lies inside the collection; logs the first refusal.
    bool commandInside(const VertexCommand& command);
    bool uploadInside(int first, int count, int size) const;

    int32_t m_indexCount = 0;
    int32_t m_vertexCount = 0;
    qel_refptr<VertexCommands> m_commands;
    CQelVertexDescription* m_vertexDescription = nullptr;
    CQelCanvas* m_canvas = nullptr;
    bool m_flag = true;
    CBox m_boundingBox;
    int32_t m_indexType = kIndexType16;
    bool m_reportedBadCommand = false;
    CVector4 m_positionDecode{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_decodesPositions = false;
};

class VertexBlaster : public VertexCollection {
public:
    // Throws what the canvas throws; whatever was made is released then.
    VertexBlaster(int indexCount, int vertexCount, int indexType, CQelVertexDescription* description,
                  VertexCommands* commands, CQelCanvas* canvas, bool keepCpuCopy);
    ~VertexBlaster() override;

    bool setVertices(int first, int count, const void* data) override;
    bool setIndices(int first, int count, const uint32_t* indices) override;
    bool setIndicesPaged(int first, int count, const PagedIndexArray& indices) override;
    // From 16-bit pages (widened for a 32-bit buffer); checked as setIndicesPaged.
    bool setShortIndicesPaged(int first, int count, const PagedShortIndexArray& indices);
    void draw(int mode, double time) override;
    void getBoundingBox(CBox& box) override { box = m_boundingBox; }

    int64_t getByteSize() const;
    // Runs of the indices in order, each with its positions' box: ranges that
    // follow each other cover the indices from 0 to the index count. A draw
    // under a view (setIndexRangeCull) with a single indexed triangle command
    // over all indices draws only the ranges in the view, as few draws as the
    // ranges kept in a row allow. Empty: drawn whole.
    void setIndexRanges(std::vector<SIndexRange> ranges);
    const std::vector<SIndexRange>& getIndexRanges() const { return m_ranges; }
    // The ranges' groups (made with them, in order, covering them all); the
    // caller keeps their frames.
    static constexpr int kRangeGroupRanges = 8;
    static constexpr float kRangeGroupExtent = 8.0f;
    std::vector<SIndexRangeGroup>& getIndexRangeGroups() { return m_groups; }
    // The client-memory copies (null without them).
    const uint8_t* getCpuIndexData() const;
    const uint8_t* getCpuVertexData() const;
    int getIndexSize() const { return indexSizeOfType(m_indexType); }

    CQelIndexBuffer* getIndexBuffer() const { return m_indexBuffer.get(); }
    CQelVertexBuffer* getVertexBuffer() const { return m_vertexBuffer.get(); }

private:
    int vertexStride() const;
    template <class Paged>
    bool storeIndicesPaged(int first, int count, const Paged& indices);

    qel_refptr<CQelIndexBuffer> m_indexBuffer;
    qel_refptr<CQelVertexBuffer> m_vertexBuffer;
    qel_refptr<CQelIndexBuffer> m_cpuIndexBuffer;
    qel_refptr<CQelVertexBuffer> m_cpuVertexBuffer;
    std::vector<SIndexRange> m_ranges;
    std::vector<SIndexRangeGroup> m_groups;
};

class VertexFilterBlaster : public VertexCollection {
public:
    // The output description is the layout after filtering.
    VertexFilterBlaster(int indexCount, int vertexCount, int indexType, int filterCount,
                        CQelVertexDescription* inputDescription, CQelVertexDescription* outputDescription,
                        VertexCommands* commands, CQelCanvas* canvas);
    ~VertexFilterBlaster() override;

    bool setVertices(int first, int count, const void* data) override;
    // Also refused when a value is at or above the vertex count.
    bool setIndices(int first, int count, const uint32_t* indices) override;
    // Filter blasters take plain index lists: refused.
    bool setIndicesPaged(int first, int count, const PagedIndexArray& indices) override { return false; }
    // Draws nothing unless every filter is set and the last one's output fits
    // the output stride.
    void draw(int mode, double time) override;
    // Extends box by the source positions (box is not emptied first).
    void getBoundingBox(CBox& box) override;
    // Ignored outside the filter count.
    void setFilter(int index, frVertexFilter* filter) override;

    int getFilterCount() const { return static_cast<int>(m_filters.size()); }
    const uint8_t* getOutputVertices() const { return m_outputVertices.data(); }

private:
    struct VertexFilterProg {
        frVertexFilter* filter = nullptr;
        std::vector<uint8_t> buffer;
    };
    bool filtersReady() const;

    std::vector<uint8_t> m_sourceVertices;
    std::vector<uint8_t> m_outputVertices;
    std::vector<uint8_t> m_indices;
    qel_refptr<CQelVertexDescription> m_inputDescription;
    std::vector<VertexFilterProg> m_filters;
};
