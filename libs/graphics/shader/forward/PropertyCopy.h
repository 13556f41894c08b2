// The property copies of the shader interfaces, with change recording: each
// assign stores the new value and answers whether it counts as changed.
// Floats compare by equality, so a NaN always counts as changed; vectors
// component by component.
//
// Textures are held as counted references and compared by bitmap and by the
// GL texture serial (CGLBitmap::getTextureSerial, 0 for other bitmaps), the
// comparison the canvas's bindTexture uses: a bitmap that was freed cannot
// be mistaken for a new one at the same address, and a bitmap whose texture
// object was made again counts as changed.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "math/Vector.h"

class CQelBitmap;

namespace shadercopy {

bool assign(float& copy, float value);
bool assign(int32_t& copy, int32_t value);
bool assign(CVector2& copy, const CVector2& value);
bool assign(CVector3& copy, const CVector3& value);
bool assign(CVector4& copy, const CVector4& value);

} // namespace shadercopy

class CTextureCopy {
public:
    CTextureCopy() = default;
    ~CTextureCopy();
    CTextureCopy(const CTextureCopy&) = default;
    CTextureCopy& operator=(const CTextureCopy&) = default;

    // Keeps a reference to the bitmap; true when it differs from the copy
    // (another bitmap, or the same with another texture serial).
    bool assign(CQelBitmap* bitmap);
    CQelBitmap* get() const { return m_bitmap.get(); }
    uint64_t serial() const { return m_serial; }
    // The serial of a bitmap's GL texture, 0 when it has none.
    static uint64_t serialOf(CQelBitmap* bitmap);

private:
    qel_refptr<CQelBitmap> m_bitmap;
    uint64_t m_serial = 0;
};
