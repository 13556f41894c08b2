/*
 * Translates bitmap format codes into OpenGL enumerants, bit counts and texture sides, with no
 * state and no OpenGL calls. The mapping of a descriptor to its triple is the base: the bit count
 * of a descriptor and the storage of most upload formats are looked up through it, so a changed
 * row there also changes row sizes and uploads. Formats without a mapping fall back to plain RGB
 * instead of failing.
 */
#include "gl/texture/GLTextureFormat.h"

#include "gl/GLApi.h"

int32_t getBitmapFormatBitsPerPixel(int32_t code)
{
    // A descriptor has its low five bits clear: 32 & 31 is 0 and goes on to the switch, while 3 &
    // 31 is 3 and is looked up as a plain code.
    if ((code & 31) != 0)
        return getFormatBitsPerPixel(code);
    switch (getGLTextureFormat(TBitmapFormat::fromCode(code)).internalFormat) {
    case GL_LUMINANCE8:
    case GL_RGBA2:
    case GL_STENCIL_INDEX1_EXT:
    case GL_STENCIL_INDEX4_EXT:
    case GL_STENCIL_INDEX8_EXT:
        return 8;
    case GL_RGB4:
    case GL_RGB5:
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_DEPTH_COMPONENT16:
    case GL_LUMINANCE16F_ARB:
    case GL_STENCIL_INDEX16_EXT:
        return 16;
    case GL_RGB:
    case GL_DEPTH_COMPONENT24:
        return 24;
    case GL_RGBA8:
        return 32;
    // Three channels of 12 bits make 36, counted as 40 because row sizes divide by 8: 36 / 8 would
    // give 4 bytes and lose the rest, 40 / 8 gives 5.
    case GL_RGB12:
        return 40;
    case GL_RGB16:
    case GL_RGBA12:
    case GL_RGB16F_ARB:
        return 48;
    case GL_RGBA16:
    case GL_RGBA16F_ARB:
        return 64;
    case GL_RGB32F_ARB:
        return 96;
    case GL_RGBA32F_ARB:
        return 128;
    // GL_RGB10_A2, GL_LUMINANCE32F_ARB, GL_DEPTH_COMPONENT32F and GL_DEPTH24_STENCIL8_EXT end up
    // here, and 32 bits is their size.
    default:
        return 32;
    }
}

bool isRenderBufferOnlyFormat(int32_t code)
{
    return (code & 31) == 0 && TBitmapFormat::fromCode(code).channelType == 4;
}

bool isDepthOrStencilFormat(int32_t code)
{
    if ((code & 31) != 0)
        return false;
    const int kind = TBitmapFormat::fromCode(code).channelType;
    // The kinds are those of the switch in getGLTextureFormat: 3 is depth, 4 stencil and 5 both in
    // one.
    return kind == 3 || kind == 4 || kind == 5;
}

SGLTextureFormat getGLTextureFormat(const TBitmapFormat& f)
{
    const int bits = f.bitsPerChannel;
    const int alpha = f.alphaBits;
    switch (f.channelType) {
    case 0: // luminance
        if (f.floatingPoint) {
            if (bits == 16)
                return {GL_LUMINANCE16F_ARB, GL_LUMINANCE, GL_UNSIGNED_BYTE};
            if (bits == 32)
                return {GL_LUMINANCE32F_ARB, GL_LUMINANCE, GL_UNSIGNED_BYTE};
        } else if (bits == 8) {
            return {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE};
        }
        break;
    case 1: // RGB
        if (f.floatingPoint) {
            if (bits == 16)
                return {GL_RGB16F_ARB, GL_RGB, GL_FLOAT};
            if (bits == 32)
                return {GL_RGB32F_ARB, GL_RGB, GL_FLOAT};
        } else {
            switch (bits) {
            case 4: return {GL_RGB4, GL_RGB, GL_UNSIGNED_BYTE};
            case 5: return {GL_RGB5, GL_RGB, GL_UNSIGNED_BYTE};
            case 10: return {GL_RGB10, GL_RGB, GL_UNSIGNED_BYTE};
            case 12: return {GL_RGB12, GL_RGB, GL_UNSIGNED_BYTE};
            case 16: return {GL_RGB16, GL_RGB, GL_UNSIGNED_BYTE};
            default: break;
            }
        }
        break;
    case 2: // RGBA
        if (f.floatingPoint) {
            if (bits == 16)
                return {GL_RGBA16F_ARB, GL_RGBA, GL_FLOAT};
            if (bits == 32)
                return {GL_RGBA32F_ARB, GL_RGBA, GL_FLOAT};
        } else {
            // Alpha and colour bits both have to match a row. Alpha 8 with colour 8 finds
            // GL_RGBA8; alpha 8 with colour 5 finds nothing and leaves the switch for the RGB
            // fallback at the end, which has no alpha.
            struct { int alpha, colour; GLenum internal; } const table[] = {
                {1, 5, GL_RGB5_A1}, {2, 2, GL_RGBA2},   {2, 10, GL_RGB10_A2}, {4, 4, GL_RGBA4},
                {8, 8, GL_RGBA8},   {12, 12, GL_RGBA12}, {16, 16, GL_RGBA16},
            };
            for (const auto& e : table)
                if (e.alpha == alpha && e.colour == bits)
                    return {e.internal, GL_RGBA, GL_UNSIGNED_BYTE};
        }
        break;
    case 3: // depth
        if (bits == 16)
            return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_INT};
        if (bits == 24)
            return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_INT};
        if (bits == 32)
            return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT};
        break;
    case 4: // stencil (render buffers; GL_STENCIL is no pixel-transfer format)
        switch (bits) {
        case 1: return {GL_STENCIL_INDEX1_EXT, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE};
        case 4: return {GL_STENCIL_INDEX4_EXT, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE};
        case 8: return {GL_STENCIL_INDEX8_EXT, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE};
        case 16: return {GL_STENCIL_INDEX16_EXT, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE};
        default: break;
        }
        break;
    case 5: // depth and stencil: the driver takes no other type for this format
        return {GL_DEPTH24_STENCIL8_EXT, GL_DEPTH_STENCIL_EXT, GL_UNSIGNED_INT_24_8_EXT};
    default:
        break;
    }
    // Every case that breaks out lands here. RGB with 8 bits per channel has no entry of its own
    // above and gets its triple this way, as does 16-bit luminance that is not floating point.
    return {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE};
}

SGLUploadFormat getGLUploadFormat(int32_t code)
{
    SGLUploadFormat u;
    switch (code) {
    case 1:
    case 2:
        u.storage = {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE};
        u.copyFormat = 1;
        break;
    case 3:
    case 4:
        u.storage = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
        u.copyFormat = 3;
        break;
    case 5:
        u.storage = {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE};
        u.copyFormat = 1;
        break;
    default:
        u.storage = getGLTextureFormat(TBitmapFormat::fromCode(code));
        u.copyFormat = 3;
        // The descriptors of 9 and 12 cannot tell alpha-only and float
        // pixels apart from grey and plain RGB; as luminance or RGB their
        // alpha would be lost, so they keep it.
        if (code == 9)
            u.storage = {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE};
        else if (code == 12)
            u.storage = {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE};
        break;
    }
    // The pixel format and type describe the byte copy, not the storage triple. A 16-bit float
    // RGBA texture has GL_FLOAT in its storage, but its pixels arrive as bytes; passing GL_FLOAT
    // with them would make the driver read four times as much memory as the copy holds.
    if (u.copyFormat == 1) {
        u.pixelFormat = GL_RGB;
        u.pixelType = GL_UNSIGNED_BYTE;
    } else {
        u.pixelFormat = GL_RGBA;
        u.pixelType = GL_UNSIGNED_BYTE;
    }
    return u;
}

int32_t textureSizeClamped(int32_t size, int32_t maximum)
{
    if (maximum < 1)
        maximum = 1;
    if (size < 2)
        return 1;
    if (size >= maximum)
        return maximum;
    int32_t p = 1;
    // A size of 600 doubles p up to 1024, and 1024 itself stays 1024. The second condition stops
    // the doubling at 2^30, since one more shift would overflow.
    while (p < size && p <= (INT32_MAX >> 1))
        p <<= 1;
    // The maximum is the answer when p stopped short of a size above 2^30, and when the maximum is
    // no power of two: size 1100 under 1500 gives p = 2048, which is too large, so 1500 is
    // returned.
    return (p < size || p > maximum) ? maximum : p;
}
