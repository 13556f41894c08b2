// The sub-models of the shipped building patterns: "patterns/ruins.xqel",
// a binary node document whose root holds one node per sub-model ("Ruin1",
// "Ruin2"). A sub-model is a list of elements, each a node named after its
// kind:
//
//   "Box"   a box from "boundmin" to "boundmax" of the block "blocktype";
//   "Mesh"  columns of runs in the box from "boundmin" to "boundmax": the
//           columns "intmin" to "intmax" (x and z, 0.25 units each), the
//           runs in "meshdata" as a signed byte count per column (z
//           outermost, then x) followed by pairs of signed 16-bit
//           little-endian heights in 1/32 units above the box's floor;
//   "Or"    alternatives, each an "OrElement" node with elements of its own,
//           of which a run paints one;
//   "Ref"   a sub-pattern that picks a building pattern named "target".
//
// Bounds are in units of four voxels. This header is the one table of them:
// patterngen writes what it lists, and the game's tests check the built
// patterns against it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace patterngen {

// The file below the game folder.
inline constexpr const char* kRuinsFile = "patterns/ruins.xqel";

struct Vec {
    float x = 0, y = 0, z = 0;
};

// One run of a column, in 1/32 units.
struct Run {
    int16_t from = 0, to = 0;
};

// The runs of the column (x, z) of a mesh; columns that are not listed
// have none.
struct Column {
    int x = 0, z = 0;
    std::vector<Run> runs;
};

struct Element {
    enum class Kind { box, mesh, alternatives, reference };
    Kind kind = Kind::box;
    Vec boundMin, boundMax;
    std::string blockType; // box and mesh
    std::string target;    // reference
    // mesh: the column range (inclusive) and the columns with runs.
    int columnsX = 0, columnsZ = 0;
    std::vector<Column> columns;
    // alternatives: each a list of elements.
    std::vector<std::vector<Element>> alternatives;
};

struct SubModel {
    std::string name;
    std::vector<Element> elements;
};

inline const char* kindName(Element::Kind kind)
{
    switch (kind) {
    case Element::Kind::box:
        return "Box";
    case Element::Kind::mesh:
        return "Mesh";
    case Element::Kind::alternatives:
        return "Or";
    case Element::Kind::reference:
        return "Ref";
    }
    return "Box";
}

// The "meshdata" bytes of a mesh element.
inline std::vector<uint8_t> encodeMesh(const Element& e)
{
    std::vector<uint8_t> bytes;
    for (int z = 0; z <= e.columnsZ; ++z)
        for (int x = 0; x <= e.columnsX; ++x) {
            const Column* column = nullptr;
            for (const Column& c : e.columns)
                if (c.x == x && c.z == z)
                    column = &c;
            const size_t n = column ? column->runs.size() : 0;
            bytes.push_back(uint8_t(int8_t(n)));
            for (size_t i = 0; i < n; ++i)
                for (int16_t v : {column->runs[i].from, column->runs[i].to}) {
                    bytes.push_back(uint8_t(uint16_t(v) & 0xff));
                    bytes.push_back(uint8_t(uint16_t(v) >> 8));
                }
        }
    return bytes;
}

namespace detail {

inline Element box(Vec lo, Vec hi, const char* block)
{
    Element e;
    e.boundMin = lo;
    e.boundMax = hi;
    e.blockType = block;
    return e;
}

// A wall of one column's depth along x (alongX) or z, one run per column
// from the floor at 8/32 up to the column's height.
inline Element brokenWall(Vec lo, Vec hi, const char* block, bool alongX, std::vector<int16_t> heights)
{
    Element e;
    e.kind = Element::Kind::mesh;
    e.boundMin = lo;
    e.boundMax = hi;
    e.blockType = block;
    const int n = int(heights.size()) - 1;
    e.columnsX = alongX ? n : 0;
    e.columnsZ = alongX ? 0 : n;
    for (int i = 0; i <= n; ++i)
        if (heights[size_t(i)] > 8)
            e.columns.push_back(Column{alongX ? i : 0, alongX ? 0 : i, {Run{8, heights[size_t(i)]}}});
    return e;
}

inline Element alternatives(Vec hi, std::vector<std::vector<Element>> choices)
{
    Element e;
    e.kind = Element::Kind::alternatives;
    e.boundMax = hi;
    e.alternatives = std::move(choices);
    return e;
}

inline Element reference(Vec lo, Vec hi, const char* target)
{
    Element e;
    e.kind = Element::Kind::reference;
    e.boundMin = lo;
    e.boundMax = hi;
    e.target = target;
    return e;
}

// The ring of a tower stump: the border columns of an n x n square, each
// with a run from the floor and, every third column, a second run above a
// gap (a broken arrow slit).
inline Element towerRing(int n, const char* block)
{
    Element e;
    e.kind = Element::Kind::mesh;
    e.boundMin = Vec{0, 0, 0};
    e.boundMax = Vec{0.25f * float(n), 3, 0.25f * float(n)};
    e.blockType = block;
    e.columnsX = n - 1;
    e.columnsZ = n - 1;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            if (x != 0 && z != 0 && x != n - 1 && z != n - 1)
                continue;
            const int16_t top = int16_t(40 + ((x * 7 + z * 13) % 5) * 12);
            Column c{x, z, {Run{8, top}}};
            if ((x + z) % 3 == 0)
                c.runs.push_back(Run{int16_t(top + 16), int16_t(top + 24)});
            e.columns.push_back(c);
        }
    return e;
}

} // namespace detail

// "Ruin1": a cobbled floor, two broken walls along its x-min and z-min
// sides, a window that is glass or a gap, and a room picked from the
// class's building patterns named "Room". "Ruin2": a tower stump with a
// rubble heap or none.
inline const std::vector<SubModel>& subModels()
{
    using namespace detail;
    static const std::vector<SubModel> models{
        {"Ruin1",
         {box({0, 0, 0}, {4, 0.25f, 4}, "CobbleStone"),
          brokenWall({0.25f, 0, 0}, {4, 3, 0.25f}, "StoneWall", true,
                     {96, 88, 72, 72, 56, 40, 40, 24, 8, 8, 32, 48, 64, 64, 80}),
          brokenWall({0, 0, 0}, {0.25f, 3, 4}, "StoneWall", false,
                     {96, 96, 80, 64, 64, 48, 32, 32, 16, 8, 8, 8, 24, 40, 40, 56}),
          alternatives({4, 3, 4}, {{box({1.5f, 0.5f, 0}, {2.5f, 1.25f, 0.25f}, "Glass")},
                        {box({1.5f, 0.25f, 0}, {2.5f, 1.25f, 0.25f}, "Air")}}),
          reference({1, 0.25f, 1}, {3, 0.5f, 3}, "Room")}},
        {"Ruin2",
         {box({0, 0, 0}, {3, 0.25f, 3}, "CobbleStone"), towerRing(12, "StoneWall"),
          alternatives({3, 3, 3}, {{box({1, 0.25f, 1}, {2, 0.5f, 2}, "Brick"), box({1.25f, 0.5f, 1.25f}, {1.75f, 0.75f, 1.75f}, "Brick")},
                        {}})}},
    };
    return models;
}

} // namespace patterngen
