// VPCCompiler: the code generator for VirtualPC. Every interface call
// appends one 16-byte instruction record to the unit; it keeps the loop
// frames, the exit list and the dictionary of string constants, and records
// the foreign procedures the code calls. VPCAssembler gives other callers the
// same rules over the unit and the host's foreign function table.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "codegen/BaseCompiler.h"
#include "text/QelString.h"
#include "unit/VirtualUnit.h"
#include "vm/ForeignFunctions.h"
#include "vm/Instruction.h"

// A thin layer over one unit that holds no code or data itself: records, data bytes and the list
// of foreign names all live in the unit. Several assemblers over the same unit would therefore
// append to the same instruction list.
class VPCAssembler {
public:
    // Neither is owned.
    VPCAssembler(VirtualUnit* unit, ForeignFuncDescTable* table) : m_unit(unit), m_table(table) {}

    // opcode, A and two int16 in the halves of B; for foreigncall A is a
    // table number and is replaced by the unit's own number.
    void emit(int32_t opcode, int32_t a, int16_t first, int16_t second);
    // Stores A as given, even for foreigncall; the form above is the one that translates a table
    // number.
    void emit(int32_t opcode, int32_t a);
    void emit(int32_t opcode, double value);
    // Two plain int32_t operands, where the four-argument form splits the second one into two
    // int16_t values.
    void emit(int32_t opcode, int32_t a, int32_t b);
    // A = slot + 1.
    void emitSlotCall(int32_t opcode, int32_t slot, int32_t b);

    // The count is also the index of the next record: with 12 records present they are numbered 0
    // to 11, and the next append returns 12.
    int32_t getPosition() const { return m_unit->getInstructionCount(); }
    // std::out_of_range for an index outside the list.
    void patch(int32_t index, int32_t target);
    // The target is the record that has not been appended yet. If nothing is emitted afterwards,
    // the jump points one past the last record.
    void patchToHere(int32_t index) { patch(index, getPosition()); }
    // Gives direct write access to the record, without the jump class test that patch applies.
    SInstruction* instructionAt(int32_t index) { return &m_unit->instructionAt(index); }
    int32_t allocData(const void* bytes, int32_t count) { return m_unit->allocData(bytes, count); }
    // Overwrites data at an address obtained earlier, which allows space to be reserved first and
    // filled in when its content is known.
    void writeData(int32_t address, const void* bytes, int32_t count) { m_unit->writeData(address, bytes, count); }

    // The unit's number of foreign function table entry n, registering the
    // name with the unit on first use ("Add Function: " trace line).
    // std::out_of_range for a number outside the table.
    int32_t foreignNumber(int32_t tableNumber);

    // Appends a record; returns its index.
    int32_t append(const SInstruction& instruction) { return m_unit->appendInstruction(instruction); }

    VirtualUnit* getUnit() const { return m_unit; }
    ForeignFuncDescTable* getTable() const { return m_table; }

private:
    // Receives everything that is emitted, and has to outlive this object.
    VirtualUnit* m_unit;
    // Used only to turn a table number into a name; the shown methods never add entries to it.
    ForeignFuncDescTable* m_table;
};

// Keeps the state that a stream of single instructions lacks: which jumps still wait for a target,
// and which texts already have an address. The records themselves go straight to the assembler, so
// nothing is buffered and the order of the calls is the order of the code.
class VPCCompiler : public BaseCompiler {
public:
    // The assembler is stored without a null test and is used by every emitter, so it has to be a
    // valid object.
    explicit VPCCompiler(VPCAssembler* assembler) : m_assembler(assembler) {}
    ~VPCCompiler() override = default;

    // Each beginLoop needs one endLoop. Between them, break and continue fixups go to the new
    // frame and hide those of the loops around it.
    void beginLoop() override;
    void endLoop() override;
    void addContinueFixup(int32_t index) override;
    void addBreakFixup(int32_t index) override;
    void addExitFixup(int32_t index) override;
    void resolveBreaks() override;
    void resolveExits() override;
    void resolveContinues() override;
    // Looks the text up first, so asking for the same text again returns the earlier address and
    // allocates nothing.
    int32_t addStringConstant(const CQelString& text) override;
    // The string constants placed so far, with their addresses.
    const std::map<CQelString, int32_t>& getStringConstants() const { return m_strings; }
    int32_t allocData(const void* bytes, int32_t count) override;
    void writeData(int32_t address, const void* bytes, int32_t count) override;

    void patchToHere(int32_t index) override;
    int32_t getPosition() override;
    // Only jump class records accept a target; for other opcodes the call has no effect.
    void patch(int32_t index, int32_t target) override;

    void emitLoadReal8(double value) override;
    void emitLoadBool(bool value) override;
    void emitSsp(int32_t frameBytes, int32_t typeIndex) override;
    // Returns the record's index because the target of the call is set separately; emitMethodcup
    // names its slot at once and returns nothing.
    int32_t emitCup(int32_t parameterBytes) override;
    void emitMethodcup(int32_t slot, int32_t parameterBytes) override;
    // number is an entry of the host's table, not the unit's own number, and both byte counts are
    // narrowed to int16_t.
    void emitForeigncall(int32_t number, int32_t resultBytes, int32_t parameterBytes) override;

    void emitDebugPushSP() override;
    void emitDebugPushMP() override;
    void emitDebugPopSP() override;
    void emitDebugPopMP() override;
    void emitLoadNull() override;
    void emitConInt4ToReal8() override;
    void emitConInt4ToInt2() override;
    void emitConInt4ToInt1() override;
    void emitConReal8ToReal4() override;
    void emitConReal4ToReal8() override;
    void emitInt4Add() override;
    void emitInt4Sub() override;
    void emitInt4Mul() override;
    void emitInt4Div() override;
    void emitInt4Mod() override;
    void emitInt4And() override;
    void emitInt4Or() override;
    void emitInt4Xor() override;
    void emitInt4Not() override;
    void emitInt4Neg() override;
    void emitInt4Shl() override;
    void emitInt4Shr() override;
    void emitReal8Add() override;
    void emitReal8Sub() override;
    void emitReal8Mul() override;
    void emitReal8Div() override;
    void emitInt4Less() override;
    void emitInt4ELess() override;
    void emitInt4Greater() override;
    void emitInt4EGreater() override;
    void emitInt4Equal() override;
    void emitInt4NotEqual() override;
    void emitIsOperator() override;
    void emitStrIndex() override;
    void emitStrLess() override;
    void emitStrELess() override;
    void emitStrGreater() override;
    void emitStrEGreater() override;
    void emitStrEqual() override;
    void emitStrNotEqual() override;
    void emitReal8Less() override;
    void emitReal8ELess() override;
    void emitReal8Greater() override;
    void emitReal8EGreater() override;
    void emitReal8Equal() override;
    void emitReal8NotEqual() override;
    void emitReal8Neg() override;
    void emitInd8() override;
    void emitInd4() override;
    void emitInd2() override;
    void emitInd1() override;
    void emitSto8() override;
    void emitSto4() override;
    void emitSto2() override;
    void emitSto1() override;
    void emitStof8() override;
    void emitStof4() override;
    void emitStof2() override;
    void emitStof1() override;
    void emitStp() override;
    void emitPrintInt4() override;
    void emitPrintChar4() override;
    void emitPrintNewLine() override;
    void emitPrintStr() override;
    void emitPrintReal8() override;
    void emitReadInt4() override;
    void emitReadReal8() override;
    void emitReadBool() override;
    void emitReadString() override;
    void emitRtp() override;
    void emitStrAdd() override;
    void emitLoadInt4(int32_t value) override;
    void emitLoad8Mem(int32_t address) override;
    void emitLoad4Mem(int32_t address) override;
    void emitLoad2Mem(int32_t address) override;
    void emitLoad1Mem(int32_t address) override;
    void emitStore8Mem(int32_t address) override;
    void emitStore4Mem(int32_t address) override;
    void emitStore2Mem(int32_t address) override;
    void emitStore1Mem(int32_t address) override;
    void emitLoad8Stack(int32_t offset) override;
    void emitLoad4Stack(int32_t offset) override;
    void emitLoad2Stack(int32_t offset) override;
    void emitLoad1Stack(int32_t offset) override;
    void emitStore8Stack(int32_t offset) override;
    void emitStore4Stack(int32_t offset) override;
    void emitStore2Stack(int32_t offset) override;
    void emitStore1Stack(int32_t offset) override;
    void emitCalcStackAdr(int32_t offset) override;
    void emitReserveMemSt(int32_t typeIndex) override;
    void emitReserveMemP(int32_t typeIndex) override;
    void emitWVTABLEPOS(int32_t classTable) override;
    void emitAssert(int32_t value) override;
    void emitSep(int32_t value) override;
    void emitMemCpy(int32_t bytes) override;
    void emitPtrToStack(int32_t bytes) override;
    void emitPop(int32_t bytes) override;
    void emitMst(int32_t resultBytes) override;
    void emitMstmethod(int32_t resultBytes) override;
    void emitMstmethodret(int32_t resultBytes) override;
    void emitInterncall(int32_t routine) override;
    void emitStrCpy(int32_t size) override;
    // This and the emitters below return the index of a record whose target is still 0, to be
    // patched or filed as a fixup.
    int32_t emitUjp() override;
    int32_t emitFjp() override;
    int32_t emitCheckFor1() override;
    int32_t emitCheckFor2() override;
    int32_t emitCheckFor4() override;
    int32_t emitCheckDFor1() override;
    int32_t emitCheckDFor2() override;
    int32_t emitCheckDFor4() override;
    int32_t emitAddFor1() override;
    int32_t emitAddFor2() override;
    int32_t emitAddFor4() override;
    int32_t emitSubFor1() override;
    int32_t emitSubFor2() override;
    int32_t emitSubFor4() override;

    // Open loop frames (innermost last) and the exit list.
    size_t getLoopDepth() const { return m_loops.size(); }
    // Counts the innermost loop only. It returns 0 both when no loop is open and when the open
    // loop has no unresolved break.
    size_t getPendingBreaks() const { return m_loops.empty() ? 0 : m_loops.back().breaks.size(); }

private:
    // The two lists are separate because they are resolved at different places: a continue stays
    // inside the loop, while a break has to land behind it.
    struct LoopFrame {
        std::vector<int32_t> breaks;
        std::vector<int32_t> continues;
    };
    // Appends a finished record and passes its index on; most emitters ignore the index, the jump
    // emitters return it.
    int32_t put(const SInstruction& instruction) { return m_assembler->append(instruction); }
    // Patches to the current position and empties the list it is given, so the caller's own list
    // is changed.
    void resolve(std::vector<int32_t>& list);

    // Not owned: the destructor does not delete it, and it has to outlive the compiler.
    VPCAssembler* m_assembler;
    // Used as a stack. The fixup and resolve methods touch only the last frame, and do nothing
    // when there is none.
    std::deque<LoopFrame> m_loops;
    // Not split by routine, so resolveExits has to run before the exits of another routine are
    // added; otherwise both sets would get the same target.
    std::vector<int32_t> m_exits;
    // Addresses refer to the data of the assembler's unit, and entries are never removed, so a
    // compiler object stays tied to that one unit.
    std::map<CQelString, int32_t> m_strings;
};
