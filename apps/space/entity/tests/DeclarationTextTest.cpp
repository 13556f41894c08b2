// Class descriptions as declaration text: the header and closing lines,
// the module comment lines, one line form per member kind and mode, and
// the printed form in the program's log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "store/Descriptions.h"
#include "text/StringList.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

using Lines = std::vector<std::string>;

// Collects the declaration as UTF-8 strings in written order, so a test can compare the whole
// output at once and a surplus or missing line fails too.
Lines declaration(EntityClassDesc* desc)
{
    qel_refptr<CStringList> list(new CStringList());
    desc->writeDeclaration(*list);
    Lines lines;
    for (int i = 0; i < list->size(); ++i)
        lines.push_back(toUtf8(list->getConst(i)));
    return lines;
}

// Builds a plain member and appends it to the description, so the order of calls is the order of
// the expected lines. Type and mode are plain ints, which lets a test pass numbers outside the
// named ones.
EntityModulNormalPropertyDesc* normal(EntityClassDesc* desc, const char16_t* name, int type, int mode)
{
    auto* m = new EntityModulNormalPropertyDesc();
    m->setName(CQelString(name));
    m->setType(type);
    m->setMode(mode);
    desc->getProperties().pushBack(m);
    return m;
}

// Only creates the parameter; the caller has to append it to an event or a method.
EntityModulEventParameterDesc* parameter(int type, const char16_t* name)
{
    auto* p = new EntityModulEventParameterDesc();
    p->setParameterType(type);
    p->setParameterName(CQelString(name));
    return p;
}

TEST(DeclarationText, ClassesWithoutMembersWriteOnlyTheirFrame)
{
    qel_refptr<EntityClassDesc> plain(new EntityClassDesc());
    plain->setParent(CQelString(u"Base"));
    plain->setName(CQelString(u"DeclarationPlain"));
    EXPECT_EQ(declaration(plain.get()), (Lines{"class DeclarationPlain extends Base{", "}"}));
    // An empty parent does not drop the "extends" word: the header keeps it, followed by a blank
    // and the brace.
    plain->setParent(CQelString());
    EXPECT_EQ(declaration(plain.get()).front(), "class DeclarationPlain extends {");

    qel_refptr<EntityModulDesc> modul(new EntityModulDesc());
    modul->setName(CQelString(u"DeclarationModul"));
    modul->setParent(CQelString(u"EntityModul"));
    modul->setCategory(CQelString(u"Logic/Gates"));
    // The first two bytes form the fourth group, ABCD, and the other six the last one,
    // 0102030405EF. Digits are upper case and each part is padded with zeros, so 0x00fe is written
    // as 00FE.
    const uint8_t bytes[8] = {0xab, 0xcd, 1, 2, 3, 4, 5, 0xef};
    modul->setClassTypeCode(SCode(0x1234abcd, 0x00fe, 0x0a0b, bytes));
    EXPECT_EQ(declaration(modul.get()), (Lines{"// Category: Logic/Gates", "// Code: {1234ABCD-00FE-0A0B-ABCD-0102030405EF}",
                                               "class DeclarationModul extends EntityModul{", "}"}));
}

TEST(DeclarationText, EveryMemberKindWritesItsStubs)
{
    // The description gets no name, which is why the expected header has two blanks between
    // "class" and "extends".
    qel_refptr<EntityClassDesc> desc(new EntityClassDesc());
    desc->setParent(CQelString(u"EntityModul"));
    normal(desc.get(), u"Range", ptFloat, pmProperty);
    // An input yields a getter and a setter built from its name, while a source yields just a
    // setter ending in "Source".
    normal(desc.get(), u"Threshold", ptBool, pmInput);
    normal(desc.get(), u"Out", ptIntRect, pmSource);
    // A mode other than property, input or source writes no line at all, so Hidden is missing from
    // the expected text.
    normal(desc.get(), u"Hidden", ptInt, 3);
    // A type code without a type word still writes the member: the type stays empty and just the
    // indentation, a blank and the name remain.
    normal(desc.get(), u"Odd", 16, pmProperty);
    auto* pointer = new EntityModulPointerPropertyDesc();
    pointer->setName(CQelString(u"Target"));
    pointer->setType(CQelString(u"EntityModul"));
    desc->getProperties().pushBack(pointer);
    // One list member expands to five stubs, for adding, removing, clearing, reading by index and
    // counting.
    auto* list = new EntityModulListPropertyDesc();
    list->setName(CQelString(u"Points"));
    desc->getProperties().pushBack(list);
    auto* event = new EntityModulEventDesc();
    event->setName(CQelString(u"OnHit"));
    // The event's parameter does not appear in its trigger stub, in contrast to the method below,
    // whose parameters are listed with their types.
    event->getParameters().pushBack(parameter(ptInt, u"P1"));
    desc->getProperties().pushBack(event);
    auto* method = new EntityModulMethodDesc();
    method->setName(CQelString(u"hit"));
    method->getParameters().pushBack(parameter(ptFloat, u"a"));
    method->getParameters().pushBack(parameter(ptString, u"b"));
    desc->getProperties().pushBack(method);
    auto* bare = new EntityModulMethodDesc();
    bare->setName(CQelString(u"reset"));
    desc->getProperties().pushBack(bare);
    // A member of the base description type has a name but no line form, so it adds nothing
    // between the last method and the closing brace.
    auto* name = new EntityModulNameDesc();
    name->setName(CQelString(u"JustAName"));
    desc->getProperties().pushBack(name);

    EXPECT_EQ(declaration(desc.get()), (Lines{
                                           "class  extends EntityModul{",
                                           "    float Range;",
                                           "    boolean getThresholdValue(){};",
                                           "    void setThresholdValue(boolean value){};",
                                           "    void setOutSource(CIntRect value){};",
                                           "     Odd;",
                                           "    EntityModul Target;",
                                           "    void addPoints(Object obj);",
                                           "    void removePoints(Object obj);",
                                           "    void clearPoints();",
                                           "    Object getPoints(int index);",
                                           "    int getPointsCount();",
                                           "    void trigger_OnHit();",
                                           "   void callMethod_hit(float a, String b));",
                                           "   void callMethod_reset());",
                                           "}",
                                       }));
}

TEST(DeclarationText, PrintingWritesEveryLineToTheLogInOrder)
{
    qel_refptr<EntityModulDesc> modul(new EntityModulDesc());
    modul->setParent(CQelString(u"EntityModulContainer"));
    normal(modul.get(), u"Value", ptIVector3, pmProperty);
    // The capture has to exist before the printing starts, since it collects the log lines that
    // are compared below.
    testsupport::LogCapture log;
    modul->printDeclaration();
    EXPECT_EQ(log.lines, declaration(modul.get()));
    // Two comment lines, the header, one member and the closing brace make five, even though
    // category and code were never set. The check stops the test before index 3, the member line,
    // is read from a shorter log.
    ASSERT_EQ(log.lines.size(), 5u);
    EXPECT_EQ(log.lines[3], "    CIVector3 Value;");
}

} // namespace
