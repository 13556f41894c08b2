// The document form of the animation sources: their animated value, with its
// animations and curves, goes under "Animation" and reads back into a source
// whose output follows the same curves.
#include <gtest/gtest.h>

#include "animation/ValueGenerators.h"
#include "core/LogCapture.h"
#include "io/BinaryDocument.h"
#include "io/MemoryStream.h"
#include "io/XmlDocument.h"
#include "viewer/ViewerArchive.h"

namespace {

using testsupport::QuietLog;

// The animation's keys become the given ones, made as the value's own points.
template <class T>
void setKeys(CAnimationClass* value, CAnimation* a, std::initializer_list<std::pair<double, T>> keys)
{
    auto* points = dynamic_cast<CAnimationDataPoints*>(a->getData());
    // A failed ASSERT leaves only this helper; the calling test carries on with the keys unset.
    ASSERT_NE(points, nullptr);
    // Points already in the list would otherwise take part in the interpolation along with the
    // given keys.
    points->clearPoints();
    for (auto [t, v] : keys) {
        // The value decides the concrete point class. Time is set through the general point and
        // Value through CAniValuePoint<T>, so the kind of interpolation need not be known here.
        qel_refptr<CAniPoint> p = value->createPoint();
        auto* typed = dynamic_cast<CAniValuePoint<T>*>(p.get());
        ASSERT_NE(typed, nullptr);
        p->Time = t;
        typed->Value = v;
        points->addPoint(p.get());
    }
}

// Written to a document of the kind, saved, loaded and read back.
qel_refptr<BaseViewer> roundTrip(BaseViewer* source, bool binary, qel_refptr<CXDocument>* keep = nullptr)
{
    // Both arms are wrapped explicitly because the conditional operator needs a common type for
    // the two document classes.
    qel_refptr<CXDocument> doc = binary ? qel_refptr<CXDocument>(new CXQelDocument())
                                        : qel_refptr<CXDocument>(new CXMLDocument());
    EXPECT_EQ(saveViewerToNode(doc->getRoot(), source), 0);
    qel_refptr<CXDocument> back;
    if (binary) {
        qel_refptr<CMemoryStream> bytes = new CMemoryStream();
        EXPECT_EQ(doc->saveToStream(bytes.get()), 0);
        // Back to the start, so that the load sees the document from its first byte.
        bytes->seek(0, 0);
        back = new CXQelDocument();
        EXPECT_EQ(back->loadFromStream(bytes.get()), 0);
    } else {
        qel_refptr<CXMLDocument> xml = new CXMLDocument();
        EXPECT_EQ(xml->loadFromText(static_cast<CXMLDocument*>(doc.get())->saveToText()), 0);
        back = xml.get();
    }
    qel_refptr<BaseViewer> read;
    EXPECT_EQ(loadViewerFromNode(back->getRoot(), &read), 0);
    // The caller gets the reloaded document, not the one first written, so node checks made on it
    // cover the saved form too.
    if (keep)
        *keep = back;
    return read;
}

} // namespace

// The parameter is the document kind: true for binary, false for XML.
class AnimationSourceDocument : public ::testing::TestWithParam<bool> {};

TEST_P(AnimationSourceDocument, TheAnimatedValueRoundTripsUnderAnimation)
{
    QuietLog quiet;
    qel_refptr<CAnimationSource_float> source = new CAnimationSource_float();
    CAnimationValueClass_float* value = source->getAnimatedValue();
    // A new source already has a current animation; its keys are replaced, and a second animation
    // with a code of its own is added next.
    setKeys<float>(value, value->getCurrentAnimation(), {{0.0, 1.0f}, {2.0, 5.0f}});
    CAnimation* walk = value->createAnimation(4.0, 7, 0, 0, 0, false);
    setKeys<float>(value, walk, {{0.0, -2.0f}, {4.0, 2.0f}});
    value->setValue(0.5f);

    qel_refptr<CXDocument> doc;
    qel_refptr<BaseViewer> read = roundTrip(source.get(), GetParam(), &doc);
    CXNode* node = doc->getRoot()->getNodeByName(u"Animation");
    ASSERT_NE(node, nullptr);
    // The defaults given here and on the next check are the wrong answers, so a missing key fails
    // instead of passing unnoticed.
    EXPECT_FALSE(node->getPropBool(u"qelreserved_isreference", true));
    EXPECT_EQ(node->getPropCode(u"qelreserved_typecode", SCode()), SCode(2200));

    auto* copy = dynamic_cast<CAnimationSource_float*>(read.get());
    ASSERT_NE(copy, nullptr);
    CAnimationValueClass_float* copied = copy->getAnimatedValue();
    ASSERT_NE(copied, nullptr);
    // The reader must end up with a value of its own, and the animation info must point back to
    // that one.
    EXPECT_NE(copied, value);
    EXPECT_EQ(copied->getValue(), 0.5f);
    ASSERT_NE(copied->getAnimationInfo(), nullptr);
    EXPECT_EQ(copied->getAnimationInfo()->getAnimationCount(), 2);
    EXPECT_EQ(copied->getAnimationInfo()->AnimationClass, copied);

    // The copy's output follows the curves read back, chosen by the context's code.
    CAnimationContext context;
    CalcContext calc;
    calc.setContext(&context);
    // With an empty code the first curve answers: 1 to 5 over 2 s gives 3 at 1.0, and 5 is held at
    // 5.0. Code 7 picks the walk curve: -2 to 2 over 4 s gives -1 at 1.0 and 2 at 4.0. No
    // animation has code 8, so the value set directly, 0.5, comes out.
    const struct {
        SCode code;
        double time;
        float expected;
    } rows[] = {{SCode(), 1.0, 3.0f},     {SCode(), 5.0, 5.0f},   {qel_anim::codeFromWords(7, 0, 0, 0), 1.0, -1.0f},
                {qel_anim::codeFromWords(7, 0, 0, 0), 4.0, 2.0f}, {qel_anim::codeFromWords(8, 0, 0, 0), 1.0, 0.5f}};
    for (const auto& r : rows) {
        context.code = r.code;
        context.time = r.time;
        // The pass starts after the context has changed, so the output is asked for under this
        // row's code and time.
        calc.startPass();
        EXPECT_EQ(copy->getValue(&calc), r.expected) << r.code.word0 << " at " << r.time;
    }
}

TEST_P(AnimationSourceDocument, VectorSourcesKeepEveryComponent)
{
    QuietLog quiet;
    qel_refptr<CAnimationSource_CVector4> source = new CAnimationSource_CVector4();
    setKeys<CVector4>(source->getAnimatedValue(), source->getAnimatedValue()->getCurrentAnimation(),
                      {{0.0, CVector4(0, 0.5f, 1, 1)}, {1.0, CVector4(1, 0.5f, 0, 0.25f)}});
    qel_refptr<BaseViewer> read = roundTrip(source.get(), GetParam());
    auto* copy = dynamic_cast<CAnimationSource_CVector4*>(read.get());
    ASSERT_NE(copy, nullptr);
    CAnimationContext context;
    context.time = 0.5;
    CalcContext calc;
    calc.setContext(&context);
    // Each component is the mean of its two keys at the halfway time; for w that is (1 + 0.25) / 2
    // = 0.625.
    EXPECT_EQ(copy->getValue(&calc), CVector4(0.5f, 0.5f, 0.5f, 0.625f));
}

// Two documents without a usable value, one lacking the node and one holding a different class
// there. Loading must succeed for both and leave the source with the animation it was constructed
// with.
TEST_P(AnimationSourceDocument, ADocumentWithoutAnimationKeepsTheConstructedValue)
{
    QuietLog quiet;
    qel_refptr<CAnimationSource_int> source = new CAnimationSource_int();
    qel_refptr<CXDocument> doc = GetParam() ? qel_refptr<CXDocument>(new CXQelDocument())
                                            : qel_refptr<CXDocument>(new CXMLDocument());
    ASSERT_EQ(saveViewerToNode(doc->getRoot(), source.get()), 0);
    // The order matters: the first round deletes the saved node, so the second creates an empty
    // one and nothing of the saved animation remains beneath it.
    for (bool remove : {true, false}) {
        if (remove) {
            doc->getRoot()->deleteNode(u"Animation");
        } else {
            // An object of another class under "Animation".
            CXNode* n = doc->getRoot()->getNodeOrCreate(u"Animation");
            n->setPropBool(u"qelreserved_isreference", false);
            n->setPropCode(u"qelreserved_typecode", SCode(2203));
            n->setPropCode(u"qelreserved_objectcode", SCode(99));
        }
        qel_refptr<BaseViewer> read;
        ASSERT_EQ(loadViewerFromNode(doc->getRoot(), &read), 0);
        auto* copy = dynamic_cast<CAnimationSource_int*>(read.get());
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy->getAnimatedValue(), nullptr);
        CAnimation* current = copy->getAnimatedValue()->getCurrentAnimation();
        ASSERT_NE(current, nullptr);
        // The test never sets this length; it comes from the source's construction.
        EXPECT_EQ(current->TimeUsed, 10.0);
    }
}

// The lambda supplies the test name suffix, so a failure tells which document kind it came from.
INSTANTIATE_TEST_SUITE_P(Documents, AnimationSourceDocument, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Binary" : "Xml"; });
