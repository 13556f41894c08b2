/*
 * Sums in double precision before writing anything, so a refused array stays untouched; weights 1,
 * 1 and 2 sum to 4 and become 0.25, 0.25 and 0.5.
 */
#include "containers/Weights3D.h"

#include <cmath>
#include <cstddef>

bool normalizeWeights3D(Array3D<float>& weights)
{
    const size_t count = size_t(weights.width()) * size_t(weights.height()) * size_t(weights.depth());
    float* data = weights.getData();
    if (count == 0 || !data)
        return false;
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += double(data[i]);
    if (sum == 0.0 || !std::isfinite(sum))
        return false;
    const double inverse = 1.0 / sum;
    for (size_t i = 0; i < count; ++i)
        data[i] = float(double(data[i]) * inverse);
    return true;
}
