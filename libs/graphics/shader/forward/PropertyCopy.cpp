/*
 * Stores a new property value and answers whether it differs from the one held, so that a caller
 * can send only what changed. The value is stored either way, so assigning it again answers false
 * unless it holds a NaN.
 */
#include "shader/forward/PropertyCopy.h"

#include "bitmap/QelBitmap.h"
#include "gl/texture/GLBitmap.h"

namespace shadercopy {

bool assign(float& copy, float value)
{
    // NaN compares unequal to itself: it always counts as changed.
    const bool changed = !(copy == value);
    copy = value;
    return changed;
}

bool assign(int32_t& copy, int32_t value)
{
    const bool changed = copy != value;
    copy = value;
    return changed;
}

bool assign(CVector2& copy, const CVector2& value)
{
    const bool changed = !(copy.x == value.x && copy.y == value.y);
    copy = value;
    return changed;
}

bool assign(CVector3& copy, const CVector3& value)
{
    const bool changed = !(copy.x == value.x && copy.y == value.y && copy.z == value.z);
    copy = value;
    return changed;
}

bool assign(CVector4& copy, const CVector4& value)
{
    const bool changed = !(copy.x == value.x && copy.y == value.y && copy.z == value.z && copy.w == value.w);
    copy = value;
    return changed;
}

} // namespace shadercopy

CTextureCopy::~CTextureCopy() = default;

uint64_t CTextureCopy::serialOf(CQelBitmap* bitmap)
{
    auto* gl = dynamic_cast<CGLBitmap*>(bitmap);
    return gl ? gl->getTextureSerial() : 0;
}

bool CTextureCopy::assign(CQelBitmap* bitmap)
{
    const uint64_t serial = serialOf(bitmap);
    // Both comparisons must run before the copy is overwritten. The same bitmap going from serial
    // 3 to 4 counts as changed; null assigned to a fresh copy does not.
    const bool changed = bitmap != m_bitmap.get() || serial != m_serial;
    m_bitmap = bitmap;
    m_serial = serial;
    return changed;
}
