/*
 * Saves animation objects into a document node, loads them back and checks both the stored keys
 * and the rebuilt object. The tests build an object and send it through roundTrip, or save and
 * load by hand when the stored node has to be altered in between. Saving and loading work on the
 * same in-memory root, so a test can read single properties from it afterwards. Loaded curves are
 * also evaluated, which shows that their points are usable and not merely present.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/Animation.h"
#include "core/LogCapture.h"
#include "io/BinaryDocument.h"
#include "io/ObjectArchive.h"

namespace {

using testsupport::LogCapture;

// Returns null when the loaded object is not a T, so callers assert the result before using it.
// The checks in here are EXPECT because gtest's ASSERT macros need a function returning void.
template <class T>
qel_refptr<T> roundTrip(CXQelDocument& doc, CQelOB* object)
{
    EXPECT_EQ(saveObjectToNode(doc.getRoot(), object), 0);
    CQelOB* read = nullptr;
    EXPECT_EQ(loadObjectFromNode(doc.getRoot(), nullptr, &read), 0);
    T* typed = dynamic_cast<T*>(read);
    EXPECT_NE(typed, nullptr);
    return typed;
}

} // namespace

TEST(AnimationDocument, PointKeys)
{
    CXQelDocument doc;
    qel_refptr<CLinearInterpolationPoint_CVector2> p = new CLinearInterpolationPoint_CVector2();
    p->Time = 0.5;
    p->Value = CVector2(1, 2);
    auto r = roundTrip<CLinearInterpolationPoint_CVector2>(doc, p.get());
    // A two-component value is stored as a three-component vector with z at 0. The default of 9,
    // 9, 9 would show up if the key were absent.
    CVector3 stored = doc.getRoot()->getPropVector(u"Value", CVector3(9, 9, 9));
    EXPECT_EQ(stored.x, 1.0f);
    EXPECT_EQ(stored.y, 2.0f);
    EXPECT_EQ(stored.z, 0.0f);
    EXPECT_EQ(doc.getRoot()->getPropDouble(u"Time", 0.0), 0.5);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Value.y, 2.0f);
    EXPECT_EQ(r->Time, 0.5);

    CXQelDocument doc2;
    qel_refptr<CBezierInterpolationPointNoWatch_float> b = new CBezierInterpolationPointNoWatch_float();
    b->Value = 3.0f;
    b->TangentTime2 = 0.25;
    b->TangentValue1 = -1.0f;
    auto rb = roundTrip<CBezierInterpolationPointNoWatch_float>(doc2, b.get());
    ASSERT_TRUE(rb);
    EXPECT_EQ(rb->TangentTime2, 0.25);
    EXPECT_EQ(rb->TangentValue1, -1.0f);
    EXPECT_EQ(rb->Value, 3.0f);
}

TEST(AnimationDocument, PointListReadsIntoBothLists)
{
    CXQelDocument doc;
    qel_refptr<CAnimationDataTemplate_float> c = new CAnimationDataTemplate_float();
    for (int i = 0; i < 2; ++i) {
        qel_refptr<CLinearInterpolationPoint_float> p = new CLinearInterpolationPoint_float();
        p->Time = i;
        p->Value = 5.0f * i;
        c->addPoint(p.get());
    }
    auto r = roundTrip<CAnimationDataTemplate_float>(doc, c.get());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->getPointCount(), 2);
    ASSERT_EQ(r->getBasePointCount(), 2);
    // The typed list and the base list hold separate point objects, although one stored list fills
    // both.
    EXPECT_NE(r->getPoint(1), r->getBasePoint(1));
    EXPECT_EQ(r->getBasePoint(1)->Time, 1.0);
    // Halfway between 0 at 0.0 and 5 at 1.0.
    EXPECT_EQ(r->valueAt(0.5), 2.5f);

    // Saving the loaded curve must write its points once, even though it now holds them in two
    // lists: one "Points" node with 2 children, not 4.
    CXQelDocument again;
    saveObjectToNode(again.getRoot(), r.get());
    EXPECT_EQ(again.getRoot()->getNodeCount(u"Points"), 1);
    CXNode* points = again.getRoot()->getNodeByName(u"Points");
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->getPropInt(u"qelreserved_count", 0), 2);
    EXPECT_EQ(points->getChildCount(), 2);
}

TEST(AnimationDocument, ForeignPointsAreDroppedFromTypedCurves)
{
    // A plain point list holding a vector point, relabelled as a float curve.
    CXQelDocument doc;
    qel_refptr<CAnimationDataPoints> c = new CAnimationDataPoints();
    qel_refptr<CLinearInterpolationPoint_CVector3> v = new CLinearInterpolationPoint_CVector3();
    qel_refptr<CLinearInterpolationPoint_float> f = new CLinearInterpolationPoint_float();
    f->Time = 1.0;
    f->Value = 6.0f;
    c->addPoint(v.get());
    c->addPoint(f.get());
    saveObjectToNode(doc.getRoot(), c.get());
    // The points were saved by a plain list; this type code makes the loader build a float curve
    // from them instead.
    doc.getRoot()->setPropCode(u"qelreserved_typecode", SCode(12280));
    // The capture starts after saving, so that only loading and evaluating can add to the line
    // count.
    LogCapture log;
    CQelOB* read = nullptr;
    ASSERT_EQ(loadObjectFromNode(doc.getRoot(), nullptr, &read), 0);
    qel_refptr<CAnimationDataTemplate_float> r = dynamic_cast<CAnimationDataTemplate_float*>(read);
    ASSERT_TRUE(r);
    // The vector point stays out of the typed list but is kept in the base list. Evaluation uses
    // the float point alone, whose 6 at 1.0 also holds at the earlier time 0.0.
    EXPECT_EQ(r->getPointCount(), 1);
    EXPECT_EQ(r->getBasePointCount(), 2);
    EXPECT_EQ(r->valueAt(0.0), 6.0f);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(AnimationDocument, OwnerFixesBackReferences)
{
    CXQelDocument doc;
    qel_refptr<CAnimationValueClass_float> v = new CAnimationValueClass_float(2.0f);
    // The base value stays at the constructor's 2 while the current value becomes 3, so a mix-up
    // of the two would be noticed after loading.
    v->setValue(3.0f);
    v->createAnimation(4.0, 1, 2, 3, 4, true);
    v->createAnimation(2.0, 5, 0, 0, 0, false);
    v->getCurrentAnimation()->Flags = 1;
    auto r = roundTrip<CAnimationValueClass_float>(doc, v.get());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->getValue(), 3.0f);
    EXPECT_EQ(r->getBaseValue(), 2.0f);
    CAnimationInfo* info = r->getAnimationInfo();
    ASSERT_NE(info, nullptr);
    // The back references must lead to the loaded value, not to the one that was saved.
    EXPECT_EQ(info->AnimationClass, r.get());
    ASSERT_EQ(info->getAnimationCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(info->getAnimation(i)->AnimationClass, r.get());
    // Only the first createAnimation call passed true, and its animation is the current one after
    // loading.
    EXPECT_EQ(r->getCurrentAnimation(), info->getAnimation(0));
    EXPECT_TRUE(r->getCurrentAnimation()->isLooping());
    EXPECT_TRUE(r->getCurrentAnimation()->Code == qel_anim::codeFromWords(1, 2, 3, 4));
    auto* curve = dynamic_cast<CAnimationDataTemplate_float*>(info->getAnimation(1)->getData());
    ASSERT_NE(curve, nullptr);
    // No keys were added to this curve. Its 2 matches the base value, not the 3 that was set
    // before the animation was created.
    EXPECT_EQ(curve->valueAt(1.0), 2.0f);
}

TEST(AnimationDocument, SubPartKeys)
{
    CXQelDocument doc;
    qel_refptr<CAnimationSubPart> s = new CAnimationSubPart();
    s->Start = 1.5;
    qel_refptr<CAnimationDataTemplate_float> c = new CAnimationDataTemplate_float();
    s->Data = c.get();
    auto r = roundTrip<CAnimationSubPart>(doc, s.get());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Start, 1.5);
    // Length was never set; 1.0 is its default.
    EXPECT_EQ(r->Length, 1.0);
    EXPECT_NE(dynamic_cast<CAnimationDataTemplate_float*>(r->Data.get()), nullptr);
}
