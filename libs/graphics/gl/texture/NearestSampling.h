// Samples 2D bitmaps with the nearest texel while an object of this class
// lives, for a pass that reads them only at texel centres (a screen-sized
// pass over a target of the same texel grid, uv = fragment centre / target
// size). There, linear filtering weighs the one texel fully, so both filters
// give the same values, and the nearest one costs a fraction of the linear
// one under a software rasteriser (above all for float targets). The
// bitmaps' own filter parameters come back when the object goes. Bitmaps
// that are not OpenGL textures are left alone.
#pragma once

#include <initializer_list>
#include <vector>

class CQelBitmap;
class CGLBitmap;

class CNearestSampling {
public:
    explicit CNearestSampling(std::initializer_list<CQelBitmap*> bitmaps);
    ~CNearestSampling();
    CNearestSampling(const CNearestSampling&) = delete;
    CNearestSampling& operator=(const CNearestSampling&) = delete;

private:
    struct SEntry {
        CGLBitmap* bitmap;
        int magnification;
        int minification;
    };
    std::vector<SEntry> m_entries;
};
