// The generic A* pass on small hand-made graphs: the expansion order of
// ties, the new parent on an equal cost, the closed set, the node cap and
// the reset; the polygon builder's length and deviation limits.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "math/AStar.h"
#include "math/Vector.h"

namespace {

// A graph of explicit edges with explicit costs; the estimate is 0. It
// records the order in which positions are expanded.
struct ScriptedControl {
    std::map<std::pair<int, int>, std::vector<std::pair<CIVector2, float>>>* edges = nullptr;
    std::vector<CIVector2>* expanded = nullptr;

    static std::pair<int, int> key(const CIVector2& p) { return {p.x, p.y}; }
    void getNeighbours(const CIVector2& p, std::vector<CIVector2>& list, int& count)
    {
        expanded->push_back(p);
        list.clear();
        for (const auto& e : (*edges)[key(p)])
            list.push_back(e.first);
        count = int(list.size());
    }
    float getCost(const CIVector2& a, const CIVector2& b)
    {
        for (const auto& e : (*edges)[key(a)])
            if (e.first == b)
                return e.second;
        return 0.0f;
    }
    float getLength(const CIVector2& a, const CIVector2& b) const
    {
        return std::hypot(float(a.x - b.x), float(a.y - b.y));
    }
};

using Pass = CAStarAlgorithm<CIVector2, ScriptedControl>;

class AStarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pass.control().edges = &edges;
        pass.control().expanded = &expanded;
    }
    void edge(CIVector2 a, CIVector2 b, float cost) { edges[{a.x, a.y}].push_back({b, cost}); }

    std::map<std::pair<int, int>, std::vector<std::pair<CIVector2, float>>> edges;
    std::vector<CIVector2> expanded;
    Pass pass;
};

TEST_F(AStarTest, TiesExpandInNodeOrderAndEqualCostsTakeTheNewParent)
{
    // The target T is node 0, the first node F node 1. From F, A and B (cost
    // 1, estimate 0, equal f) are created in that order and expanded in
    // that order; M is reached from A with 2 and again from B with 2: the
    // equal cost takes B as parent.
    const CIVector2 F(0, 0), A(5, 5), B(1, 1), M(4, 4), T(9, 9);
    edge(F, A, 1.0f);
    edge(F, B, 1.0f);
    edge(A, M, 1.0f);
    edge(B, M, 1.0f);
    edge(M, T, 1.0f);
    ASSERT_TRUE(pass.run(F, T));
    EXPECT_EQ(expanded, (std::vector<CIVector2>{F, A, B, M}));
    std::vector<CIVector2> chain;
    pass.getChain(chain);
    EXPECT_EQ(chain, (std::vector<CIVector2>{T, M, B, F}));
    EXPECT_FLOAT_EQ(pass.getNode(pass.getTargetIndex()).g, 3.0f);
    EXPECT_EQ(pass.getTargetIndex(), 0);
    EXPECT_EQ(pass.findNode(F), 1);
    EXPECT_EQ(pass.findNode(A), 2);
    EXPECT_EQ(pass.findNode(B), 3);
}

TEST_F(AStarTest, ACheaperLaterRouteReplacesTheParentAndClosedNodesStay)
{
    const CIVector2 F(0, 0), A(1, 0), B(2, 0), T(3, 0);
    edge(F, A, 5.0f);
    edge(F, B, 1.0f);
    edge(B, A, 1.0f);
    edge(A, T, 1.0f);
    edge(A, F, 0.0f); // back to the closed first node: ignored
    ASSERT_TRUE(pass.run(F, T));
    std::vector<CIVector2> chain;
    pass.getChain(chain);
    EXPECT_EQ(chain, (std::vector<CIVector2>{T, A, B, F}));
    EXPECT_FLOAT_EQ(pass.getNode(pass.getTargetIndex()).g, 3.0f);
}

TEST_F(AStarTest, NoRouteTheNodeCapAndReset)
{
    const CIVector2 F(0, 0), A(1, 0), T(7, 7);
    edge(F, A, 1.0f);
    EXPECT_FALSE(pass.run(F, T));
    EXPECT_FALSE(pass.hitNodeCap());
    std::vector<CIVector2> chain;
    pass.getChain(chain);
    EXPECT_EQ(chain, std::vector<CIVector2>{T});

    // A line of 20 nodes with a cap of 10.
    for (int i = 0; i < 20; ++i)
        edge(CIVector2(100 + i, 0), CIVector2(101 + i, 0), 1.0f);
    pass.setNodeCap(10);
    EXPECT_FALSE(pass.run(CIVector2(100, 0), CIVector2(120, 0)));
    EXPECT_TRUE(pass.hitNodeCap());
    EXPECT_LE(pass.getNodeCount(), 10);
    pass.setNodeCap(100);
    EXPECT_TRUE(pass.run(CIVector2(100, 0), CIVector2(120, 0)));
    EXPECT_FLOAT_EQ(pass.getNode(pass.getTargetIndex()).g, 20.0f);

    pass.reset();
    EXPECT_EQ(pass.getNodeCount(), 0);
    EXPECT_FALSE(pass.isFound());
    EXPECT_EQ(pass.getTargetIndex(), -1);
    pass.getChain(chain);
    EXPECT_TRUE(chain.empty());
}

TEST_F(AStarTest, FromEqualToTargetIsFoundAtOnce)
{
    EXPECT_TRUE(pass.run(CIVector2(3, 3), CIVector2(3, 3)));
    EXPECT_TRUE(expanded.empty());
    EXPECT_EQ(pass.getNodeCount(), 1);
}

TEST_F(AStarTest, PolygonsKeepSegmentsShortAndDeviationsSmall)
{
    ScriptedControl control;
    const CCreatePolygonFromVertices<CIVector2, ScriptedControl, Pass> polygon(&control, 20.0f, 10, 6.0f);
    // A straight line of 51 vertices one unit apart: pieces of 20.
    std::vector<CIVector2> line;
    for (int i = 0; i <= 50; ++i)
        line.emplace_back(i, 0);
    std::vector<CIVector2> out;
    polygon.thin(line, out);
    EXPECT_EQ(out, (std::vector<CIVector2>{{0, 0}, {20, 0}, {40, 0}, {50, 0}}));

    // A bump of 7 in the middle of 10 units is kept, one of 6 is not.
    for (int bump : {6, 7}) {
        const std::vector<CIVector2> chain{{0, 0}, {5, bump}, {10, 0}};
        out.clear();
        polygon.thin(chain, out);
        EXPECT_EQ(out.size(), bump == 6 ? 2u : 3u) << bump;
    }
    // A chain that comes back to its start measures the deviation from it.
    const std::vector<CIVector2> loop{{0, 0}, {3, 0}, {0, 0}};
    out.clear();
    polygon.thin(loop, out);
    EXPECT_EQ(out, (std::vector<CIVector2>{{0, 0}, {0, 0}}));
    // A deviation limit of 1 keeps every vertex.
    const CCreatePolygonFromVertices<CIVector2, ScriptedControl, Pass> exact(&control, 20.0f, 10, 1.0f);
    out.clear();
    exact.thin(line, out);
    EXPECT_EQ(out, line);
}

} // namespace
