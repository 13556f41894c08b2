// Vertex layout levels of composed programs: the level a material's shaders
// need (raised by the properties while they are configured) and the
// process-wide table that maps a level to a vertex layout and its number of
// texture-coordinate sets. The deferred render mode fills levels 0 to 6;
// level 6 is not above the others: it is level 4's attributes in the compact
// layout, which only materials that ask for it take (never by require).
//
// A level without a table entry (outside the table, or a null entry) counts
// as a layout with 0 texture-coordinate sets; getClampedLevel clamps a
// requested level into the table.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "vertex/VertexDescription.h"

inline constexpr int32_t kColouredVertexLevel = 4;
inline constexpr int32_t kCompactVertexLevel = 6;

class CVertexDescDestination : public ReferenceQelOB {
public:
    // Raises the level to at least the given one; never lowers it.
    void require(int32_t atLeast)
    {
        if (atLeast > level)
            level = atLeast;
    }

    int32_t level = 0;
};

// One layout level: the vertex layout and its texture-coordinate sets.
class CVertexDescInfo : public ReferenceQelOB {
public:
    CVertexDescInfo() = default;
    CVertexDescInfo(CQelVertexDescription* layout, int32_t texCoords) : description(layout), texCoordCount(texCoords) {}

    qel_refptr<CQelVertexDescription> description;
    int32_t texCoordCount = 0;
};

// Process-wide; made on first use; GL thread only.
class CVertexDescDestinationManager : public CQelOB {
public:
    static CVertexDescDestinationManager* getInstance();

    // Grows the table to level + 1 with null entries when needed, releases
    // the old entry and holds the new one. A negative level is ignored.
    void setEntry(int32_t level, CVertexDescInfo* info);
    // Null outside the table.
    CVertexDescInfo* getEntry(int32_t level) const;
    int32_t getCount() const { return static_cast<int32_t>(m_entries.size()); }
    // The level clamped to 0 .. getCount() - 1 (0 for an empty table).
    int32_t getClampedLevel(int32_t level) const;
    // The texture-coordinate sets of the level; 0 for a level without entry.
    int32_t getTexCoordCount(int32_t level) const;
    // Empties the table (render-mode shutdown and tests).
    void clear() { m_entries.clear(); }

private:
    std::vector<qel_refptr<CVertexDescInfo>> m_entries;
};
