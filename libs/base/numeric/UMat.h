// UMat<T>: a matrix value whose elements live in a shared, reference-counted
// storage object (BaseMatInternData<T>, concretely Mat_SimpleData<T> over an
// Array2D<T>). Copies of a UMat share the storage; writing an element copies
// a shared storage first (copy on write), so the other holders keep their
// values.
#pragma once

#include <cstdint>

#include "containers/Array.h"
#include "containers/Array2D.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "text/QelString.h"

// Four values packed together by the grouped region copies.
template <class T>
struct MatGroup4 {
    T v[4] = {T(), T(), T(), T()};
};

template <class T>
class Mat_SimpleData;

// A region: columns left (inclusive) to right (exclusive), rows top
// (inclusive) to bottom (exclusive). The region copies check that the region
// lies inside the matrix and that the array is large enough; otherwise they
// copy nothing and return false.
template <class T>
class BaseMatInternData : public ReferenceQelOB {
public:
    virtual int getColumns() { return 0; }
    virtual int getRows() { return 0; }
    // A new simple storage with every value copied (the caller takes it).
    virtual BaseMatInternData<T>* toSimpleData();
    virtual T get(int /*row*/, int /*column*/) { return T(); }
    virtual void set(int /*row*/, int /*column*/, const T* /*value*/) {}
    // A new storage holding this matrix's elements at the rows named by row 0
    // of rowIndices and the columns named by row 0 of columnIndices; indices
    // outside this matrix give T().
    virtual BaseMatInternData<T>* createProduct(BaseMatInternData<int>* rowIndices, BaseMatInternData<int>* columnIndices);
    virtual void reserved(int /*a*/, int /*b*/) {}
    virtual bool copyRegionTo(const CIntRect& region, Array<T>& out, bool byRows);
    virtual bool copyRegionFrom(const CIntRect& region, const Array<T>& in, bool byRows);
    virtual bool copyRegionToMat(const CIntRect& region, Array<MatGroup4<T>>& out, bool byRows);
    virtual bool copyRegionFromMat(const CIntRect& region, const Array<MatGroup4<T>>& in, bool byRows);

protected:
    bool regionInside(const CIntRect& r)
    {
        return r.m_min.x >= 0 && r.m_min.y >= 0 && r.m_max.x >= r.m_min.x && r.m_max.y >= r.m_min.y &&
               r.m_max.x <= getColumns() && r.m_max.y <= getRows();
    }
    static int64_t groupedSize(const CIntRect& r, bool byRows)
    {
        const int64_t w = r.m_max.x - r.m_min.x, h = r.m_max.y - r.m_min.y;
        return byRows ? h * ((w + 3) / 4) : w * ((h + 3) / 4);
    }

    // Walks the region: byRows with rows outer, else columns outer. f gets
    // (row, column, position in the walk).
    template <class F>
    static void walk(const CIntRect& r, bool byRows, F f)
    {
        int64_t k = 0;
        if (byRows) {
            for (int row = r.m_min.y; row < r.m_max.y; ++row)
                for (int col = r.m_min.x; col < r.m_max.x; ++col)
                    f(row, col, k++);
        } else {
            for (int col = r.m_min.x; col < r.m_max.x; ++col)
                for (int row = r.m_min.y; row < r.m_max.y; ++row)
                    f(row, col, k++);
        }
    }
    // The grouped walk: each row (byRows) or column of the region starts a
    // new group of four; f gets (row, column, group, slot).
    template <class F>
    static void walkGrouped(const CIntRect& r, bool byRows, F f)
    {
        int64_t group = 0;
        if (byRows) {
            for (int row = r.m_min.y; row < r.m_max.y; ++row) {
                int slot = 0;
                for (int col = r.m_min.x; col < r.m_max.x; ++col) {
                    f(row, col, group, slot);
                    if (++slot == 4) {
                        slot = 0;
                        ++group;
                    }
                }
                if (slot != 0)
                    ++group;
            }
        } else {
            for (int col = r.m_min.x; col < r.m_max.x; ++col) {
                int slot = 0;
                for (int row = r.m_min.y; row < r.m_max.y; ++row) {
                    f(row, col, group, slot);
                    if (++slot == 4) {
                        slot = 0;
                        ++group;
                    }
                }
                if (slot != 0)
                    ++group;
            }
        }
    }
};

// The storage over one Array2D: width = columns, height = rows, element
// (row, column) at row * columns + column.
template <class T>
class Mat_SimpleData : public BaseMatInternData<T> {
public:
    // rows x columns elements, all T().
    Mat_SimpleData(int rows, int columns) : m_data(columns > 0 ? columns : 0, rows > 0 ? rows : 0)
    {
        for (int r = 0; r < m_data.height(); ++r)
            for (int c = 0; c < m_data.width(); ++c)
                m_data.set(c, r, T());
    }

    int getColumns() override { return m_data.width(); }
    int getRows() override { return m_data.height(); }
    // A copy when the storage is shared, else null: it may be written in place.
    BaseMatInternData<T>* toSimpleData() override
    {
        return this->getRefCount() > 1 ? BaseMatInternData<T>::toSimpleData() : nullptr;
    }
    T get(int row, int column) override { return m_data.get(column, row); }
    void set(int row, int column, const T* value) override { m_data.set(column, row, *value); }

    bool copyRegionTo(const CIntRect& region, Array<T>& out, bool byRows) override
    {
        if (!this->regionInside(region) || out.size() < region.width() * static_cast<int64_t>(region.height()))
            return false;
        const int line = m_data.getLineLength();
        const T* base = m_data.getData();
        this->walk(region, byRows, [&](int row, int col, int64_t k) { out[static_cast<int>(k)] = base[static_cast<ptrdiff_t>(row) * line + col]; });
        return true;
    }
    bool copyRegionFrom(const CIntRect& region, const Array<T>& in, bool byRows) override
    {
        if (!this->regionInside(region) || in.size() < region.width() * static_cast<int64_t>(region.height()))
            return false;
        const int line = m_data.getLineLength();
        T* base = m_data.getData();
        this->walk(region, byRows, [&](int row, int col, int64_t k) { base[static_cast<ptrdiff_t>(row) * line + col] = in[static_cast<int>(k)]; });
        return true;
    }
    bool copyRegionToMat(const CIntRect& region, Array<MatGroup4<T>>& out, bool byRows) override
    {
        if (!this->regionInside(region) || out.size() < this->groupedSize(region, byRows))
            return false;
        const int line = m_data.getLineLength();
        const T* base = m_data.getData();
        for (int64_t g = 0; g < this->groupedSize(region, byRows); ++g)
            out[static_cast<int>(g)] = MatGroup4<T>();
        this->walkGrouped(region, byRows, [&](int row, int col, int64_t g, int slot) {
            out[static_cast<int>(g)].v[slot] = base[static_cast<ptrdiff_t>(row) * line + col];
        });
        return true;
    }
    bool copyRegionFromMat(const CIntRect& region, const Array<MatGroup4<T>>& in, bool byRows) override
    {
        if (!this->regionInside(region) || in.size() < this->groupedSize(region, byRows))
            return false;
        const int line = m_data.getLineLength();
        T* base = m_data.getData();
        this->walkGrouped(region, byRows, [&](int row, int col, int64_t g, int slot) {
            base[static_cast<ptrdiff_t>(row) * line + col] = in[static_cast<int>(g)].v[slot];
        });
        return true;
    }

private:
    Array2D<T> m_data;
};

template <class T>
BaseMatInternData<T>* BaseMatInternData<T>::toSimpleData()
{
    const int rows = getRows(), columns = getColumns();
    Mat_SimpleData<T>* copy = new Mat_SimpleData<T>(rows, columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            T value = get(r, c);
            copy->set(r, c, &value);
        }
    return copy;
}

template <class T>
BaseMatInternData<T>* BaseMatInternData<T>::createProduct(BaseMatInternData<int>* rowIndices,
                                                           BaseMatInternData<int>* columnIndices)
{
    const int rows = rowIndices ? rowIndices->getColumns() : 0;
    const int columns = columnIndices ? columnIndices->getColumns() : 0;
    Mat_SimpleData<T>* result = new Mat_SimpleData<T>(rows, columns);
    for (int r = 0; r < rows; ++r) {
        const int sr = rowIndices->get(0, r);
        for (int c = 0; c < columns; ++c) {
            const int sc = columnIndices->get(0, c);
            T value = (sr >= 0 && sr < getRows() && sc >= 0 && sc < getColumns()) ? get(sr, sc) : T();
            result->set(r, c, &value);
        }
    }
    return result;
}

template <class T>
bool BaseMatInternData<T>::copyRegionTo(const CIntRect& region, Array<T>& out, bool byRows)
{
    if (!regionInside(region) || out.size() < region.width() * static_cast<int64_t>(region.height()))
        return false;
    walk(region, byRows, [&](int row, int col, int64_t k) { out[static_cast<int>(k)] = get(row, col); });
    return true;
}

template <class T>
bool BaseMatInternData<T>::copyRegionFrom(const CIntRect& region, const Array<T>& in, bool byRows)
{
    if (!regionInside(region) || in.size() < region.width() * static_cast<int64_t>(region.height()))
        return false;
    walk(region, byRows, [&](int row, int col, int64_t k) { set(row, col, &in[static_cast<int>(k)]); });
    return true;
}

template <class T>
bool BaseMatInternData<T>::copyRegionToMat(const CIntRect& region, Array<MatGroup4<T>>& out, bool byRows)
{
    if (!regionInside(region) || out.size() < groupedSize(region, byRows))
        return false;
    for (int64_t g = 0; g < groupedSize(region, byRows); ++g)
        out[static_cast<int>(g)] = MatGroup4<T>();
    walkGrouped(region, byRows, [&](int row, int col, int64_t g, int slot) { out[static_cast<int>(g)].v[slot] = get(row, col); });
    return true;
}

template <class T>
bool BaseMatInternData<T>::copyRegionFromMat(const CIntRect& region, const Array<MatGroup4<T>>& in, bool byRows)
{
    if (!regionInside(region) || in.size() < groupedSize(region, byRows))
        return false;
    walkGrouped(region, byRows, [&](int row, int col, int64_t g, int slot) { set(row, col, &in[static_cast<int>(g)].v[slot]); });
    return true;
}

template <class T>
class UMat : public ReferenceQelOB {
public:
    // Empty: no storage.
    UMat() = default;
    // rows x columns elements, all T(), in a fresh storage.
    UMat(int rows, int columns) : m_data(new Mat_SimpleData<T>(rows, columns)) {}
    // Copies share the storage.
    UMat(const UMat& other) : ReferenceQelOB(), m_data(other.m_data) {}
    UMat& operator=(const UMat& other)
    {
        m_data = other.m_data;
        return *this;
    }

    int getRows() const { return m_data ? m_data->getRows() : 0; }
    int getColumns() const { return m_data ? m_data->getColumns() : 0; }
    T get(int row, int column) const { return m_data->get(row, column); }
    T operator()(int row, int column) const { return get(row, column); }

    // Copy on write: a shared storage is replaced by a private copy first.
    void set(int row, int column, const T& value)
    {
        BaseMatInternData<T>* copy = m_data->toSimpleData();
        if (copy && copy != m_data.get())
            m_data = copy;
        m_data->set(row, column, &value);
    }

    BaseMatInternData<T>* getStorage() const { return m_data.get(); }
    CQelString toString() override;

private:
    qel_refptr<BaseMatInternData<T>> m_data;
};

template <>
CQelString UMat<double>::toString();
template <>
CQelString UMat<int>::toString();
