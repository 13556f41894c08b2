// Math beyond the value records: the 4 x 4 matrix, the static members of the
// rectangles and boxes, and the vector operators under their function names
// (add, sub, mul and div, the last two also scalar-first, equal, nequal,
// dot, umin, umax, normalize, length, sign, distance, linear) for CVector2,
// CVector3 and CVector4. All of them are value records and results Java
// owns.
%{
#include "math/Matrix.h"

namespace orbjava {

template <class V>
constexpr int dims();
template <>
constexpr int dims<CVector2>() { return 2; }
template <>
constexpr int dims<CVector3>() { return 3; }
template <>
constexpr int dims<CVector4>() { return 4; }

inline float& at(CVector2& v, int i) { return i == 0 ? v.x : v.y; }
inline float& at(CVector3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
inline float& at(CVector4& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }
template <class V>
float get(const V& v, int i) { return at(const_cast<V&>(v), i); }

template <class V, class F>
V zip(const V& a, const V& b, F f)
{
    V r = a;
    for (int i = 0; i < dims<V>(); ++i)
        at(r, i) = f(get(a, i), get(b, i));
    return r;
}
template <class V, class F>
V each(const V& a, F f)
{
    V r = a;
    for (int i = 0; i < dims<V>(); ++i)
        at(r, i) = f(get(a, i));
    return r;
}
template <class V>
float dotOf(const V& a, const V& b)
{
    float sum = 0;
    for (int i = 0; i < dims<V>(); ++i)
        sum += get(a, i) * get(b, i);
    return sum;
}

#define ORB_VECTOR_OPERATORS(V)                                                                                       \
    inline V add(const V& a, const V& b) { return zip(a, b, [](float x, float y) { return x + y; }); }               \
    inline V sub(const V& a, const V& b) { return zip(a, b, [](float x, float y) { return x - y; }); }               \
    inline V mul(const V& a, float s) { return each(a, [s](float x) { return x * s; }); }                            \
    inline V mul(const V& a, const V& b) { return zip(a, b, [](float x, float y) { return x * y; }); }               \
    inline V div(const V& a, float s) { return each(a, [s](float x) { return x / s; }); }                            \
    inline V div(const V& a, const V& b) { return zip(a, b, [](float x, float y) { return x / y; }); }               \
    inline V mul(float s, const V& a) { return each(a, [s](float x) { return s * x; }); }                            \
    inline V div(float s, const V& a) { return each(a, [s](float x) { return s / x; }); }                            \
    inline bool equal(const V& a, const V& b)                                                                         \
    {                                                                                                                 \
        for (int i = 0; i < dims<V>(); ++i)                                                                           \
            if (get(a, i) != get(b, i))                                                                               \
                return false;                                                                                         \
        return true;                                                                                                  \
    }                                                                                                                 \
    inline bool nequal(const V& a, const V& b) { return !equal(a, b); }                                               \
    inline float dot(const V& a, const V& b) { return dotOf(a, b); }                                                 \
    inline V umin(const V& a, const V& b) { return zip(a, b, [](float x, float y) { return y < x ? y : x; }); }      \
    inline V umax(const V& a, const V& b) { return zip(a, b, [](float x, float y) { return y > x ? y : x; }); }      \
    inline float length(const V& a) { return std::sqrt(dotOf(a, a)); }                                               \
    inline V normalize(const V& a)                                                                                    \
    {                                                                                                                 \
        const float l = length(a);                                                                                    \
        return l > 0 ? each(a, [l](float x) { return x / l; }) : a;                                                  \
    }                                                                                                                 \
    inline V sign(const V& a) { return each(a, [](float x) { return x > 0 ? 1.0f : x < 0 ? -1.0f : 0.0f; }); }       \
    inline float distance(const V& a, const V& b) { return length(sub(a, b)); }                                       \
    inline V linear(const V& a, const V& b, float t) { return zip(a, b, [t](float x, float y) { return x + (y - x) * t; }); }

ORB_VECTOR_OPERATORS(CVector2)
ORB_VECTOR_OPERATORS(CVector3)
ORB_VECTOR_OPERATORS(CVector4)
#undef ORB_VECTOR_OPERATORS

} // namespace orbjava
%}

namespace orbjava {
%define ORB_VECTOR_OPERATORS(V)
V add(const V& a, const V& b);
V sub(const V& a, const V& b);
V mul(const V& a, float s);
V mul(const V& a, const V& b);
V div(const V& a, float s);
V div(const V& a, const V& b);
// The scalar-first forms: the number times, or over, each component.
V mul(float s, const V& a);
V div(float s, const V& a);
bool equal(const V& a, const V& b);
bool nequal(const V& a, const V& b);
float dot(const V& a, const V& b);
V umin(const V& a, const V& b);
V umax(const V& a, const V& b);
V normalize(const V& a);
float length(const V& a);
V sign(const V& a);
float distance(const V& a, const V& b);
V linear(const V& a, const V& b, float t);
%enddef
ORB_VECTOR_OPERATORS(CVector2)
ORB_VECTOR_OPERATORS(CVector3)
ORB_VECTOR_OPERATORS(CVector4)
} // namespace orbjava

// The matrix: rows and columns 0 .. 3 (outside them
// IndexOutOfBoundsException "matrix index out of range").
ORB_CHECKED(CMatrix::get, arg2 < 0 || arg2 > 3 || arg3 < 0 || arg3 > 3, SWIG_JavaIndexOutOfBoundsException,
            "matrix index out of range")
ORB_CHECKED(CMatrix::set, arg2 < 0 || arg2 > 3 || arg3 < 0 || arg3 > 3, SWIG_JavaIndexOutOfBoundsException,
            "matrix index out of range")
ORB_CHECKED(CMatrix::getRow, arg2 < 0 || arg2 > 3, SWIG_JavaIndexOutOfBoundsException, "matrix index out of range")
ORB_CHECKED(CMatrix::setRow, arg2 < 0 || arg2 > 3, SWIG_JavaIndexOutOfBoundsException, "matrix index out of range")
ORB_CHECKED(CMatrix::getColumn, arg2 < 0 || arg2 > 3, SWIG_JavaIndexOutOfBoundsException,
            "matrix index out of range")
ORB_CHECKED(CMatrix::setColumn, arg2 < 0 || arg2 > 3, SWIG_JavaIndexOutOfBoundsException,
            "matrix index out of range")
class CMatrix {
public:
    CMatrix();
    CMatrix(const CMatrix& a, const CMatrix& b);
    void LoadIdentity();
    void LoadZero();
    void SetMatrix(const CMatrix& o);
    void SetXRotation(float a);
    void SetYRotation(float a);
    void SetZRotation(float a);
    void SetTranslate(float x, float y, float z);
    void SetScaling(float x, float y, float z);
    void SetEulerRotation(float x, float y, float z);
    void SetRotateQuaternion(const CVector4& q);
    static CMatrix TranslationMatrix(float x, float y, float z);
    void multipyMatrix(const CMatrix& b);
    void Translation(float x, float y, float z);
    void Scaling(float x, float y, float z);
    void Rotate(float x, float y, float z);
    void EulerRotation(float x, float y, float z);
    float get(int row, int col) const;
    void set(int row, int col, float v);
    CVector4 getRow(int i) const;
    void setRow(int i, const CVector4& v);
    CVector4 getColumn(int i) const;
    void setColumn(int i, const CVector4& v);
    CVector3 getPosition() const;
    void setPosition(const CVector3& p);
    CVector3 getScaling() const;
    CVector3 TransformNormal(const CVector3& v) const;
    CVector3 TransformP(const CVector3& p) const;
    // The same as TransformP; with the projection's divide by w.
    CVector3 transformPoint(const CVector3& p) const;
    CVector3 TransformProjection(const CVector3& p) const;
    // Transforms the vector in place.
    void Transform(CVector3& v) const;
    // The projections, set or multiplied on.
    void SetFrustum(float l, float r, float b, float t, float n, float f);
    void SetOrtho(float l, float r, float b, float t, float n, float f);
    void SetPerspective(float fovy, float aspect, float n, float f);
    void Frustum(float l, float r, float b, float t, float n, float f);
    void Ortho(float l, float r, float b, float t, float n, float f);
    void Perspective(float fovy, float aspect, float n, float f);
    void SetInverseEulerZYX(float x, float y, float z);
    void Scal(float x, float y, float z);
    void Scal(const CVector3& v);
    void RotateInv(float x, float y, float z);
    void RotateInv(const CVector3& v);
    void RotateQuaternion(const CVector4& q);
    void ShearXfromY(float s);
    void ShearYfromX(float s);
    // Around the point: axis 0, 1 or 2 (x, y, z; a shear x from y or y from
    // x for 0 and 1); another axis only moves there and back.
    void RotateAroundPoint(const CVector3& p, float angle, int axis);
    void ScalAroundPoint(const CVector3& p, const CVector3& s);
    void ShearAroundPoint(const CVector3& p, float s, int axis);
    // The largest difference of two cells.
    float numericalDistance(const CMatrix& b) const;
    // The inverse written into out.
    void computeInverse(CMatrix& out) const;
    CVector2 transform2(const CVector2& v) const;
    bool numericalCompare(const CMatrix& b, float tolerance) const;
    CMatrix getInverse() const;
    static CVector3 rotateEuler(const CVector3& angles, const CVector3& v);
    CVector4 GetRotationAsQuaternion() const;
};

// The static members of the rectangles and boxes: the empty record (INIT,
// init), the one every grow starts from (ADVANCEINIT) and the largest
// (MAXINIT).
%extend CRect {
    static CRect INIT() { return CRect::INIT(); }
    static CRect init() { return CRect::init(); }
    static CRect ADVANCEINIT() { return CRect::ADVANCEINIT(); }
    static CRect MAXINIT() { return CRect::MAXINIT(); }
}
%extend CBox {
    static CBox INIT() { return CBox::INIT(); }
    static CBox init() { return CBox::init(); }
    static CBox ADVANCEINIT() { return CBox::ADVANCEINIT(); }
    static bool contains(const CBox& box, const CVector3& p) { return CBox::contains(box, p); }
}
%extend CIntRect {
    static CIntRect init() { return CIntRect::init(); }
    static CIntRect MAXINIT() { return CIntRect::MAXINIT(); }
}
%extend CIntBox {
    static CIntBox init() { return CIntBox::init(); }
    static CIntBox MAXINIT() { return CIntBox::MAXINIT(); }
}
