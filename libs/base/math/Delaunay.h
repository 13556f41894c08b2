// Incremental 2D Delaunay triangulation of points inside a fixed rectangle,
// with edge flips and a history graph for point location: every triangle
// ever made is kept, a replaced triangle points to the triangles that
// replaced it, and a point is located by walking down from the two first
// triangles.
#pragma once

#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"

class CDelaunayTriangulation2D : public ReferenceQelOB {
public:
    struct SDelaunayPoint {
        float x;
        float y;
        int value; // -1 for the four corners of the area
    };

    class CDelaunayTriangle;

    struct SDelaunayVertex {
        int point = -1;
        // The triangle across the edge from this vertex to the next one.
        CDelaunayTriangle* neighbour = nullptr;
    };

    class CDelaunayTriangle : public ReferenceQelOB {
    public:
        bool alive = true;
        SDelaunayVertex vertices[3];
        std::vector<CDelaunayTriangle*> children; // not counted
        CDelaunayTriangle* next = nullptr;
        CDelaunayTriangle* previous = nullptr;
        bool inAliveList = false;
        int serial = 0;
    };

    struct SDelaunayTriangleInfo {
        int values[3] = {-1, -1, -1};
        CVector2 corners[3];
    };

    // left = min x, top = min y, right = max x, bottom = max y.
    explicit CDelaunayTriangulation2D(const CRect& area);
    ~CDelaunayTriangulation2D() override;
    CDelaunayTriangulation2D(const CDelaunayTriangulation2D&) = delete;
    CDelaunayTriangulation2D& operator=(const CDelaunayTriangulation2D&) = delete;

    // Appends the point and re-triangulates. A point that no triangle holds
    // (outside the area) or that equals a corner of its triangle is refused:
    // the result is false and nothing changes.
    bool insertPoint(const CVector2& p, int value);
    int appendPoint(const CVector2& p, int value);
    CDelaunayTriangle* locateTriangle(const CVector2& p) const;
    SDelaunayTriangleInfo lookup(const CVector2& p) const;
    CDelaunayTriangle* findAliveTriangle(const CVector2& p) const;
    bool containsPoint(const CDelaunayTriangle* t, const CVector2& p) const;
    int countTrianglesUsingPoint(int point, bool aliveOnly) const;
    CDelaunayTriangle* neighbourAcross(CDelaunayTriangle* t, int edge, int& sharedEdge) const;
    void linkNeighbours(CDelaunayTriangle* t);
    void printTriangle(const CDelaunayTriangle* t) const;
    bool check() const;

    // Draws every edge of every alive triangle with canvas.Line(a, b).
    template <class Canvas>
    void draw(Canvas& canvas) const
    {
        for (CDelaunayTriangle* t = m_aliveHead; t; t = t->next)
            for (int i = 0; i < 3; ++i)
                canvas.Line(corner(t, i), corner(t, (i + 1) % 3));
    }

    int getPointCount() const { return static_cast<int>(m_points.size()); }
    const SDelaunayPoint& getPoint(int i) const { return m_points[static_cast<size_t>(i)]; }
    int getAliveCount() const { return m_aliveCount; }
    CDelaunayTriangle* firstAlive() const { return m_aliveHead; }
    int getTriangleCount() const { return static_cast<int>(m_triangles.size()); }
    const CRect& getArea() const { return m_area; }

private:
    CVector2 corner(const CDelaunayTriangle* t, int i) const
    {
        const SDelaunayPoint& p = m_points[static_cast<size_t>(t->vertices[i].point)];
        return CVector2(p.x, p.y);
    }
    CDelaunayTriangle* newTriangle(int a, int b, int c);
    void aliveAppend(CDelaunayTriangle* t);
    void aliveRemove(CDelaunayTriangle* t);

    struct BySerial {
        bool operator()(const CDelaunayTriangle* a, const CDelaunayTriangle* b) const { return a->serial < b->serial; }
    };
    template <class Set>
    void split(CDelaunayTriangle* t, int n, Set& check);
    template <class Set>
    void flip(CDelaunayTriangle* c, int i, Set& check);

    std::vector<CDelaunayTriangle*> m_roots;
    CDelaunayTriangle* m_aliveHead = nullptr;
    CDelaunayTriangle* m_aliveTail = nullptr;
    int m_aliveCount = 0;
    std::vector<qel_refptr<CDelaunayTriangle>> m_triangles;
    std::vector<SDelaunayPoint> m_points;
    CRect m_area;
};
