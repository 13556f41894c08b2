// The climate tables of the terrain generators: small sampled curves over a
// column's climate value (0 .. 1), read with cosine interpolation at
// t = climate * 1.1 - 0.05 (slightly beyond both ends, where they hold their
// end samples). CClimaControl serves worlds of generator version 1,
// CClimaControl2 versions 2 and 3.
//
// Each set exists once in the program: made on first use (the world
// controller asks for both when it is made, on the main thread) and only
// read afterwards, from any thread.
#pragma once

#include "containers/Array.h"
#include "core/QelOB.h"

// A sampled curve over t in [0, 1]: the first sample for one sample or
// t <= 0, the last for t >= 1; between, the cosine blend of the two samples
// around t * (n - 1). An empty curve gives 0.
float curveValue(const Array<float>& samples, float t);

// N tables of 12 samples, filled by the constructor of the set.
template <int N>
class CClimateTableSet : public CQelOB {
public:
    static constexpr int kTableCount = N;
    static constexpr int kSampleCount = 12;
    const Array<float>& table(int index) const { return m_tables[index]; }
    // curveValue of the table at t.
    float curve(int index, float t) const { return curveValue(m_tables[index], t); }

protected:
    Array<float> m_tables[N];
};

// Generator version 1: tables 0 .. 10.
class CClimaControl : public CClimateTableSet<11> {
public:
    CClimaControl();
};

// Generator versions 2 and 3: tables 0 .. 11.
class CClimaControl2 : public CClimateTableSet<12> {
public:
    CClimaControl2();
};

// The program's one set of each.
const CClimaControl& climaControl();
const CClimaControl2& climaControl2();
