// Typed property values: copying between properties, the value equality per
// type, and the recorded assignment of the undo form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/Log.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "undo/PropertyValue.h"
#include "undo/UndoControl.h"

namespace {

TEST(PropertyValue, AssignFromCopiesExactlyIncludingNegativeZero)
{
    OrdinaryProperty<float> a(0, -0.0f), b(0, 1.0f);
    b.assignFrom(&a);
    EXPECT_TRUE(std::signbit(b.getValue()));
    EXPECT_EQ(b.getValue(), 0.0f);

    OrdinaryProperty<CVector4> v(0, CVector4(1, 2, 3, 4)), w;
    w.assignFrom(&v);
    EXPECT_EQ(w.getValue(), CVector4(1, 2, 3, 4));

    // Another value type is ignored.
    OrdinaryProperty<int> i(0, 5);
    i.assignFrom(&a);
    EXPECT_EQ(i.getValue(), 5);
}

TEST(PropertyValue, EqualsPerType)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    OrdinaryProperty<float> f(0, nan);
    EXPECT_FALSE(f.equals(&nan)) << "a NaN equals nothing, not even its own bits";
    OrdinaryProperty<float> zero(0, 0.0f);
    const float negZero = -0.0f;
    EXPECT_TRUE(zero.equals(&negZero));

    OrdinaryProperty<CVector3> v(0, CVector3(1, 2, 3));
    const CVector3 otherZ(1, 2, 4), same(1, 2, 3), nanX(nan, 2, 3);
    EXPECT_FALSE(v.equals(&otherZ));
    EXPECT_TRUE(v.equals(&same));
    OrdinaryProperty<CVector3> vn(0, nanX);
    EXPECT_FALSE(vn.equals(&nanX));

    OrdinaryProperty<bool> b(0, true);
    const bool t = true, fl = false;
    EXPECT_TRUE(b.equals(&t));
    EXPECT_FALSE(b.equals(&fl));
    OrdinaryProperty<CVector2> v2(0, CVector2(1, 2));
    const CVector2 v2b(1, 3);
    EXPECT_FALSE(v2.equals(&v2b));
}

TEST(PropertyValue, UndoFormRecordsTheFirstChangePerSnapshot)
{
    QelLogSink old = qelSetLogSink([](std::string_view) {});
    CUndoControl* control = CUndoControl::getCurrent();
    qel_refptr<CUndoDocument> document = new CUndoDocument();
    control->attachDocument(document);
    {
        OrdinaryPropertyUndo<int> p(0x40, 1);
        OrdinaryProperty<int> source(0, 3);
        control->beginSnapshot();
        const int two = 2;
        p.setValue(&two);
        p.assignFrom(&source); // through setValue: joins the same record
        p.setValue(&two);
        EXPECT_EQ(document->getNewestSnapshot()->getCommandCount(), 1u);
        control->endSnapshot();
        control->undo();
        EXPECT_EQ(p.getValue(), 1);
        control->redo();
        EXPECT_EQ(p.getValue(), 2);
        EXPECT_EQ(p.getFlags(), 0x40u);

        OrdinaryProperty<int> plain(0, 0);
        control->beginSnapshot();
        plain.setValue(&two);
        control->endSnapshot();
        EXPECT_EQ(plain.getValue(), 2);
        control->undo(); // the plain form recorded nothing: the step was dropped
        EXPECT_EQ(plain.getValue(), 2);
        EXPECT_EQ(p.getValue(), 1);
    }
    control->detachDocument(document);
    qelSetLogSink(old);
}

TEST(PropertyValue, BaseFlagsAndDefaults)
{
    OrdinaryProperty<int> p(0x10);
    EXPECT_FALSE(p.isChanged());
    p.calculate(0, nullptr, nullptr);
    EXPECT_TRUE(p.isChanged());
    p.clearChanged();
    EXPECT_FALSE(p.isChanged());
    EXPECT_TRUE(p.testFlag0x10());
    p.setFlag0x10(false);
    EXPECT_FALSE(p.testFlag0x10());
    EXPECT_FALSE(p.isEmpty());
    p.releaseOwned();
    EXPECT_EQ(p.getValue(), 0);
}

} // namespace
