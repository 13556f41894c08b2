/*
 * Keeps a directed graph whose nodes store their own successor and predecessor lists. The graph
 * owns the nodes through a set, and an edge a -> b exists as two entries: b in a's successors and
 * a in b's predecessors. The graph's edge operations change both, so a lookup can demand both.
 * Parallel edges are kept as repeated entries.
 */
#include "viewer/DirectionalGraph.h"

#include <algorithm>

bool GraphNode::contains(const std::vector<GraphNode*>& list, const GraphNode* n)
{
    return std::find(list.begin(), list.end(), n) != list.end();
}

void GraphNode::removeFirst(std::vector<GraphNode*>& list, const GraphNode* n)
{
    auto it = std::find(list.begin(), list.end(), n);
    if (it != list.end())
        list.erase(it);
}

DirectionalGraph::~DirectionalGraph() { clear(); }

GraphNode* DirectionalGraph::addNode()
{
    GraphNode* n = createNode();
    m_nodes.insert(n);
    return n;
}

void DirectionalGraph::removeNode(GraphNode* n)
{
    if (!n)
        return;
    removeAllEdges(n);
    m_nodes.erase(n);
    delete n;
}

void DirectionalGraph::addEdge(GraphNode* a, GraphNode* b)
{
    a->addSuccessor(b);
    b->addPredecessor(a);
}

void DirectionalGraph::removeEdge(GraphNode* a, GraphNode* b)
{
    if (!a->hasSuccessor(b) || !b->hasPredecessor(a))
        return;
    a->removeSuccessor(b);
    b->removePredecessor(a);
}

bool DirectionalGraph::hasEdge(const GraphNode* a, const GraphNode* b) const
{
    return a->hasSuccessor(b) && b->hasPredecessor(a);
}

void DirectionalGraph::removeAllEdges(GraphNode* a)
{
    // Copies: with an edge to itself a is its own neighbour.
    std::vector<GraphNode*> successors, predecessors;
    for (int i = 0; i < a->getSuccessorCount(); ++i)
        successors.push_back(a->getSuccessor(i));
    for (int i = 0; i < a->getPredecessorCount(); ++i)
        predecessors.push_back(a->getPredecessor(i));
    // A double edge a -> b puts b in the copy twice, so both of b's entries for a go, one per
    // pass.
    for (GraphNode* s : successors)
        s->removePredecessor(a);
    for (GraphNode* p : predecessors)
        p->removeSuccessor(a);
    a->clearSuccessors();
    a->clearPredecessors();
}

void DirectionalGraph::clear()
{
    std::set<GraphNode*> nodes;
    // Emptied before the loop, so a node's destructor cannot reach half-deleted neighbours through
    // the graph.
    nodes.swap(m_nodes);
    for (GraphNode* n : nodes)
        delete n;
}
