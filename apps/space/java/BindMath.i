// The value records of math and geometry: vectors, integer vectors, boxes and
// rectangles, and the voxel cells. Java owns the copies it makes or is
// handed (results by value), and delete_ frees them directly, from any
// thread: a record holds nothing else.

// The corners of a rectangle or box read from Java are copies that Java
// owns: the record may go before the proxy of its member. Setting one copies
// the value in.
%typemap(out) SWIGTYPE* m_min, SWIGTYPE* m_max %{ *($&1_ltype)&$result = new $*1_ltype(*$1); %}
%typemap(javaout) SWIGTYPE* m_min, SWIGTYPE* m_max {
    long cPtr = $jnicall;
    return (cPtr == 0) ? null : new $javaclassname(cPtr, true);
  }

struct CVector2 {
    float x;
    float y;
    CVector2();
    CVector2(float x_, float y_);
    void setVector(float x_, float y_);
    void addto(const CVector2& v);
    void subto(const CVector2& v);
    void multo(float s);
    float dotProduct(const CVector2& v) const;
    float length() const;
    float distanceTo(const CVector2& v) const;
    float normalize();
    void addVector(float x_, float y_);
    void subVector(float x_, float y_);
    void divto(float s);
    void multo(const CVector2& v);
    void divto(const CVector2& v);
    void neg();
    void fromTo(const CVector2& a, const CVector2& b);
    int getMajorAxis() const;
};

struct CVector3 {
    float x;
    float y;
    float z;
    CVector3();
    CVector3(float x_, float y_, float z_);
    void setVector(float x_, float y_, float z_);
    void addto(const CVector3& v);
    void subto(const CVector3& v);
    void multo(float s);
    float dotProduct(const CVector3& v) const;
    float length() const;
    float distanceTo(const CVector3& v) const;
    float normalize();
    void addVector(float x_, float y_, float z_);
    void subVector(float x_, float y_, float z_);
    void divto(float s);
    void multo(const CVector3& v);
    void divto(const CVector3& v);
    void neg();
    void fromTo(const CVector3& a, const CVector3& b);
    int getMajorAxis() const;
};

struct CVector4 {
    float x;
    float y;
    float z;
    float w;
    CVector4();
    CVector4(float x_, float y_, float z_, float w_);
    void setVector(float x_, float y_, float z_, float w_);
    float dotProduct(const CVector4& v) const;
    float length() const;
    void addto(const CVector4& v);
    void subto(const CVector4& v);
    void multo(float s);
    float distanceTo(const CVector4& v) const;
    float normalize();
    void addVector(float x_, float y_, float z_, float w_);
    void subVector(float x_, float y_, float z_, float w_);
    void divto(float s);
    void multo(const CVector4& v);
    void divto(const CVector4& v);
    void neg();
    void fromTo(const CVector4& a, const CVector4& b);
    int getMajorAxis() const;
};

struct CIVector2 {
    int32_t x;
    int32_t y;
    CIVector2();
    CIVector2(int32_t x_, int32_t y_);
    void set(int32_t x_, int32_t y_);
    bool equal(const CIVector2& v) const;
    // Each coordinate shifted right by n (0 .. 31).
    CIVector2 shift(int n) const;
    bool less(const CIVector2& v) const;
};

struct CIVector3 {
    int32_t x;
    int32_t y;
    int32_t z;
    CIVector3();
    CIVector3(int32_t x_, int32_t y_, int32_t z_);
    void set(int32_t x_, int32_t y_, int32_t z_);
    CIVector3 add(const CIVector3& v) const;
    CIVector3 sub(const CIVector3& v) const;
    bool equal(const CIVector3& v) const;
    CIVector3 shift(int n) const;
    bool less(const CIVector3& v) const;
};

struct CIVector4 {
    int32_t x;
    int32_t y;
    int32_t z;
    int32_t w;
    CIVector4();
    CIVector4(int32_t x_, int32_t y_, int32_t z_, int32_t w_);
};

struct CRect {
    CVector2 m_min;
    CVector2 m_max;
    CRect();
    CRect(float left, float top, float right, float bottom);
    float getWidth() const;
    float getHeight() const;
    bool contains(const CVector2& p) const;
    bool intersect(const CRect& o) const;
    CVector2 center() const;
    CVector2 getSize() const;
    float getLeft() const;
    float getTop() const;
    float getRight() const;
    float getBottom() const;
    void setWidth(float w);
    void setHeight(float h);
    // Moves the edge and keeps the size.
    void setLeft(float x);
    void setTop(float y);
    float getArea() const;
    bool contains(const CRect& r) const;
    bool equal(const CRect& o) const;
    bool nequal(const CRect& o) const;
    void expand(const CRect& r);
    void expand(const CVector2& p);
    void move(const CVector2& d);
    // Swaps the corners' coordinates where the minimum is above the maximum.
    void correct();
    bool valid() const;
    // The point at the rectangle's fractions t.
    CVector2 getCoord(const CVector2& t) const;
};

struct CIntRect {
    CIVector2 m_min;
    CIVector2 m_max;
    CIntRect();
    CIntRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Minimum inclusive, maximum exclusive.
    bool contains(const CIVector2& p) const;
    bool contains(const CIntRect& r) const;
    bool valid() const;
    bool equal(const CIntRect& o) const;
    bool nequal(const CIntRect& o) const;
};

struct CBox {
    CVector3 m_min;
    CVector3 m_max;
    CBox();
    CBox(float x0, float y0, float z0, float x1, float y1, float z1);
    CVector3 center() const;
    CVector3 getSize() const;
    float getWidth() const;
    float getHeight() const;
    float getDepth() const;
    CVector3 size() const;
    float height() const;
    float getLeft() const;
    float getTop() const;
    float getFront() const;
    float getRight() const;
    float getBottom() const;
    float getBack() const;
    void setWidth(float w);
    void setHeight(float h);
    void setDepth(float d);
    // Moves the face and keeps the size.
    void setLeft(float x);
    void setTop(float y);
    void setFront(float z);
    float getMaxSize() const;
    // 0, 1 or 2: the axis of the largest extent.
    int getMaximumAxis() const;
    bool intersect(const CBox& o) const;
    bool equal(const CBox& o) const;
    bool nequal(const CBox& o) const;
    void expand(const CBox& b);
    void expand(const CVector3& p);
    void increaseSize(const CVector3& d);
    void move(const CVector3& d);
    // The point at the box's fractions t.
    CVector3 interpolate(const CVector3& t) const;
    void correct();
    bool valid() const;
    CRect xy() const;
    CRect xz() const;
    CRect yz() const;
    float getMinMaxDistance(const CVector3& p) const;
};
// The rectangle as a box from z0 to z1.
%extend CIntRect {
    CBox getBounds(float z0, float z1) const { return $self->getBounds(z0, z1); }
}

struct CIntBox {
    CIVector3 m_min;
    CIVector3 m_max;
    CIntBox();
    CIntBox(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1);
    // Minimum inclusive, maximum exclusive.
    bool contains(const CIVector3& p) const;
    bool contains(const CIntBox& b) const;
    bool containsBox(const CIntBox& b) const;
    bool intersect(const CIntBox& o) const;
    void expand(const CIntBox& b);
    void expand(const CIVector3& p);
    bool valid() const;
    bool equal(const CIntBox& o) const;
    bool nequal(const CIntBox& o) const;
};

// Arrays of the framework: engine objects of their own (not counted) that
// Java may create; they are deleted on the main thread.
// Indexes and sizes are checked: a wrong one throws instead of reaching
// memory outside the block.
template <class T>
class Array : public CQelOB {
public:
    Array();
    Array(int size);
    virtual ~Array();
    int size() const;
    T get(int index) const;
    void set(int index, const T& value);
    void setSize(int size);
    void fill(const T& value);
};

%define ORB_ARRAY(Name, T)
ORB_CHECKED(Array<T>::Array(int), arg1 < 0, SWIG_JavaIllegalArgumentException, "negative array size")
ORB_CHECKED(Array<T>::setSize, arg2 < 0, SWIG_JavaIllegalArgumentException, "negative array size")
ORB_CHECKED(Array<T>::get, arg2 < 0 || arg2 >= arg1->size(), SWIG_JavaIndexOutOfBoundsException,
            "array index out of range")
ORB_CHECKED(Array<T>::set, arg2 < 0 || arg2 >= arg1->size(), SWIG_JavaIndexOutOfBoundsException,
            "array index out of range")
%template(Name) Array<T>;
%enddef
ORB_ARRAY(Array_int, int)
ORB_ARRAY(Array_float, float)
ORB_ARRAY(Array_CVector2, CVector2)
ORB_ARRAY(Array_CVector3, CVector3)
ORB_ARRAY(Array_CVector4, CVector4)
ORB_ARRAY(Array_uint, uint32_t)

// A vertex: position, normal, three interpolated values (texture
// coordinates and the like), a word and an int; the corners of a polygon.
%{
#include "containers/Array2D.h"
#include "math/Plane.h"
%}
struct S3DPoint {
    float x, y, z;
    float nx, ny, nz;
    float u, v, w;
    uint32_t word;
    int32_t value;
    S3DPoint();
    S3DPoint(float x_, float y_, float z_, float nx_, float ny_, float nz_, float a, float b, float c, int i);
    CVector3 position() const;
    CVector3 normal() const;
    void setPosition(const CVector3& p);
    void setNormal(const CVector3& n);
};
ORB_ARRAY(Array_S3DPoint, S3DPoint)

// Two-dimensional arrays (a height field, a colour map) of at most
// 16777216 cells, x across and y down. Cells and sizes are checked like
// the arrays'; a view over another block (setView, getData) and the vector
// overloads of get and set (the same cells as x, y) are not bound.
%define ORB_ARRAY2D(Name, T)
ORB_CHECKED(Array2D<T>::Array2D(int, int), arg1 < 0 || arg2 < 0 || int64_t(arg1) * arg2 > 16777216,
            SWIG_JavaIllegalArgumentException, "array size negative or over 16777216 cells")
ORB_CHECKED(Array2D<T>::setSize, arg2 < 0 || arg3 < 0 || int64_t(arg2) * arg3 > 16777216,
            SWIG_JavaIllegalArgumentException, "array size negative or over 16777216 cells")
ORB_CHECKED(Array2D<T>::setSizeCopy, arg2 < 0 || arg3 < 0 || int64_t(arg2) * arg3 > 16777216,
            SWIG_JavaIllegalArgumentException, "array size negative or over 16777216 cells")
ORB_CHECKED(Array2D<T>::get, arg2 < 0 || arg3 < 0 || arg2 >= arg1->width() || arg3 >= arg1->height(),
            SWIG_JavaIndexOutOfBoundsException, "array cell out of range")
ORB_CHECKED(Array2D<T>::set, arg2 < 0 || arg3 < 0 || arg2 >= arg1->width() || arg3 >= arg1->height(),
            SWIG_JavaIndexOutOfBoundsException, "array cell out of range")
%template(Name) Array2D<T>;
%enddef
template <class T>
class Array2D : public CQelOB {
public:
    Array2D();
    Array2D(int w, int h);
    int width() const;
    int height() const;
    int getLineLength() const;
    bool isDynamic() const;
    CIVector2 size() const;
    // A new size: the cells are the element's default (setSize) or keep
    // the overlapping contents (setSizeCopy).
    void setSize(int w, int h);
    void setSizeCopy(int w, int h);
    T get(int x, int y) const;
    void set(int x, int y, const T& value);
    void fill(const T& value);
    // The target becomes a copy of this array.
    void copyToArray(Array2D<T>& target) const;
};
ORB_ARRAY2D(Array2D_float, float)
ORB_ARRAY2D(Array2D_CVector4, CVector4)

// One voxel cell: three words (type, material and shape, water).
struct TOstrelData {
    TOstrelData();
    TOstrelData(uint32_t word0, uint32_t word1, uint32_t word2);
    uint32_t getData1() const;
    uint32_t getData2() const;
    uint32_t getData3() const;
    void setData1(uint32_t value);
    void setData2(uint32_t value);
    void setData3(uint32_t value);
    uint32_t getType() const;
    void setType(uint32_t type);
    uint32_t getMaterial() const;
    void setMaterial(uint32_t material);
    uint32_t getWaterAmount() const;
    void setWaterAmount(uint32_t amount);
    bool isSolid() const;
    // The other fields of the three words (a value is cut to its field).
    uint32_t getFireValue() const;
    void setFireValue(uint32_t level);
    bool getUpdateMark() const;
    void setUpdateMark(bool on);
    bool getRuleLevelFlag() const;
    void setRuleLevelFlag(bool on);
    uint32_t getPlantType() const;
    void setPlantType(uint32_t plant);
    uint32_t getGrowLevel() const;
    void setGrowLevel(uint32_t level);
    uint32_t getShapeType() const;
    void setShapeType(uint32_t shape);
    uint32_t getShapeMode() const;
    void setShapeMode(uint32_t mode);
    int32_t getVoxelDensity() const;
    void setVoxelDensity(int32_t density);
    float getVoxelDensityAsFloat() const;
    void setVoxelDensityAsFloat(float density);
    uint32_t getWaterType() const;
    void setWaterType(uint32_t type);
    void setWaterAutomaticFinit(uint32_t amount);
    uint32_t getWaterInputDir() const;
    void setWaterInputDir(uint32_t code);
    uint32_t getWaterOutputDir() const;
    void setWaterOutputDir(uint32_t code);
    CIVector3 getTargetPosition() const;
    void setTargetPosition(const CIVector3& v);
    CIVector3 getTargetPosition2() const;
    void setTargetPosition2(const CIVector3& v);
    void setLeafInfo(float a, float b, float c, float d);
    bool equal(const TOstrelData& other) const;
};

// A box of voxel cells placed in the world (minimum corner inclusive,
// maximum exclusive). A cell outside the box, or of a box whose cells are
// packed, throws IndexOutOfBoundsException "voxel outside the container".
ORB_COUNTED(Array3DYContainer<TOstrelData>)
%nodefaultctor Array3DYContainer;
template <class T>
class Array3DYContainer : public ReferenceQelOB {
public:
    CIntBox getBox() const;
    bool isCompressed() const;
};
%define ORB_CELL_CHECK(Member)
ORB_CHECKED(Array3DYContainer<TOstrelData>::Member, arg1->isCompressed() || !arg1->getBox().contains(*arg2),
            SWIG_JavaIndexOutOfBoundsException, "voxel outside the container")
%enddef
ORB_CELL_CHECK(getData)
ORB_CELL_CHECK(setData)
%extend Array3DYContainer<TOstrelData> {
    // Zeroed cells covering the box; an empty box or one of more cells than
    // the voxel memory commands allow (16777216) throws
    // IllegalArgumentException.
    Array3DYContainer(const CIntBox& box)
    {
        const int64_t width = int64_t(box.m_max.x) - box.m_min.x;
        const int64_t height = int64_t(box.m_max.y) - box.m_min.y;
        const int64_t depth = int64_t(box.m_max.z) - box.m_min.z;
        if (width <= 0 || height <= 0 || depth <= 0 ||
            width * height * depth > QelGame::Server::kMaxVoxelMemoryVolume)
            throw std::invalid_argument("voxel container box must hold 1 to 16777216 cells");
        auto* made = new Array3DYContainer<TOstrelData>();
        made->m_origin = box.m_min;
        made->m_array.setSize(int(width), int(height), int(depth));
        return made;
    }
    TOstrelData getData(const CIVector3& voxel) const { return $self->getData(voxel); }
    void setData(const CIVector3& voxel, const TOstrelData& cell) { $self->setData(voxel, cell); }
}
%template(Array3DYContainer_OstrelData) Array3DYContainer<TOstrelData>;
