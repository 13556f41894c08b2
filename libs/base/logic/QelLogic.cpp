/*
 * Signals move through this code by queueing. A driven output stores its value in the slot and on
 * the wire, and the wire puts the elements that read it on the circuit's evaluation list.
 * QelLogic::step evaluates that list, and whatever those evaluations drive is queued for the
 * following step. An LED also queues itself for QelLogic::update, which tells its owner. Slots and
 * reader entries point at each other by index, so code that moves or removes an entry must correct
 * both sides. The circuit's lists likewise match index fields stored in the elements and wires.
 */
#include "logic/QelLogic.h"

#include <stdexcept>
#include <string>

#include "core/Endian.h"
#include "core/Log.h"
#include "io/Stream.h"
#include "text/QelString.h"

// ---------------------------------------------------------------------------
// Wires

QelLogicConnection::QelLogicConnection(QelLogic* circuit) : m_circuit(circuit) {}

// The reader list dies with the wire, so the slots are cleared directly instead of through
// removeReader. Nothing is queued for evaluation here: a former reader sees its slot's own value
// the next time something else causes it to be evaluated.
QelLogicConnection::~QelLogicConnection()
{
    for (const QelLogicReader& reader : m_readers) {
        if (!reader.object)
            continue;
        QelLogicSlot& slot = reader.object->m_slots[reader.slotIndex];
        if (slot.connection == this) {
            slot.connection = nullptr;
            slot.readerIndex = -1;
        }
    }
}

// Works in constant time, but does not keep the order of the entries. With entries A, B, C,
// removing index 0 leaves C, B, and C's slot gets readerIndex 0. The entry is copied first because
// the move overwrites its place. The wire's value stays as it is and nobody is notified; callers
// that need this do it themselves.
void QelLogicConnection::removeReader(size_t index)
{
    QelLogicReader removed = m_readers.at(index);
    size_t last = m_readers.size() - 1;
    if (index != last) {
        m_readers[index] = m_readers[last];
        const QelLogicReader& moved = m_readers[index];
        moved.object->m_slots[moved.slotIndex].readerIndex = static_cast<int32_t>(index);
    }
    m_readers.pop_back();
    QelLogicSlot& slot = removed.object->m_slots[removed.slotIndex];
    slot.connection = nullptr;
    slot.readerIndex = -1;
}

void QelLogicConnection::notifyReaders()
{
    if (!m_circuit)
        return;
    // Indexed: nothing here changes the reader list, but the evaluation list
    // may grow.
    for (size_t i = 0; i < m_readers.size(); ++i) {
        const QelLogicReader& reader = m_readers[i];
        // Output entries are skipped, so an element is not queued merely because it drives this
        // wire. The flag test below keeps an element with both inputs on this wire from being
        // listed twice.
        if (reader.slotFlags & 1)
            continue;
        if (!reader.object->m_inEvaluationList)
            m_circuit->appendEvaluation(reader.object);
    }
}

// writeOutputs assigns rather than combines, so when several outputs share the wire, the last one
// in the reader list decides the value. Each element writes all its linked outputs, also those on
// other wires, but no reader is notified.
void QelLogicConnection::rewriteDrivers()
{
    for (size_t i = 0; i < m_readers.size(); ++i)
        m_readers[i].object->writeOutputs();
}

void QelLogicConnection::swapReaders(int i, int j)
{
    QelLogicReader& a = m_readers.at(static_cast<size_t>(i));
    QelLogicReader& b = m_readers.at(static_cast<size_t>(j));
    std::swap(a, b);
    a.object->m_slots[a.slotIndex].readerIndex = i;
    b.object->m_slots[b.slotIndex].readerIndex = j;
}

void QelLogicConnection::unlink(QelLogicObject* object, int slotIndex, int n)
{
    QelLogicSlot& slot = object->m_slots[slotIndex];
    if (slot.connection != this || n <= 0)
        return;
    QelLogicReader& entry = m_readers.at(static_cast<size_t>(slot.readerIndex));
    // A count below n would wrap around; it goes like an exact one.
    if (entry.linkCount <= n)
        removeReader(static_cast<size_t>(slot.readerIndex));
    else
        entry.linkCount = static_cast<uint8_t>(entry.linkCount - n);
}

bool QelLogicConnection::isLinked(QelLogicObject* object, int slotIndex) const
{
    return object->m_slots[slotIndex].connection == this;
}

// ---------------------------------------------------------------------------
// Linking

void connectLogicInput(QelLogicConnection* wire, QelLogicObject* object, int slotIndex)
{
    QelLogicSlot& slot = object->m_slots[slotIndex];
    if (slot.connection && slot.connection != wire) {
        // A slot sits on one wire only; the old wire must not keep an entry
        // that points at it.
        QelLogicConnection* old = slot.connection;
        // This also clears slot.connection, so the code below takes the branch that makes a new
        // entry. Contacts counted on the old wire are not carried over; the new entry starts at 1.
        old->removeReader(static_cast<size_t>(slot.readerIndex));
    }
    if (slot.connection == wire) {
        QelLogicReader& entry = wire->m_readers.at(static_cast<size_t>(slot.readerIndex));
        ++entry.linkCount;
    } else {
        slot.connection = wire;
        slot.readerIndex = static_cast<int32_t>(wire->m_readers.size());
        QelLogicReader entry;
        entry.object = object;
        entry.slotIndex = static_cast<int16_t>(slotIndex);
        entry.linkCount = 1;
        // The copy lets notifyReaders tell inputs from outputs without going through the element's
        // slots.
        entry.slotFlags = static_cast<uint8_t>(slot.flags & 0xFF);
        wire->m_readers.push_back(entry);
    }
    // An output may have been driven before it was linked; its slot kept the value, and this puts
    // it on the wire. Linking an input makes the wire queue its readers, so the newly linked
    // element is evaluated in the next step even if no value changes.
    object->writeOutputs();
    wire->notifyReaders();
}

void disconnectLogicSlot(QelLogicConnection* wire, QelLogicObject* object, int slotIndex)
{
    QelLogicSlot& slot = object->m_slots[slotIndex];
    if (slot.connection != wire)
        return;
    const bool output = slot.isOutput();
    QelLogicReader& entry = wire->m_readers.at(static_cast<size_t>(slot.readerIndex));
    if (entry.linkCount <= 1)
        wire->removeReader(static_cast<size_t>(slot.readerIndex));
    else
        --entry.linkCount;
    // If two outputs drive 1 and 4 and the one with 4 is removed, the wire goes to 0 and the
    // rewrite brings back 1. Without the reset, a wire with no driver left would keep its last
    // value. An output that still has contacts is still in the list and puts its own value back.
    if (output) {
        wire->m_value = 0;
        wire->rewriteDrivers();
    }
    wire->notifyReaders();
}

// ---------------------------------------------------------------------------
// Elements

QelLogicObject::QelLogicObject(QelLogic* circuit, int inputs, int outputs)
    : m_slots(inputs + outputs), m_circuit(circuit)
{
    // Inputs come first and outputs follow, so an element with 2 inputs and 1 output has its
    // output at slot 2. The evaluate methods rely on these fixed positions.
    for (int i = 0; i < m_slots.size(); ++i)
        m_slots[i] = QelLogicSlot{nullptr, -1, i >= inputs ? 1 : 0, 0};
    if (m_circuit) {
        m_memberIndex = static_cast<int32_t>(m_circuit->m_members.size());
        m_circuit->m_members.push_back(this);
    }
}

QelLogicObject::~QelLogicObject()
{
    // No wire keeps a reader entry of a destroyed element.
    for (int i = 0; i < m_slots.size(); ++i) {
        QelLogicSlot& slot = m_slots[i];
        if (slot.connection)
            slot.connection->removeReader(static_cast<size_t>(slot.readerIndex));
    }
    if (m_circuit) {
        // The lists keep the places; step and update skip the null entries.
        // An element can be listed more than once (markForEvaluation does not
        // look at the flag), so its whole list is searched; the snapshot list
        // holds entries only while a step is running.
        if (m_inEvaluationList) {
            for (int i = 0; i < m_circuit->m_evaluationAccess.getCount(); ++i) {
                if (m_circuit->m_evaluationList[i] == this)
                    m_circuit->m_evaluationList[i] = nullptr;
            }
        }
        // queueUpdate lists an element at most once, so the stored index is enough to find its
        // entry, unlike in the evaluation list.
        if (m_inUpdateList && m_updateIndex >= 0 && m_updateIndex < m_circuit->m_updateAccess.getCount() &&
            m_circuit->m_updateList[m_updateIndex] == this)
            m_circuit->m_updateList[m_updateIndex] = nullptr;
        for (int i = 0; i < m_circuit->m_snapshotAccess.getCount(); ++i) {
            if (m_circuit->m_snapshotList[i] == this)
                m_circuit->m_snapshotList[i] = nullptr;
        }
        if (m_clockIndex >= 0)
            m_circuit->removeClock(this);
        if (m_objectIndex >= 0) {
            // Only reachable when the element was deleted directly while the
            // circuit held it; the list must not keep the pointer.
            int at = m_objectIndex;
            m_circuit->m_objects.removeAt(at);
            for (int i = at; i < m_circuit->m_objects.getCount(); ++i)
                m_circuit->m_objects.get(i)->m_objectIndex = i;
            m_objectIndex = -1;
        }
        std::vector<QelLogicObject*>& members = m_circuit->m_members;
        if (m_memberIndex >= 0 && static_cast<size_t>(m_memberIndex) < members.size() && members[m_memberIndex] == this) {
            // The last member takes the freed place and learns its new index. When this element is
            // itself the last one, it is assigned to itself and then popped.
            members[m_memberIndex] = members.back();
            members[m_memberIndex]->m_memberIndex = m_memberIndex;
            members.pop_back();
        }
    }
}

CQelString QelLogicObject::toString() { return CQelString(u"UnknownLogicObject"); }

// Several evaluations between two updates lead to one entry, and so to one event for the owner.
// Without an owner there is nobody to tell, so nothing is queued.
void QelLogicObject::queueUpdate()
{
    if (!m_owner || m_inUpdateList || !m_circuit)
        return;
    m_circuit->appendUpdate(this);
}

// Only copies the stored values to the wires; a caller that wants readers evaluated must also call
// notifyReaders.
void QelLogicObject::writeOutputs()
{
    for (int i = 0; i < m_slots.size(); ++i) {
        const QelLogicSlot& slot = m_slots[i];
        if (slot.isOutput() && slot.connection)
            slot.connection->m_value = slot.value;
    }
}

// Drops each slot's entry whatever its contact count. Unlike disconnectLogicSlot, it neither
// resets the wires' values nor notifies their readers.
void QelLogicObject::disconnectAll()
{
    for (int i = 0; i < m_slots.size(); ++i) {
        QelLogicSlot& slot = m_slots[i];
        if (!slot.connection)
            continue;
        QelLogicConnection* wire = slot.connection;
        if (slot.readerIndex < 0 || static_cast<size_t>(slot.readerIndex) >= wire->m_readers.size())
            throw std::out_of_range("QelLogicObject::disconnectAll: reader index out of range");
        wire->m_readers[static_cast<size_t>(slot.readerIndex)].linkCount = 0;
        wire->removeReader(static_cast<size_t>(slot.readerIndex));
    }
}

int QelLogicObject::getLinkCount(int slotIndex) const
{
    const QelLogicSlot& slot = m_slots[slotIndex];
    if (!slot.connection)
        return 0;
    return slot.connection->m_readers.at(static_cast<size_t>(slot.readerIndex)).linkCount;
}

// Counts contacts beyond the first on each linked output: outputs with 3 and 1 contacts give 2,
// and unlinked outputs add nothing.
int QelLogicObject::countExtraOutputLinks() const
{
    int sum = 0;
    for (int i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].isOutput() && m_slots[i].connection)
            sum += getLinkCount(i) - 1;
    }
    return sum;
}

int QelLogicObject::countExtraInputLinks() const
{
    int sum = 0;
    for (int i = 0; i < m_slots.size(); ++i) {
        if (!m_slots[i].isOutput() && m_slots[i].connection)
            sum += getLinkCount(i) - 1;
    }
    return sum;
}

void QelLogicObject::markForEvaluation()
{
    if (!m_circuit)
        return;
    m_circuit->appendEvaluation(this);
}

int32_t QelLogicObject::readInput(int slotIndex) const
{
    const QelLogicSlot& slot = m_slots[slotIndex];
    return slot.connection ? slot.connection->m_value : slot.value;
}

// The value is kept in the slot even when no wire is linked, so that writeOutputs can supply it
// later. Because readers are queued even for an unchanged value, an inverter wired to itself is
// evaluated again in every step, and its value alternates between 0 and -1.
void QelLogicObject::driveOutput(int slotIndex, int32_t value)
{
    QelLogicSlot& slot = m_slots[slotIndex];
    slot.value = value;
    if (slot.connection) {
        slot.connection->m_value = value;
        slot.connection->notifyReaders();
    }
}

bool QelLogicObject::readRecord(CStream* stream, uint32_t* words, int count, const char* kind)
{
    // Room for five words, the size of the clock's record and the longest one used; a larger count
    // needs a larger buffer.
    uint8_t bytes[5 * 4];
    const int need = count * 4;
    int got = stream ? stream->read(bytes, need) : 0;
    // Nothing is decoded from a partial record. A flip-flop record needs 8 bytes, so a stream that
    // yields 5 is logged as "5 of 8 bytes" and the caller keeps its old state. A null stream and a
    // negative result are both reported as 0 bytes.
    if (got != need) {
        qelLogLine(std::string("Error:logic state of ") + kind + " is truncated (" + std::to_string(got < 0 ? 0 : got) +
                   " of " + std::to_string(need) + " bytes)");
        return false;
    }
    for (int i = 0; i < count; ++i)
        words[i] = qel_le::get<uint32_t>(bytes + 4 * i);
    return true;
}

// --- inverter
QelLogicNot::QelLogicNot(QelLogic* circuit) : QelLogicObject(circuit, 1, 1) {}
CQelString QelLogicNot::toString() { return CQelString(u"Not"); }
// All 32 bits flip: 0 becomes -1 and 1 becomes -2. An LED reads -2 as off because bit 0 is clear,
// but a flip-flop's enable input takes it as set because the word is not zero.
void QelLogicNot::evaluate() { driveOutput(1, ~readInput(0)); }

// --- gate
QelLogicGatter::QelLogicGatter(QelLogic* circuit, int32_t mode) : QelLogicObject(circuit, 2, 1), m_mode(mode) {}

CQelString QelLogicGatter::toString()
{
    switch (m_mode) {
    case 0:
        return CQelString(u"And");
    case 1:
        return CQelString(u"Or");
    case 2:
        return CQelString(u"Nand");
    default:
        return CQelString(u"Unknown");
    }
}

void QelLogicGatter::evaluate()
{
    const int32_t a = readInput(0);
    const int32_t b = readInput(1);
    int32_t r = 0;
    switch (m_mode) {
    case 0:
        r = a & b;
        break;
    case 1:
        r = a | b;
        break;
    case 2:
        // As in the inverter, the upper bits are set too: inputs 1 and 1 give -2, not 0.
        r = ~(a & b);
        break;
    default:
        r = 0;
        break;
    }
    driveOutput(2, r);
}

// --- flip-flop
QelFlipFlop::QelFlipFlop(QelLogic* circuit) : QelLogicObject(circuit, 2, 1) {}
CQelString QelFlipFlop::toString() { return CQelString(u"FlipFlop"); }

// The enable input works by level, not by edge: while it is non-zero, every evaluation takes over
// the data input. While it is zero, the output is not driven either, so the readers are not
// queued.
void QelFlipFlop::evaluate()
{
    if (readInput(1) == 0)
        return;
    m_state = readInput(0);
    driveOutput(2, m_state);
}

void QelFlipFlop::refreshOutput() { driveOutput(2, m_state); }

void QelFlipFlop::setState(int32_t state)
{
    m_state = state;
    refreshOutput();
}

int32_t QelFlipFlop::getState() { return m_state; }

int QelFlipFlop::write(CStream* stream, int, int)
{
    stream->writeInt(0);
    stream->writeInt(m_state);
    return 0;
}

int QelFlipFlop::read(CStream* stream, int, int)
{
    uint32_t w[2];
    if (!readRecord(stream, w, 2, "FlipFlop"))
        return 1;
    // The first word is written as 0 and is not looked at when reading; the other element records
    // use the same layout.
    m_state = static_cast<int32_t>(w[1]);
    refreshOutput();
    return 0;
}

// --- LED
QelLED::QelLED(QelLogic* circuit) : QelLogicObject(circuit, 1, 0) {}
CQelString QelLED::toString() { return CQelString(u"LED"); }

// Only bit 0 counts, so an input of 2 leaves the LED dark. The update is queued even when the lit
// state stays the same.
void QelLED::evaluate()
{
    m_lit = (readInput(0) & 1) != 0;
    queueUpdate();
}

bool QelLED::isLit() { return m_lit; }

int QelLED::write(CStream* stream, int, int)
{
    stream->writeInt(0);
    stream->writeUInt(m_lit ? 1u : 0u);
    return 0;
}

int QelLED::read(CStream* stream, int, int)
{
    uint32_t w[2];
    if (!readRecord(stream, w, 2, "LED"))
        return 1;
    m_lit = w[1] != 0;
    return 0;
}

// --- switch
QelSwitch::QelSwitch(QelLogic* circuit) : QelLogicObject(circuit, 0, 1) {}
CQelString QelSwitch::toString() { return CQelString(u"Switch"); }
void QelSwitch::refreshOutput() { driveOutput(0, m_on ? 1 : 0); }

// Takes effect on the wire at once, but the elements reading it are evaluated only in the next
// step.
void QelSwitch::setState(bool on)
{
    m_on = on;
    refreshOutput();
}

bool QelSwitch::getState() { return m_on; }

int QelSwitch::write(CStream* stream, int, int)
{
    stream->writeInt(0);
    stream->writeUInt(m_on ? 1u : 0u);
    return 0;
}

int QelSwitch::read(CStream* stream, int, int)
{
    uint32_t w[2];
    if (!readRecord(stream, w, 2, "Switch"))
        return 1;
    m_on = w[1] != 0;
    refreshOutput();
    return 0;
}

// --- clock
QelClock::QelClock(QelLogic* circuit) : QelLogicObject(circuit, 0, 1)
{
    // Sets m_clockIndex, so a later addObject does not enter the clock a second time. The clock
    // list holds no reference; the element's destructor takes it out.
    if (circuit)
        circuit->addClock(this);
}

CQelString QelClock::toString() { return CQelString(u"Clock"); }

void QelClock::tick()
{
    const QelLogic* circuit = getCircuit();
    if (!circuit)
        return;
    // The lower limit of 2 also covers a period of 0 or below, which would otherwise divide by
    // zero. With the defaults, time 49 gives remainder 49 and the output is on, time 50 turns it
    // off, and time 100 gives 0 and turns it on again. A phase of 30 moves the switch-off to time
    // 20.
    const int64_t d = m_period > 1 ? m_period : 2;
    // Signed remainder (sign of the dividend); 64-bit so that the sum cannot
    // overflow.
    const int64_t r = (static_cast<int64_t>(m_phase) + circuit->getTime()) % d;
    setOutput(r < m_onTime);
}

void QelClock::refreshOutput() { driveOutput(0, m_output ? 1 : 0); }

// Drives the wire only on a change, so a running clock queues its readers when it switches and not
// in every step.
void QelClock::setOutput(bool output)
{
    if (output == m_output)
        return;
    m_output = output;
    refreshOutput();
}

int QelClock::write(CStream* stream, int, int)
{
    stream->writeInt(0);
    stream->writeUInt(m_output ? 1u : 0u);
    stream->writeInt(m_period);
    stream->writeInt(m_phase);
    stream->writeInt(m_onTime);
    return 0;
}

int QelClock::read(CStream* stream, int, int)
{
    uint32_t w[5];
    if (!readRecord(stream, w, 5, "Clock"))
        return 1;
    m_output = w[1] != 0;
    m_period = static_cast<int32_t>(w[2]);
    m_phase = static_cast<int32_t>(w[3]);
    m_onTime = static_cast<int32_t>(w[4]);
    // Called directly because setOutput would compare against the m_output just loaded, see no
    // change and leave the wire with its old value.
    refreshOutput();
    return 0;
}

// ---------------------------------------------------------------------------
// Circuit

QelLogic::QelLogic()
    : m_evaluationList(32), m_evaluationAccess(&m_evaluationList), m_snapshotList(32), m_snapshotAccess(&m_snapshotList),
      m_updateList(32), m_updateAccess(&m_updateList)
{
}

QelLogic::~QelLogic()
{
    // Deleting the listed wires first unlinks their slots, so elements that outlive the circuit
    // keep no pointer to them.
    while (m_connections.getCount() > 0) {
        int last = m_connections.getCount() - 1;
        QelLogicConnection* wire = m_connections.get(last);
        m_connections.removeAt(last);
        wire->m_connectionIndex = -1;
        delete wire;
    }
    // Elements that outlive the circuit must not reach back into it.
    auto cut = [this](Array<QelLogicObject*>& list, QelArrayAccessGrow<QelLogicObject*, true>& access) {
        for (int i = 0; i < access.getCount(); ++i) {
            QelLogicObject* o = list[i];
            if (!o)
                continue;
            o->m_inEvaluationList = false;
            o->m_evaluationIndex = -1;
            o->m_inUpdateList = false;
            o->m_updateIndex = -1;
        }
        access.setSizeAndCount(list.size(), 0);
    };
    cut(m_evaluationList, m_evaluationAccess);
    cut(m_snapshotList, m_snapshotAccess);
    cut(m_updateList, m_updateAccess);
    for (int i = 0; i < m_clocks.getCount(); ++i) {
        m_clocks.get(i)->m_clockIndex = -1;
    }
    m_clocks.reset();
    while (m_objects.getCount() > 0) {
        int last = m_objects.getCount() - 1;
        QelLogicObject* o = m_objects.get(last);
        // The entry and its index go before decRef, which may destroy the element; its destructor
        // would otherwise remove it from m_objects again. That destructor also takes the element
        // out of m_members, which is why the loop over the survivors comes last.
        m_objects.removeAt(last);
        o->m_objectIndex = -1;
        o->decRef();
    }
    // The elements that live on (held elsewhere) forget the circuit.
    for (QelLogicObject* o : m_members) {
        o->m_circuit = nullptr;
        o->m_memberIndex = -1;
    }
    m_members.clear();
}

void QelLogic::addObject(QelLogicObject* object)
{
    if (!object || object->m_objectIndex >= 0)
        return;
    object->incRef();
    object->m_objectIndex = m_objects.getCount();
    m_objects.pushBack(object);
    // Serves clocked elements that did not enter the clock list on construction.
    if (object->isClocked() && object->m_clockIndex < 0)
        addClock(object);
}

void QelLogic::removeObject(QelLogicObject* object)
{
    // An index alone does not prove membership, since it may come from another circuit's list; the
    // pointer at that place must match as well.
    if (!object || object->m_objectIndex < 0 || object->m_objectIndex >= m_objects.getCount() ||
        m_objects.get(object->m_objectIndex) != object)
        return;
    int at = object->m_objectIndex;
    m_objects.removeAt(at);
    for (int i = at; i < m_objects.getCount(); ++i)
        m_objects.get(i)->m_objectIndex = i;
    object->m_objectIndex = -1;
    // Must stay last, as it may destroy the element. With m_objectIndex already -1, the destructor
    // leaves the object list alone.
    object->decRef();
}

void QelLogic::addClock(QelLogicObject* object)
{
    object->m_clockIndex = m_clocks.getCount();
    m_clocks.pushBack(object);
}

void QelLogic::removeClock(QelLogicObject* object)
{
    int at = object->m_clockIndex;
    if (at < 0 || at >= m_clocks.getCount() || m_clocks.get(at) != object)
        return;
    // Later clocks move down, so the tick order stays the creation order.
    m_clocks.removeAt(at);
    for (int i = at; i < m_clocks.getCount(); ++i)
        m_clocks.get(i)->m_clockIndex = i;
    object->m_clockIndex = -1;
}

QelLogicConnection* QelLogic::createConnection()
{
    QelLogicConnection* wire = new QelLogicConnection(this);
    wire->m_connectionIndex = m_connections.getCount();
    m_connections.pushBack(wire);
    return wire;
}

// The last wire fills the gap, so indexes of wires are not stable: destroying wire 1 of 4 moves
// wire 3 to index 1. The index is compared with the stored pointer first, so a wire from another
// circuit is not touched.
void QelLogic::destroyConnection(QelLogicConnection* wire)
{
    if (!wire)
        return;
    const int at = wire->m_connectionIndex;
    if (at < 0 || at >= m_connections.getCount() || m_connections.get(at) != wire)
        return;
    const int last = m_connections.getCount() - 1;
    if (at != last) {
        QelLogicConnection* moved = m_connections.get(last);
        m_connections.getData()[at] = moved;
        moved->m_connectionIndex = at;
    }
    m_connections.removeAt(last);
    wire->m_connectionIndex = -1;
    delete wire;
}

// For an element listed more than once, m_evaluationIndex holds only the latest place.
void QelLogic::appendEvaluation(QelLogicObject* object)
{
    object->m_inEvaluationList = true;
    object->m_evaluationIndex = m_evaluationAccess.add(object);
}

void QelLogic::appendUpdate(QelLogicObject* object)
{
    object->m_inUpdateList = true;
    object->m_updateIndex = m_updateAccess.add(object);
}

void QelLogic::clearList(QelArrayAccessGrow<QelLogicObject*, true>& access)
{
    access.setSizeAndCount(kKeptListEntries, 0);
}

// With a switch feeding an inverter that feeds an LED, setting the switch queues the inverter. The
// first step evaluates the inverter and queues the LED, the second evaluates the LED, and the next
// update informs its owner. An element listed twice is evaluated twice within the step.
void QelLogic::step()
{
    clearList(m_snapshotAccess);
    for (int i = 0; i < m_evaluationAccess.getCount(); ++i) {
        QelLogicObject* o = m_evaluationList[i];
        if (!o)
            continue;
        // Cleared before any evaluation runs; otherwise notifyReaders would take the element as
        // still queued and drop a change that arrives during this step.
        o->m_inEvaluationList = false;
        o->m_evaluationIndex = -1;
        m_snapshotAccess.add(o);
    }
    // The list must be empty before the evaluations start, because what they drive is appended to
    // it for the next step. Running from the snapshot keeps the result of one element from
    // travelling further within the same step.
    clearList(m_evaluationAccess);
    for (int i = 0; i < m_snapshotAccess.getCount(); ++i) {
        QelLogicObject* o = m_snapshotList[i];
        if (o)
            o->evaluate();
    }
    clearList(m_snapshotAccess);
    // Counts through unsigned because signed overflow is undefined; after 2147483647 the time goes
    // on at -2147483648. The clocks tick after this, so the first tick sees time 1, and the
    // readers of a clock that switches are evaluated in the next step.
    m_time = static_cast<int32_t>(static_cast<uint32_t>(m_time) + 1u);
    for (int i = 0; i < m_clocks.getCount(); ++i)
        m_clocks.get(i)->tick();
}

void QelLogic::update(double seconds)
{
    for (int i = 0; i < m_clocks.getCount(); ++i)
        m_clocks.get(i)->frameUpdate(seconds);
    // The count is read again on each pass, so an element queued by an owner's handler is still
    // delivered in this update.
    for (int i = 0; i < m_updateAccess.getCount(); ++i) {
        QelLogicObject* o = m_updateList[i];
        if (!o)
            continue;
        // Cleared before the event is sent, so that the handler can cause the same element to be
        // queued again. The element is not used after receiveEvent returns.
        o->m_inUpdateList = false;
        o->m_updateIndex = -1;
        // An element whose owner went away since it was queued is dropped;
        // it can be queued again once it has an owner.
        if (!o->m_owner)
            continue;
        bool handled = false;
        o->m_owner->receiveEvent(o, 0, 0, nullptr, &handled);
    }
    clearList(m_updateAccess);
}
