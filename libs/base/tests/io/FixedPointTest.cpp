/*
 * Checks the CAniPoint kinds that hold a fixed value: their registration with CRTTIManager, their
 * constant interpolation and two ways of storing them. One way calls xwrite and xread directly on
 * a document root, so the reader already knows the type. The other passes through
 * saveObjectToNode, XML text and loadObjectFromNode, where the type has to be found again from
 * what was saved.
 */
#include <gtest/gtest.h>

#include <set>

#include "animation/AniPoint.h"
#include "io/BinaryDocument.h"
#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"

TEST(FixedPoint, TheEightClassesAreRegisteredUnderTheirCodesAndNames)
{
    const struct {
        int code;
        const char16_t* name;
    } expected[] = {{12120, u"CFixedPoint_float"},          {12122, u"CFixedPoint_CVector2"},
                    {12123, u"CFixedPoint_CVector3"},       {12124, u"CFixedPoint_CVector4"},
                    {12130, u"CFixedPointNoWatch_float"},   {12132, u"CFixedPointNoWatch_CVector2"},
                    {12133, u"CFixedPointNoWatch_CVector3"}, {12134, u"CFixedPointNoWatch_CVector4"}};
    CRTTIManager* registry = CRTTIManager::getInstance();
    for (const auto& e : expected) {
        EXPECT_TRUE(registry->getClassNameForCode(SCode(e.code)) == CQelString(e.name)) << e.code;
        int creators = 0;
        // Walks the whole creator list because a lookup by code yields a single creator and could
        // not reveal a code registered twice.
        for (int i = 0; i < registry->getCreatorCount(); ++i)
            if (registry->getCreator(i)->getObjectCode() == SCode(e.code))
                ++creators;
        EXPECT_EQ(creators, 1) << e.code;
        CQelOB* made = registry->createObject(SCode(e.code), nullptr);
        auto* point = dynamic_cast<CAniPoint*>(made);
        // Stops the test on null, whether nothing was created or the cast failed, since the lines
        // below dereference point.
        ASSERT_NE(point, nullptr) << e.code;
        // The count of 1 expected below is this holder's own reference, so createObject must hand
        // the object over without one. The holder also disposes of the object at the end of each
        // pass.
        qel_refptr<CAniPoint> hold(point);
        EXPECT_EQ(point->GetTypeCode(), SCode(e.code));
        // All eight kinds report the name of their common base here; the specific name is found
        // only through the registry, by type code.
        EXPECT_TRUE(point->getClassName() == CQelString(u"CAniPoint"));
        EXPECT_EQ(point->getTime(), 0.0);
        EXPECT_EQ(point->getRefCount(), 1);
    }
    // No other class took one of the codes between them.
    for (int code = 12121; code <= 12131; code += 10)
        EXPECT_EQ(registry->findCreator(SCode(code)), nullptr) << code;
}

TEST(FixedPoint, StepValueIgnoresTheNextPointAndZeroIgnoresTheValue)
{
    CFixedPoint_float a, b;
    a.Value = 5.0f;
    b.Value = 9.0f;
    b.Time = 1.0;
    // The steps lie at the start, middle and end of the 1.0 gap to b and well past it. A linear
    // blend would give 7 at 0.5, but the result has to stay 5.
    for (double dt : {0.0, 0.5, 1.0, 7.0})
        EXPECT_EQ(a.interpolate(dt, &b), 5.0f);
    EXPECT_EQ(a.interpolate(0.5, nullptr), 5.0f);
    EXPECT_EQ(a.getZero(), 0.0f);
    EXPECT_EQ(a.getValue(), 5.0f);
    CFixedPointNoWatch_CVector3 v;
    v.Value = CVector3(1, 2, 3);
    EXPECT_EQ(v.getZero(), CVector3());
    EXPECT_EQ(v.interpolate(3.0, nullptr), CVector3(1, 2, 3));
}

TEST(FixedPoint, DocumentFormOfTheValue)
{
    CFixedPoint_CVector2 p;
    p.Time = 1.25;
    p.Value = CVector2(1, 2);
    CXQelDocument doc;
    p.xwrite(doc.getRoot(), nullptr);
    // A two-component value is stored as a three-component vector with z = 0. The default of nines
    // differs in every component, so a missing property cannot pass.
    EXPECT_EQ(doc.getRoot()->getPropVector(u"Value", CVector3(9, 9, 9)), CVector3(1, 2, 0));
    EXPECT_EQ(doc.getRoot()->getPropDouble(u"Time", 0), 1.25);

    // Sets z to 3 to show that reading into a two-component value drops it.
    doc.getRoot()->setPropVector(u"Value", CVector3(1, 2, 3));
    CFixedPoint_CVector2 q;
    q.xread(doc.getRoot(), nullptr);
    EXPECT_EQ(q.Value, CVector2(1, 2));
    EXPECT_EQ(q.Time, 1.25);

    CXQelDocument empty;
    CFixedPoint_CVector4 r;
    // Starts from non-zero values, so the zeros below prove that xread overwrites fields whose
    // properties are absent instead of leaving them alone.
    r.Value = CVector4(1, 1, 1, 1);
    r.Time = 3;
    r.xread(empty.getRoot(), nullptr);
    EXPECT_EQ(r.Value, CVector4(0, 0, 0, 0));
    EXPECT_EQ(r.Time, 0.0);
}

TEST(FixedPoint, SavedKindIsTheKindReadBack)
{
    qel_refptr<CFixedPointNoWatch_float> saved(new CFixedPointNoWatch_float());
    saved->Value = 0.75f;
    saved->Time = 2.0;
    CXMLDocument out;
    ASSERT_EQ(saveObjectToNode(out.getRoot(), saved.get()), 0);
    CXMLDocument in;
    ASSERT_EQ(in.loadFromText(out.saveToText()), 0);
    CQelOB* loaded = nullptr;
    ASSERT_EQ(loadObjectFromNode(in.getRoot(), nullptr, &loaded), 0);
    auto* point = dynamic_cast<CFixedPointNoWatch_float*>(loaded);
    ASSERT_NE(point, nullptr);
    // From here the loaded object has an owner and is released when the test ends.
    qel_refptr<CAniPoint> hold(point);
    EXPECT_EQ(point->GetTypeCode(), SCode(12130));
    // Both kinds hold a float, so a load that mixed them up would still give the right Value; only
    // the type tells 12130 from 12120.
    EXPECT_EQ(dynamic_cast<CFixedPoint_float*>(loaded), nullptr);
    EXPECT_EQ(point->Value, 0.75f);
    EXPECT_EQ(point->Time, 2.0);
    EXPECT_TRUE(CRTTIManager::getInstance()->getClassNameForCode(point->GetTypeCode()) ==
                CQelString(u"CFixedPointNoWatch_float"));
}
