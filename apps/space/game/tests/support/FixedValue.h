// A value source that answers the same value for every entity, and a
// comparison of vectors within a tolerance.
#pragma once

#include <gtest/gtest.h>

#include "math/Vector.h"
#include "modul/Value.h"

namespace gametest {

template <class T>
class FixedValue : public QelGame::IValue<T> {
public:
    explicit FixedValue(const T& v) : value(v) {}
    T getValue(QelGame::Entity*) override { return value; }
    T value;
};

inline void expectNear(const CVector3& a, const CVector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace gametest
