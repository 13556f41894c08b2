// What the contact hook asks of a concave shape that serves its triangles
// one query at a time (the window mesh over a triangle source): the material
// of the triangle being served. Bullet hands the hook a wrapper of the
// triangle, not of the mesh, so the hook looks for this interface along the
// wrapper's parents and on the collision object's own shape; when it finds
// one, that material (null: the triangle has none) is the side's material,
// never the first geometry's.
#pragma once

class CQelPHMaterial;

class IQelBulletTriangleMaterial {
public:
    virtual ~IQelBulletTriangleMaterial() = default;
    virtual CQelPHMaterial* getCurrentMaterial() const = 0;
};
