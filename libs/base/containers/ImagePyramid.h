// CQelImagePyramid<T>: a scalar image with a chain of coarser copies, each
// half the size of the one below (at least 1 x 1). Pixel (x, y) of level k
// combines the 2 x 2 block of level k-1 at columns 2x, 2x+1 and rows 2y, 2y+1
// (indexes wrap modulo the size of level k-1): mode 0 the mean, 1 the even
// pixel, 2 the minimum, 3 the maximum. Level 0 is the owner's image.
//
// CArraySliceContainer hands a slice of generator outputs, placed in world x
// and z, to a voxel generator; CArray2DBitmapAccess describes an
// Array2D<CVector4> as a bitmap of 16-byte pixels.
#pragma once

#include <algorithm>

#include "containers/Array.h"
#include "containers/Array2D.h"
#include "core/QelOB.h"
#include "math/Vector.h"

template <class T>
class CQelImagePyramid : public ReferenceQelOB {
public:
    enum Mode : int { ModeMean = 0, ModeEven = 1, ModeMin = 2, ModeMax = 3 };

    // Level 0 is the base image (borrowed; it must outlive the pyramid);
    // levels 1 to n-1 are created with undefined pixels until buildLevels.
    CQelImagePyramid(Array2D<T>* base, int levelCount, int mode)
        : m_levels(std::max(levelCount, 1)), m_mode(mode)
    {
        for (int k = 0; k < m_levels.size(); ++k)
            m_levels[k] = nullptr;
        m_levels[0] = base;
        try {
            for (int k = 1; k < m_levels.size(); ++k) {
                const Array2D<T>* below = m_levels[k - 1];
                m_levels[k] = new Array2D<T>(std::max(1, below->width() >> 1), std::max(1, below->height() >> 1));
            }
        } catch (...) {
            deleteLevels();
            throw;
        }
    }
    CQelImagePyramid(const CQelImagePyramid&) = delete;
    CQelImagePyramid& operator=(const CQelImagePyramid&) = delete;

    ~CQelImagePyramid() override { deleteLevels(); }

    int getLevelCount() const { return m_levels.size(); }
    int getMode() const { return m_mode; }
    Array2D<T>* getLevel(int k) const { return m_levels[k]; }

    // Recomputes every level from level 1 upward.
    virtual void buildLevels()
    {
        for (int k = 1; k < m_levels.size(); ++k) {
            const Array2D<T>& s = *m_levels[k - 1];
            Array2D<T>& d = *m_levels[k];
            for (int y = 0; y < d.height(); ++y)
                for (int x = 0; x < d.width(); ++x)
                    d.get(x, y) = combine(s, 2 * x, 2 * y);
        }
    }

    // Recomputes the pixels of the higher levels that depend on pixel (x, y)
    // of level 0.
    virtual void updateLevels(int x, int y)
    {
        for (int k = 1; k < m_levels.size(); ++k) {
            const Array2D<T>& s = *m_levels[k - 1];
            Array2D<T>& d = *m_levels[k];
            if (m_mode == ModeEven && ((x | y) & 1))
                return;
            const int nx = x >> 1, ny = y >> 1;
            if (nx >= d.width() || ny >= d.height())
                return;
            d.get(nx, ny) = combine(s, x & ~1, y & ~1);
            x = nx;
            y = ny;
        }
    }

private:
    // The block with its corner at (cx, cy); an empty level below gives 0.
    T combine(const Array2D<T>& s, int cx, int cy) const
    {
        const int w = s.width(), h = s.height();
        if (w <= 0 || h <= 0)
            return T();
        const int c0 = cx % w, c1 = (cx + 1) % w;
        const int r0 = cy % h, r1 = (cy + 1) % h;
        const T a = s.get(c0, r0), b = s.get(c1, r0), c = s.get(c0, r1), e = s.get(c1, r1);
        switch (m_mode) {
        case ModeEven:
            return a;
        case ModeMin:
            return std::min(std::min(a, b), std::min(c, e));
        case ModeMax:
            return std::max(std::max(a, b), std::max(c, e));
        default:
            return (a + b + c + e) * static_cast<T>(0.25);
        }
    }

    void deleteLevels()
    {
        for (int k = 1; k < m_levels.size(); ++k) {
            delete m_levels[k];
            m_levels[k] = nullptr;
        }
    }

    Array<Array2D<T>*> m_levels;
    int m_mode;
};

struct TGeneratorSliceOutput;

// A slice of generator outputs (one per (x, z) column of the box under
// generation) with the world x and z of its element (0, 0). Owns nothing.
class CArraySliceContainer : public ReferenceQelOB {
public:
    CArraySliceContainer(Array2D<TGeneratorSliceOutput>* slice, int originX, int originZ)
        : m_slice(slice), m_originX(originX), m_originZ(originZ)
    {
    }
    Array2D<TGeneratorSliceOutput>* m_slice;
    int m_originX;
    int m_originZ;
};

// An Array2D<CVector4> seen as a bitmap of 16-byte pixels. The reciprocal
// sizes of an empty array are 0.
class CArray2DBitmapAccess : public ReferenceQelOB {
public:
    explicit CArray2DBitmapAccess(Array2D<CVector4>* array)
        : m_array(array),
          m_invWidth(array->width() > 0 ? 1.0f / static_cast<float>(array->width()) : 0.0f),
          m_invHeight(array->height() > 0 ? 1.0f / static_cast<float>(array->height()) : 0.0f),
          m_width16(16.0f * static_cast<float>(array->width())),
          m_height16(16.0f * static_cast<float>(array->height())),
          m_width(array->width()),
          m_height(array->height())
    {
    }
    Array2D<CVector4>* m_array;
    float m_invWidth;
    float m_invHeight;
    float m_width16;
    float m_height16;
    int m_width;
    int m_height;
};
