// The rest of the 2D drawing a mod's client part reaches: the pen record of
// scripts, the corner values of a rotated draw, the quads (over checked
// arrays of four, where the canvas takes C arrays) and the bitmap functions
// of the resource layer.
%{
#include <stdexcept>

#include "bitmap/BitmapFile.h"
#include "bitmap/QelBitmap.h"
#include "canvas/PenBrush.h"
%}

// The plain pen description of scripts (a record Java owns; its colour read
// from Java is a copy Java owns). Its last float is nobody's to reach.
%typemap(out) CVector3* m_color %{ *($&1_ltype)&$result = new $*1_ltype(*$1); %}
%typemap(javaout) CVector3* m_color {
    long cPtr = $jnicall;
    return (cPtr == 0) ? null : new $javaclassname(cPtr, true);
  }
struct TPenInfo {
    TPenInfo();
    int32_t m_pencap;
    int32_t m_joint;
    float m_width;
    float m_miterlimit;
    CVector3 m_color;
};

// Eight corner values of a rotated draw's texture (index bit 0 selects x,
// bit 1 y, bit 2 z), read and written by a checked index. The constructor
// that maps a voxel box into texture space stays out: its repeat counts
// convert unchecked quotients (a flat box divides by zero) to integers.
ORB_CHECKED(CValueRect::getValue, arg2 < 0 || arg2 >= 8, SWIG_JavaIndexOutOfBoundsException,
            "corner index out of range")
ORB_CHECKED(CValueRect::setValue, arg2 < 0 || arg2 >= 8, SWIG_JavaIndexOutOfBoundsException,
            "corner index out of range")
struct CValueRect {
    CValueRect();
    CValueRect(const CVector3& mn, const CVector3& mx);
    CValueRect(const CIntBox& box, const CIntBox& reference);
    void setVectors(const CVector3& mn, const CVector3& mx);
    void applyMatrix(const CMatrix& m);
    void transform(const CVector3& scale, const CVector3& offset);
    void rotateZ(float angle);
    void rotateZ(float angle, const CVector3& centre);
};
%extend CValueRect {
    CVector4 getValue(int index) const { return $self->m_value[index]; }
    void setValue(int index, const CVector4& value) { $self->m_value[index] = value; }
}

// The bitmap functions: the combiner's argument count of a mode, the bytes
// of a picture (sizes that are negative or whose bytes no long holds are
// refused: IllegalArgumentException), the file-type filters and the save
// types' extensions.
int getCombinerArg(int mode);
CQelString getBitmapFileFormats();
CQelString getBitmapFileFormatsLoad();
CQelString getBitmapFileExtension(int type);
%rename(getBitmapSize) orbJavaBitmapSize;
%inline %{
int64_t orbJavaBitmapSize(int width, int height, int depth, int format, bool cube)
{
    if (width < 0 || height < 0 || depth < 0)
        throw std::invalid_argument("negative bitmap size");
    int64_t bytes = 0;
    if (__builtin_mul_overflow(int64_t(width), int64_t(height), &bytes) ||
        __builtin_mul_overflow(bytes, int64_t(cube ? 6 : depth), &bytes) ||
        __builtin_mul_overflow(bytes, int64_t(16), &bytes))
        throw std::invalid_argument("bitmap size out of range");
    return getBitmapSize(width, height, depth, format, cube);
}
%}

// The canvas's quads and rotated draw, with the checks of the canvas's
// other natives (the drawing mod's permission, the drawing phase).
%exception {
    ORB_THREAD_CHECK
    ORB_DRAWING_CHECK
    ORB_CALL
}
%extend CQelCanvas {
    // Four corners and four colours (IllegalArgumentException otherwise).
    void drawQuad(const Array<CVector2>& corners, const Array<CVector4>& colours, const DrawInfo& di)
    {
        CVector2 c[4];
        CVector4 k[4];
        Orbendal::javaQuadCorners(corners, c, "corners");
        Orbendal::javaQuadCorners(colours, k, "colours");
        $self->drawQuad(c, k, di);
    }
    // Four corners and their four texture points. Without a bitmap nothing
    // is drawn (as Draw), here and in DrawRotate: the batched 2D phase would
    // use whatever texture was bound last.
    void drawTexturedQuad(const Array<CVector2>& corners, const Array<CVector2>& texture, CQelBitmap* bitmap,
                          const DrawInfo& di)
    {
        CVector2 c[4];
        CVector2 t[4];
        Orbendal::javaQuadCorners(corners, c, "corners");
        Orbendal::javaQuadCorners(texture, t, "texture points");
        if (bitmap)
            $self->drawTexturedQuad(c, t, bitmap, di);
    }
    void DrawRotate(const CVector2& origin, const CVector2& xAxis, const CVector2& yAxis, const CValueRect& texture,
                    CQelBitmap* bitmap, const DrawInfo& di)
    {
        if (bitmap)
            $self->DrawRotate(origin, xAxis, yAxis, texture, bitmap, di);
    }
}
%exception {
    ORB_THREAD_CHECK
    ORB_CALL
}
