/*
 * Checks that the class registry can find and create the classes of the stored entity data by
 * their numeric codes. For each row it looks up the creator, compares its name, creates an object
 * and asks that object for its own code and name. The test registers nothing itself, so the
 * classes must already be in the registry when it starts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "io/ClassRegistry.h"
#include "text/TextConvert.h"

namespace {

// Every class of the stored entity data is creatable under its code and
// name, and what is made reports them.
TEST(StoreRegistration, TheStoredDataClassesAreRegisteredUnderTheirCodes)
{
    // One expected pair of code and class name. Changing a code or a name in the program without
    // changing its row makes the test fail.
    struct Row {
        int code;
        const char* name;
    };
    const Row rows[] = {{16400, "EntityModulNameDesc"},
                        {16401, "EntityModulPropertyDesc"},
                        {16402, "EntityModulNormalPropertyDesc"},
                        {16403, "EntityModulPointerPropertyDesc"},
                        {16404, "EntityModulListPropertyDesc"},
                        {16405, "EntityModulEventParameterDesc"},
                        {16406, "EntityModulEventDesc"},
                        {16407, "EntityModulMethodDesc"},
                        {16408, "EntityClassDesc"},
                        {16409, "EntityModulDesc"},
                        {16410, "EntityModulProperty"},
                        {16411, "EntityModulNormalProperty"},
                        {16412, "EntityModulIDProperty"},
                        {16413, "EntityModulIDSourceProperty"},
                        {16414, "EntityModulEventParameter"},
                        {16415, "EntityModulEventEntry"},
                        {16416, "EntityModulEvent"},
                        {16417, "EntityModulMethod"},
                        {16418, "EntityModulListProperty"},
                        {16419, "EntityClassInstance"},
                        {16420, "EntityModulInstance"},
                        {16421, "GameEntityInstanceParent"},
                        {16422, "GameEntityInstance"},
                        {16423, "GameInstance"},
                        {16478, "EntityModulEnumValueDesc"},
                        {16504, "EntityModulListPropertyDescType"},
                        {16865, "EntityGeneralStore"},
                        {74535312, "TriggerClassFile"}};
    CRTTIManager* registry = CRTTIManager::getInstance();
    for (const Row& r : rows) {
        // The assertion ends the test on a missing creator, because the next check dereferences
        // it; the code is printed to show which row failed.
        CClassRTTI* creator = registry->findCreator(SCode(r.code));
        ASSERT_NE(creator, nullptr) << r.code;
        EXPECT_EQ(toUtf8(creator->getClassName()), r.name);
        // The caller owns the created object, so it is destroyed at the end of each round.
        std::unique_ptr<CQelOB> object(registry->createObject(SCode(r.code), nullptr));
        ASSERT_NE(object, nullptr) << r.name;
        // The object is asked as well as the creator, so a class registered under the code of
        // another one is noticed even if the lookup succeeds.
        EXPECT_TRUE(object->GetTypeCode() == SCode(r.code)) << r.name;
        EXPECT_EQ(toUtf8(object->getClassName()), r.name);
    }
}

} // namespace
