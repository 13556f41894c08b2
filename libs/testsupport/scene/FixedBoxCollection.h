// A vertex collection for scene tests: a fixed bounding box and vertex count,
// no data; each draw writes "<name>.draw()" into the journal (when given).
//
//   qel_refptr<testsupport::FixedBoxCollection> c =
//       new testsupport::FixedBoxCollection(CBox(0, 0, 0, 1, 1, 1), 3, &journal, "part");
#pragma once

#include <string>

#include "canvas/Journal.h"
#include "engine/VertexCollection.h"

namespace testsupport {

class FixedBoxCollection : public VertexCollection {
public:
    FixedBoxCollection(const CBox& box, int vertexCount, Journal* journal = nullptr, std::string name = "collection")
        : VertexCollection(0, vertexCount, kIndexType16, nullptr, nullptr, nullptr), m_journal(journal),
          m_name(std::move(name))
    {
        m_boundingBox = box;
    }

    bool setVertices(int, int, const void*) override { return false; }
    bool setIndices(int, int, const uint32_t*) override { return false; }
    bool setIndicesPaged(int, int, const PagedIndexArray&) override { return false; }
    void getBoundingBox(CBox& box) override { box = m_boundingBox; }
    void draw(int /*mode*/, double /*time*/) override
    {
        ++draws;
        if (m_journal)
            m_journal->call(m_name + ".draw", {});
    }

    int draws = 0;

private:
    Journal* m_journal;
    std::string m_name;
};

} // namespace testsupport
