// The areas' ends (support/BenchArea.h): the benchmarks of one area are
// registered together and run together, so an area is done when a benchmark
// of another area is about to run, or when the program's last benchmark is
// done. Benchmarks run on the main thread one at a time.
#include "support/BenchArea.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orb_bench_area {

namespace {

struct Current {
    std::string area;
    std::vector<std::function<void()>> atEnd;
};

Current& current()
{
    static Current c;
    return c;
}

} // namespace

void enter(const char* area)
{
    if (current().area == area)
        return;
    leave();
    current().area = area;
}

void leave()
{
    // What runs may leave more to be done (an object made while another is
    // dropped): until nothing is left.
    while (!current().atEnd.empty()) {
        std::vector<std::function<void()>> atEnd = std::move(current().atEnd);
        current().atEnd.clear();
        for (auto it = atEnd.rbegin(); it != atEnd.rend(); ++it)
            (*it)();
    }
    current().area.clear();
}

void atAreaEnd(std::function<void()> done) { current().atEnd.push_back(std::move(done)); }

} // namespace orb_bench_area
