// VirtualUnit: the product of a compilation - the instruction list, the image
// of the initialised data area, the names of the foreign procedures its code
// calls and the type information. VirtualProgram adds the run settings.
//
// The unit is the one owner of the code array that a VirtualPC runs: the
// machine borrows it (as it borrows the unit itself), and only the unit's
// destruction frees it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/QelOB.h"
#include "text/QelString.h"
#include "unit/TypeInfo.h"
#include "vm/Instruction.h"

class CBoundedReader;

class VirtualUnit : public CQelOB {
public:
    VirtualUnit();
    ~VirtualUnit() override;
    VirtualUnit(const VirtualUnit&) = delete;
    VirtualUnit& operator=(const VirtualUnit&) = delete;

    // --- instructions
    int32_t getInstructionCount() const { return static_cast<int32_t>(m_instructions.size()); }
    // Appends a record; the code length grows by one.
    int32_t appendInstruction(const SInstruction& instruction);
    // std::out_of_range for an index outside the list.
    SInstruction& instructionAt(int32_t index);
    const std::vector<SInstruction>& getInstructions() const { return m_instructions; }

    // --- data image
    const std::vector<uint8_t>& getData() const { return m_data; }
    int32_t getDataSize() const { return static_cast<int32_t>(m_data.size()); }
    int32_t getConstStart() const { return m_constStart; }
    // Appends count bytes (copied, or zero when bytes is null; nothing for
    // count <= 0) and returns the VM address of the first.
    int32_t allocData(const void* bytes, int32_t count);
    // Overwrites count bytes from the VM address; std::out_of_range when the
    // range is not inside the data image.
    void writeData(int32_t address, const void* bytes, int32_t count);

    // --- foreign procedures
    // Appends the name and maps it to its position (a repeated name keeps its
    // first position in the map); returns the position.
    int32_t addForeignFunction(const CQelString& name);
    // The unit's number of a name, -1 when absent.
    int32_t findForeignFunction(const CQelString& name) const;
    int32_t getForeignCount() const { return static_cast<int32_t>(m_foreignNames.size()); }
    const CQelString& getForeignName(int32_t index) const { return m_foreignNames.at(static_cast<size_t>(index)); }
    const std::map<CQelString, int32_t>& getForeignMap() const { return m_foreignMap; }

    // Cuts the instruction list to n records (the code length follows) and
    // the data image to d bytes.
    void rollBack(int32_t instructions, int32_t dataBytes);

    // --- the machine's code array
    // Made on the first request with room for CodeReserve more records;
    // later requests return the same array.
    SInstruction* getCodeArray();
    bool isCodeArrayMade() const { return m_codeArrayMade; }
    int32_t getCodeCapacity() const { return m_codeCapacity; }
    int32_t getCodeLength() const { return m_codeLength; }
    void setCodeLength(int32_t n) { m_codeLength = n; }

    // --- type information (index 0 is reserved for "no references")
    CTypeInfo* getTypeInfo() const { return m_typeInfo.get(); }
    CGCInfo* getGCInfo() const { return m_gcInfo.get(); }
    CDebugTable* getDebugTable() const { return m_debugTable.get(); }

    int32_t getReserved() const { return m_reserved; }

    // Binary form. read returns 0 or a PascalRead... code; a failed read
    // leaves the unit as it was.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;

    static constexpr int32_t UnitId = 100;
    static constexpr int32_t UnitVersion = 1;
    static constexpr int32_t MaxInstructions = 1 << 22;
    static constexpr int32_t MaxForeignNames = 1 << 16;

protected:
    // Settings behind the unit's form (VirtualProgram).
    virtual void writeSettings(CStream* /*stream*/) {}
    virtual bool readSettings(CBoundedReader& /*reader*/) { return true; }
    virtual void commitSettings() {}

private:
    std::vector<SInstruction> m_instructions;
    std::vector<uint8_t> m_data;
    std::unique_ptr<SInstruction[]> m_codeArray;
    int32_t m_codeLength = 0;
    int32_t m_codeCapacity = 0;
    bool m_codeArrayMade = false;
    std::unique_ptr<CGCInfo> m_gcInfo;
    std::unique_ptr<CDebugTable> m_debugTable;
    std::unique_ptr<CTypeInfo> m_typeInfo;
    int32_t m_reserved = 0;
    int32_t m_constStart;
    std::vector<CQelString> m_foreignNames;
    std::map<CQelString, int32_t> m_foreignMap;
};

class VirtualProgram : public VirtualUnit {
public:
    VirtualProgram();

    int32_t getStackSize() const { return m_stackSize; }
    void setStackSize(int32_t size) { m_stackSize = size; }
    int32_t getSetting1() const { return m_setting1; }
    int32_t getSetting2() const { return m_setting2; }

protected:
    void writeSettings(CStream* stream) override;
    bool readSettings(CBoundedReader& reader) override;
    void commitSettings() override;

private:
    int32_t m_stackSize;
    int32_t m_setting1 = 0;
    int32_t m_setting2 = 0;
    int32_t m_pending[3] = {0, 0, 0};
};
