// DrawInfo: the value record of colour, alpha and blending options passed to
// every bitmap draw, with its presets; CValueRect: one value vector per corner
// of a box (texture coordinates of rotated drawing, voxel boxes mapped to
// texture space).
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "math/Vector.h"

struct DrawInfo {
    CVector3 color{1.0f, 1.0f, 1.0f};
    float alpha = 1.0f;
    float pickup = 0.1f;    // software rasteriser parameter
    bool filter = true;     // software rasteriser parameter
    int32_t alphamode = 0;  // software rasteriser parameter
    CVector2 move{16.0f, 16.0f};
    float noiseresolution = 1.0f; // software rasteriser parameter
    bool mulwithcolor = false;
    bool mulalphawithalpha = false;
    bool mulcolorwithalpha = false;
    bool colortoalpha = false; // software rasteriser parameter
    int32_t alphatest = 0;     // 0 off, 1 alpha > 0.5, 2 alpha < 0.5
    int32_t blendingmode = 0;  // canvas blend modes
    // Held by the software rasteriser for the draw (the smudge state); the
    // drawing operations write it although they take the record read-only.
    mutable qel_refptr<ReferenceQelOB> object;
};

// The one shared default record, made at first use and kept to the end.
DrawInfo& di_normal();
DrawInfo di_add();
DrawInfo di_add(float alpha);
DrawInfo di_alpha_combine();
DrawInfo di_alpha_combine(float alpha);
DrawInfo di_alpha_test_less();
DrawInfo di_alpha_test_less(const CVector3& colour);
DrawInfo di_alpha_test_greater();
DrawInfo di_alpha_test_greater(const CVector3& colour);

// Eight corner values; index bit 0 selects x, bit 1 y, bit 2 z.
struct CValueRect {
    CVector4 m_value[8];

    CValueRect() = default;
    CValueRect(const CVector3& mn, const CVector3& mx) { setVectors(mn, mx); }
    // The corners of box in the normalised coordinates of reference.
    CValueRect(const CIntBox& box, const CIntBox& reference);
    // A voxel box mapped into texture space; writes the repeat counts.
    CValueRect(const CIntBox& box, const CIntBox& reference, const CVector3& scale, const CVector3& offset,
               const CBox& bounds, int mode, int anchor, int offsetMode, CIVector3& repeat, float factor);

    void setVectors(const CVector3& mn, const CVector3& mx);
    void applyMatrix(const CMatrix& m);
    void transform(const CVector3& scale, const CVector3& offset);
    void rotateZ(float angle);
    void rotateZ(float angle, const CVector3& centre);
};

// (x / width, 1 - y / height) with half-texel terms for sizes of one.
CVector2 bitmapCoordinate(const CVector2& point, const CVector2& size);
