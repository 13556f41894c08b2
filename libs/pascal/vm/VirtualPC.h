// VirtualPC: the stack machine that runs a compiled Pascal program on its own
// byte-addressed memory, in budgeted slices.
//
// Memory map (VM addresses): the stack from 0 up to the data base D, the
// unit's data image from D, a reserve of DataReserve bytes for data added by
// console commands, then the heap (a BuddyManager) up to MemorySize.
//
// Every memory access of every instruction and service is checked against
// the memory; jump targets and return indexes against the code; SP against
// the data base. A violation ends the run with one runtime-error line in the
// log and run returning false; the host is never touched.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "heap/BuddyHeap.h"
#include "io/InputOutputHook.h"
#include "text/QelString.h"
#include "unit/VirtualUnit.h"
#include "vm/ForeignFunctions.h"
#include "vm/Instruction.h"
#include "vm/MemoryLayout.h"

// The unit's layout does not fit the machine's memory.
class CVMLayoutException : public CQelException {
public:
    explicit CVMLayoutException(const CQelString& message) : CQelException(message) {}
};

class VirtualPC : public ReferenceQelOB {
public:
    // Binds the unit's foreign names in the table (CUnknownForeignFunction
    // when one is missing, reported through the assertion handler first),
    // lays out the memory and copies the data image. The program and the
    // table are borrowed and must outlive the machine; the hook is referenced.
    VirtualPC(VirtualProgram* program, ForeignFuncDescTable* table, InputOutputHook* hook = nullptr);
    ~VirtualPC() override;
    VirtualPC(const VirtualPC&) = delete;
    VirtualPC& operator=(const VirtualPC&) = delete;

    // Binds the foreign names the unit gained since the machine was made (a
    // console command may call a native the program never calls); false,
    // binding nothing more, when the table lacks one of them.
    bool bindNewForeignFunctions();

    // Replaces the input/output hook; null restores the standard streams.
    virtual void setOutput(InputOutputHook* hook);

    // Runs at most budget instructions. True while the program has not
    // finished (budget used up, sep, heap full after a collection); false
    // when it has (stp, failed Assert, failed stack check, runtime error).
    bool run(int32_t budget);

    // --- services for natives and the facade (VM addresses)
    // Host pointer to size bytes at the address; null when they are not all
    // inside the memory.
    uint8_t* toPointer(int32_t address, int32_t size);
    // The int32 at the address; 0 outside the memory.
    int32_t readInt(int32_t address) const;
    // Stores the value: 0, or -1 when the address is outside the memory.
    int32_t writeInt(int32_t address, int32_t value);
    // The string's bytes, one character each; the reference 0 and invalid
    // records give the empty text.
    std::string readString(int32_t reference) const;
    // The same as a CQelString (code = byte value).
    CQelString readText(int32_t reference) const;
    // A new string record (length + 32 bytes, capacity length + 20, type
    // index -2) with the low byte of each character; 0 and the out-of-memory
    // flag when the heap is full even after a collection.
    int32_t allocString(const CQelString& text);
    // A heap block; 0 when the heap is full even after a collection, or for
    // a negative size or an unknown type index.
    int32_t allocate(int32_t size, int32_t typeIndex);
    // allocate, and the block becomes a root of every collection.
    int32_t allocatePinned(int32_t size, int32_t typeIndex);
    // Sets the reference words of the block to 0; type index 0 does nothing.
    void clearReferences(int32_t address, int32_t typeIndex, int32_t blockSize);
    int32_t blockSize(int32_t address) { return m_heap->getBlockSize(address); }
    int32_t blockType(int32_t address) { return m_heap->getBlockType(address); }
    // IP := the instruction index.
    void jumpTo(int32_t index) { m_ip = index; }
    // One mark-and-sweep collection.
    void collectGarbage();

    // --- state
    int32_t getIP() const { return m_ip; }
    void setIP(int32_t index) { m_ip = index; }
    int32_t getSP() const { return m_sp; }
    void setSP(int32_t sp) { m_sp = sp; }
    int32_t getMP() const { return m_mp; }
    void setMP(int32_t mp) { m_mp = mp; }
    SInstruction* getCode() const { return m_code; }
    int32_t getCodeCapacity() const { return m_program->getCodeCapacity(); }
    int32_t getInstructionCount() const { return m_instructionCount; }
    uint8_t* getMemory() const { return m_memory.get(); }
    int32_t getMemorySize() const { return m_memorySize; }
    int32_t getDataBase() const { return m_dataBase; }
    int32_t getStackSize() const { return m_stackSize; }
    int32_t getGlobalTypeIndex() const { return m_globalTypeIndex; }
    bool isOutOfMemory() const { return m_outOfMemory != 0; }
    BuddyManager* getHeap() const { return m_heap.get(); }
    VirtualProgram* getProgram() const { return m_program; }
    const std::map<int32_t, int32_t>& getPinnedBlocks() const { return m_pinned; }
    size_t getSPCheckDepth() const { return m_spChecks.size(); }
    // The message of the last runtime error (empty when none occurred).
    const CQelString& getLastError() const { return m_lastError; }

    // The registers and check stacks between two runs, so that a host that
    // runs many short programs on one machine puts them back after each.
    struct SRunState {
        int32_t sp = 0;
        int32_t mp = 0;
        size_t spChecks = 0;
        size_t mpChecks = 0;
    };
    SRunState saveRunState() const { return {m_sp, m_mp, m_spChecks.size(), m_mpChecks.size()}; }
    // Restores the state and clears the out-of-memory flag and the last
    // error, so that the next run starts clean.
    void restoreRunState(const SRunState& state);

private:
    bool stopWithError(const CQelString& message, int32_t ip);
    bool validTypeIndex(int32_t typeIndex) const
    {
        return typeIndex == vpc::StringTypeIndex ||
               (typeIndex >= 0 && typeIndex < m_program->getGCInfo()->getCount());
    }
    // The record of a valid positive type index, else null.
    const SGCRecord* gcRecord(int32_t typeIndex) const
    {
        return typeIndex > 0 ? m_program->getGCInfo()->findRecord(typeIndex) : nullptr;
    }
    // A string record at the reference: length and capacity; false when the
    // record is not inside the memory. The reference 0 is the empty string.
    bool stringRecord(int32_t reference, int32_t* length, int32_t* capacity) const;
    // The concatenation of the string references a and b, or 0 on heap
    // exhaustion; *error set for invalid records.
    int32_t concatenate(int32_t a, int32_t b, bool* error);
    // A frame or block whose reference words the collector has still to
    // follow: its address, type index and size (the block's requested size,
    // which a record of count -1 divides into elements).
    struct SMarkItem {
        int32_t address;
        int32_t typeIndex;
        int32_t size;
    };
    // Marks the block a word refers to; true, with the block as the item,
    // when it was not marked yet and has references to follow.
    static bool markTarget(const BuddyManager::MarkView& heap, int32_t value, SMarkItem* item);
    void scanWords(int32_t from, int32_t to);
    // Follows the references of the blocks and frames on the mark stack
    // until it is empty.
    void traceMarkStack();
    // Output and input without or with the hook.
    void writeOut(const CQelString& text);
    CQelString readLine(bool numberLine);

    // The code as run decodes it, one entry per instruction and one behind
    // the last: the handler, with operands its checks need no more. run
    // brings it up to date with the code before it starts; an entry may
    // stand for a short run of instructions that it carries out at once.
    struct SDecoded {
        const void* handler;
        int32_t a;
        int32_t b;
    };
    static_assert(sizeof(void*) != 8 || sizeof(SDecoded) == 16, "a decoded entry is 16 bytes");
    // Re-decodes what changed since the last run (code, length, data base).
    const SDecoded* decodedCode(uint32_t codeLength, void* const* handlers, const void* const* fused);
    std::vector<SDecoded> m_decoded;
    // The records the entries were made from.
    std::vector<SInstruction> m_decodedFrom;
    int32_t m_decodedLimit = -1;

    std::unique_ptr<BuddyManager> m_heap;
    std::vector<int32_t> m_spChecks;
    std::vector<int32_t> m_mpChecks;
    VirtualProgram* m_program;
    ForeignFuncDescTable* m_table;
    SInstruction* m_code = nullptr;
    struct FreeMemory {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    // Zeroed by calloc, which gets fresh zero pages from the system for a
    // block this size instead of clearing megabytes on every machine.
    std::unique_ptr<uint8_t[], FreeMemory> m_memory;
    int32_t m_instructionCount = 0;
    int32_t m_memorySize = vpc::MemorySize;
    int32_t m_stackSize = 0;
    int32_t m_globalTypeIndex = -1;
    int32_t m_globalFrameBase = 0;
    int32_t m_outOfMemory = 0;
    int32_t m_mp = 0;
    int32_t m_sp = 0;
    int32_t m_ip = 0;
    int32_t m_dataBase = 0;
    std::vector<NativeFunction> m_natives;
    std::map<int32_t, int32_t> m_pinned;
    // The collector's explicit stack, kept so that a collection allocates
    // nothing once it has grown.
    std::vector<SMarkItem> m_markStack;
    qel_refptr<InputOutputHook> m_output;
    CQelString m_lastError;
};
