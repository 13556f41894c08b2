/*
 * Pins down the binary form of a unit and of its type information byte by byte, so that a change
 * of the stored layout is noticed. Objects are written to a memory stream, compared with expected
 * bytes, read back into fresh objects and written again. Damaged forms are then given to the same
 * readers, which must return the right code and leave the target as it was. The last test joins
 * both forms in one stream, changes random bytes and runs whatever still loads on a machine with a
 * small instruction budget.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PascalTestSupport.h"
#include "core/Random.h"
#include "io/MemoryStream.h"
#include "text/TextConvert.h"
#include "unit/BoundedReader.h"

using namespace pascaltest;

namespace {

// Returns a copy of the bytes, because the stream and its buffer end with this function. Programs,
// units and type information go through the same write call.
std::vector<uint8_t> bytesOf(CQelOB& object)
{
    CMemoryStream s;
    object.write(&s, 0, 2);
    return std::vector<uint8_t>(s.getData(), s.getData() + s.getLength());
}

// Lays out 32-bit values as the stream holds them, four bytes each with the lowest first, so that
// expected forms can be written as a list of numbers.
std::vector<uint8_t> ints(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> out;
    for (int32_t v : values) {
        uint8_t b[4];
        qel_le::put(b, v);
        out.insert(out.end(), b, b + 4);
    }
    return out;
}

int readFrom(CQelOB& object, const std::vector<uint8_t>& bytes, int version = 2)
{
    // The stream takes a pointer to writable bytes, hence the cast; here it is read from and the
    // vector stays unchanged.
    CMemoryStream s(const_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), false);
    return object.read(&s, 0, version);
}

// The instruction part of a one-instruction unit's form.
std::vector<uint8_t> storedInstruction(const SInstruction& in)
{
    VirtualUnit unit;
    unit.appendInstruction(in);
    std::vector<uint8_t> all = bytesOf(unit);
    // Seven 4-byte numbers precede the instructions when a unit has no data and no foreign names.
    // With either of them the instructions would start later.
    return std::vector<uint8_t>(all.begin() + 7 * 4, all.end());
}

TEST(UnitFormatTest, EmptyProgramIsFortyBytes)
{
    VirtualProgram program;
    // Seven numbers come from the unit part and three more from the program, 40 bytes together.
    // The fourth is the address at which constant data starts, 131072, which allocData also
    // returns first.
    EXPECT_EQ(bytesOf(program), ints({100, 1, 0, 131072, 0, 0, 0, 0, 0, 262144}));
}

// An instruction is stored as one opcode byte followed by just the operands this opcode uses:
// LoadInt4 takes 5 bytes, stp 1 and cup 9. Operands that an opcode does not use are dropped even
// when they are set, as the 5 and 6 given to stp are.
TEST(UnitFormatTest, InstructionsAreStoredCompactly)
{
    EXPECT_EQ(storedInstruction(SInstruction(vpc::LoadInt4, 7)), (std::vector<uint8_t>{1, 7, 0, 0, 0}));
    SInstruction real(vpc::LoadReal8, 0);
    real.setReal(1.5);
    // 1.5 as a double is 0x3FF8000000000000, stored with the lowest byte first, so F8 and 3F come
    // last.
    EXPECT_EQ(storedInstruction(real), (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
    EXPECT_EQ(storedInstruction(SInstruction(vpc::stp, 5, 6)), std::vector<uint8_t>{74});
    EXPECT_EQ(storedInstruction(SInstruction(vpc::IsOperator, 5, 6)), std::vector<uint8_t>{121});
    SInstruction call(vpc::foreigncall, 3);
    // Shorts 2 and 3 are the two halves of the second operand. They follow the 4-byte first
    // operand, and -2 becomes FE FF.
    call.setShort(2, 4);
    call.setShort(3, -2);
    EXPECT_EQ(storedInstruction(call), (std::vector<uint8_t>{112, 3, 0, 0, 0, 4, 0, 0xFE, 0xFF}));
    EXPECT_EQ(storedInstruction(SInstruction(vpc::cup, 9, 8)), (std::vector<uint8_t>{108, 9, 0, 0, 0, 8, 0, 0, 0}));
}

TEST(UnitFormatTest, EveryOpcodeRoundTrips)
{
    VirtualUnit unit;
    for (int32_t op = vpc::FirstOpcode; op <= vpc::LastOpcode; ++op) {
        // Both operands change with the opcode, so an operand swapped with the other or taken from
        // a neighbouring instruction does not match.
        SInstruction in(op, 0x11223344 + op, -0x55667788 + op);
        // A value other than 0, to show that this field is not stored: it has to read back as 0.
        in.reserved = 0x7A7A7A7A;
        unit.appendInstruction(in);
    }
    const uint8_t data[] = {1, 2, 3, 250};
    unit.allocData(data, 4);
    unit.addForeignFunction(CQelString(u"alpha"));
    unit.addForeignFunction(CQelString(u"\u00e4beta"));
    // The repeated name gets an entry of its own, so the count is 3, and a lookup by name gives
    // the first one, index 0.
    unit.addForeignFunction(CQelString(u"alpha"));

    VirtualUnit copy;
    ASSERT_EQ(readFrom(copy, bytesOf(unit)), PascalReadOk);
    EXPECT_EQ(copy.getData(), unit.getData());
    ASSERT_EQ(copy.getForeignCount(), 3);
    EXPECT_EQ(copy.getForeignName(1), CQelString(u"\u00e4beta"));
    EXPECT_EQ(copy.getForeignMap(), unit.getForeignMap());
    EXPECT_EQ(copy.findForeignFunction(CQelString(u"alpha")), 0);
    // One instruction was added for each opcode from the first to the last, so this also says that
    // the opcodes start at 1. The instruction of opcode op is therefore at index op - 1.
    ASSERT_EQ(copy.getInstructionCount(), vpc::LastOpcode);
    for (int32_t op = vpc::FirstOpcode; op <= vpc::LastOpcode; ++op) {
        SCOPED_TRACE(vpc::opcodeName(op));
        const SInstruction& original = unit.instructionAt(op - 1);
        const SInstruction& read = copy.instructionAt(op - 1);
        EXPECT_EQ(read.opcode, op);
        EXPECT_EQ(read.reserved, 0);
        // What must come back depends on what the opcode stores. An operand that was left out of
        // the form reads as 0, not as the value it had before.
        switch (vpc::storedOperands(op)) {
        case vpc::StoredOperands::None:
            EXPECT_EQ(read.a, 0);
            EXPECT_EQ(read.b, 0);
            break;
        case vpc::StoredOperands::A:
            EXPECT_EQ(read.a, original.a);
            EXPECT_EQ(read.b, 0);
            break;
        default:
            EXPECT_EQ(read.a, original.a);
            EXPECT_EQ(read.b, original.b);
            break;
        }
    }
    // The form of the copy is the same bytes again.
    EXPECT_EQ(bytesOf(copy), bytesOf(unit));
}

// A wrong version or id is reported in a message box, but the read still succeeds and the content
// arrives.
TEST(UnitFormatTest, WrongVersionArgumentOrIdIsReportedAndStillLoads)
{
    MachineLog log(false);
    VirtualProgram program;
    program.appendInstruction(SInstruction(vpc::stp, 0));
    std::vector<uint8_t> bytes = bytesOf(program);

    VirtualProgram copy;
    // The version is an argument of read and not part of the bytes, so the same bytes can be read
    // with a wrong one.
    EXPECT_EQ(readFrom(copy, bytes, 1), PascalReadOk);
    EXPECT_EQ(copy.getInstructionCount(), 1);
    ASSERT_EQ(log.boxes.texts.size(), 1u);
    EXPECT_NE(log.boxes.texts[0].find("Falsche Version in VirtualUnit"), std::string::npos);

    // The form starts with the id 100 in four bytes with the lowest first, so changing the first
    // byte makes it 99.
    bytes[0] = 99;
    VirtualProgram other;
    EXPECT_EQ(readFrom(other, bytes, 2), PascalReadOk);
    // The list already holds the text of the first read, so 2 means that this read added exactly
    // one.
    ASSERT_EQ(log.boxes.texts.size(), 2u);
    EXPECT_NE(log.boxes.texts[1].find("Falsche ID in VirtualUnit"), std::string::npos);
}

TEST(UnitFormatTest, DamagedFormsFailAndLeaveTheUnitAsItWas)
{
    // A cut stream ends inside a record or leaves a count without its bytes.
    constexpr int32_t AnyFailure = -1;
    // One instruction, three data bytes and one name of a single character fix the offsets used
    // below: data start at 12, data length at 16, name count at 23, name length at 27, instruction
    // count at 33 and the first opcode at 37.
    VirtualProgram source;
    source.appendInstruction(SInstruction(vpc::LoadInt4, 7));
    source.allocData("xyz", 3);
    source.addForeignFunction(CQelString(u"f"));
    const std::vector<uint8_t> good = bytesOf(source);

    struct Damage {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t result;
    };
    std::vector<Damage> damages;
    // Takes every proper prefix of the form, from the empty stream to the one that lacks just the
    // last byte.
    for (size_t cut = 0; cut < good.size(); ++cut)
        damages.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + cut), AnyFailure});
    // Works on a fresh copy of the good form, so each damage stands alone. The offset counts bytes
    // and need not be a multiple of four, because the three data bytes shift what follows.
    auto patched = [&](size_t at, int32_t value) {
        std::vector<uint8_t> b = good;
        qel_le::put(b.data() + at, value);
        return b;
    };
    // This length is close to the largest 32-bit value: added to the read position of 20 it would
    // overflow, so a check that adds the two could let it pass.
    damages.push_back({"data length beyond the stream", patched(16, 0x7FFFFFF0), PascalReadBadCount});
    damages.push_back({"negative data length", patched(16, -1), PascalReadBadCount});
    damages.push_back({"constant start outside the memory", patched(12, -5), PascalReadBadCount});
    damages.push_back({"name count beyond the stream", patched(23, 1 << 20), PascalReadBadCount});
    damages.push_back({"name length beyond the stream", patched(27, 1 << 29), PascalReadBadCount});
    damages.push_back({"instruction count beyond the stream", patched(33, 1000), PascalReadBadCount});
    std::vector<uint8_t> unknown = good;
    unknown[37] = 0;
    damages.push_back({"opcode 0", unknown, PascalReadUnknownOpcode});
    // The list already holds a copy with opcode 0, so the vector can be changed and used again.
    unknown[37] = 200;
    damages.push_back({"opcode 200", unknown, PascalReadUnknownOpcode});

    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        SCOPED_TRACE(d.bytes.size());
        // The target has an instruction and data of its own. A reader that stored parts before it
        // found the damage would change the bytes compared at the end.
        VirtualProgram target;
        target.appendInstruction(SInstruction(vpc::stp, 0));
        target.allocData("old", 3);
        std::vector<uint8_t> before = bytesOf(target);
        const int result = readFrom(target, d.bytes);
        if (d.result == AnyFailure)
            EXPECT_TRUE(result == PascalReadTruncated || result == PascalReadBadCount) << result;
        else
            EXPECT_EQ(result, d.result);
        EXPECT_EQ(bytesOf(target), before);
    }
}

TEST(UnitFormatTest, RollBackAndDataArea)
{
    VirtualUnit unit;
    // A null pointer reserves the space without giving content. The result is an address and not
    // an index: 4 bytes at 131072 put the next block at 131076, and its 2 bytes the one after at
    // 131078. A length of 0 returns that end without using space.
    EXPECT_EQ(unit.allocData(nullptr, 4), 131072);
    EXPECT_EQ(unit.allocData("ab", 2), 131076);
    EXPECT_EQ(unit.allocData("x", 0), 131078);
    unit.writeData(131072, "WXYZ", 4);
    EXPECT_EQ(unit.getData()[0], 'W');
    // The data ends before 131078, so two bytes at 131077 reach one too far. The next call starts
    // one byte before the area.
    EXPECT_THROW(unit.writeData(131077, "pq", 2), std::out_of_range);
    EXPECT_THROW(unit.writeData(131071, "pq", 2), std::out_of_range);
    for (int i = 0; i < 5; ++i)
        unit.appendInstruction(SInstruction(vpc::LoadNull, 0));
    EXPECT_EQ(unit.getCodeLength(), 5);
    // The first number is the count of instructions to keep, the second the count of data bytes.
    // This is the step that lets something be appended to a unit and taken away again.
    unit.rollBack(2, 4);
    EXPECT_EQ(unit.getInstructionCount(), 2);
    EXPECT_EQ(unit.getCodeLength(), 2);
    EXPECT_EQ(unit.getDataSize(), 4);
    SInstruction* code = unit.getCodeArray();
    // The array has 4096 free places behind the instructions present. A second request returns the
    // same array, so a pointer taken earlier stays valid.
    EXPECT_EQ(unit.getCodeCapacity(), 2 + 4096);
    EXPECT_EQ(unit.getCodeArray(), code);
}

// --- type information

TEST(TypeInfoFormatTest, EmptyTypeInfoAndElementSizes)
{
    // The type information works on two tables that live outside it, so both must outlive it. Made
    // over bare tables it starts empty, and its form is two counts of 0.
    CDebugTable table;
    CGCInfo gc;
    CTypeInfo info(&table, &gc);
    EXPECT_EQ(bytesOf(info), ints({0, 0}));

    CMemoryStream s;
    CDebugType(CDebugType::Integer, 4, true).writeForm(&s);
    // Two 4-byte numbers and a one-byte flag make 9, and three numbers and a flag make 13: the
    // fields are packed without padding.
    EXPECT_EQ(s.getLength(), 9);
    CMemoryStream a;
    CDebugArray(1, 4, false, 3).writeForm(&a);
    EXPECT_EQ(a.getLength(), 13);
}

TEST(TypeInfoFormatTest, UnitsReserveIndexZeroForNoReferences)
{
    VirtualUnit unit;
    CTypeInfo* info = unit.getTypeInfo();
    // A unit's type information starts with one entry that has no references, so index 0 can stand
    // for a type without any. The first type that is added gets index 1.
    ASSERT_EQ(info->getCount(), 1);
    EXPECT_TRUE(info->getGCRecord(0).references.empty());
    int32_t stringType = info->addDebugType(new CDebugType(CDebugType::String, -1, false));
    EXPECT_EQ(stringType, 1);
    // Adding a debug type adds a GC record at the same index, so the two lists keep equal lengths.
    EXPECT_EQ(unit.getGCInfo()->getCount(), 2);
    EXPECT_THROW(info->getDebugElement(2), std::out_of_range);
    EXPECT_THROW(info->getGCRecord(-1), std::out_of_range);
}

TEST(TypeInfoFormatTest, TablesRoundTrip)
{
    CDebugTable table;
    CGCInfo gc;
    CTypeInfo info(&table, &gc);
    int32_t integer = info.addDebugType(new CDebugType(CDebugType::Integer, 4, true));
    int32_t str = info.addDebugType(new CDebugType(CDebugType::String, -1, false));
    auto* rec = new CDebugRecord(8);
    rec->addMember(CQelString(u"count"), 0, integer);
    rec->addMember(CQelString(u"name"), 4, str);
    int32_t record = info.addDebugType(rec);
    int32_t array = info.addDebugType(new CDebugArray(str, 4, true, 64));
    // addDebugType has already made the GC record for this index; the test fills it in. It
    // describes one element of 8 bytes with a reference at offset 4, where the string member name
    // lies.
    SGCRecord& r = info.getGCRecord(record);
    r.count = 1;
    r.stride = 8;
    r.add(4, -1);
    SGCRecord& d = info.getGCRecord(array);
    // A count of -1 marks a dynamic array, whose length is not known from the type. The stride of
    // 4 is the size of one element, and each element holds a reference of type str at offset 0.
    d.count = -1;
    d.stride = 4;
    d.first = 0;
    d.add(0, str);

    CDebugTable table2;
    CGCInfo gc2;
    CTypeInfo copy(&table2, &gc2);
    ASSERT_EQ(readFrom(copy, bytesOf(info)), PascalReadOk);
    EXPECT_EQ(bytesOf(copy), bytesOf(info));
    // There are four types and four entries, because no entry is reserved here as it is in a unit.
    // The indexes from the original can therefore be used on the copy.
    ASSERT_EQ(table2.getCount(), 4);
    auto* rec2 = dynamic_cast<CDebugRecord*>(table2.getElement(record));
    // The cast shows that the reader restored the right class for each element, not merely the
    // same bytes.
    ASSERT_NE(rec2, nullptr);
    EXPECT_EQ(rec2->getMemberName(1), CQelString(u"name"));
    EXPECT_EQ(rec2->getMemberOffset(1), 4);
    EXPECT_THROW(rec2->getMemberName(2), std::out_of_range);
    auto* arr2 = dynamic_cast<CDebugArray*>(table2.getElement(array));
    ASSERT_NE(arr2, nullptr);
    EXPECT_TRUE(arr2->isDynamic());
    EXPECT_EQ(gc2.getRecord(array).count, -1);
    EXPECT_EQ(gc2.getRecord(record).references[0].type, -1);
}

TEST(TypeInfoFormatTest, DamagedTypeInformationFailsAsAWhole)
{
    MachineLog log(false);
    struct Damage {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t result;
    };
    // Read in order: one GC record with count 1, stride 1, first 0 and no references, then one
    // debug element of kind 7. Everything before the kind is valid, so the kind is what fails.
    // With six numbers and an element count of 0 the lists differ in length instead.
    std::vector<uint8_t> unknownKind = ints({1, 1, 1, 0, 0, 1, 7, 0, 0, 0, 0});
    const Damage damages[] = {
        {"unknown element kind", unknownKind, PascalReadUnknownElement},
        {"GC count beyond the stream", ints({1 << 19}), PascalReadBadCount},
        {"reference count beyond the stream", ints({1, 1, 4, 0, 1 << 19}), PascalReadBadCount},
        {"dynamic record without a stride", ints({1, -1, 0, 0, 0, 0}), PascalReadBadCount},
        {"lists of different lengths", ints({1, 1, 4, 0, 0, 0}), PascalReadInconsistent},
        {"element beyond the stream", ints({0, 1, 0, 5}), PascalReadBadCount},
        {"record member count beyond the stream", ints({0, 1, 1, 8, 1 << 15}), PascalReadBadCount},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        VirtualUnit unit; // holds the reserved entry 0
        CMemoryStream before;
        unit.getTypeInfo()->write(&before, 0, 0);
        EXPECT_EQ(readFrom(*unit.getTypeInfo(), d.bytes), d.result);
        // Both lists still hold the reserved entry alone, so neither was replaced when reading the
        // other failed.
        EXPECT_EQ(unit.getTypeInfo()->getCount(), 1);
        EXPECT_EQ(unit.getGCInfo()->getCount(), 1);
    }
    // Of the seven damages only the unknown kind is also reported in a message box; the others are
    // told by the result code.
    EXPECT_EQ(log.boxes.texts.size(), 1u);
    EXPECT_NE(log.boxes.texts[0].find("Unbekanntes Debugelement"), std::string::npos);
}

} // namespace

namespace {

// Mutated forms of a real unit go to both readers; whatever loads runs under a
// small budget. A read or write outside a buffer is found by the address
// sanitizer (the CI build); the test itself checks that the mutations reach
// both the refusals and the machine, and that the unmutated form still loads
// and runs its endless loop through the budget afterwards.
TEST(UnitFormatTest, MutatedFormsNeverHurtTheHost)
{
    MachineLog log(false);
    Program source;
    source.gen.emitSsp(8, 0);
    // The start of the loop. The jump emitted last is patched to come back here, so the program
    // has no end of its own, and each pass joins the two strings anew.
    int32_t top = source.gen.getPosition();
    source.gen.emitLoadInt4(source.gen.addStringConstant(CQelString(u"hello")));
    source.gen.emitLoadInt4(source.gen.addStringConstant(CQelString(u" world")));
    source.gen.emitStrAdd();
    source.gen.emitStore4Mem(16);
    source.gen.emitLoadInt4(16);
    source.gen.emitReserveMemP(0);
    source.gen.emitInd4();
    source.gen.emitPop(4);
    source.gen.patch(source.gen.emitUjp(), top);
    std::vector<uint8_t> good = bytesOf(source.unit);
    std::vector<uint8_t> typeBytes = bytesOf(*source.unit.getTypeInfo());
    // The type information follows the unit in the same stream, in the order in which loadAndRun
    // reads them, so mutations can hit either part.
    good.insert(good.end(), typeBytes.begin(), typeBytes.end());

    // Reads the form and runs what loads; whether it loaded, and whether the
    // machine was still running when the budget was used up.
    const auto loadAndRun = [](std::vector<uint8_t> bytes, bool* running) {
        CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()), false);
        VirtualProgram program;
        if (program.read(&stream, 0, 2) != PascalReadOk)
            return false;
        // A refusal here does not stop the run: the reader then leaves the program with its
        // reserved entry, as the test above shows.
        program.getTypeInfo()->read(&stream, 0, 0);
        qel_refptr<ForeignFuncDescTable> table(new ForeignFuncDescTable);
        // The names may have been changed by the mutation. Each name the program lists gets a
        // function that does nothing, so that a foreign call has something to reach.
        for (int32_t i = 0; i < program.getForeignCount(); ++i)
            table->addFunction(program.getForeignName(i), [](VirtualPC*, uint8_t*, uint8_t*) { return true; });
        try {
            // Making the machine is inside the try as well, since a form that reads well can still
            // be rejected at that point. Such a form counts as loaded but not as running.
            qel_refptr<VirtualPC> machine(new VirtualPC(&program, table.get()));
            *running = machine->run(500);
        } catch (const CQelException&) {
            *running = false;
        }
        return true;
    };
    // The fixed seed gives the same 200 mutations in each run, so a failure can be repeated.
    CQelRandom rng(77);
    int refused = 0, loaded = 0;
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> bytes = good;
        // One to four bytes are overwritten at random places.
        const int flips = 1 + rng.next() % 4;
        for (int k = 0; k < flips; ++k)
            bytes[static_cast<size_t>(rng.next()) % bytes.size()] = static_cast<uint8_t>(rng.next());
        // About one form in four is also cut to a random shorter length, possibly to nothing.
        if (rng.next() % 4 == 0)
            bytes.resize(static_cast<size_t>(rng.next()) % bytes.size());
        bool running = false;
        // The conditional selects the counter itself, and the increment applies to it. The bytes
        // can be moved because each round starts from a new copy of the good form.
        ++(loadAndRun(std::move(bytes), &running) ? loaded : refused);
    }
    // Both counters must have moved: if every form were refused, or none, one side of the test
    // would have checked nothing.
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
    bool running = false;
    EXPECT_TRUE(loadAndRun(good, &running)) << "the unmutated form does not load";
    EXPECT_TRUE(running) << "the unmutated form's loop ended within the budget";
}

} // namespace
