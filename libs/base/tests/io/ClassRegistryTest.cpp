/*
 * Checks the class registry in two settings: the process-wide CRTTIManager with the creators that
 * are linked in, and registries built by a test to provoke clashes of codes and names. A creator
 * is registered under its class code, lookups go from that code to a name or a new object, and the
 * first creator of a code wins while later ones are only logged. The last test runs the same
 * lookups during process exit, which needs the static objects here in their present order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "core/LateExitCheck.h"
#include "core/LogCapture.h"
#include "io/ClassRegistry.h"
#include "io/FileSystem.h"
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
        // Both objects are alive at once, so the allocator cannot hand out one address twice and
        // the comparison below really shows two instances.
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

namespace {

// A creator of a chosen code and name for a registry of the test's own.
class NamedCreator : public CClassRTTI {
public:
    // Keeps the name as a bare pointer, so the text must outlive the creator; the tests pass
    // literals.
    NamedCreator(const SCode& code, const char16_t* name) : m_code(code), m_name(name) {}
    SCode getObjectCode() override { return m_code; }
    CQelString getClassName() override { return CQelString(m_name); }
    CQelOB* createInstance(CQelOB*) override { return new CQelOB(); }

private:
    SCode m_code;
    const char16_t* m_name;
};

TEST(ClassRegistry, ATakenCodeOrNameKeepsTheFirstCreatorAndIsReported)
{
    ASSERT_TRUE(reportsDuplicateRegistrations()); // on in every build with tests
    const uint8_t bytes[8] = {0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    const SCode wide(0, 0xFFFF, 0xEEEE, bytes);
    // The registry keeps the pointers it is given, as findCreator shows below, so the creators are
    // declared before it and are destroyed after it.
    NamedCreator first(SCode(7001), u"First"), sameCode(SCode(7001), u"Second");
    NamedCreator wideFirst(wide, u"WideFirst"), wideSecond(wide, u"WideSecond");
    NamedCreator sameName(SCode(7002), u"First"), other(SCode(7003), u"Other");

    CRTTIManager registry;
    testsupport::LogCapture log;
    for (NamedCreator* c : {&first, &sameCode, &wideFirst, &wideSecond, &sameName, &other})
        registry.registerClass(c);
    EXPECT_EQ(registry.findCreator(SCode(7001)), &first);
    EXPECT_EQ(toUtf8(registry.getClassNameForCode(SCode(7001))), "First");
    EXPECT_EQ(registry.findCreator(wide), &wideFirst);
    EXPECT_EQ(registry.findCreator(SCode(7002)), &sameName); // names are no keys
    // The list holds every creator handed, so an audit over it sees them.
    EXPECT_EQ(registry.getCreatorCount(), 6);

    // One line per clash, in the order of registration: the second, fourth and fifth creator. The
    // wide code prints word0, the two 16-bit words and then the eight bytes, split after the first
    // two: 00 11 becomes 0011.
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0], "Duplicate class code 7001: \"First\" is kept, \"Second\" is ignored.");
    EXPECT_EQ(log.lines[1], "Duplicate class code {00000000-FFFF-EEEE-0011-223344556677}: \"WideFirst\" is kept, "
                            "\"WideSecond\" is ignored.");
    EXPECT_EQ(log.lines[2], "Duplicate class name \"First\": \"7001\" is kept, \"7002\" is ignored.");
}

TEST(ClassRegistry, ATakenCreatorNameKeepsTheFirstCreatorAndIsReported)
{
    struct Made : CQelOB {
        SCode GetTypeCode() override { return SCode(7011); }
    };
    CObjectFactory factory;
    testsupport::LogCapture log;
    EXPECT_TRUE(factory.addCreator(u"made", new CDefaultCreator<Made>));
    EXPECT_FALSE(factory.addCreator(u"made", new CDefaultCreator<CQelOB>));
    std::unique_ptr<CQelOB> made(factory.create(u"made"));
    ASSERT_NE(made, nullptr);
    // Made reports 7011, so this tells the kept creator from the ignored one, which would build a
    // plain CQelOB.
    EXPECT_TRUE(made->GetTypeCode() == SCode(7011));
    ASSERT_EQ(log.lines.size(), 1u);
    // The type name of the local struct Made may carry its enclosing scope, so only the start and
    // the end of the line are compared.
    EXPECT_EQ(log.countStartingWith("Duplicate creator name \"made\": \"CDefaultCreator<"), 1) << log.lines[0];
    EXPECT_TRUE(log.contains("Made>\" is kept, \"CDefaultCreator<CQelOB>\" is ignored.")) << log.lines[0];
}

// A class whose creator is made by the registration macro; the check is
// declared first, so it ends after that creator would.
class ExitProbe : public CQelOB {
public:
    static SCode typeCode() { return SCode(0x0E417001); }
    SCode GetTypeCode() override { return typeCode(); }
};

testsupport::LateExitCheck lateRegistryCheck;

} // namespace

// Must stay below lateRegistryCheck: static objects of one source file are destroyed in the
// reverse order of their construction. ExitProbe also joins the process-wide registry, so its code
// must not collide with another class there.
QEL_REGISTER_CLASS(ExitProbe, ExitProbe::typeCode());

namespace {

TEST(ClassRegistry, CreatorsStillWorkForLookupsWhileTheProcessEnds)
{
    // std::exit runs the static destructors, which is when the armed check does its lookups; _Exit
    // would skip them. The child process keeps the early end away from the other tests.
    EXPECT_EXIT(
        {
            lateRegistryCheck.arm([]() -> std::string {
                CRTTIManager* registry = CRTTIManager::getInstance();
                if (toUtf8(registry->getClassNameForCode(ExitProbe::typeCode())) != "ExitProbe")
                    return "the creator has no name";
                std::unique_ptr<CQelOB> made(registry->createObject(ExitProbe::typeCode(), nullptr));
                if (!dynamic_cast<ExitProbe*>(made.get()))
                    return "the creator made no object";
                return "";
            });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
