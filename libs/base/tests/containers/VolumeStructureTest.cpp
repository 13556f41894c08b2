// The volume structure: closed point and box queries in element order, and
// the insert and remove rules.
#include <gtest/gtest.h>

#include <vector>

#include "containers/VolumeStructure.h"
#include "core/RefPtr.h"

namespace {

class Collect : public CVolumeVisitor {
public:
    std::vector<void*> found;
    void visit(void* element) override { found.push_back(element); }
};

class VolumeStructureTest : public ::testing::Test {
protected:
    qel_refptr<DefaultVolumeStructure> vs = new DefaultVolumeStructure();
    int elements[3] = {};
    void* a = &elements[0];
    void* b = &elements[1];
    void* c = &elements[2];

    std::vector<void*> atPoint(float x, float y, float z)
    {
        Collect v;
        vs->queryPoint(CVector3(x, y, z), &v);
        return v.found;
    }
    std::vector<void*> inBox(const CBox& box)
    {
        Collect v;
        vs->queryBox(box, &v);
        return v.found;
    }
};

TEST_F(VolumeStructureTest, PointQueriesIncludeFacesAndCornersInElementOrder)
{
    vs->insert(c, CBox(0, 0, 0, 1, 1, 1));
    vs->insert(a, CBox(0, 0, 0, 2, 2, 2));
    vs->insert(b, CBox(5, 5, 5, 6, 6, 6));
    EXPECT_EQ(atPoint(1, 1, 1), (std::vector<void*>{a, c})) << "corner of c, ascending addresses";
    EXPECT_EQ(atPoint(0, 0.5f, 0.5f), (std::vector<void*>{a, c}));
    EXPECT_EQ(atPoint(2.0001f, 1, 1), std::vector<void*>{});
    EXPECT_EQ(atPoint(6, 5, 5.5f), std::vector<void*>{b});
}

TEST_F(VolumeStructureTest, BoxQueriesFindTouchingBoxes)
{
    vs->insert(a, CBox(0, 0, 0, 1, 1, 1));
    vs->insert(b, CBox(3, 0, 0, 4, 1, 1));
    EXPECT_EQ(inBox(CBox(1, 0, 0, 2, 1, 1)), std::vector<void*>{a}) << "shares the face x = 1";
    EXPECT_EQ(inBox(CBox(1.5f, 0, 0, 2.5f, 1, 1)), std::vector<void*>{});
    EXPECT_EQ(inBox(CBox(-10, -10, -10, 10, 10, 10)), (std::vector<void*>{a, b}));
    EXPECT_EQ(inBox(CBox(0.5f, 1.5f, 0, 3.5f, 2, 1)), std::vector<void*>{}) << "apart on y only";
}

TEST_F(VolumeStructureTest, InsertKeepsTheFirstBoxAndRemoveIgnoresStrangers)
{
    vs->insert(a, CBox(0, 0, 0, 1, 1, 1));
    vs->insert(a, CBox(10, 10, 10, 11, 11, 11));
    EXPECT_EQ(vs->getCount(), 1);
    EXPECT_EQ(atPoint(0.5f, 0.5f, 0.5f), std::vector<void*>{a});
    EXPECT_EQ(atPoint(10.5f, 10.5f, 10.5f), std::vector<void*>{});
    vs->remove(b);
    EXPECT_EQ(vs->getCount(), 1);
    vs->remove(a);
    EXPECT_EQ(vs->getCount(), 0);
    EXPECT_EQ(atPoint(0.5f, 0.5f, 0.5f), std::vector<void*>{});
}

} // namespace
