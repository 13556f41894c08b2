// VolumeStructure: a spatial index of elements stored with an axis-aligned
// box and found again by a point or a box. DefaultVolumeStructure is a plain
// ordered map from element to box that every query scans in full; it suits
// the small numbers of elements its users keep. UniformGridVolumeStructure
// files the elements in the cubic cells of a grid and looks only at the cells
// a query touches. The structures neither own nor reference their elements.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "core/QelOB.h"
#include "math/Box.h"

// Receives the elements a query finds. It must not insert into or remove from
// the structure while it is being called.
class CVolumeVisitor {
public:
    virtual ~CVolumeVisitor() = default;
    virtual void visit(void* element) = 0;
};

class VolumeStructure : public ReferenceQelOB {
public:
    // Adds the element with a copy of the box; an element already present
    // keeps its old box.
    virtual void insert(void* element, const CBox& box) = 0;
    // Removes the element's entry, if any.
    virtual void remove(void* element) = 0;
    // Every element whose box contains the point, bounds included.
    virtual void queryPoint(const CVector3& point, CVolumeVisitor* visitor) = 0;
    // Every element whose box overlaps the box, touching boxes included.
    virtual void queryBox(const CBox& box, CVolumeVisitor* visitor) = 0;
};

class DefaultVolumeStructure : public VolumeStructure {
public:
    void insert(void* element, const CBox& box) override;
    void remove(void* element) override;
    // Both queries call the visitor in ascending element address.
    void queryPoint(const CVector3& point, CVolumeVisitor* visitor) override;
    void queryBox(const CBox& box, CVolumeVisitor* visitor) override;

    int getCount() const { return static_cast<int>(m_entries.size()); }

private:
    std::map<void*, CBox> m_entries;
};

// A uniform grid of cubic cells. An element is filed in every cell its box
// touches; a box over more than maxCellsPerElement cells, and a box that is
// inverted or not made of numbers, goes into one list that every query
// checks. Both queries call the visitor in insertion order (an element
// removed and inserted again counts as inserted last). A box with a
// coordinate that is no number overlaps nothing.
class UniformGridVolumeStructure : public VolumeStructure {
public:
    // A cell size that is no positive number becomes 1.
    explicit UniformGridVolumeStructure(float cellSize = 8.0f);

    void insert(void* element, const CBox& box) override;
    void remove(void* element) override;
    void queryPoint(const CVector3& point, CVolumeVisitor* visitor) override;
    void queryBox(const CBox& box, CVolumeVisitor* visitor) override;

    int getCount() const { return static_cast<int>(m_entries.size()); }
    float getCellSize() const { return m_cellSize; }
    // Elements in the list every query checks.
    int getWideCount() const { return static_cast<int>(m_wide.size()); }

    static constexpr int64_t maxCellsPerElement = 64;

private:
    struct Entry;
    using Cell = std::vector<Entry*>;
    // Where an entry stands in one of its cells' lists, so that removing it
    // takes no search through lists that many boxes share.
    struct CellPlace {
        uint64_t key;
        Cell* cell;
        uint32_t index;
    };
    struct Entry {
        void* element;
        CBox box;
        uint64_t order;
        int32_t lo[3], hi[3];
        bool wide;
        uint32_t mark;
        // Its index in the wide list, or its places in its cells.
        uint32_t wideIndex = 0;
        std::vector<CellPlace> places;
    };
    // The cell range of a box; false when the box has no such range (not
    // numbers, inverted).
    bool cellRange(const CBox& box, int32_t lo[3], int32_t hi[3]) const;
    static int64_t cellCount(const int32_t lo[3], const int32_t hi[3]);
    void collect(const CBox& box, std::vector<Entry*>& found);
    template <class F>
    void forEachCell(const int32_t lo[3], const int32_t hi[3], F f);

    float m_cellSize;
    uint64_t m_nextOrder = 0;
    uint32_t m_mark = 0;
    // Nodes of the map stay where they are, so cells keep entry pointers.
    std::unordered_map<void*, Entry> m_entries;
    // The cells' lists stay where they are too (a list goes only when it is
    // empty, when no place points at it).
    std::unordered_map<uint64_t, Cell> m_cells;
    std::vector<Entry*> m_wide;
    std::vector<Entry*> m_found;
};
