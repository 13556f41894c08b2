// How the pixel formats map onto OpenGL textures: bits per pixel of every
// format code (plain codes and packed descriptors), the (internal format,
// data format, type) triple of a descriptor, the upload format of a texture
// object's format code, and the power-of-two size rule of textures.
// OpenGL enumerants are passed as uint32_t so this header needs no GL header.
#pragma once

#include <cstdint>

#include "bitmap/PixelFormat.h"

struct SGLTextureFormat {
    uint32_t internalFormat = 0;
    uint32_t dataFormat = 0;
    uint32_t type = 0;
};

// What the texture upload of a format code uses: the storage triple (used
// when only storage is allocated), the pixel format and type of the pixels
// handed over (those of the upload copy) and the format code of the upload
// copy.
struct SGLUploadFormat {
    SGLTextureFormat storage;
    uint32_t pixelFormat = 0;
    uint32_t pixelType = 0;
    int32_t copyFormat = 3;
};

// Plain codes (low five bits set) by the pixel table; descriptors by the
// size of their OpenGL internal format (32 for anything not listed).
int32_t getBitmapFormatBitsPerPixel(int32_t code);

// The OpenGL triple of a descriptor; GL_RGB / GL_RGB / GL_UNSIGNED_BYTE for
// anything without a mapping.
SGLTextureFormat getGLTextureFormat(const TBitmapFormat& format);

// Stencil descriptors (kind 4): OpenGL keeps them as render buffers only, so
// texture requests for them are refused.
bool isRenderBufferOnlyFormat(int32_t code);
// Depth, stencil and depth-with-stencil descriptors: their textures get
// storage only, since a client copy holds no depth or stencil values.
bool isDepthOrStencilFormat(int32_t code);

// Codes 1, 2: RGB8 from an 8-bit RGB copy; 3, 4: RGBA8 from an 8-bit RGBA
// copy; 5: RGB from an 8-bit RGB copy; every other code: the descriptor's
// triple, with the pixels handed over as 8-bit RGBA. The alpha-only code 9
// keeps its alpha (GL_ALPHA8) and the float code 12 keeps alpha (GL_RGBA).
SGLUploadFormat getGLUploadFormat(int32_t code);

// 1 below 2; the maximum (a power of two) at or above it; else the next
// power of two at or above the size. Never overflows.
int32_t textureSizeClamped(int32_t size, int32_t maximum);
// The rule with the texture ceiling of 16384.
constexpr int32_t kTextureSizeCeiling = 16384;
inline int32_t textureSize(int32_t size) { return textureSizeClamped(size, kTextureSizeCeiling); }
