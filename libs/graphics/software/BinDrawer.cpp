/*
 * Sets up the state a program runs against: the registers, the surface with its clip rectangle,
 * and the matrices. matrixCount starts at 0 and setMatrix drops any index outside it, so
 * initVertexMachine has to come before the first setMatrix.
 */
#include "software/BinDrawer.h"

#include <algorithm>
#include <cstring>

CBaseBinDrawer::CBaseBinDrawer() : drawInfo(di_normal())
{
    std::memset(m_registerFile, 0, sizeof m_registerFile);
    std::memset(m_zeroRegister, 0, sizeof m_zeroRegister);
    std::memset(m_discardRegister, 0, sizeof m_discardRegister);
    for (int r : {16, 17, 18, 65})
        std::fill(reg(r), reg(r) + kLanes, 1.0f);
}

void CBaseBinDrawer::setSurface(uint8_t* pixels, int width, int height, int pitchBytes, int bits, int format)
{
    surfacePixels = pixels;
    surfaceWidth = width;
    surfaceHeight = height;
    pitch = pitchBytes;
    bitsPerPixel = bits;
    bytesPerPixel = bits / 8;
    pixelFormat = format;
    surface.width = width;
    surface.height = height;
    surface.rowSize = pitchBytes;
    surface.format = format;
    surface.data = pixels;
    // Every new surface resets the clip to its full area, so a narrower setClip must follow this
    // call.
    setClip(0, 0, width, height);
}

void CBaseBinDrawer::setClip(int left, int top, int right, int bottom)
{
    clipLeft = left;
    clipTop = top;
    clipRight = right;
    clipBottom = bottom;
}

void CBaseBinDrawer::setMatrix(int index, const float m[16])
{
    if (index < 0 || index >= matrixCount)
        return;
    std::memcpy(&matrices[static_cast<size_t>(index) * 16], m, 16 * sizeof(float));
}

void CBaseBinDrawer::initVertexMachine(int count)
{
    surfacePixels = nullptr;
    depthBuffer = nullptr;
    depthMode = 0;
    surfaceWidth = 64;
    clipLeft = 0;
    clipRight = 64;
    matrixCount = count > 0 ? count : 0;
    matrices.assign(static_cast<size_t>(matrixCount) * 16, 0.0f);
    // Elements 0, 5, 10 and 15 are the diagonal of a row of 16 floats, hence d * 5. Matrices set
    // earlier are lost.
    for (int i = 0; i < matrixCount; ++i)
        for (int d = 0; d < 4; ++d)
            matrices[static_cast<size_t>(i) * 16 + d * 5] = 1.0f;
    vertexMode = true;
}
