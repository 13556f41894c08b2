// Narrow text put together from pieces in one go: concat("(", x, ", ", y,
// ")") sizes the result once and appends every piece (anything a
// std::string_view is made from) in order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qel_text {

template <class... Pieces>
std::string concat(const Pieces&... pieces)
{
    const std::string_view views[] = {std::string_view(pieces)...};
    size_t size = 0;
    for (std::string_view v : views)
        size += v.size();
    std::string out;
    out.reserve(size);
    for (std::string_view v : views)
        out.append(v);
    return out;
}

} // namespace qel_text
