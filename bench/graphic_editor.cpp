// The graphic editor's hit test against a flat loop.
//
// BM_HitTest: QelGraphicModel::hitTest with no element (every element from
// the topmost down, each through the virtual getElement, getHitRect and
// getElementRect) over a model of 100,000 elements, a fifth of them points
// that the hit rectangle widens by 4 pixels, for 16 query points per
// iteration. Reference: a loop over a std::vector of the same rectangles
// from the last down with the same widening and inside test. The set-up
// stops with an error unless both collect the same elements in the same
// order. Reported: ours_ns, ref_ns per iteration and ratio = reference /
// ours (above 1: ours is faster); items = elements tested.
#include <vector>

#include "BenchSupport.h"
#include "core/RefPtr.h"
#include "graphic-editor/GraphicModel.h"

namespace {

constexpr int kElements = 100000;
constexpr int kQueries = 16;
const CVector2 kPixel(0.25f, 0.25f);

class Element : public ReferenceQelOB {
public:
    explicit Element(const CRect& r) : rect(r) {}
    CRect rect;
};

// The smallest model: elements in a vector, rectangles as they are.
class FlatModel : public QelGraphicModel {
public:
    int getElementCount() override { return static_cast<int>(elements.size()); }
    QelElement* getElement(int i) override { return elements[static_cast<size_t>(i)].get(); }
    void setElementAt(int i, QelElement* e) override { elements[static_cast<size_t>(i)] = static_cast<Element*>(e); }
    void removeElement(QelElement*) override {}
    void addElement(QelElement* e) override { elements.emplace_back(static_cast<Element*>(e)); }
    void setElementPosition(QelElement*, const CVector2&, int) override {}
    CVector2 getElementPosition(QelElement* e) override { return static_cast<Element*>(e)->rect.m_min; }
    CRect getElementRect(QelElement* e) override { return static_cast<Element*>(e)->rect; }
    void transformElement(QelElement*, const CMatrix&) override {}

    std::vector<qel_refptr<Element>> elements;
};

struct Scene {
    qel_refptr<FlatModel> model = new FlatModel();
    std::vector<CRect> rects;
    std::vector<CVector2> queries;
    QelElementList found;
    std::vector<int> reference;

    Scene()
    {
        uint32_t s = 12345;
        auto next = [&s] {
            s = s * 214013u + 2531011u;
            return static_cast<float>((s >> 16) & 0x7FFF);
        };
        for (int i = 0; i < kElements; ++i) {
            const float x = next() * 0.05f;
            const float y = next() * 0.05f;
            const bool point = i % 5 == 0;
            const CRect r(x, y, point ? x : x + 1 + next() * 0.001f, point ? y : y + 1 + next() * 0.001f);
            rects.push_back(r);
            model->addElement(new Element(r));
        }
        for (int q = 0; q < kQueries; ++q)
            queries.emplace_back(next() * 0.05f, next() * 0.05f);
    }

    void ours()
    {
        found.clear();
        for (const CVector2& p : queries)
            model->hitTest(nullptr, 0, p, found, 0, kPixel);
    }
    void ref()
    {
        reference.clear();
        for (const CVector2& p : queries) {
            for (int i = static_cast<int>(rects.size()) - 1; i >= 0; --i) {
                CRect r = rects[static_cast<size_t>(i)];
                if (r.m_max.x - r.m_min.x < 0.001f) {
                    r.m_min.x -= 4 * kPixel.x;
                    r.m_max.x += 4 * kPixel.x;
                }
                if (r.m_max.y - r.m_min.y < 0.001f) {
                    r.m_min.y -= 4 * kPixel.y;
                    r.m_max.y += 4 * kPixel.y;
                }
                if (p.x >= r.m_min.x && p.x <= r.m_max.x && p.y >= r.m_min.y && p.y <= r.m_max.y)
                    reference.push_back(i);
            }
        }
    }
    bool same() const
    {
        if (found.size() != reference.size())
            return false;
        for (size_t i = 0; i < found.size(); ++i) {
            if (found[i] != model->elements[static_cast<size_t>(reference[i])].get())
                return false;
        }
        return true;
    }
};

void BM_HitTest(benchmark::State& state)
{
    Scene scene;
    scene.ours();
    scene.ref();
    if (!scene.same() || scene.reference.empty()) {
        state.SkipWithError("the hit test and the flat loop found different elements");
        return;
    }
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { scene.ours(); });
        timer.ref += PairTimer::time([&] { scene.ref(); });
        benchmark::DoNotOptimize(scene.found.data());
        benchmark::DoNotOptimize(scene.reference.data());
    }
    timer.report(state, static_cast<double>(kElements) * kQueries);
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMillisecond);

} // namespace
