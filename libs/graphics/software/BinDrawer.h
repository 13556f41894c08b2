// CBaseBinDrawer: the program machine of the software canvas. This header
// holds the fields that the canvas sets up: the surface it writes, the clip
// rectangle, the depth buffer and depth mode, the matrices of the vertex
// machine and the DrawInfo of the bitmap drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmap/PixelFormat.h"
#include "canvas/DrawInfo.h"
#include "core/QelOB.h"

class CBaseBinDrawer : public CQelOB {
public:
    CBaseBinDrawer() : drawInfo(di_normal()) {}

    // The surface and a clip rectangle covering all of it.
    void setSurface(uint8_t* pixels, int width, int height, int pitch, int bitsPerPixel, int format);
    void setClip(int left, int top, int right, int bottom);
    void setDepthBuffer(float* buffer, int rowLength)
    {
        depthBuffer = buffer;
        depthRowLength = rowLength;
    }
    void setMatrix(int index, const float m[16]);
    // Prepares the drawer to transform batches of 64 vertices with count
    // identity matrices.
    void initVertexMachine(int count);

    uint8_t* surfacePixels = nullptr;
    int32_t surfaceWidth = 0;
    int32_t surfaceHeight = 0;
    int32_t bitsPerPixel = 0;
    int32_t pitch = 0;
    int32_t bytesPerPixel = 0;
    int32_t pixelFormat = 5;
    CBitmapLock surface;
    int32_t clipLeft = 0;
    int32_t clipTop = 0;
    int32_t clipRight = 0;
    int32_t clipBottom = 0;
    float* depthBuffer = nullptr; // not owned
    int32_t depthRowLength = 0;
    int32_t depthMode = 11;
    int32_t alphaMode = 0;
    std::vector<float> matrices; // matrixCount x 16 floats
    int32_t matrixCount = 0;
    bool vertexMode = false;
    DrawInfo drawInfo;
};
