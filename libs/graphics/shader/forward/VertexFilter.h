// frVertexFilter: a per-vertex transformation in software. A shader interface
// that filters vertices answers the byte sizes of the vertex it reads and of
// the vertex it writes (for example 36 or 52 in, 32 out); the vertex blasters
// reserve an output buffer of that size and call filterVertices per vertex.
// The base filters nothing and answers 0 for both sizes.
#pragma once

#include "core/QelOB.h"

class frVertexFilter : public ReferenceQelOB {
public:
    ~frVertexFilter() override = default;

    // Writes one output vertex from one input vertex.
    virtual void filterVertices(const void* /*input*/, void* /*output*/) {}
    virtual int getInputVertexSize() const { return 0; }
    virtual int getOutputVertexSize() const { return 0; }
};
