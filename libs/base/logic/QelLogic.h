// QelLogic: a digital circuit simulated in discrete steps. Logic elements
// (inverter, two-input gate, flip-flop, LED, switch, clock) read their inputs
// from wires and drive their outputs onto wires. An element is evaluated only
// when a wire it reads was driven (or linked) since the last step, so a signal
// crosses one element per step. Clocks advance with the step counter.
//
// Values are signed 32-bit words combined bitwise: switches and clocks drive
// 0 or 1, gates and inverters compute on all 32 bits, the LED takes bit 0 and
// the flip-flop's enable tests the whole word for non-zero.
//
// Lifetime rules: the circuit holds one reference to every element passed to
// addObject and releases it when the circuit goes. An element that is
// destroyed leaves no trace behind: it removes itself from the circuit's
// lists and from the reader lists of its wires. A wire that is destroyed
// unlinks the slots still linked to it. A circuit that is destroyed before
// some of its elements cuts their link to it, so they can still be used and
// destroyed safely.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/Array.h"
#include "containers/ArrayAccess.h"
#include "containers/GrowList.h"
#include "core/QelOB.h"

class QelLogic;
class QelLogicObject;
class QelLogicConnection;

// One input or output of an element.
struct QelLogicSlot {
    QelLogicConnection* connection = nullptr;
    // Position of this slot's entry in the wire's reader list; -1 when unlinked.
    int32_t readerIndex = -1;
    // Bit 0 set: output slot.
    int32_t flags = 0;
    // Output: the last value driven. Input: the value read while unlinked.
    int32_t value = 0;

    bool isOutput() const { return (flags & 1) != 0; }
};

// One entry of a wire's reader list.
struct QelLogicReader {
    QelLogicObject* object = nullptr;
    int16_t slotIndex = 0;
    // Number of contacts between the slot and the wire; the entry exists while
    // it is at least 1.
    uint8_t linkCount = 0;
    // Low byte of the slot's flags when the entry was made (bit 0: output).
    uint8_t slotFlags = 0;
};

// A wire: one 32-bit value and the slots linked to it. Owned by its circuit.
class QelLogicConnection : public CQelOB {
public:
    explicit QelLogicConnection(QelLogic* circuit);
    // Unlinks every slot that is still linked to this wire.
    ~QelLogicConnection() override;

    QelLogicConnection(const QelLogicConnection&) = delete;
    QelLogicConnection& operator=(const QelLogicConnection&) = delete;

    // Puts every element that reads this wire (input entries) on the
    // evaluation list, unless it is there already.
    void notifyReaders();
    // Runs writeOutputs of every linked element.
    void rewriteDrivers();
    // Exchanges two reader entries and corrects both slots' reader index.
    void swapReaders(int i, int j);
    // Lowers the slot's link count by n; the entry goes when no link is left.
    // Neither resets the value nor notifies.
    void unlink(QelLogicObject* object, int slotIndex, int n);
    bool isLinked(QelLogicObject* object, int slotIndex) const;

    int32_t getValue() const { return m_value; }
    void setValue(int32_t value) { m_value = value; }
    QelLogic* getCircuit() const { return m_circuit; }
    int32_t getConnectionIndex() const { return m_connectionIndex; }
    int getReaderCount() const { return static_cast<int>(m_readers.size()); }
    const QelLogicReader& getReader(int index) const { return m_readers[static_cast<size_t>(index)]; }

private:
    friend class QelLogic;
    friend class QelLogicObject;
    friend void connectLogicInput(QelLogicConnection*, QelLogicObject*, int);
    friend void disconnectLogicSlot(QelLogicConnection*, QelLogicObject*, int);

    // Removes entry index: the last entry moves into its place and that
    // entry's slot gets the new index; the removed slot becomes unlinked.
    void removeReader(size_t index);

    QelLogic* m_circuit;
    int32_t m_connectionIndex = -1;
    int32_t m_spareIndex = -1;
    int32_t m_value = 0;
    std::vector<QelLogicReader> m_readers;
};

// Links a slot (input or output) to a wire, or adds one more contact when it
// is linked to this wire already; then the element puts its outputs on the
// wire and the wire notifies its readers. A slot still linked to another wire
// is unlinked from that one first.
void connectLogicInput(QelLogicConnection* wire, QelLogicObject* object, int slotIndex);
// Removes one contact of the slot. When the slot is an output, the wire's
// value drops to 0 and the remaining drivers put theirs back. The wire then
// notifies its readers. A slot that is not linked to this wire is left alone.
void disconnectLogicSlot(QelLogicConnection* wire, QelLogicObject* object, int slotIndex);

// Base of the elements. Reference-counted; the owner (the object that holds
// the element, e.g. an electronics node) hears about changes of the shown
// state through receiveEvent when the circuit updates.
class QelLogicObject : public ReferenceQelOB {
public:
    QelLogicObject(QelLogic* circuit, int inputs = 0, int outputs = 0);
    ~QelLogicObject() override;

    QelLogicObject(const QelLogicObject&) = delete;
    QelLogicObject& operator=(const QelLogicObject&) = delete;

    CQelString toString() override;

    virtual void queueUpdate();
    virtual void writeOutputs();
    virtual void evaluate() {}
    virtual void tick() {}
    virtual void frameUpdate(double /*seconds*/) {}
    virtual bool isClocked() { return false; }
    virtual void disconnectAll();
    virtual void detach() { disconnectAll(); }

    int getSlotCount() const { return m_slots.size(); }
    const QelLogicSlot& getSlot(int index) const { return m_slots[index]; }
    // Value an unlinked input reads.
    void setInputValue(int index, int32_t value) { m_slots[index].value = value; }

    int getLinkCount(int slotIndex) const;
    int countExtraOutputLinks() const;
    bool hasExtraOutputLinks() const { return countExtraOutputLinks() != 0; }
    int countExtraInputLinks() const;
    bool hasExtraInputLinks() const { return countExtraInputLinks() != 0; }

    CQelOB* getOwner() const { return m_owner; }
    void setOwner(CQelOB* owner) { m_owner = owner; }
    QelLogic* getCircuit() const { return m_circuit; }
    // Appends the element to the evaluation list without looking at the flag.
    void markForEvaluation();

    int32_t getObjectIndex() const { return m_objectIndex; }
    int32_t getClockIndex() const { return m_clockIndex; }
    bool isInEvaluationList() const { return m_inEvaluationList; }
    bool isInUpdateList() const { return m_inUpdateList; }

protected:
    // The wire's value when the slot is linked, else the slot's own value.
    int32_t readInput(int slotIndex) const;
    // Stores the value in the slot; a linked slot also sets the wire and the
    // wire notifies its readers (also when the value did not change).
    void driveOutput(int slotIndex, int32_t value);

    // Reads a fixed record of count 32-bit words. False (state untouched by
    // the caller) when the stream holds fewer bytes than the record needs.
    static bool readRecord(CStream* stream, uint32_t* words, int count, const char* kind);

private:
    friend class QelLogic;
    friend class QelLogicConnection;
    friend void connectLogicInput(QelLogicConnection*, QelLogicObject*, int);
    friend void disconnectLogicSlot(QelLogicConnection*, QelLogicObject*, int);

    int32_t m_objectIndex = -1;
    int32_t m_clockIndex = -1;
    bool m_inEvaluationList = false;
    bool m_inUpdateList = false;
    int32_t m_evaluationIndex = -1;
    int32_t m_updateIndex = -1;
    Array<QelLogicSlot> m_slots;
    QelLogic* m_circuit;
    CQelOB* m_owner = nullptr;
    // Position among all elements made for the circuit, so that a circuit
    // that goes first can cut every element's link to it.
    int32_t m_memberIndex = -1;
};

// Inverter: input 0, output 1.
class QelLogicNot : public QelLogicObject {
public:
    explicit QelLogicNot(QelLogic* circuit);
    CQelString toString() override;
    void evaluate() override;
};

// Two-input gate: inputs 0 and 1, output 2. Mode 0 And, 1 Or, 2 Nand; any
// other mode drives 0.
class QelLogicGatter : public QelLogicObject {
public:
    QelLogicGatter(QelLogic* circuit, int32_t mode);
    CQelString toString() override;
    void evaluate() override;
    int32_t getMode() const { return m_mode; }

private:
    int32_t m_mode;
};

// Flip-flop: data input 0, enable input 1, output 2.
class QelFlipFlop : public QelLogicObject {
public:
    explicit QelFlipFlop(QelLogic* circuit);
    CQelString toString() override;
    void evaluate() override;
    virtual void refreshOutput();
    virtual void setState(int32_t state);
    virtual int32_t getState();

    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;

private:
    int32_t m_state = 0;
};

// LED: input 0; lit follows bit 0 of the input.
class QelLED : public QelLogicObject {
public:
    explicit QelLED(QelLogic* circuit);
    CQelString toString() override;
    void evaluate() override;
    virtual bool isLit();

    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;

private:
    bool m_lit = false;
};

// Switch: output 0 drives 0 or 1.
class QelSwitch : public QelLogicObject {
public:
    explicit QelSwitch(QelLogic* circuit);
    CQelString toString() override;
    virtual void refreshOutput();
    virtual void setState(bool on);
    virtual bool getState();

    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;

private:
    bool m_on = false;
};

// Clock: output 0 is on for onTime steps of every period (defaults: 50 of
// 100). A clock enters its circuit's clock list when it is made, so it ticks
// whether or not it is registered with addObject.
class QelClock : public QelLogicObject {
public:
    explicit QelClock(QelLogic* circuit);
    CQelString toString() override;
    void tick() override;
    bool isClocked() override { return true; }
    virtual void refreshOutput();
    virtual void setPeriod(int32_t period) { m_period = period; }
    virtual void setPhase(int32_t phase) { m_phase = phase; }
    virtual void setOnTime(int32_t onTime) { m_onTime = onTime; }
    virtual void setOutput(bool output);
    virtual bool getOutput() { return m_output; }

    int32_t getPeriod() const { return m_period; }
    int32_t getPhase() const { return m_phase; }
    int32_t getOnTime() const { return m_onTime; }

    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;

private:
    int32_t m_period = 100;
    int32_t m_phase = 0;
    int32_t m_onTime = 50;
    bool m_output = false;
};

// The circuit.
class QelLogic : public ReferenceQelOB {
public:
    // Element lists keep their storage between steps up to this many entries.
    static constexpr int kKeptListEntries = 16384;

    QelLogic();
    ~QelLogic() override;

    QelLogic(const QelLogic&) = delete;
    QelLogic& operator=(const QelLogic&) = delete;

    // Registers the element (the circuit takes a reference); a clocked element
    // also enters the clock list. Registering twice changes nothing.
    void addObject(QelLogicObject* object);
    // Takes the element out of the object and clock lists and releases the
    // circuit's reference; nothing happens for an element not registered here.
    void removeObject(QelLogicObject* object);

    QelLogicConnection* createConnection();
    // Destroys a wire this circuit made; slots still linked to it are unlinked.
    // A wire that is not in this circuit's list is left alone.
    void destroyConnection(QelLogicConnection* wire);

    // One propagation stage, then the clocks tick.
    void step();
    // Delivers the state changes of the shown elements to their owners.
    void update(double seconds);

    int32_t getTime() const { return m_time; }
    int getObjectCount() const { return m_objects.getCount(); }
    QelLogicObject* getObject(int index) const { return m_objects.get(index); }
    int getClockCount() const { return m_clocks.getCount(); }
    QelLogicObject* getClock(int index) const { return m_clocks.get(index); }
    int getConnectionCount() const { return m_connections.getCount(); }
    QelLogicConnection* getConnection(int index) const { return m_connections.get(index); }
    // Entries of the evaluation and update lists (null for destroyed elements).
    int getEvaluationCount() { return m_evaluationAccess.getCount(); }
    QelLogicObject* getEvaluationEntry(int index) const { return m_evaluationList[index]; }
    int getUpdateCount() { return m_updateAccess.getCount(); }
    int getEvaluationCapacity() const { return m_evaluationList.size(); }

private:
    friend class QelLogicObject;
    friend class QelLogicConnection;
    friend class QelClock;

    void appendEvaluation(QelLogicObject* object);
    void appendUpdate(QelLogicObject* object);
    void addClock(QelLogicObject* object);
    void removeClock(QelLogicObject* object);
    // Sets the count to 0 and gives back storage above kKeptListEntries.
    static void clearList(QelArrayAccessGrow<QelLogicObject*, true>& access);

    CPlainGrowList<QelLogicObject*> m_objects;
    CPlainGrowList<QelLogicObject*> m_clocks;
    int32_t m_time = 0;
    CPlainGrowList<QelLogicConnection*> m_connections;
    Array<QelLogicObject*> m_evaluationList;
    QelArrayAccessGrow<QelLogicObject*, true> m_evaluationAccess;
    Array<QelLogicObject*> m_snapshotList;
    QelArrayAccessGrow<QelLogicObject*, true> m_snapshotAccess;
    Array<QelLogicObject*> m_updateList;
    QelArrayAccessGrow<QelLogicObject*, true> m_updateAccess;
    // Every living element made for this circuit, registered or not.
    std::vector<QelLogicObject*> m_members;
};
