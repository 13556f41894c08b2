// Arrays, records and classes: layouts, compatibility, type declarations,
// designators over them, and the collector's view of structured values.
#include <gtest/gtest.h>

#include "CompilerTestSupport.h"
#include "compiler/Declarations.h"
#include "compiler/Expressions.h"
#include "compiler/NameTable.h"
#include "compiler/StructuredTypes.h"
#include "unit/TypeInfo.h"

using namespace pascaltest;

namespace {

// Programs are checked at three levels: the type objects left by the parser, the messages of
// refused sources, and the output of programs that run. Parsed serves the first level: its
// constructor sets the source and parses it, so a test can check the error at once and then fetch
// types from the global scope by name. compileMessage, runProgram and runCollectingAlways serve
// the others. Lookups work on name ids, which come from the same shared table for parser and test.
struct Parsed {
    // The log stands before the compilation so that it already exists when the constructor parses,
    // and outlives the compilation.
    MachineLog log{false};
    CPascalCompilation compilation;
    int32_t error = 0;
    explicit Parsed(const std::string& text)
    {
        compilation.setSourceText(fromUtf8(text));
        error = compilation.parse();
    }
    CDeklaration* globals() { return compilation.getProgram()->getGlobalScope(); }
    // Only the global scope is searched, by id; interning the name first gives the id under which
    // the parser filed it.
    CBaseItem* find(const char16_t* name)
    {
        return globals()->findLocal(CNameTable::getInstance()->intern(CQelString(name, false)));
    }
    // The cast is unchecked: the caller must know that the name stands for a type, and for
    // variable() that it stands for a variable. A null result stays null.
    CBaseTyp* type(const char16_t* name) { return static_cast<CBaseTyp*>(find(name)); }
    CVariable* variable(const char16_t* name) { return static_cast<CVariable*>(find(name)); }
    std::string lastMessage() { return toUtf8(compilation.getWorld()->m_lastErrorMessage); }
};

int32_t nameId(const char16_t* name) { return CNameTable::getInstance()->intern(CQelString(name, false)); }

} // namespace

TEST(PascalStructuredTypes, StaticArrayLayout)
{
    // B leaves out the comma between its two ranges and must get the same layout as A.
    Parsed p("program t; type A = array[1..3, 0..1] of integer; B = array[1..3 0..1] of integer;\n"
             "E = array[] of integer; D = array of integer; begin end.");
    ASSERT_EQ(p.error, 0) << p.lastMessage();
    for (const char16_t* name : {u"A", u"B"}) {
        CArrayTyp* a = static_cast<CArrayTyp*>(p.type(name));
        ASSERT_EQ(a->getKind(), typekind::Array);
        EXPECT_EQ(a->getDimensionCount(), 2);
        // 3 * 2 elements of 4 bytes make 24. A step in the first index skips a row of two, 8
        // bytes; a step in the second skips one element, 4 bytes.
        EXPECT_EQ(a->getSize(), 24);
        EXPECT_EQ(a->getStride(0), 8);
        EXPECT_EQ(a->getStride(1), 4);
        // element (2, 1): bias + 2 * 8 + 1 * 4
        EXPECT_EQ(a->getIndexBias() + 2 * a->getStride(0) + 1 * a->getStride(1), 12);
    }
    // For D the 4 bytes do not depend on any number of elements, as its length is not part of the
    // type. Without fixed bounds there is no lower bound to subtract either, hence the bias of 0.
    EXPECT_EQ(p.type(u"E")->getSize(), 4);
    CArrayTyp* d = static_cast<CArrayTyp*>(p.type(u"D"));
    EXPECT_FALSE(d->isStatic());
    EXPECT_EQ(d->getSize(), 4);
    EXPECT_EQ(d->getIndexBias(), 0);
}

TEST(PascalStructuredTypes, ArrayAssignability)
{
    Parsed p("program t; type D = array of integer; One = array[0..4] of integer;\n"
             "Two = array[0..1, 0..1] of integer; R = array of double; begin end.");
    ASSERT_EQ(p.error, 0) << p.lastMessage();
    CBaseTyp* d = p.type(u"D");
    // The object called is the source and the argument the target. A static array fits a dynamic
    // one only with a single dimension and the same element type, and never the other way round.
    EXPECT_TRUE(p.type(u"One")->isAssignableTo(d));
    EXPECT_FALSE(p.type(u"Two")->isAssignableTo(d));
    EXPECT_FALSE(p.type(u"R")->isAssignableTo(d));
    EXPECT_FALSE(d->isAssignableTo(p.type(u"One")));
}

TEST(PascalStructuredTypes, RefusedArrayDenoters)
{
    // Bounds are checked before sizes: "1..0" is refused, not taken as an empty array. The sizes
    // need more than 32 bits: 100000 * 100000 * 4 is 40000000000, and "0..2147483647" already has
    // one element more than an int32_t can count.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"type A = array[1..2,1..2,1..2,1..2,1..2,1..2,1..2] of byte;", "Ein Array hat höchstens 6 Dimensionen"},
        {"type A = array[3..1] of integer;", "Die obere Arraygrenze liegt unter der unteren"},
        {"type A = array[1..0] of integer;", "Die obere Arraygrenze liegt unter der unteren"},
        {"type A = array[0..99999, 0..99999] of integer;", "Der Typ ist zu groß für den Speicher"},
        {"type A = array[0..2147483647] of double;", "Der Typ ist zu groß für den Speicher"},
        {"type A = array[0..9] of nothing;", "Unbekannter Bezeichner: nothing"},
        {"var k: integer; type A = array[0..9] of k;", "Typ erwartet: k"},
        {"var big: array[0..200000] of byte;", "Die Variablen passen nicht in den Speicher"},
    };
    for (const auto& c : cases) {
        int32_t code = 0;
        const std::string message = compileMessage(std::string("program t; ") + c.text + " begin end.", &code);
        EXPECT_NE(code, 0) << c.text;
        // A failed type declaration ends with the general "Typ erwartet", so the exact cause
        // cannot be read from the last message. The text is therefore parsed again below and the
        // cause looked up in the log.
        if (std::string(c.text).rfind("type", 0) == 0) {
            EXPECT_EQ(message, "Typ erwartet") << c.text;
        }
        Parsed p(std::string("program t; ") + c.text + " begin end.");
        EXPECT_TRUE(p.log.contains(c.message)) << c.text;
    }
    // Six dimensions are fine.
    EXPECT_EQ(compileMessage("program t; type A = array[1..2,1..2,1..2,1..2,1..2,1..2] of byte; begin end."), "");
}

TEST(PascalStructuredTypes, RecordsAndForwardForms)
{
    // R is announced first and completed later, after S; Q is a second name for the finished
    // record.
    Parsed p("program t; type R = record; S = record a: byte; b, c: integer; d: double; end;\n"
             "R = record x: integer; y: double; end; Q = R; begin end.");
    ASSERT_EQ(p.error, 0) << p.lastMessage();
    CRecordTyp* r = static_cast<CRecordTyp*>(p.type(u"R"));
    EXPECT_EQ(r->getSize(), 12);
    int count = 0;
    // Completing a forward record must fill in the object already listed, not add another one, so
    // the list may hold R once.
    for (int i = 0; i < p.globals()->getTypeCount(); ++i)
        count += p.globals()->getType(i) == r;
    EXPECT_EQ(count, 1);
    CRecordTyp* s = static_cast<CRecordTyp*>(p.type(u"S"));
    // Starting at -1 shows whether findField has written the offset. Fields are packed without
    // alignment: a at 0, b at 1, c at 5, d at 9, and 9 + 8 = 17 in total.
    int32_t offset = -1;
    ASSERT_TRUE(s->findField(nameId(u"c"), &offset));
    EXPECT_EQ(offset, 5);
    ASSERT_TRUE(s->findField(nameId(u"d"), &offset));
    EXPECT_EQ(offset, 9);
    EXPECT_EQ(s->getSize(), 17);
    CBaseTyp* q = p.type(u"Q");
    EXPECT_EQ(q->getSize(), 12);
    // Q has the size of R but is a type of its own, so neither can be assigned to the other.
    EXPECT_FALSE(q->isAssignableTo(r));
    EXPECT_FALSE(r->isAssignableTo(q));

    // Only a forward form may be completed; a second full definition of R is an error.
    Parsed twice("program t; type R = record x: integer; end; R = record y: integer; end; begin end.");
    EXPECT_EQ(twice.error, errcode::Type);
    EXPECT_TRUE(twice.log.contains("Das Recordfeld ist bereits definiert: R"));
    EXPECT_EQ(twice.lastMessage(), "Typ erwartet");
}

TEST(PascalStructuredTypes, ClassesLayoutAndNames)
{
    // The name of a class stands for a pointer type; the layout hangs on the class type behind it,
    // which getClassType returns.
    Parsed p("program t; type E = class end; A = class x: integer; s: string; end;\n"
             "B = class(A) y: byte; x: double; end; F = class; F = class a: integer; end; begin end.");
    ASSERT_EQ(p.error, 0) << p.lastMessage();
    CBaseTyp* e = p.type(u"E");
    ASSERT_EQ(e->getKind(), typekind::Pointer);
    CObjectTyp* eClass = static_cast<CObjectTyp*>(e->getClassType());
    ASSERT_TRUE(eClass);
    // Even a class without fields takes 4 bytes, which come before the first field. A is thus 4 +
    // 4 + 4 = 12 bytes, with x at 4.
    EXPECT_EQ(eClass->getSize(), 4);
    EXPECT_EQ(nameOf(eClass->getNameId()), CQelString(u"E_PointerClass_"));
    // The class type has a derived name but must also answer to the name used in the source.
    EXPECT_TRUE(eClass->hasNameId(nameId(u"E")));

    CObjectTyp* a = static_cast<CObjectTyp*>(p.type(u"A")->getClassType());
    CObjectTyp* b = static_cast<CObjectTyp*>(p.type(u"B")->getClassType());
    EXPECT_EQ(a->getSize(), 12);
    // Those 4 bytes occur once, not once per ancestor: they are followed by the 8 bytes of A's
    // fields, then y at 12 and the new x at 13.
    EXPECT_EQ(b->getSize(), 4 + 8 + 1 + 8);
    EXPECT_EQ(b->getParentClass(), a);
    int32_t offset = -1;
    // The number picks among members of the same name, starting at the class itself: 1 finds B's
    // own double, 2 goes past it to the integer inherited from A.
    CBaseField* x = b->findMember(nameId(u"x"), 1, &offset);
    ASSERT_TRUE(x);
    EXPECT_EQ(static_cast<CRecField*>(x)->m_type->getKind(), typekind::Floating);
    EXPECT_EQ(offset, 13);
    x = b->findMember(nameId(u"x"), 2, &offset);
    ASSERT_TRUE(x);
    EXPECT_EQ(offset, 4);
    EXPECT_TRUE(b->isAssignableTo(a));
    EXPECT_FALSE(a->isAssignableTo(b));
    // The forward class has been completed: 4 bytes in front and one integer.
    EXPECT_EQ(static_cast<CObjectTyp*>(p.type(u"F")->getClassType())->getSize(), 8);

    // With a blank before the parenthesis the parent is not accepted, though "class(A)" above is.
    EXPECT_NE(compileMessage("program t; type A = class end; B = class (A) end; begin end."), "");
    Parsed twice("program t; type A = class end; A = class end; begin end.");
    EXPECT_TRUE(twice.log.contains("Die Klasse ist bereits definiert: A"));
    EXPECT_EQ(compileMessage("program t; var i: integer; type B = class(i) end; begin end."), "Typ erwartet");
}

// Class tables are linked from child to parent through their first integer, and a root class ends
// the chain with 0. The operator "is" gets the address of the wanted class's table.
TEST(PascalStructuredTypes, ClassTableOfARootClass)
{
    MachineLog capture(false);
    CPascalCompilation compilation;
    compilation.setSourceText(u"program t; type A = class x: integer; end; B = class(A) end; var a: A;\n"
                              u"begin a := nil; writeln(a is B) end.");
    ASSERT_EQ(compilation.compile(), 0);
    CDeklaration* globals = compilation.getProgram()->getGlobalScope();
    CObjectTyp* a = static_cast<CObjectTyp*>(static_cast<CBaseTyp*>(globals->findLocal(nameId(u"A")))->getClassType());
    CObjectTyp* b = static_cast<CObjectTyp*>(static_cast<CBaseTyp*>(globals->findLocal(nameId(u"B")))->getClassType());
    // A value of -1 means that no table was laid out. A needs one as well, because B's table
    // refers to it.
    ASSERT_NE(b->m_classTable, -1);
    ASSERT_NE(a->m_classTable, -1);
    const std::vector<std::string> code = instructionTexts(*compilation.getUnit());
    EXPECT_TRUE(containsSequence(code, {"LoadInt4 " + std::to_string(b->m_classTable), "IsOperator"}));
    qel_refptr<ConsoleLikeHook> hook(new ConsoleLikeHook);
    VirtualPC* machine = compilation.makeMachine(hook.get());
    // The tables are read before run, so they must already be in the machine's memory when it is
    // made and not be built by the program.
    EXPECT_EQ(machine->readInt(a->m_classTable), 0);
    EXPECT_EQ(machine->readInt(b->m_classTable), a->m_classTable);
    ASSERT_TRUE(compilation.run());
    EXPECT_EQ(hook->output, "0\n"); // booleans print as numbers
}

TEST(PascalStructuredTypes, ProgramsOverArraysAndRecords)
{
    // In the first program the tens add up to 2 * (10 + 20 + 30) = 120 and the ones to 3, giving
    // 123; low and high report the first dimension. In the second, 1 + 4, 8, 2 * 2 and 1 print as
    // "5841". In the shadowing program both x and y in the body are fields, so the variable x
    // keeps its 9.
    const struct {
        const char* name;
        const char* program;
        const char* output;
    } cases[] = {
        {"two-dimensional static array",
         "program t; var a: array[1..3, 0..1] of integer; i, j, s: integer; begin\n"
         "  for i := 1 to 3 do for j := 0 to 1 do a[i, j] := i * 10 + j;\n"
         "  s := 0; for i := 1 to 3 do for j := 0 to 1 do s := s + a[i j];\n"
         "  writeln(a[2, 1], ' ', s, ' ', low(a), ' ', high(a)) end.",
         "21 123 1 3\n"},
        {"records, nested records and arrays of records",
         "program t; type P = record x, y: integer; end; L = record a, b: P; tag: integer; end;\n"
         "var l: L; ps: array[0..2] of P; k: integer; begin\n"
         "  l.a.x := 1; l.a.y := 2; l.b.x := 3; l.b.y := 4; l.tag := 8;\n"
         "  for k := 0 to 2 do begin ps[k].x := k; ps[k].y := k * k end;\n"
         "  writeln(l.a.x + l.b.y, l.tag, ps[2].y, ps[1].x) end.",
         "5841\n"},
        {"record assignment copies",
         "program t; type P = record x, y: integer; end; var a, b: P; begin\n"
         "  a.x := 7; a.y := 8; b := a; a.x := 0; writeln(b.x, b.y, a.x) end.",
         "780\n"},
        {"pointer to record: p.x is p^.x, string elements from 0",
         "program t; type P = record x, y: integer; end; Q = ^P; var r: P; p: Q; s: string; begin\n"
         "  p := @r; p.x := 5; p^.y := 6; s := 'abc'; writeln(r.x, r.y, p^.x, p.y, s[0]) end.",
         "5656a\n"},
        {"with over a record and a with-member shadowing a variable",
         "program t; type P = record x, y: integer; end; var r: P; x: integer; begin x := 9;\n"
         "  with r do begin x := 1; y := x + 1 end; writeln(r.x, r.y, x) end.",
         "129\n"},
        {"high and low of ordinal types",
         "program t; type C = (red, green, blue); var b: byte; begin\n"
         "  writeln(high(b), ' ', low(smallint), ' ', high(C), ' ', high(char), ' ', high(integer)) end.",
         "255 -32768 2 255 2147483647\n"},
    };
    for (const auto& c : cases) {
        RunResult r = runProgram(c.program);
        // EXPECT rather than ASSERT lets the remaining programs run after a failure. The last log
        // line is fetched only when there is one, as back() on an empty list is undefined.
        EXPECT_EQ(r.error, 0) << c.name << ": " << (r.log.empty() ? "" : r.log.back());
        EXPECT_TRUE(r.finished) << c.name << ": " << r.machineError;
        EXPECT_EQ(r.output, c.output) << c.name;
    }
}

TEST(PascalStructuredTypes, RefusedDesignators)
{
    // An index list must match the number of dimensions, so one index for two dimensions fails
    // just like an empty list. A pointer can be followed by ".x" directly, but "with p" does not
    // open the record behind it, so x stays unknown there.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"var a: array[0..1, 0..1] of integer; begin a[1] := 0 end.",
         "Die Anzahl der Dimension unterscheidet sich (Array/Felddefinition)"},
        {"var a: array[0..1] of integer; begin a[] := 0 end.",
         "Die Anzahl der Dimension unterscheidet sich (Array/Felddefinition)"},
        {"var i: integer; begin i[0] := 0 end.", "Arraytyp erwartet"},
        {"var i: integer; begin i.x := 0 end.", "Record erwartet"},
        {"type R = record x: integer; end; var r: R; begin r.z := 0 end.", "Unknown identifier in record: z"},
        {"type R = record x: integer; end; P = ^R; var p: P; begin with p do x := 1 end.", "Unknown Identifier: x"},
        {"type A = class private h: integer; end; var a: A; begin a.h := 1 end.",
         "Auf private Elemente kann nur innerhalb der Klasse zugegriffen werden"},
        {"var a: array of integer; i: integer; begin i := high(a) end.",
         "high: Die Grenzen sind erst zur Laufzeit bekannt"},
        {"var s: string; i: integer; begin i := low(s) end.", "low: Die Grenzen sind erst zur Laufzeit bekannt"},
        {"type A = class end; var a: A; b: boolean; begin b := a^ is A end.", ""},
        {"type R = record x: integer; end; Q = R; var r: R; q: Q; begin r := q end.", ""},
        {"var a: array[0..1, 0..1] of integer; d: array of integer; begin d := a end.", ""},
    };
    for (const auto& c : cases) {
        int32_t code = 0;
        const std::string message = compileMessage(std::string("program t; ") + c.text, &code);
        EXPECT_NE(code, 0) << c.text;
        // An empty message means that only the refusal counts and the wording is left open.
        if (*c.message) {
            EXPECT_EQ(message, c.message) << c.text;
        }
    }
}

TEST(PascalStructuredTypes, CollectorSeesStringsInsideStructures)
{
    // The digits come from d so that the stored strings are built at run time. The loop over t
    // then makes 21 more strings after the structures are filled: a string that the collector did
    // not find through m or r could be lost before writeln reads it.
    const std::string out = runCollectingAlways(
        "program t; type R = record n: integer; s: string; end; C = class a: integer; s: string; end;\n"
        "var m: array[0..2, 0..1] of string; r: array[0..1] of R; d: array[0..2] of string; i, j: integer;\n"
        "  t: string; begin d[0] := '0'; d[1] := '1'; d[2] := '2';\n"
        "  for i := 0 to 2 do for j := 0 to 1 do m[i, j] := 'm' + d[i] + d[j];\n"
        "  for i := 0 to 1 do begin r[i].n := i; r[i].s := 'r' + d[i] end;\n"
        "  for i := 0 to 20 do t := t + 'x';\n"
        "  writeln(m[0, 0], m[1, 1], m[2, 0], m[2, 1], r[0].s, r[1].s) end.");
    EXPECT_EQ(out, "m00m11m20m21r0r1\n");
}

TEST(PascalStructuredTypes, DescriptionsCoverEveryElement)
{
    Parsed p("program t; type M = array[0..2, 0..1] of string; R = record a: integer; s: string; end;\n"
             "A = class i: integer; s: string; end; begin end.");
    ASSERT_EQ(p.error, 0);
    // Table and collector data must exist before the type info that is given their addresses, and
    // the info must be set on the world before a type is asked for its description.
    CDebugTable table;
    CGCInfo gc;
    CTypeInfo info(&table, &gc);
    p.compilation.getWorld()->setTypeInfo(&info);
    const int32_t m = p.type(u"M")->getDebugType();
    // The result is used as an index for getGCRecord, so a negative one must stop the test here.
    ASSERT_GE(m, 0);
    // Both dimensions are flattened into 3 * 2 = 6 string elements, 4 bytes apart.
    EXPECT_EQ(info.getGCRecord(m).count, 6);
    EXPECT_EQ(info.getGCRecord(m).stride, 4);
    const int32_t r = p.type(u"R")->getDebugType();
    ASSERT_EQ(info.getGCRecord(r).references.size(), 1u);
    // Only s is a reference; it follows the 4 bytes of the integer.
    EXPECT_EQ(info.getGCRecord(r).references[0].offset, 4);
    // The description wanted is that of the object, not of the pointer named A. Its string lies at
    // 4 + 4 = 8, and the stride of 12 is the size of the whole object.
    CBaseTyp* a = p.type(u"A")->getClassType();
    const int32_t ai = a->getDebugType();
    ASSERT_EQ(info.getGCRecord(ai).references.size(), 1u);
    EXPECT_EQ(info.getGCRecord(ai).references[0].offset, 8);
    EXPECT_EQ(info.getGCRecord(ai).stride, 12);
    SGCRecord view;
    // The second argument shifts every offset: the sixth element is found at 100 + 5 * 4 = 120.
    p.type(u"M")->addReferences(view, 100);
    EXPECT_EQ(view.references.size(), 6u);
    EXPECT_EQ(view.references.back().offset, 120);
    // The info is destroyed before p, since locals go in reverse order. Without this reset the
    // world would be left with a dangling pointer.
    p.compilation.getWorld()->setTypeInfo(nullptr);
}

TEST(PascalStructuredTypes, GetMemAndSetLength)
{
    // getmem takes the size from the type the pointer aims at, so an untyped pointer is refused
    // like a non-pointer. setlength needs a dynamic array and an integer length; a char is not
    // converted.
    const struct {
        const char* text;
        const char* message;
    } refused[] = {
        {"var p: pointer; begin getmem(p) end.", "Typenlosen Zeigern kann kein Speicher zugewiesen werden"},
        {"var i: integer; begin getmem(i) end.", "GetMem muss ein Zeiger übergeben werden"},
        {"var i: integer; begin setlength(i, 3) end.", "SetLength muss ein Dynamisches Array übergeben werden."},
        {"var a: array[0..3] of integer; begin setlength(a, 3) end.", "Hier wird ein Dynamisches Array erwartet"},
        {"var a: array of integer; c: char; begin setlength(a, c) end.", "Integer erwartet"},
    };
    for (const auto& c : refused) {
        int32_t code = 0;
        EXPECT_EQ(compileMessage(std::string("program t; ") + c.text, &code), c.message) << c.text;
        EXPECT_EQ(code, errcode::Type) << c.text;
    }
    // The second setlength asks for the same length, yet afterwards the write to a[0] must not
    // show in b, which still prints "123".
    RunResult r = runProgram("program t; var a, b: array of integer; i: integer; begin\n"
                             "  setlength(a, 3); for i := 0 to 2 do a[i] := i + 1; b := a;\n"
                             "  setlength(a, 3); a[0] := 9; writeln(b[0], b[1], b[2], ' ', a[0]) end.");
    EXPECT_EQ(r.error, 0) << (r.log.empty() ? "" : r.log.back());
    EXPECT_EQ(r.output, "123 9\n");
}

TEST(PascalStructuredTypes, CollectorSeesHeapBlocksOfTheirType)
{
    // Here the strings are reachable only through heap blocks: a record obtained by getmem and an
    // array obtained by setlength. The collector has to know the type of each block to find them
    // while the loop over t makes new strings.
    const std::string out = runCollectingAlways(
        "program t; type R = record n: integer; s: string; end; P = ^R; S = array of string;\n"
        "var p: P; a: S; d: array[0..2] of string; i: integer; t: string; begin\n"
        "  d[0] := '0'; d[1] := '1'; d[2] := '2';\n"
        "  getmem(p); p.n := 4; p.s := 'p' + d[1];\n"
        "  setlength(a, 3); for i := 0 to 2 do a[i] := 'a' + d[i];\n"
        "  for i := 0 to 20 do t := t + 'x';\n"
        "  writeln(p^.s, p.n, a[0], a[1], a[2]) end.");
    // p.s is 'p' + '1' and p.n is 4, so the line starts with "p14".
    EXPECT_EQ(out, "p14a0a1a2\n");
}
