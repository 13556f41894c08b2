// A small directed-graph container: nodes with ordered successor and
// predecessor lists, kept symmetric by the graph's edge operations. It
// computes nothing; the change graph of the viewer model derives from it.
#pragma once

#include <cstddef>
#include <set>
#include <vector>

class GraphNode {
public:
    GraphNode() = default;
    GraphNode(const GraphNode&) = delete;
    GraphNode& operator=(const GraphNode&) = delete;
    // Frees both lists; the neighbours are not told.
    virtual ~GraphNode() = default;

    int getSuccessorCount() const { return static_cast<int>(m_successors.size()); }
    GraphNode* getSuccessor(int i) const { return m_successors[static_cast<size_t>(i)]; }
    int getPredecessorCount() const { return static_cast<int>(m_predecessors.size()); }
    GraphNode* getPredecessor(int i) const { return m_predecessors[static_cast<size_t>(i)]; }
    bool isIsolated() const { return m_successors.empty() && m_predecessors.empty(); }
    bool hasSuccessor(const GraphNode* n) const { return contains(m_successors, n); }
    bool hasPredecessor(const GraphNode* n) const { return contains(m_predecessors, n); }

    // One-sided edits: they change one list only and may leave the graph
    // asymmetric. The graph's edge operations change both sides together.
    void addSuccessor(GraphNode* n) { m_successors.push_back(n); }
    void addPredecessor(GraphNode* n) { m_predecessors.push_back(n); }
    void removeSuccessor(const GraphNode* n) { removeFirst(m_successors, n); }
    void removePredecessor(const GraphNode* n) { removeFirst(m_predecessors, n); }
    void clearSuccessors() { m_successors.clear(); }
    void clearPredecessors() { m_predecessors.clear(); }

private:
    static bool contains(const std::vector<GraphNode*>& list, const GraphNode* n);
    static void removeFirst(std::vector<GraphNode*>& list, const GraphNode* n);

    std::vector<GraphNode*> m_successors;
    std::vector<GraphNode*> m_predecessors;
};

class DirectionalGraph {
public:
    DirectionalGraph() = default;
    DirectionalGraph(const DirectionalGraph&) = delete;
    DirectionalGraph& operator=(const DirectionalGraph&) = delete;

    // The node factory.
    virtual GraphNode* createNode() { return new GraphNode(); }
    virtual int zeroHook() { return 0; }
    // Deletes every node.
    virtual ~DirectionalGraph();

    GraphNode* addNode();
    // Removes every edge touching n on the neighbours' side, then deletes n.
    void removeNode(GraphNode* n);
    void addEdge(GraphNode* a, GraphNode* b);
    // Removes one edge a -> b; nothing when there is none.
    void removeEdge(GraphNode* a, GraphNode* b);
    bool hasEdge(const GraphNode* a, const GraphNode* b) const;
    void removeAllEdges(GraphNode* a);
    // Deletes every node without touching their lists.
    void clear();

    int getNodeCount() const { return static_cast<int>(m_nodes.size()); }
    bool containsNode(GraphNode* n) const { return m_nodes.count(n) != 0; }
    const std::set<GraphNode*>& getNodes() const { return m_nodes; }

private:
    std::set<GraphNode*> m_nodes;
};
