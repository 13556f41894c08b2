#include "unit/VirtualUnit.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/Endian.h"
#include "core/Report.h"
#include "io/Stream.h"
#include "text/Translation.h"
#include "unit/BoundedReader.h"
#include "vm/MemoryLayout.h"

namespace {

void putInt(std::vector<uint8_t>& out, int32_t v)
{
    uint8_t b[4];
    qel_le::put(b, v);
    out.insert(out.end(), b, b + 4);
}

void putShort(std::vector<uint8_t>& out, int16_t v)
{
    uint8_t b[2];
    qel_le::put(b, v);
    out.insert(out.end(), b, b + 2);
}

} // namespace

VirtualUnit::VirtualUnit()
    : m_gcInfo(std::make_unique<CGCInfo>()), m_debugTable(std::make_unique<CDebugTable>()),
      m_typeInfo(std::make_unique<CTypeInfo>(m_debugTable.get(), m_gcInfo.get())), m_constStart(vpc::DefaultDataBase)
{
    // Index 0 means "no references" to frame set-up, allocation and the
    // collector, so it gets a description without references; the first
    // type a compilation registers gets index 1.
    m_typeInfo->addDebugType(new CDebugType(CDebugType::Integer, 0, false));
    m_gcInfo->getRecord(0).count = 0;
}

VirtualUnit::~VirtualUnit() = default;

int32_t VirtualUnit::appendInstruction(const SInstruction& instruction)
{
    m_instructions.push_back(instruction);
    ++m_codeLength;
    return static_cast<int32_t>(m_instructions.size() - 1);
}

SInstruction& VirtualUnit::instructionAt(int32_t index)
{
    if (index < 0 || index >= getInstructionCount())
        throw std::out_of_range("VirtualUnit::instructionAt");
    return m_instructions[static_cast<size_t>(index)];
}

int32_t VirtualUnit::allocData(const void* bytes, int32_t count)
{
    const int32_t length = getDataSize();
    if (count > 0) {
        if (bytes) {
            const uint8_t* p = static_cast<const uint8_t*>(bytes);
            m_data.insert(m_data.end(), p, p + count);
        } else {
            m_data.resize(m_data.size() + static_cast<size_t>(count), 0);
        }
    }
    return m_constStart + length;
}

void VirtualUnit::writeData(int32_t address, const void* bytes, int32_t count)
{
    if (count <= 0)
        return;
    const int64_t offset = static_cast<int64_t>(address) - m_constStart;
    if (offset < 0 || offset + count > getDataSize() || !bytes)
        throw std::out_of_range("VirtualUnit::writeData");
    std::memcpy(m_data.data() + offset, bytes, static_cast<size_t>(count));
}

int32_t VirtualUnit::addForeignFunction(const CQelString& name)
{
    const int32_t position = static_cast<int32_t>(m_foreignNames.size());
    m_foreignNames.push_back(name);
    m_foreignMap.emplace(name, position); // keeps an existing entry
    return position;
}

int32_t VirtualUnit::findForeignFunction(const CQelString& name) const
{
    auto it = m_foreignMap.find(name);
    return it == m_foreignMap.end() ? -1 : it->second;
}

void VirtualUnit::rollBack(int32_t instructions, int32_t dataBytes)
{
    if (instructions >= 0 && instructions < getInstructionCount())
        m_instructions.resize(static_cast<size_t>(instructions));
    if (instructions >= 0)
        m_codeLength = std::min(instructions, getInstructionCount());
    if (dataBytes >= 0 && dataBytes < getDataSize())
        m_data.resize(static_cast<size_t>(dataBytes));
}

SInstruction* VirtualUnit::getCodeArray()
{
    if (!m_codeArrayMade) {
        const int32_t count = getInstructionCount();
        m_codeLength = count;
        m_codeCapacity = count + vpc::CodeReserve;
        m_codeArray = std::make_unique<SInstruction[]>(static_cast<size_t>(m_codeCapacity));
        std::copy(m_instructions.begin(), m_instructions.end(), m_codeArray.get());
        m_codeArrayMade = true;
    }
    return m_codeArray.get();
}

// --- binary form

int VirtualUnit::write(CStream* stream, int /*flags*/, int /*version*/)
{
    std::vector<uint8_t> out;
    putInt(out, UnitId);
    putInt(out, UnitVersion);
    putInt(out, m_reserved);
    putInt(out, m_constStart);
    putInt(out, getDataSize());
    out.insert(out.end(), m_data.begin(), m_data.end());
    stream->write(out.data(), static_cast<int>(out.size()));
    out.clear();

    putInt(out, getForeignCount());
    stream->write(out.data(), static_cast<int>(out.size()));
    out.clear();
    for (const CQelString& name : m_foreignNames)
        writeText(stream, name);

    putInt(out, getInstructionCount());
    for (const SInstruction& in : m_instructions) {
        out.push_back(static_cast<uint8_t>(in.opcode));
        switch (vpc::storedOperands(in.opcode)) {
        case vpc::StoredOperands::None:
            break;
        case vpc::StoredOperands::A:
            putInt(out, in.a);
            break;
        case vpc::StoredOperands::AB:
            putInt(out, in.a);
            putInt(out, in.b);
            break;
        case vpc::StoredOperands::Real:
            putInt(out, in.a); // the double's bytes 8-15 in order
            putInt(out, in.b);
            break;
        case vpc::StoredOperands::ForeignCall:
            putInt(out, in.a);
            putShort(out, in.getShort(2));
            putShort(out, in.getShort(3));
            break;
        case vpc::StoredOperands::FourShorts:
            for (int k = 0; k < 4; ++k)
                putShort(out, in.getShort(k));
            break;
        }
    }
    stream->write(out.data(), static_cast<int>(out.size()));
    writeSettings(stream);
    return 0;
}

int VirtualUnit::read(CStream* stream, int /*flags*/, int version)
{
    CBoundedReader reader(stream);
    const int32_t id = reader.readInt32();
    reader.readInt32(); // the stored version is not used
    if (reader.failed())
        return reader.result();
    QEL_ASSERT(id == 100, translated(u"Falsche ID in VirtualUnit"));
    QEL_ASSERT(version > 1, translated(u"Falsche Version in VirtualUnit"));

    const int32_t reserved = reader.readInt32();
    const int32_t constStart = reader.readInt32();
    const int32_t dataLength = reader.readInt32();
    if (reader.failed())
        return reader.result();
    if (constStart < 0 || constStart > vpc::MemorySize ||
        !reader.checkCount(dataLength, 1, vpc::MemorySize - constStart))
        return PascalReadBadCount;
    std::vector<uint8_t> data(static_cast<size_t>(dataLength));
    if (dataLength > 0 && !reader.readBytes(data.data(), dataLength))
        return reader.result();

    const int32_t nameCount = reader.readInt32();
    if (!reader.checkCount(nameCount, 4, MaxForeignNames))
        return reader.result();
    std::vector<CQelString> names;
    names.reserve(static_cast<size_t>(nameCount));
    for (int32_t i = 0; i < nameCount && !reader.failed(); ++i)
        names.push_back(reader.readText(1 << 16));
    if (reader.failed())
        return reader.result();

    const int32_t count = reader.readInt32();
    if (!reader.checkCount(count, 1, MaxInstructions))
        return reader.result();
    std::vector<SInstruction> instructions;
    instructions.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        SInstruction in;
        in.opcode = reader.readUInt8();
        if (reader.failed())
            return reader.result();
        if (!vpc::isKnownOpcode(in.opcode))
            return PascalReadUnknownOpcode;
        switch (vpc::storedOperands(in.opcode)) {
        case vpc::StoredOperands::None:
            break;
        case vpc::StoredOperands::A:
            in.a = reader.readInt32();
            break;
        case vpc::StoredOperands::AB:
        case vpc::StoredOperands::Real:
            in.a = reader.readInt32();
            in.b = reader.readInt32();
            break;
        case vpc::StoredOperands::ForeignCall:
            in.a = reader.readInt32();
            in.setShort(2, reader.readInt16());
            in.setShort(3, reader.readInt16());
            break;
        case vpc::StoredOperands::FourShorts:
            for (int k = 0; k < 4; ++k)
                in.setShort(k, reader.readInt16());
            break;
        }
        if (reader.failed())
            return reader.result();
        instructions.push_back(in);
    }
    if (!readSettings(reader))
        return reader.failed() ? reader.result() : PascalReadTruncated;

    // Everything read: take it over.
    m_reserved = reserved;
    m_constStart = constStart;
    m_data = std::move(data);
    m_foreignNames = std::move(names);
    m_foreignMap.clear();
    for (size_t i = 0; i < m_foreignNames.size(); ++i)
        m_foreignMap.emplace(m_foreignNames[i], static_cast<int32_t>(i));
    m_instructions = std::move(instructions);
    if (!m_codeArrayMade)
        m_codeLength = getInstructionCount();
    commitSettings();
    return PascalReadOk;
}

// --- program

VirtualProgram::VirtualProgram() : m_stackSize(vpc::DefaultStackSize) {}

void VirtualProgram::writeSettings(CStream* stream)
{
    std::vector<uint8_t> out;
    putInt(out, m_setting2);
    putInt(out, m_setting1);
    putInt(out, m_stackSize);
    stream->write(out.data(), static_cast<int>(out.size()));
}

bool VirtualProgram::readSettings(CBoundedReader& reader)
{
    m_pending[0] = reader.readInt32();
    m_pending[1] = reader.readInt32();
    m_pending[2] = reader.readInt32();
    return !reader.failed();
}

void VirtualProgram::commitSettings()
{
    m_setting2 = m_pending[0];
    m_setting1 = m_pending[1];
    m_stackSize = m_pending[2];
}
