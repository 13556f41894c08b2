/*
 * Checks the process-wide class registry against a table of class codes, and then the lookups made
 * through it. The first two tests read the "classes" table: one audits it against what is
 * registered, the other looks for repeats within the table. The later tests go through the
 * CRTTIManager singleton, which finds a creator by the 16-byte code or makes an object from it.
 * From there they follow a creator's parent argument into the undo record, and a code stored in an
 * archive node into xreadObject.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <string>

#include "animation/AniPoint.h"
#include "animation/ValueGenerators.h"
#include "core/LogCapture.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "io/BinaryDocument.h"
#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"
#include "store/GeneralStore.h"
#include "support/ClassTableAudit.h"
#include "support/RegistrationTable.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "undo/UndoDocumentTest.h"
#include "viewer/DataContainer.h"
#include "viewer/Viewer.h"

using gametest::MadeObject;

namespace {

// Taking the bytes as a reference to an array of eight means that an array of another length does
// not compile.
SCode codeOf(int32_t word0, uint16_t word1, uint16_t word2, const uint8_t (&bytes)[8])
{
    return SCode(word0, word1, word2, bytes);
}

const uint8_t kNoBytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};

TEST(ClassTable, EveryBuiltRowOfTheLinkedLibrariesIsRegisteredAsTabled)
{
    const gametest::RegistrationTable table = gametest::loadRegistrationTable("classes");
    // The application's records are registered by the program's library,
    // whose tests audit them.
    std::set<std::string> linked = gametest::classTableLibraries();
    // Only the set of linked libraries loses this name; the audit still gets the full list as its
    // third argument.
    linked.erase("orb_application");
    const gametest::ClassAuditReport report = gametest::auditClassTable(table, linked, gametest::classTableLibraries());
    // A floor on the count keeps the test from passing when the table loads few or no rows.
    EXPECT_GT(report.checked, 100);

    std::string pending;
    // Pending creators are printed and do not fail the test. The separator goes before each name
    // but the first, so A and B give "A, B".
    for (const std::string& name : report.pending)
        pending += (pending.empty() ? "" : ", ") + name;
    std::cout << "pending class creators (" << report.pending.size() << "): " << pending << std::endl;
}

TEST(ClassTable, TheTableHoldsEachCodeAndNameOnce)
{
    const gametest::RegistrationTable table = gametest::loadRegistrationTable("classes");
    std::set<std::string> names, codes;
    for (const gametest::RegistrationRow& row : table.rows) {
        SCode code;
        // An unreadable code ends the test here, since the set below would otherwise be given a
        // meaningless value.
        ASSERT_TRUE(gametest::parseTableClassCode(row["code"], &code)) << row.line;
        EXPECT_TRUE(names.insert(row["name"]).second) << "name twice: " << row["name"];
        // The code is parsed and turned back into text before it is compared, so two rows that
        // spell one code differently still count as a repeat.
        EXPECT_TRUE(codes.insert(toUtf8(codeToString(code))).second) << "code twice: " << row["code"];
    }
}

// The lookups archives depend on: the whole 16-byte code decides.
TEST(ClassTable, LookupsByTheWholeCode)
{
    CRTTIManager* registry = CRTTIManager::getInstance();

    CClassRTTI* point = registry->findCreator(codeOf(2003, 0, 0, kNoBytes));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(toUtf8(point->getClassName()), "CAniPoint");
    // The short form SCode(2003) has to reach the same class as the code spelled out above with
    // zeros in its other parts.
    MadeObject made(registry->createObject(SCode(2003), nullptr));
    EXPECT_NE(dynamic_cast<CAniPoint*>(made.get()), nullptr);
    // Only the second part differs here, 4096 instead of 0, and that alone must leave the code
    // without a creator.
    EXPECT_EQ(registry->findCreator(codeOf(2003, 4096, 0, kNoBytes)), nullptr);
    EXPECT_EQ(registry->createObject(codeOf(2003, 4096, 0, kNoBytes), nullptr), nullptr);

    // DataContainer only with all sixteen bytes: no byte may differ.
    const SCode container = DataContainer::typeCode();
    EXPECT_NE(registry->findCreator(container), nullptr);
    EXPECT_EQ(registry->findCreator(SCode(0)), nullptr);
    uint8_t raw[16];
    container.toBytes(raw);
    for (int i = 0; i < 16; ++i) {
        uint8_t changed[16];
        std::copy(raw, raw + 16, changed);
        // Each round flips the lowest bit of one byte in a fresh copy, so every code tried is
        // exactly one bit away from the real one.
        changed[i] ^= 0x01;
        EXPECT_EQ(registry->findCreator(SCode::fromBytes(changed)), nullptr) << "byte " << i;
    }

    // The registry names the class per element type; the instance reports
    // the family's base.
    EXPECT_EQ(toUtf8(registry->getClassNameForCode(SCode(12120))), "CFixedPoint_float");
    MadeObject fixed(registry->createObject(SCode(12120), nullptr));
    ASSERT_NE(fixed.get(), nullptr);
    EXPECT_EQ(toUtf8(fixed->getClassName()), "CAniPoint");

    // A number with no class and 2003 with a changed second part both give this fixed name.
    EXPECT_EQ(toUtf8(registry->getClassNameForCode(SCode(0x7A5E0001))), "Unknown Object");
    EXPECT_EQ(toUtf8(registry->getClassNameForCode(codeOf(2003, 4096, 0, kNoBytes))), "Unknown Object");
}

TEST(ClassTable, GeneratorThroughTheRegistryHoldsItsValueAndOneMadeUninitialisedNone)
{
    MadeObject made(CRTTIManager::getInstance()->createObject(CIntGenerator::typeCode(), nullptr));
    auto* generator = dynamic_cast<CIntGenerator*>(made.get());
    ASSERT_NE(generator, nullptr);
    ASSERT_NE(generator->getDataContainer(), nullptr);
    EXPECT_NE(generator->getDataContainer()->getPropertyByName(CQelString(u"Value")), nullptr);

    // The constructor's flag makes the difference: false leaves the container null, while the
    // object from the registry arrives with a container that already has "Value".
    qel_refptr<CIntGenerator> bare(new CIntGenerator(false));
    EXPECT_EQ(bare->getDataContainer(), nullptr);
}

// A creator hands its parent to the viewer's watched setter: recorded, and
// undone like any other change of the parent.
class ClassTableUndo : public testsupport::UndoDocumentTest {};

TEST_F(ClassTableUndo, TheParentOfAMadeViewerIsARecordedChange)
{
    qel_refptr<BaseViewerContainer> parent(new BaseViewerContainer());
    // A snapshot comes before each creation, so the count read afterwards covers that creation
    // alone: 1 with a parent, 0 with null.
    control->snapshot();
    MadeObject child(CRTTIManager::getInstance()->createObject(BaseViewerChild::typeCode(), parent.get()));
    ASSERT_NE(child.get(), nullptr);
    EXPECT_EQ(child->getParent(), parent.get());
    EXPECT_EQ(newestCount(), 1u);
    control->undo();
    // Undo takes back the parent but not the object: child is still held by the test and only its
    // parent is null again.
    EXPECT_EQ(child->getParent(), nullptr);

    control->snapshot();
    MadeObject orphan(CRTTIManager::getInstance()->createObject(BaseViewerChild::typeCode(), nullptr));
    EXPECT_EQ(newestCount(), 0u) << "a null parent records nothing";
}

// What a creator makes is a new object, never one the process already uses.
TEST(ClassTable, TheStoresCreatorMakesANewStore)
{
    MadeObject made(CRTTIManager::getInstance()->createObject(SCode(16865), nullptr));
    ASSERT_NE(made.get(), nullptr);
    EXPECT_NE(made.get(), QelGame::EntityGeneralStore::getInstance());
}

// An archive node names its class by code alone: an unknown code gives no
// object and one line, a null reference neither.
TEST(ClassTable, ReadingAnUnknownOrNullClassCode)
{
    const uint8_t bytes[8] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x78};
    const SCode unknown(0, 0xFFFF, 0xEEEE, bytes);
    // The capture has to exist before the read, or the line written by xreadObject would not be in
    // it.
    testsupport::LogCapture log;
    CXQelDocument doc;
    doc.getRoot()->setPropCode(u"qelreserved_typecode", unknown);
    EXPECT_EQ(xreadObject(doc.getRoot(), nullptr), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Did not found the class code: " + toUtf8(codeToString(unknown)));

    // Emptying the captured lines lets the second half count only what the null code writes.
    log.lines.clear();
    CXQelDocument null;
    null.getRoot()->setPropCode(u"qelreserved_typecode", SCode());
    EXPECT_EQ(xreadObject(null.getRoot(), nullptr), nullptr);
    EXPECT_TRUE(log.lines.empty());
}

} // namespace
