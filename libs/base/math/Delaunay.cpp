#include "math/Delaunay.h"

#include <set>
#include <string>

#include "containers/Array.h"
#include "core/Log.h"
#include "math/Polygon2D.h"

using Tri = CDelaunayTriangulation2D::CDelaunayTriangle;

CDelaunayTriangulation2D::CDelaunayTriangulation2D(const CRect& area) : m_area(area)
{
    m_points.reserve(16);
    appendPoint(CVector2(area.m_min.x, area.m_min.y), -1);
    appendPoint(CVector2(area.m_max.x, area.m_min.y), -1);
    appendPoint(CVector2(area.m_max.x, area.m_max.y), -1);
    appendPoint(CVector2(area.m_min.x, area.m_max.y), -1);
    Tri* a = newTriangle(0, 1, 2);
    Tri* b = newTriangle(2, 3, 0);
    a->vertices[2].neighbour = b;
    b->vertices[2].neighbour = a;
    m_roots.push_back(a);
    m_roots.push_back(b);
}

CDelaunayTriangulation2D::~CDelaunayTriangulation2D()
{
    while (m_aliveHead)
        aliveRemove(m_aliveHead);
    m_triangles.clear();
}

Tri* CDelaunayTriangulation2D::newTriangle(int a, int b, int c)
{
    qel_refptr<Tri> t(new Tri);
    t->vertices[0].point = a;
    t->vertices[1].point = b;
    t->vertices[2].point = c;
    t->serial = static_cast<int>(m_triangles.size());
    m_triangles.push_back(t);
    aliveAppend(t.get());
    return t.get();
}

void CDelaunayTriangulation2D::aliveAppend(Tri* t)
{
    t->previous = m_aliveTail;
    t->next = nullptr;
    if (m_aliveTail)
        m_aliveTail->next = t;
    else
        m_aliveHead = t;
    m_aliveTail = t;
    t->inAliveList = true;
    ++m_aliveCount;
}

void CDelaunayTriangulation2D::aliveRemove(Tri* t)
{
    if (!t->inAliveList)
        return;
    if (t->previous)
        t->previous->next = t->next;
    else
        m_aliveHead = t->next;
    if (t->next)
        t->next->previous = t->previous;
    else
        m_aliveTail = t->previous;
    t->next = t->previous = nullptr;
    t->inAliveList = false;
    --m_aliveCount;
}

int CDelaunayTriangulation2D::appendPoint(const CVector2& p, int value)
{
    m_points.push_back(SDelaunayPoint{p.x, p.y, value});
    return static_cast<int>(m_points.size()) - 1;
}

bool CDelaunayTriangulation2D::containsPoint(const Tri* t, const CVector2& p) const
{
    bool inside = false;
    int prev = 2;
    for (int i = 0; i < 3; prev = i++) {
        const CVector2 a = corner(t, prev), b = corner(t, i);
        if (edgeCrossesRight(a.x, a.y, b.x, b.y, p.x, p.y))
            inside = !inside;
    }
    return inside;
}

Tri* CDelaunayTriangulation2D::locateTriangle(const CVector2& p) const
{
    for (Tri* root : m_roots) {
        if (!containsPoint(root, p))
            continue;
        // Depth-first walk down the history graph.
        std::vector<Tri*> stack{root};
        while (!stack.empty()) {
            Tri* t = stack.back();
            stack.pop_back();
            if (t->alive)
                return t;
            for (auto it = t->children.rbegin(); it != t->children.rend(); ++it)
                if (containsPoint(*it, p))
                    stack.push_back(*it);
        }
    }
    return nullptr;
}

CDelaunayTriangulation2D::SDelaunayTriangleInfo CDelaunayTriangulation2D::lookup(const CVector2& p) const
{
    SDelaunayTriangleInfo info;
    const Tri* t = locateTriangle(p);
    if (!t)
        return info;
    for (int i = 0; i < 3; ++i) {
        info.values[i] = m_points[static_cast<size_t>(t->vertices[i].point)].value;
        info.corners[i] = corner(t, i);
    }
    return info;
}

Tri* CDelaunayTriangulation2D::findAliveTriangle(const CVector2& p) const
{
    for (Tri* t = m_aliveHead; t; t = t->next)
        if (containsPoint(t, p))
            return t;
    return nullptr;
}

int CDelaunayTriangulation2D::countTrianglesUsingPoint(int point, bool aliveOnly) const
{
    int n = 0;
    for (const auto& t : m_triangles) {
        if (aliveOnly && !t->alive)
            continue;
        for (const SDelaunayVertex& v : t->vertices)
            if (v.point == point)
                ++n;
    }
    return n;
}

Tri* CDelaunayTriangulation2D::neighbourAcross(Tri* t, int edge, int& sharedEdge) const
{
    Tri* m = t->vertices[edge].neighbour;
    sharedEdge = -1;
    if (!m)
        return nullptr;
    for (int i = 0; i < 3; ++i)
        if (m->vertices[i].neighbour == t) {
            sharedEdge = i;
            return m;
        }
    return nullptr;
}

void CDelaunayTriangulation2D::linkNeighbours(Tri* t)
{
    for (int i = 0; i < 3; ++i) {
        Tri* m = t->vertices[i].neighbour;
        if (!m)
            continue;
        const int a = t->vertices[i].point, b = t->vertices[(i + 1) % 3].point;
        for (int j = 0; j < 3; ++j)
            if (m->vertices[j].point == b && m->vertices[(j + 1) % 3].point == a)
                m->vertices[j].neighbour = t;
    }
}

void CDelaunayTriangulation2D::printTriangle(const Tri* t) const
{
    qelLogLine("delaunayTri(" + std::to_string(t->vertices[0].point) + ", " + std::to_string(t->vertices[1].point) +
               ", " + std::to_string(t->vertices[2].point) + ")");
}

bool CDelaunayTriangulation2D::check() const
{
    qelLogLine("Check");
    for (const auto& t : m_triangles)
        if (t->alive)
            printTriangle(t.get());
    return true;
}

template <class Set>
void CDelaunayTriangulation2D::split(Tri* t, int n, Set& check)
{
    aliveRemove(t);
    Tri* s[3];
    for (int i = 0; i < 3; ++i)
        s[i] = newTriangle(n, t->vertices[i].point, t->vertices[(i + 1) % 3].point);
    for (int i = 0; i < 3; ++i) {
        s[i]->vertices[0].neighbour = s[(i + 2) % 3];
        s[i]->vertices[1].neighbour = t->vertices[i].neighbour;
        s[i]->vertices[2].neighbour = s[(i + 1) % 3];
        t->children.push_back(s[i]);
        check.insert(s[i]);
    }
    for (int i = 0; i < 3; ++i)
        linkNeighbours(s[i]);
    t->alive = false;
    for (SDelaunayVertex& v : t->vertices)
        v.neighbour = nullptr;
}

template <class Set>
void CDelaunayTriangulation2D::flip(Tri* c, int i, Set& check)
{
    int d;
    Tri* m = neighbourAcross(c, i, d);
    qelLogLine("Swap Triangles");
    printTriangle(c);
    printTriangle(m);
    qelLogLine("------------");
    c->alive = false;
    m->alive = false;
    aliveRemove(c);
    aliveRemove(m);
    check.erase(m);
    const int a = c->vertices[i].point;
    const int p = c->vertices[(i + 2) % 3].point;
    const int q = m->vertices[(d + 2) % 3].point;
    const int b = m->vertices[d].point;
    Tri* x = newTriangle(p, a, q);
    Tri* y = newTriangle(p, q, b);
    x->vertices[0].neighbour = c->vertices[(i + 2) % 3].neighbour;
    x->vertices[1].neighbour = m->vertices[(d + 1) % 3].neighbour;
    x->vertices[2].neighbour = y;
    y->vertices[0].neighbour = x;
    y->vertices[1].neighbour = m->vertices[(d + 2) % 3].neighbour;
    y->vertices[2].neighbour = c->vertices[(i + 1) % 3].neighbour;
    c->children.push_back(x);
    c->children.push_back(y);
    m->children.push_back(x);
    m->children.push_back(y);
    check.insert(x);
    check.insert(y);
    printTriangle(x);
    printTriangle(y);
    linkNeighbours(x);
    linkNeighbours(y);
    for (SDelaunayVertex& v : c->vertices)
        v.neighbour = nullptr;
    for (SDelaunayVertex& v : m->vertices)
        v.neighbour = nullptr;
}

bool CDelaunayTriangulation2D::insertPoint(const CVector2& p, int value)
{
    Tri* t = locateTriangle(p);
    if (!t)
        return false; // outside the area: no triangle holds the point
    for (int i = 0; i < 3; ++i)
        if (corner(t, i) == p)
            return false; // the point is already there
    const int n = appendPoint(p, value);
    std::set<Tri*, BySerial> check;
    split(t, n, check);

    // Legalise edges until a full pass changes nothing. Each flip strictly
    // improves the triangulation in exact arithmetic; the cap only guards
    // against rounding cycles on nearly co-circular points.
    int flipsLeft = 64 * static_cast<int>(m_points.size()) + 1024;
    bool changed = true;
    while (changed && flipsLeft > 0) {
        changed = false;
        for (Tri* c : check) {
            float radius;
            CVector2 centre;
            if (!circumcircle(corner(c, 0), corner(c, 1), corner(c, 2), radius, centre)) {
                // A triangle of zero area (the new point on an existing edge):
                // flip its longest edge with the neighbour behind it.
                int longest = 0;
                float best = -1.0f;
                for (int e = 0; e < 3; ++e) {
                    const float l = corner(c, e).distanceTo(corner(c, (e + 1) % 3));
                    if (l > best) {
                        best = l;
                        longest = e;
                    }
                }
                int d;
                if (neighbourAcross(c, longest, d)) {
                    check.erase(c);
                    flip(c, longest, check);
                    changed = true;
                    --flipsLeft;
                    break;
                }
                continue;
            }
            bool flipped = false;
            for (int e = 0; e < 3 && !flipped; ++e) {
                int d;
                Tri* m = neighbourAcross(c, e, d);
                if (!m)
                    continue;
                for (int k = 0; k < 3; ++k) {
                    const int pk = m->vertices[k].point;
                    if (pk == c->vertices[0].point || pk == c->vertices[1].point || pk == c->vertices[2].point)
                        continue;
                    const SDelaunayPoint& q = m_points[static_cast<size_t>(pk)];
                    if (CVector2(q.x, q.y).distanceTo(centre) < radius) {
                        check.erase(c);
                        flip(c, e, check);
                        flipped = true;
                        break;
                    }
                }
            }
            if (flipped) {
                changed = true;
                --flipsLeft;
                break;
            }
        }
    }
    return true;
}
