// Linear float curves against numpy.interp, an implementation nobody here
// wrote: random keys with distinct times, evaluated at random times before,
// between, on and after the keys. Both hold the end values outside the keys.
// Ours blends at extended precision and rounds once to float; numpy works in
// double, so the two agree within one float rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "animation/Animation.h"
#include "core/Random.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

namespace {

struct Curve {
    std::vector<double> times;
    std::vector<float> values;
    std::vector<double> queries;
};

// One line per curve: "n t1 .. tn v1 .. vn m q1 .. qm"; the answer is one
// line per curve with the m values of numpy.interp.
const char* const kScript = R"(
import sys
import numpy as np
out = open(sys.argv[2], 'w')
for line in open(sys.argv[1]):
    f = line.split()
    n = int(f[0]); t = [float(x) for x in f[1:1 + n]]; v = [float(x) for x in f[1 + n:1 + 2 * n]]
    q = [float(x) for x in f[2 + 2 * n:]]
    out.write(' '.join(repr(float(y)) for y in np.interp(q, t, v)) + '\n')
)";

std::vector<Curve> makeCurves()
{
    CQelRandom rng(20261217);
    std::vector<Curve> curves;
    for (int n : {1, 2, 3, 7, 50, 400}) {
        for (int repeat = 0; repeat < 3; ++repeat) {
            Curve c;
            double t = -5.0 + rng.next() / 3276.8;
            for (int i = 0; i < n; ++i) {
                // Gaps from 1/1024 s to a few seconds: distinct, increasing times.
                t += (1 + rng.next()) / 1024.0 / (1 + rng.next() % 8);
                c.times.push_back(t);
                c.values.push_back(static_cast<float>(rng.next() - 16384) / 7.0f);
            }
            const double first = c.times.front(), last = c.times.back();
            c.queries = {first - 1.0, first, last, last + 3.5};
            for (int i = 0; i < 3 && i < n; ++i)
                c.queries.push_back(c.times[static_cast<size_t>(rng.next()) % c.times.size()]);
            for (int i = 0; i < 40; ++i)
                c.queries.push_back(first - 0.5 + (last - first + 1.0) * (rng.next() / 32767.0));
            curves.push_back(std::move(c));
        }
    }
    return curves;
}

} // namespace

TEST(CurveInterp, LinearFloatCurvesAgreeWithNumpyInterp)
{
    const std::vector<Curve> curves = makeCurves();
    testsupport::TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string input = folder.file("curves.txt"), output = folder.file("numpy.txt");
    {
        std::ofstream in(input);
        in.precision(17);
        for (const Curve& c : curves) {
            in << c.times.size();
            for (double t : c.times)
                in << ' ' << t;
            for (float v : c.values)
                in << ' ' << static_cast<double>(v);
            in << ' ' << c.queries.size();
            for (double q : c.queries)
                in << ' ' << q;
            in << '\n';
        }
    }
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", kScript, input, output}), 0)
        << "python3 with numpy did not run";
    std::ifstream answer(output);
    size_t compared = 0;
    for (const Curve& c : curves) {
        qel_refptr<CAnimationDataTemplate_float> curve = new CAnimationDataTemplate_float();
        for (size_t i = 0; i < c.times.size(); ++i) {
            qel_refptr<CLinearInterpolationPoint_float> p = new CLinearInterpolationPoint_float();
            p->Time = c.times[i];
            p->Value = c.values[i];
            curve->addPoint(p.get());
        }
        std::string line;
        ASSERT_TRUE(std::getline(answer, line));
        std::istringstream numbers(line);
        for (double q : c.queries) {
            double expected = 0.0;
            ASSERT_TRUE(numbers >> expected);
            float ours = 12345.0f;
            curve->evaluate(q, ours);
            const double ulp = std::nextafter(std::fabs(ours), INFINITY) - std::fabs(ours);
            EXPECT_LE(std::fabs(static_cast<double>(ours) - expected), ulp)
                << "keys " << c.times.size() << " at " << q << ": ours " << ours << ", numpy " << expected;
            ++compared;
        }
    }
    EXPECT_GT(compared, 500u);
}
