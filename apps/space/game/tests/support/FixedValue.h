// A value source that answers the same value for every entity, one that
// answers from a table by entity, and a comparison of vectors within a
// tolerance.
#pragma once

#include <gtest/gtest.h>

#include <map>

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

// The value filed for the entity, the fallback for any other; every ask is
// counted.
template <class T>
class ValueByEntity : public QelGame::IValue<T> {
public:
    explicit ValueByEntity(const T& fallback = T{}) : fallback(fallback) {}
    T getValue(QelGame::Entity* entity) override
    {
        ++asks;
        auto it = values.find(entity);
        return it == values.end() ? fallback : it->second;
    }
    std::map<QelGame::Entity*, T> values;
    T fallback;
    int asks = 0;
};

inline void expectNear(const CVector3& a, const CVector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace gametest
