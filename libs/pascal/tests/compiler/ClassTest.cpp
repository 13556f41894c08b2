// Classes with methods: constructors and destructors, virtual slots and
// overrides, inherited calls, class methods, self and its implicit
// with-entry, class names with "is", and the messages of the class rules.
#include <gtest/gtest.h>

#include "CompilerTestSupport.h"
#include "compiler/Declarations.h"
#include "compiler/NameTable.h"
#include "compiler/Routines.h"
#include "compiler/StructuredTypes.h"

using namespace pascaltest;

namespace {

// Scopes and classes are searched by name id, so the tests must take their ids from the same
// shared name table as the compiler.
int32_t nameId(const char16_t* name) { return CNameTable::getInstance()->intern(CQelString(name, false)); }

// Declarations and method bodies without a main block; a test appends its own variables and the
// closing "begin ... end.". The global made goes up in TAnimal.Create and down in Destroy, so
// Count gives the number of objects not yet destroyed. TPuppy declares no constructor and no Grow,
// so it uses those of TDog.
const char* const Animals =
    "program t;\n"
    "type\n"
    "  TAnimal = class\n"
    "  private\n"
    "    secret: integer;\n"
    "  public\n"
    "    name: string;\n"
    "    legs: integer;\n"
    "    constructor Create(n: string; l: integer);\n"
    "    destructor Destroy;\n"
    "    function Sound: string; virtual;\n"
    "    function Describe: string;\n"
    "    procedure Grow(var by: integer; factor: double); virtual;\n"
    "    class function Count: integer;\n"
    "  end;\n"
    "  TDog = class(TAnimal)\n"
    "    tricks: integer;\n"
    "    constructor Create(n: string);\n"
    "    function Sound: string; override;\n"
    "    procedure Grow(var by: integer; factor: double); override;\n"
    "  end;\n"
    "  TPuppy = class(TDog)\n"
    "    function Sound: string; override;\n"
    "  end;\n"
    "var made: integer;\n"
    "constructor TAnimal.Create(n: string; l: integer);\n"
    "begin name := n; legs := l; secret := 7; made := made + 1 end;\n"
    "destructor TAnimal.Destroy;\n"
    "begin made := made - 1 end;\n"
    "function TAnimal.Sound: string;\n"
    "begin Sound := '...' end;\n"
    "function TAnimal.Describe: string;\n"
    "begin result := self.name + ' says ' + Sound end;\n"
    "procedure TAnimal.Grow(var by: integer; factor: double);\n"
    "begin legs := legs + by; by := by * 2 end;\n"
    "class function TAnimal.Count: integer;\n"
    "begin Count := made end;\n"
    "constructor TDog.Create(n: string);\n"
    "begin inherited Create(n, 4); tricks := secret end;\n"
    "function TDog.Sound: string;\n"
    "begin Sound := 'woof' end;\n"
    "procedure TDog.Grow(var by: integer; factor: double);\n"
    "begin inherited Grow(by, factor); tricks := tricks + 1 end;\n"
    "function TPuppy.Sound: string;\n"
    "begin Sound := 'yip and ' + inherited Sound end;\n";

} // namespace

TEST(PascalClasses, ProgramsWithMethods)
{
    // The numbers follow from the constructors: TDog.Create passes 4 legs on and copies secret, 7,
    // into tricks. In the Grow case by is 3, so legs becomes 4 + 3 = 7, the VAR parameter doubles
    // n to 6, and the override raises tricks to 8. Booleans are written as 1 and 0, and nil "is"
    // no class.
    const struct {
        const char* name;
        // Begins with its own var section, which may follow the method bodies of Animals.
        const char* body;
        const char* output;
    } cases[] = {
        {"constructor, fields and a static method through a virtual one",
         "var a: TAnimal; begin a := TAnimal.Create('cat', 4); writeln(a.Describe, ' ', a.legs) end.",
         "cat says ... 4\n"},
        {"virtual dispatch through a parent reference",
         "var a, d, p: TAnimal; begin a := TAnimal.Create('cow', 4); d := TDog.Create('rex');\n"
         "  p := TPuppy.Create('bit'); writeln(a.Sound, ' ', d.Sound, ' ', p.Sound); writeln(p.Describe) end.",
         "... woof yip and woof\nbit says yip and woof\n"},
        {"inherited constructor and private field inside the class",
         "var d: TDog; begin d := TDog.Create('rex'); writeln(d.name, ' ', d.legs, ' ', d.tricks) end.",
         "rex 4 7\n"},
        {"virtual procedure with a VAR parameter and inherited",
         "var a: TAnimal; n: integer; begin a := TDog.Create('rex'); n := 3; a.Grow(n, 1.5);\n"
         "  writeln(a.legs, ' ', n, ' ', TDog(a).tricks) end.",
         "7 6 8\n"},
        {"class method through the class name, destructor",
         "var a, b: TAnimal; begin a := TAnimal.Create('x', 1); b := TDog.Create('y'); writeln(TAnimal.Count);\n"
         "  b.Destroy; writeln(TDog.Count) end.",
         "2\n1\n"},
        {"class names with is",
         "var a: TAnimal; begin a := TDog.Create('rex');\n"
         "  writeln(a is TAnimal, ' ', a is TDog, ' ', a is TPuppy); a := TPuppy.Create('bit');\n"
         "  writeln(a is TPuppy, ' ', a is TDog); a := nil; writeln(a is TAnimal) end.",
         "1 1 0\n1 1\n0\n"},
        {"with over an object",
         "var d: TDog; begin d := TDog.Create('rex'); with d do begin legs := 3; writeln(name, legs, Sound) end end.",
         "rex3woof\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = runProgram(std::string(Animals) + c.body);
        // Leaves the test at the first program that does not compile, as its other results would
        // mean nothing. The log is tested for being empty because back() on an empty vector is
        // undefined.
        ASSERT_EQ(r.error, 0) << (r.log.empty() ? "" : r.log.back());
        EXPECT_TRUE(r.finished) << r.machineError;
        EXPECT_EQ(r.output, c.output);
        // A depth above 0 would mean that a stack pointer check was opened and not closed again by
        // the end of the program.
        EXPECT_EQ(r.spChecksLeft, 0u);
    }
}

TEST(PascalClasses, MethodFramesAndSlots)
{
    MachineLog capture(false);
    CPascalCompilation c;
    c.setSourceText(fromUtf8(std::string(Animals) + "begin end."));
    // Parsing is enough here: frame offsets and virtual slots are already settled before any code
    // is looked at.
    ASSERT_EQ(c.parse(), 0) << (capture.lines.empty() ? "" : capture.lines.back());
    CDeklaration* globals = c.getProgram()->getGlobalScope();
    // The casts are not checked at run time, so the name must be that of a class declared globally
    // in the source. The name leads to a type item, and getClassType gives the class description
    // behind it.
    auto classOf = [&](const char16_t* name) {
        return static_cast<CObjectTyp*>(static_cast<CBaseTyp*>(globals->findLocal(nameId(name)))->getClassType());
    };
    CObjectTyp* animal = classOf(u"TAnimal");
    CObjectTyp* dog = classOf(u"TDog");
    // The second argument counts definitions from the class upwards: 1 is the nearest one, 2 the
    // one it overrides.
    CFunktion* grow = animal->findMethod(nameId(u"Grow"), 1);
    ASSERT_TRUE(grow);
    ASSERT_TRUE(grow->m_self);
    // The parameter block starts with self at 0. The VAR parameter by takes 4 bytes at 4, and the
    // double takes 8 bytes at 8, which gives 16 in all.
    EXPECT_EQ(grow->m_self->m_offset, 0);
    EXPECT_EQ(grow->getParameter(0)->m_variable->m_offset, 4);
    EXPECT_EQ(grow->getParameter(1)->m_variable->m_offset, 8);
    EXPECT_EQ(grow->getParameterBlockSize(), 16);
    // Slots: Sound 0, Grow 1; the overrides take the same slots.
    EXPECT_EQ(animal->m_virtualCount, 2);
    // Slots are numbered in order of the virtual declarations. Describe stands between Sound and
    // Grow but is not virtual, so it takes no slot.
    EXPECT_EQ(animal->findMethod(nameId(u"Sound"), 1)->m_tableIndex, 0);
    EXPECT_EQ(grow->m_tableIndex, 1);
    // TDog only overrides, so its table does not grow; entry 1 now names its own Grow.
    EXPECT_EQ(dog->m_virtualCount, 2);
    EXPECT_EQ(dog->findMethod(nameId(u"Grow"), 1)->m_tableIndex, 1);
    EXPECT_EQ(dog->m_virtualMethods[1], dog->findMethod(nameId(u"Grow"), 1));
    // Looking one definition further up from TDog finds the Grow of TAnimal, the same object as
    // above and not a copy.
    EXPECT_EQ(dog->findMethod(nameId(u"Grow"), 2), grow);
    CFunktion* create = animal->findMethod(nameId(u"Create"), 1);
    // The result lies at a negative offset, in front of the parameter block that starts at 0.
    EXPECT_EQ(create->m_result->m_offset, -16);
    EXPECT_TRUE(animal->findMethod(nameId(u"Count"), 1)->m_classMethod);
    EXPECT_FALSE(animal->findMethod(nameId(u"Count"), 1)->m_self);
}

TEST(PascalClasses, CallingSequences)
{
    MachineLog capture(false);
    CPascalCompilation c;
    c.setSourceText(fromUtf8(std::string(Animals) +
                             "var a: TAnimal; n: integer; begin a := TDog.Create('r'); a.Grow(n, 1); n := TAnimal.Count end."));
    ASSERT_EQ(c.compile(), 0) << (capture.lines.empty() ? "" : capture.lines.back());
    // Apart from LoadInt4 and LoadReal8 the texts are bare instruction names, so the sequences
    // below match whatever the operands are.
    const std::vector<std::string> code = instructionTexts(*c.getUnit());
    // The constructor allocates under the class's own type index (never 0)
    // and stores the class table in the first word.
    bool allocated = false;
    // The raw instructions are needed as well, because the texts leave out the operands checked
    // here.
    const auto& raw = c.getUnit()->getInstructions();
    // Stops one short of the end, since the instruction behind the allocation is read too.
    for (size_t i = 0; i + 1 < raw.size(); ++i)
        if (raw[i].opcode == vpc::ReserveMemP) {
            allocated = true;
            EXPECT_GT(raw[i].a, 0);
            EXPECT_EQ(raw[i + 1].opcode, vpc::WVTABLEPOS);
        }
    // Without this the test would also pass if no allocation was found at all, as the checks in
    // the loop would not run.
    EXPECT_TRUE(allocated);
    // A virtual call dispatches through the table; inherited calls do not.
    // Describe calls Sound (slot 0, self only) and the main program calls
    // Grow (slot 1, self and two parameters); TPuppy.Sound and TDog.Grow
    // call their inherited versions with cup.
    std::vector<std::pair<int32_t, int32_t>> dispatches;
    for (const SInstruction& in : raw)
        if (in.opcode == vpc::methodcup)
            dispatches.emplace_back(in.a, in.b);
    // Operand a is the slot plus one and b the size of the parameter block. Slot 0 with self alone
    // gives {1, 4}; slot 1 with self, an address and a double gives {2, 16}. Describe comes first
    // because the method bodies are generated ahead of the main program.
    EXPECT_EQ(dispatches, (std::vector<std::pair<int32_t, int32_t>>{{1, 4}, {2, 16}}));
    // A call that passes self opens its frame with mstmethod instead of mst.
    EXPECT_TRUE(containsSequence(code, {"mstmethod"}));
    // A class method has no self: it is called with mst.
    EXPECT_TRUE(containsSequence(code, {"mst", "cup"}));
}

TEST(PascalClasses, RefusedClassPrograms)
{
    // The type section is left open, so a case can go on with a class B before the method bodies
    // or the main block follow.
    const std::string base = "program t; type A = class x: integer; function F(i: integer): integer; virtual;\n"
                             "  constructor Make; class function K: integer; private p: integer; end;\n";
    // Kept apart from base because bodies end the type section: a case that needs both puts its
    // class B in between.
    const std::string bodies = "function A.F(i: integer): integer; begin F := i end;\n"
                               "constructor A.Make; begin end; class function A.K: integer; begin K := 1 end;\n";
    // An override has to repeat the parameter names as well as their types: F(j: integer) is
    // refused against F(i: integer) with the same message as a changed type. A body for B.F needs
    // a declaration in B itself; inheriting F from A is not enough.
    const struct {
        std::string text;
        int32_t code;
        // Compared letter for letter with the compiler's own text, so a change of wording there
        // must be repeated here. An empty message means that only the code is checked.
        std::string message;
    } cases[] = {
        {base + "B = class(A) function F(i: integer): integer; end; begin end.", 1005,
         "Falls eine Funktion eine andere uberschreiben soll muss sie mit override gekennzeicnhet werden."},
        {base + "B = class(A) function F(j: integer): integer; override; end; begin end.", 1005,
         "The number of parameters of the virtual method does not match its declaration."},
        {base + "B = class(A) function F(i: double): integer; override; end; begin end.", 1005,
         "The number of parameters of the virtual method does not match its declaration."},
        {base + "B = class(A) function F(i: integer): double; override; end; begin end.", 1005,
         "The virtual method does not match its declaration."},
        {base + "B = class(A) procedure F(i: integer); override; end; begin end.", 1005,
         "The virtual method does not match its declaration."},
        {base + "B = class(A) procedure G; override; end; begin end.", 1005,
         "No virtual method found which can be overwritten."},
        {"program t; type A = class class constructor Make; end; begin end.", 1005,
         "Ein Konstruktor kann nicht eine Klassenmethode ist."},
        {"program t; procedure p; virtual; begin end; begin end.", 1010, "You can only make methods virtual."},
        {base + bodies + "var a: A; begin a := A.Make; a.Make end.", 1010, "Klassenmethode erwartet"},
        {base + bodies + "var a: A; i: integer; begin a := A.Make; i := a.K end.", 1010,
         "Statische Methoden können hier nicht verwendet werden"},
        {base + bodies + "var a: A; begin a := A.Make; a.p := 1 end.", 1010,
         "Auf private Elemente kann nur innerhalb der Klasse zugegriffen werden"},
        {base + bodies + "procedure q; begin inherited q end; begin end.", 1010, "Klassenmethode erwartet"},
        {base + bodies + "var v: integer; begin inherited v := 1 end.", 1010, "Class method expected"},
        {base + bodies + "procedure A.G; begin end; begin end.", 1010, "Unbekannte Methode"},
        {base + "B = class(A) end;\n" + bodies + "function B.F(i: integer): integer; begin end; begin end.", 1010,
         "Unbekannte Methode"},
        {base + bodies + "var a: A; b: boolean; begin a := A.Make; b := a^ is A end.", 1005,
         "Typeninkompatiplitaet"},
        {base + bodies + "var a: A; begin a := nil; a is A end.", 1000, ""},
        {base + bodies + "var b: boolean; begin b := A is A end.", 1005, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new log for each case, so that a message from an earlier program cannot satisfy the
        // check.
        MachineLog capture(false);
        CPascalCompilation compilation;
        compilation.setSourceText(fromUtf8(c.text));
        // A class rule broken inside a type section is followed by the
        // section's "Typ erwartet" (1005).
        EXPECT_EQ(compilation.compile(), c.code);
        if (!c.message.empty()) {
            // Searches all captured lines and not just the last one, because the message of a
            // class rule may have a later one behind it.
            EXPECT_TRUE(capture.contains(c.message)) << (capture.lines.empty() ? "" : capture.lines.back());
        }
    }
    // The class name with a method that is neither a class method nor a
    // constructor names the method's id.
    int32_t code = 0;
    // The id is worked out at run time, since it depends on the names entered in the table before.
    // compileMessage also stores the error code, which is checked below.
    EXPECT_EQ(compileMessage(base + bodies + "var i: integer; begin i := A.F(1) end.", &code),
              "Klassenmethode oder Konstruktor erwartet" + std::to_string(nameId(u"F")));
    EXPECT_EQ(code, 1010);
}

TEST(PascalClasses, MethodWithoutBodyIsAnEmptyRoutine)
{
    // P is declared but never given a body. The program still compiles, and calling P returns at
    // once, so b follows a.
    RunResult r = runProgram("program t; type A = class procedure P; virtual; abstract; constructor Make; end;\n"
                             "constructor A.Make; begin end;\n"
                             "var a: A; begin a := A.Make; writeln('a'); a.P; writeln('b') end.");
    ASSERT_EQ(r.error, 0);
    EXPECT_TRUE(r.finished) << r.machineError;
    EXPECT_EQ(r.output, "a\nb\n");
    // The missing body is a notice in the log and not an error: the compile result above stays 0.
    bool reported = false;
    for (const std::string& line : r.log)
        reported |= line == "Die Funktion P wurde nicht definiert";
    EXPECT_TRUE(reported);
}

TEST(PascalClasses, ObjectsKeepTheirStringsAndObjectsThroughCollections)
{
    // Objects held only by other objects' fields, and the strings in them,
    // survive a collection before every instruction.
    const std::string out = runCollectingAlways(
        "program t; type TNode = class text: string; next: TNode; n: integer; constructor Make(s: string; k: integer);\n"
        "  function Joined: string; end;\n"
        "constructor TNode.Make(s: string; k: integer); begin text := s + '!'; n := k end;\n"
        "function TNode.Joined: string; begin if next = nil then Joined := text else Joined := text + next.Joined end;\n"
        "var head, node: TNode; i: integer; pad: string; begin head := nil;\n"
        "  for i := 1 to 4 do begin node := TNode.Make('n' + 'x', i); node.next := head; head := node end;\n"
        "  node := nil; for i := 0 to 20 do pad := pad + 'y';\n"
        "  writeln(head.Joined, head.next.next.n) end.");
    // The loop puts each new node in front, so the list runs 4, 3, 2, 1 and head.next.next.n is 2.
    // Setting node to nil leaves head as the only way to the nodes. The 21 additions to pad then
    // use fresh memory, so a node or text freed too early would be overwritten and spoil the
    // output. The texts are joined at run time, which makes them collected strings and not
    // constants.
    EXPECT_EQ(out, "nx!nx!nx!nx!2\n");
}
