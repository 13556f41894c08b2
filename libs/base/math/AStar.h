// CAStarAlgorithm<Pos, Control>: a best-first (A*) search over positions
// whose neighbours and step costs come from a control object, and
// CCreatePolygonFromVertices, which thins the found chain of positions into a
// short polyline. Used by the route search over the voxel landscape and meant
// for the paths of the AI.
//
// The control answers
//   void getNeighbours(const Pos& p, std::vector<Pos>& list, int& count)
//     (clears the list, appends the neighbours in their order of trial and
//     sets count to their number),
//   float getCost(const Pos& a, const Pos& b)
//     (the price of the step a -> b, also used as the estimate from a to a
//     distant b), and, for the polygon builder,
//   float getLength(const Pos& a, const Pos& b)
//     (the straight distance of a and b in the length unit of the builder's
//     maximum segment length).
//
// A pass searches from its first node (run's `from`) towards its target
// (run's `to`); the found chain is read from the target along the parent
// links back to the first node. Nodes live in one table (indexes in creation
// order) and are found by position through an ordered map; the open set is
// ordered by f, ties by the smaller node index. A node whose new cost equals
// its old one takes the new parent.
//
// A node cap bounds the work of a pass: a pass that would create more nodes
// stops without a route (hitNodeCap()).
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

// Orders positions by x, then by y (for CIVector2: x, then z).
struct CAStarPositionOrder {
    template <class P>
    bool operator()(const P& a, const P& b) const
    {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    }
};

template <class Pos, class Control, class Order = CAStarPositionOrder>
class CAStarAlgorithm {
public:
    struct Node {
        float g = 0.0f;
        float f = 0.0f;
        Pos position{};
        int32_t parent = -1;
        bool inOpen = false;
        bool closed = false;
    };

    static constexpr int kInitialNodeRoom = 16;
    static constexpr int kKeptNodeRoom = 100000;
    static constexpr int kDefaultNodeCap = 1000000;

    CAStarAlgorithm() { m_nodes.reserve(kInitialNodeRoom); m_neighbours.reserve(8); }
    explicit CAStarAlgorithm(const Control& control) : CAStarAlgorithm() { m_control = control; }

    Control& control() { return m_control; }
    const Control& control() const { return m_control; }

    // At most this many nodes per pass (at least 1).
    void setNodeCap(int cap) { m_nodeCap = cap < 1 ? 1 : cap; }
    int getNodeCap() const { return m_nodeCap; }

    // Searches from `from` towards `to`; true when `to` was reached. Starts
    // from an emptied state (reset) when the previous pass was not reset.
    bool run(const Pos& from, const Pos& to)
    {
        if (!m_nodes.empty())
            reset();
        m_running = true;
        m_found = false;
        m_hitNodeCap = false;
        m_from = from;
        m_to = to;
        m_target = nodeAt(to);
        const int first = nodeAt(from);
        if (m_target < 0 || first < 0) {
            m_hitNodeCap = true;
            m_running = false;
            return false;
        }
        Node& start = m_nodes[size_t(first)];
        start.g = 0.0f;
        start.f = m_control.getCost(from, to);
        start.inOpen = true;
        m_open.insert(std::make_pair(start.f, first));
        while (!m_open.empty()) {
            const int current = m_open.begin()->second;
            m_open.erase(m_open.begin());
            m_nodes[size_t(current)].inOpen = false;
            if (current == m_target) {
                m_found = true;
                break;
            }
            m_nodes[size_t(current)].closed = true;
            int count = 0;
            const Pos here = m_nodes[size_t(current)].position;
            m_control.getNeighbours(here, m_neighbours, count);
            for (int i = 0; i < count && i < int(m_neighbours.size()); ++i) {
                const Pos& p = m_neighbours[size_t(i)];
                const int n = nodeAt(p);
                if (n < 0) {
                    // The node cap: no route from this pass.
                    m_hitNodeCap = true;
                    m_open.clear();
                    break;
                }
                if (m_nodes[size_t(n)].closed)
                    continue;
                const float t = m_nodes[size_t(current)].g + m_control.getCost(here, p);
                Node& node = m_nodes[size_t(n)];
                if (node.inOpen) {
                    if (t > node.g)
                        continue;
                    m_open.erase(std::make_pair(node.f, n));
                }
                node.g = t;
                node.parent = current;
                node.f = t + m_control.getCost(p, m_to);
                node.inOpen = true;
                m_open.insert(std::make_pair(node.f, n));
            }
        }
        m_running = false;
        return m_found;
    }

    // Empties the pass: open set, position map, flags, nodes; a node table
    // with room for more than 100000 nodes is cut back to that.
    void reset()
    {
        m_open.clear();
        m_map.clear();
        m_running = false;
        m_found = false;
        m_hitNodeCap = false;
        m_target = -1;
        m_nodes.clear();
        if (m_nodes.capacity() > size_t(kKeptNodeRoom)) {
            std::vector<Node>().swap(m_nodes);
            m_nodes.reserve(kKeptNodeRoom);
        }
    }

    bool isFound() const { return m_found; }
    bool isRunning() const { return m_running; }
    bool hitNodeCap() const { return m_hitNodeCap; }
    const Pos& getFrom() const { return m_from; }
    const Pos& getTo() const { return m_to; }
    // The node of run's `to`; -1 before a pass and after reset.
    int getTargetIndex() const { return m_target; }
    int getNodeCount() const { return int(m_nodes.size()); }
    size_t getNodeRoom() const { return m_nodes.capacity(); }
    const Node& getNode(int index) const { return m_nodes[size_t(index)]; }
    // The node index of a position, -1 when the pass made none.
    int findNode(const Pos& p) const
    {
        auto it = m_map.find(p);
        return it == m_map.end() ? -1 : it->second;
    }
    // The chain from the target along the parent links (just the target's
    // position when no route was found); empty before a pass.
    void getChain(std::vector<Pos>& out) const
    {
        out.clear();
        if (m_target < 0)
            return;
        if (!m_found) {
            out.push_back(m_nodes[size_t(m_target)].position);
            return;
        }
        for (int i = m_target; i >= 0 && out.size() <= m_nodes.size(); i = m_nodes[size_t(i)].parent)
            out.push_back(m_nodes[size_t(i)].position);
    }

private:
    // The node of a position, appended when new; -1 at the node cap.
    int nodeAt(const Pos& p)
    {
        auto it = m_map.find(p);
        if (it != m_map.end())
            return it->second;
        if (int(m_nodes.size()) >= m_nodeCap)
            return -1;
        Node node;
        node.position = p;
        m_nodes.push_back(node);
        const int index = int(m_nodes.size()) - 1;
        m_map.emplace(p, index);
        return index;
    }

    Pos m_from{};
    Pos m_to{};
    int m_target = -1;
    std::vector<Node> m_nodes;
    std::map<Pos, int, Order> m_map;
    bool m_running = false;
    bool m_found = false;
    bool m_hitNodeCap = false;
    int m_nodeCap = kDefaultNodeCap;
    std::vector<Pos> m_neighbours;
    Control m_control{};
    std::set<std::pair<float, int>> m_open;
};

// Thins a chain of positions (x and y components, for CIVector2 x and z)
// into a polyline: from each kept vertex V the next kept vertex is the
// farthest one along the chain such that it lies at most maxSegmentLength
// (in the control's getLength unit) from V and every vertex strictly between
// lies at most maxDeviation (position units) from the line through V and it.
// With a deviation limit of 1 or less every vertex is kept. `count` is kept
// for the callers that use it.
template <class Pos, class Control, class Algorithm>
class CCreatePolygonFromVertices {
public:
    CCreatePolygonFromVertices(Control* control, float maxSegmentLength, int count, float maxDeviation)
        : m_control(control), m_maxSegmentLength(maxSegmentLength), m_count(count), m_maxDeviation(maxDeviation)
    {
    }

    float getMaxSegmentLength() const { return m_maxSegmentLength; }
    int getCount() const { return m_count; }
    float getMaxDeviation() const { return m_maxDeviation; }

    // Appends the thinned chain to out (a container with push_back).
    template <class List>
    void thin(const std::vector<Pos>& chain, List& out) const
    {
        size_t v = 0;
        while (v < chain.size()) {
            out.push_back(chain[v]);
            if (v + 1 >= chain.size())
                return;
            size_t next = v + 1;
            if (m_maxDeviation > 1.0f) {
                for (size_t k = v + 2; k < chain.size(); ++k) {
                    if (m_control->getLength(chain[v], chain[k]) > m_maxSegmentLength)
                        break;
                    if (!within(chain, v, k))
                        break;
                    next = k;
                }
            }
            v = next;
        }
    }

private:
    // Every vertex strictly between a and b within the deviation limit of the
    // line through them.
    bool within(const std::vector<Pos>& chain, size_t a, size_t b) const
    {
        const double ax = chain[a].x, ay = chain[a].y;
        double dx = double(chain[b].x) - ax, dy = double(chain[b].y) - ay;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (length >= 0.00001) {
            dx /= length;
            dy /= length;
        }
        for (size_t i = a + 1; i < b; ++i) {
            const double px = double(chain[i].x) - ax, py = double(chain[i].y) - ay;
            const double along = px * dx + py * dy;
            const double ox = px - along * dx, oy = py - along * dy;
            if (std::sqrt(ox * ox + oy * oy) > double(m_maxDeviation))
                return false;
        }
        return true;
    }

    Control* m_control;
    float m_maxSegmentLength;
    int m_count;
    float m_maxDeviation;
};
