#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "io/ClassRegistry.h"
#include "text/TextConvert.h"

TEST(ClassRegistry, RegisteredCodesAndNamesAreUniqueAndCreateTheirClass)
{
    CRTTIManager* registry = CRTTIManager::getInstance();
    ASSERT_GE(registry->getCreatorCount(), 4);
    std::set<std::string> names;
    std::set<SCode, CRTTIManager::CodeLess> codes;
    for (int i = 0; i < registry->getCreatorCount(); ++i) {
        CClassRTTI* creator = registry->getCreator(i);
        SCode code = creator->getObjectCode();
        EXPECT_TRUE(names.insert(toUtf8(creator->getClassName())).second) << toUtf8(creator->getClassName());
        EXPECT_TRUE(codes.insert(code).second) << toUtf8(creator->getClassName());
        std::unique_ptr<CQelOB> a(registry->createObject(code, nullptr));
        std::unique_ptr<CQelOB> b(registry->createObject(code, nullptr));
        ASSERT_NE(a, nullptr);
        EXPECT_NE(a.get(), b.get());
        EXPECT_TRUE(a->GetTypeCode() == code) << toUtf8(creator->getClassName());
    }
    for (const char* expected : {"BaseViewerContainer", "BaseViewerChild", "BasePositionChild", "DataContainer"})
        EXPECT_EQ(names.count(expected), 1u) << expected;
    EXPECT_EQ(toUtf8(registry->getClassNameForCode(SCode(50))), "BaseViewerContainer");
}

TEST(ClassRegistry, UnknownCodesAndFirstRegistrationWins)
{
    CRTTIManager* registry = CRTTIManager::getInstance();
    EXPECT_EQ(registry->createObject(SCode(), nullptr), nullptr);
    EXPECT_EQ(toUtf8(registry->getClassNameForCode(SCode(123456789))), "Unknown Object");
    // The event form differs from the plain form of the same number.
    EXPECT_FALSE(eventClassCode(2022) == plainClassCode(2022));
    EXPECT_TRUE(CRTTIManager::CodeLess()(plainClassCode(2022), eventClassCode(2022)));
    EXPECT_TRUE(CRTTIManager::CodeLess()(SCode(1), SCode(-1))); // word0 compares unsigned
}
