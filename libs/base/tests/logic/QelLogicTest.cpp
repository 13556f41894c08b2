// The logic circuit: propagation one element per step, the kinds' evaluation,
// wires with several drivers, clocks, the stored state records, and the
// lifetime rules (nothing keeps a pointer to a destroyed element or wire).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "logic/QelLogic.h"
#include "text/QelString.h"
#include "text/TextConvert.h"

namespace {

// Stands for an electronics node: remembers every change notice it hears.
class Owner : public CQelOB {
public:
    // Bare pointers that own nothing: the tests compare entries by address and use the size as the
    // number of notices received.
    std::vector<CQelOB*> heard;
    std::vector<bool> handledWasFalse;
    // Returns 0 and leaves *handled as it found it, so the flag recorded for one notice is the
    // sender's own value.
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override
    {
        heard.push_back(sender);
        // Despite its name the flag covers the whole notice: type 0, param 0, no object, and a
        // handled pointer that is set and points at false. The pointer is tested before it is
        // read, so a null one records false instead of crashing.
        handledWasFalse.push_back(type == 0 && param == 0 && object == nullptr && handled && !*handled);
        return 0;
    }
};

std::string name(QelLogicObject* o) { return toUtf8(o->toString()); }

// Copies the bytes out, so the result stays valid after the stream is released.
std::vector<uint8_t> bytesOf(CMemoryStream& s) { return std::vector<uint8_t>(s.getData(), s.getData() + s.getLength()); }

// switch -> inverter -> LED, with an owner on the LED.
struct Chain {
    // Has to stay the first member: the initialisers below use it, and members are initialised in
    // the order of their declaration.
    qel_refptr<QelLogic> circuit = new QelLogic();
    qel_refptr<QelSwitch> sw = new QelSwitch(circuit);
    qel_refptr<QelLogicNot> inv = new QelLogicNot(circuit);
    qel_refptr<QelLED> led = new QelLED(circuit);
    // The circuit makes its wires and takes them down, so these bare pointers are good only while
    // the circuit lives.
    QelLogicConnection* a = circuit->createConnection();
    QelLogicConnection* b = circuit->createConnection();
    Owner owner;

    Chain()
    {
        led->setOwner(&owner);
        // The last argument is the slot. A switch drives from slot 0, an inverter reads slot 0 and
        // drives slot 1, and an LED reads slot 0. Inputs and outputs are linked by the same call;
        // the slot decides which it is.
        connectLogicInput(a, sw, 0);
        connectLogicInput(a, inv, 0);
        connectLogicInput(b, inv, 1);
        connectLogicInput(b, led, 0);
    }
};

TEST(QelLogic, SwitchInverterLedPropagatesOneElementPerStep)
{
    Chain c;
    // Linking put the inverter and the LED on the evaluation list.
    c.circuit->step(); // inverter of 0 drives -1, LED reads the old wire value 0
    // The inverter flips all 32 bits instead of giving 0 or 1: 0 becomes -1, and further down 1
    // becomes -2.
    EXPECT_EQ(c.b->getValue(), -1);
    c.circuit->step(); // LED reads -1: lit
    EXPECT_TRUE(c.led->isLit());
    // A step only queues the LED's notice; update is what delivers it to the owner.
    c.circuit->update(0.01);
    ASSERT_EQ(c.owner.heard.size(), 1u);
    EXPECT_EQ(c.owner.heard[0], c.led.get());
    EXPECT_TRUE(c.owner.handledWasFalse[0]);

    c.sw->setState(true);
    // A switch writes to its wire inside setState, so the new value is there before any step. Only
    // the readers wait for the next one.
    EXPECT_EQ(c.a->getValue(), 1);
    c.circuit->step();
    EXPECT_EQ(c.b->getValue(), -2);
    EXPECT_TRUE(c.led->isLit()) << "the LED is evaluated one step later";
    c.circuit->update(0.01);
    EXPECT_EQ(c.owner.heard.size(), 1u) << "nothing changed for the owner yet";
    c.circuit->step();
    EXPECT_FALSE(c.led->isLit()) << "-2 has bit 0 clear";
    EXPECT_EQ(c.owner.heard.size(), 1u) << "owners hear only on update";
    c.circuit->update(0.01);
    EXPECT_EQ(c.owner.heard.size(), 2u);
    c.circuit->step();
    c.circuit->update(0.01);
    EXPECT_EQ(c.owner.heard.size(), 2u) << "a quiet circuit evaluates nobody";
    // Time counts steps: step ran five times above, and the update calls in between added nothing.
    EXPECT_EQ(c.circuit->getTime(), 5);
}

// The gate works bit by bit: 0x0F and 0x3C share the bits 0x0C and together cover 0x3F, and Nand
// is the complement, so two zeros give -1. A mode outside the known ones, 7 or -1 here, drives 0
// whatever the inputs are.
TEST(QelLogic, GateModes)
{
    struct Case {
        int mode;
        int32_t a, b, out;
        const char* name;
    };
    const Case cases[] = {
        {0, 0x0F, 0x3C, 0x0C, "And"},  {1, 0x0F, 0x3C, 0x3F, "Or"},    {2, 0x0F, 0x3C, ~0x0C, "Nand"},
        {2, 0, 0, -1, "Nand"},         {7, -1, -1, 0, "Unknown"},      {-1, 1, 1, 0, "Unknown"},
    };
    for (const Case& k : cases) {
        qel_refptr<QelLogic> circuit = new QelLogic();
        qel_refptr<QelLogicGatter> g = new QelLogicGatter(circuit, k.mode);
        QelLogicConnection* out = circuit->createConnection();
        // The inputs are written straight into slots 0 and 1, which need no wire for this. Slot 2
        // is the output, and its wire makes the result visible.
        g->setInputValue(0, k.a);
        g->setInputValue(1, k.b);
        connectLogicInput(out, g, 2);
        // Marking by hand makes sure the gate is on the list for the single step below, whatever
        // the calls above have listed.
        g->markForEvaluation();
        circuit->step();
        EXPECT_EQ(out->getValue(), k.out) << "mode " << k.mode;
        EXPECT_EQ(name(g), k.name);
    }
}

TEST(QelLogic, InverterFlipFlopAndLedTestTheirInputs)
{
    qel_refptr<QelLogic> circuit = new QelLogic();
    qel_refptr<QelLogicNot> inv = new QelLogicNot(circuit);
    qel_refptr<QelLED> led = new QelLED(circuit);
    qel_refptr<QelFlipFlop> ff = new QelFlipFlop(circuit);
    QelLogicConnection* w = circuit->createConnection();
    connectLogicInput(w, inv, 1);
    connectLogicInput(w, led, 0);
    inv->markForEvaluation();
    circuit->step();
    EXPECT_EQ(w->getValue(), -1);
    // A second step is needed because the LED reads in one step what the inverter wrote in the
    // step before.
    circuit->step();
    EXPECT_TRUE(led->isLit());

    // Enable -2 (an inverted 1) counts as set; enable 0 keeps the state.
    ff->setInputValue(0, 42);
    // The flip-flop compares the whole enable value with 0. An LED looks at bit 0 alone, so the
    // same -2 that leaves an LED dark stores the data here.
    ff->setInputValue(1, -2);
    ff->markForEvaluation();
    circuit->step();
    EXPECT_EQ(ff->getState(), 42);
    ff->setInputValue(0, 7);
    ff->setInputValue(1, 0);
    ff->markForEvaluation();
    circuit->step();
    EXPECT_EQ(ff->getState(), 42);
    // Slot 2 is the output and carries the stored state even with no wire linked to it.
    EXPECT_EQ(ff->getSlot(2).value, 42);
}

// The inverter reads the wire it drives. Its write lists it for the next step and not for the
// running one, so a step ends after one evaluation and the wire flips once per step: 0, -1, 0, -1,
// 0.
TEST(QelLogic, SelfFeedingInverterOscillatesEveryStep)
{
    qel_refptr<QelLogic> circuit = new QelLogic();
    qel_refptr<QelLogicNot> inv = new QelLogicNot(circuit);
    QelLogicConnection* w = circuit->createConnection();
    connectLogicInput(w, inv, 1);
    // Linking the input puts the inverter on the evaluation list, which starts the oscillation
    // without a call to markForEvaluation.
    connectLogicInput(w, inv, 0);
    std::vector<int32_t> seen;
    for (int i = 0; i < 4; ++i) {
        circuit->step();
        seen.push_back(w->getValue());
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{-1, 0, -1, 0}));
}

TEST(QelLogic, ClockDefaultsOnFiftyOffFifty)
{
    qel_refptr<QelLogic> circuit = new QelLogic();
    qel_refptr<QelClock> clock = new QelClock(circuit);
    EXPECT_EQ(circuit->getClockCount(), 1) << "a clock that is made ticks without addObject";
    QelLogicConnection* w = circuit->createConnection();
    connectLogicInput(w, clock, 0);
    int on = 0;
    for (int t = 1; t <= 200; ++t) {
        circuit->step();
        // After step t the clock shows (t mod 100) < 50.
        ASSERT_EQ(clock->getOutput(), t % 100 < 50) << "step " << t;
        // The clock drives 1 or 0, not -1 or 0 as the inverter does, and the wire already has the
        // value when the step returns.
        EXPECT_EQ(w->getValue(), clock->getOutput() ? 1 : 0);
        on += clock->getOutput();
    }
    // On for t = 1 to 49 (49 steps), 100 to 149 (50 steps) and 200 (1 step), which makes 100.
    EXPECT_EQ(on, 100);
    EXPECT_EQ(name(clock), "Clock");
}

TEST(QelLogic, ClockEdgeCases)
{
    qel_refptr<QelLogic> circuit = new QelLogic();
    qel_refptr<QelClock> clock = new QelClock(circuit);
    QelLogicConnection* w = circuit->createConnection();
    qel_refptr<QelLED> led = new QelLED(circuit);
    connectLogicInput(w, clock, 0);
    connectLogicInput(w, led, 0);
    circuit->step(); // clear the evaluation list left by linking

    // Period 0 behaves as period 2 with the default onTime of 50: always on.
    clock->setPeriod(1);
    clock->setOnTime(1);
    std::vector<bool> out;
    for (int i = 0; i < 4; ++i) {
        circuit->step();
        out.push_back(clock->getOutput());
    }
    // time after the steps: 2, 3, 4, 5 -> remainders 0, 1, 0, 1.
    EXPECT_EQ(out, (std::vector<bool>{true, false, true, false}));

    // A negative phase gives a negative remainder, below any onTime >= 0.
    qel_refptr<QelLogic> c2 = new QelLogic();
    qel_refptr<QelClock> k = new QelClock(c2);
    k->setPhase(-3);
    k->setOnTime(0);
    // Called directly, without a step, so the circuit's time is still 0. The remainder of -3 by
    // 100 is -3 in C++, and -3 < 0 turns the clock on even with an onTime of 0.
    k->tick();
    EXPECT_TRUE(k->getOutput());

    // Setting the output it already has neither drives nor notifies.
    qel_refptr<QelLogic> c3 = new QelLogic();
    qel_refptr<QelClock> k3 = new QelClock(c3);
    qel_refptr<QelLED> led3 = new QelLED(c3);
    QelLogicConnection* w3 = c3->createConnection();
    connectLogicInput(w3, k3, 0);
    connectLogicInput(w3, led3, 0);
    k3->setPeriod(1000);
    // Remainders by 1000 reach 999 at most, so with an onTime of 1000 no tick switches the clock
    // off, and the list can run empty.
    k3->setOnTime(1000);
    c3->step(); // the tick switches the clock on and lists the LED
    c3->step(); // the LED is evaluated; the tick keeps the output
    EXPECT_EQ(c3->getEvaluationCount(), 0);
    k3->setOutput(true);
    EXPECT_EQ(c3->getEvaluationCount(), 0);
    // A real change does both at once: the wire drops to 0 and its reader, the LED, is listed.
    k3->setOutput(false);
    EXPECT_EQ(c3->getEvaluationCount(), 1);
    EXPECT_EQ(w3->getValue(), 0);
}

// Linking the same slot to the same wire again adds no second reader entry but raises the slot's
// link count. Each disconnect takes one link off, and the entry goes with the last one. Extra
// links are those beyond the first, here 2 - 1 = 1, and they count as output links because slot 0
// of a switch is an output.
TEST(QelLogic, DoubleLinksCountAndExtraLinks)
{
    qel_refptr<QelLogic> circuit = new QelLogic();
    qel_refptr<QelSwitch> sw = new QelSwitch(circuit);
    QelLogicConnection* w = circuit->createConnection();
    connectLogicInput(w, sw, 0);
    connectLogicInput(w, sw, 0);
    EXPECT_EQ(w->getReaderCount(), 1);
    EXPECT_EQ(sw->getLinkCount(0), 2);
    EXPECT_EQ(sw->countExtraOutputLinks(), 1);
    EXPECT_TRUE(sw->hasExtraOutputLinks());
    EXPECT_FALSE(sw->hasExtraInputLinks());
    disconnectLogicSlot(w, sw, 0);
    EXPECT_TRUE(w->isLinked(sw, 0));
    EXPECT_EQ(sw->getLinkCount(0), 1);
    disconnectLogicSlot(w, sw, 0);
    EXPECT_FALSE(w->isLinked(sw, 0));
    EXPECT_EQ(w->getReaderCount(), 0);
    // -1 marks a slot that has no entry in a wire's reader list.
    EXPECT_EQ(sw->getSlot(0).readerIndex, -1);
    disconnectLogicSlot(w, sw, 0); // not linked: nothing happens
    EXPECT_EQ(sw->getLinkCount(0), 0);
}

TEST(QelLogic, UnlinkingOneOfTwoDriversLeavesTheOther)
{
    qel_refptr<QelLogic> circuit = new QelLogic();
    qel_refptr<QelSwitch> on = new QelSwitch(circuit);
    qel_refptr<QelSwitch> off = new QelSwitch(circuit);
    qel_refptr<QelLED> led = new QelLED(circuit);
    QelLogicConnection* w = circuit->createConnection();
    on->setState(true);
    connectLogicInput(w, on, 0);
    connectLogicInput(w, led, 0);
    connectLogicInput(w, off, 0); // the last driver to write wins
    EXPECT_EQ(w->getValue(), 0);
    // Removing a driver makes the wire take its value from the one that remains. Without that it
    // would keep the 0 written by the removed switch, and the LED would stay dark.
    disconnectLogicSlot(w, off, 0);
    EXPECT_EQ(w->getValue(), 1);
    circuit->step();
    EXPECT_TRUE(led->isLit());
    // The moved reader entry keeps its slot's index right.
    for (int i = 0; i < w->getReaderCount(); ++i) {
        const QelLogicReader& r = w->getReader(i);
        EXPECT_EQ(r.object->getSlot(r.slotIndex).readerIndex, i);
    }
}

// A wire's reader list and the slots point at each other: each entry names an object and a slot,
// and that slot stores the entry's position. Swapping or removing entries moves others, so their
// stored positions have to follow, or a later unlink would hit the wrong entry.
TEST(QelLogic, ReaderBookkeepingSurvivesSwapsAndUnlinks)
{
    qel_refptr<QelLogic> circuit = new QelLogic();
    std::vector<qel_refptr<QelLED>> leds;
    QelLogicConnection* w = circuit->createConnection();
    for (int i = 0; i < 5; ++i) {
        leds.push_back(new QelLED(circuit));
        connectLogicInput(w, leds.back(), 0);
    }
    w->swapReaders(0, 4);
    w->unlink(leds[1], 0, 1);
    // LED 2 now has two links, so the first unlink below leaves it linked and only the second
    // removes it. LEDs 0, 3 and 4 remain.
    connectLogicInput(w, leds[2], 0);
    w->unlink(leds[2], 0, 1);
    EXPECT_TRUE(w->isLinked(leds[2], 0));
    w->unlink(leds[2], 0, 1);
    EXPECT_FALSE(w->isLinked(leds[2], 0));
    ASSERT_EQ(w->getReaderCount(), 3);
    for (int i = 0; i < w->getReaderCount(); ++i) {
        const QelLogicReader& r = w->getReader(i);
        EXPECT_EQ(r.object->getSlot(r.slotIndex).readerIndex, i);
        EXPECT_EQ(r.object->getSlot(r.slotIndex).connection, w);
    }
    // Unlinks from the element's side: the slots are cleared and the wire's list shrinks too.
    leds[0]->disconnectAll();
    EXPECT_EQ(w->getReaderCount(), 2);
    EXPECT_EQ(leds[0]->getSlot(0).connection, nullptr);
}

TEST(QelLogic, RelinkingToAnotherWireLeavesNoEntryBehind)
{
    qel_refptr<QelLogic> circuit = new QelLogic();
    qel_refptr<QelLED> led = new QelLED(circuit);
    QelLogicConnection* a = circuit->createConnection();
    QelLogicConnection* b = circuit->createConnection();
    connectLogicInput(a, led, 0);
    // A slot holds one wire at a time, so linking it to b first takes it off a's reader list.
    connectLogicInput(b, led, 0);
    EXPECT_EQ(a->getReaderCount(), 0);
    EXPECT_EQ(b->getReaderCount(), 1);
    circuit->destroyConnection(a); // must not touch the LED
    EXPECT_EQ(led->getSlot(0).connection, b);
}

TEST(QelLogic, DestroyedElementLeavesNoDanglingPointer)
{
    qel_refptr<QelLogic> circuit = new QelLogic();
    QelLogicConnection* w = circuit->createConnection();
    qel_refptr<QelSwitch> sw = new QelSwitch(circuit);
    connectLogicInput(w, sw, 0);
    Owner owner;
    {
        qel_refptr<QelLED> led = new QelLED(circuit);
        led->setOwner(&owner);
        qel_refptr<QelClock> clock = new QelClock(circuit);
        // Registering gives the circuit its own reference, so the clock outlives this block. The
        // LED is not registered and dies at the closing brace.
        circuit->addObject(clock);
        connectLogicInput(w, led, 0);
        connectLogicInput(w, clock, 0);
        circuit->step();
        connectLogicInput(w, led, 0); // on the evaluation list again
        sw->setState(true);
        EXPECT_EQ(circuit->getObjectCount(), 1);
        // The LED goes while it is listed for evaluation and linked.
    }
    EXPECT_EQ(w->getReaderCount(), 2) << "the switch and the registered clock stay";
    ASSERT_GT(circuit->getEvaluationCount(), 0);
    // The place of a destroyed element is set to null and not closed up, so the list can still
    // have a length while an entry is empty. The step below has to pass over it.
    EXPECT_EQ(circuit->getEvaluationEntry(0), nullptr);
    circuit->step();
    circuit->update(0.01);
    // The LED was destroyed before an update could run, so nothing may reach its owner.
    EXPECT_TRUE(owner.heard.empty());

    // A registered element deleted directly leaves the object and clock lists.
    QelClock* loose = new QelClock(circuit);
    circuit->addObject(loose);
    EXPECT_EQ(circuit->getObjectCount(), 2);
    EXPECT_EQ(circuit->getClockCount(), 2);
    // Goes past the reference the circuit holds. The element's destructor therefore has to take it
    // off both lists itself, or the circuit would later step or release freed memory.
    delete loose;
    EXPECT_EQ(circuit->getObjectCount(), 1);
    EXPECT_EQ(circuit->getClockCount(), 1);
    // The remaining element's stored index still matches its place in the list.
    EXPECT_EQ(circuit->getObject(0)->getObjectIndex(), 0);
    circuit->step();
}

TEST(QelLogic, DestroyedWireAndCircuitLeaveNoDanglingPointer)
{
    // Declared outside the block so that both elements outlive the circuit, which is released at
    // the closing brace.
    qel_refptr<QelLED> survivor;
    qel_refptr<QelClock> clock;
    {
        qel_refptr<QelLogic> circuit = new QelLogic();
        QelLogicConnection* keep = circuit->createConnection();
        QelLogicConnection* w = circuit->createConnection();
        survivor = new QelLED(circuit);
        survivor->setOwner(new Owner()); // never delivered: freed below
        clock = new QelClock(circuit);
        circuit->addObject(clock);
        connectLogicInput(w, survivor, 0);
        circuit->destroyConnection(w);
        EXPECT_EQ(survivor->getSlot(0).connection, nullptr);
        // The wire made first keeps index 0 after the second one is destroyed.
        EXPECT_EQ(keep->getConnectionIndex(), 0);
        EXPECT_EQ(circuit->getConnectionCount(), 1);
        connectLogicInput(keep, survivor, 0);
        circuit->step();
        // The wire has no driver and gives the LED nothing to show, yet the LED waits on the
        // update list. The circuit is torn down in just this state, with a pending update, a
        // linked wire and a registered clock.
        EXPECT_TRUE(survivor->isInUpdateList());
    }
    // The circuit went first; both elements are still usable and destroyable.
    EXPECT_EQ(survivor->getCircuit(), nullptr);
    // The circuit's end resets what the elements stored about it: the circuit and wire pointers
    // become null, the update flag is cleared and the list indexes go to -1.
    EXPECT_EQ(survivor->getSlot(0).connection, nullptr);
    EXPECT_FALSE(survivor->isInUpdateList());
    EXPECT_EQ(clock->getClockIndex(), -1);
    EXPECT_EQ(clock->getObjectIndex(), -1);
    // With neither circuit nor wire there is nothing to drive or list, and the call still has to
    // work.
    clock->setOutput(true);
    delete survivor->getOwner();
    // An element does not own its owner, so the test frees it and then clears the pointer before
    // using the LED again.
    survivor->setOwner(nullptr);
    // Without a circuit there is no update list to join; the call must not follow the null circuit
    // pointer.
    survivor->queueUpdate();
    survivor = nullptr;
    clock = nullptr;
}

TEST(QelLogic, CircuitReleasesRegisteredElements)
{
    int alive = 0;
    // Counts live instances through its constructor and destructor, so a leaked reference shows as
    // a count above 0 at the end.
    struct Counted : QelLogicNot {
        int* alive;
        Counted(QelLogic* c, int* a) : QelLogicNot(c), alive(a) { ++*alive; }
        ~Counted() override { --*alive; }
    };
    {
        qel_refptr<QelLogic> circuit = new QelLogic();
        // No reference is kept here, so the circuit's is the only one and its release destroys the
        // element.
        circuit->addObject(new Counted(circuit, &alive));
        Counted* second = new Counted(circuit, &alive);
        circuit->addObject(second);
        // Adding an element twice neither lists it twice nor takes a second reference. An extra
        // reference would leave alive at 1 once the circuit is gone.
        circuit->addObject(second);
        EXPECT_EQ(circuit->getObjectCount(), 2);
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
}

// Each kind's stored record, byte for byte, and its reading back.
TEST(QelLogic, StateRecordsAreByteExactAndReadBack)
{
    qel_refptr<QelLogic> circuit = new QelLogic();
    // Writes into a fresh stream each time, so the bytes returned belong to one record; write
    // returns 0 on success.
    auto record = [](QelLogicObject* o) {
        qel_refptr<CMemoryStream> s = new CMemoryStream();
        EXPECT_EQ(o->write(s, 0, 0), 0);
        return bytesOf(*s);
    };
    using B = std::vector<uint8_t>;

    qel_refptr<QelLogicNot> inv = new QelLogicNot(circuit);
    qel_refptr<QelLogicGatter> gate = new QelLogicGatter(circuit, 1);
    // Inverter and gate keep no state and write nothing at all, not even the version word that the
    // other kinds begin with.
    EXPECT_EQ(record(inv), B{});
    EXPECT_EQ(record(gate), B{});

    qel_refptr<QelFlipFlop> ff = new QelFlipFlop(circuit);
    ff->setState(-2);
    // A version word of 0 and then the state, both 32 bits with the low byte first; -2 is
    // 0xFFFFFFFE and so begins with FE.
    EXPECT_EQ(record(ff), (B{0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));

    qel_refptr<QelSwitch> sw = new QelSwitch(circuit);
    sw->setState(true);
    EXPECT_EQ(record(sw), (B{0, 0, 0, 0, 1, 0, 0, 0}));

    qel_refptr<QelClock> clock = new QelClock(circuit);
    clock->setPeriod(300);
    clock->setPhase(-3);
    clock->setOnTime(7);
    clock->setOutput(true);
    // The order is version, output, period, phase, onTime. 300 is 0x012C, stored as 2C 01 00 00,
    // and -3 is stored as FD FF FF FF.
    EXPECT_EQ(record(clock), (B{0, 0, 0, 0, 1, 0, 0, 0, 0x2C, 1, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0}));

    // Reading ignores the version word; switch, flip-flop and clock drive
    // their restored output, the LED does not.
    QelLogicConnection* w = circuit->createConnection();
    auto load = [](QelLogicObject* o, const B& bytes) {
        // The cast is there because the constructor takes a pointer to mutable bytes; the stream
        // is only read from here.
        qel_refptr<CMemoryStream> s = new CMemoryStream(const_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), false);
        return o->read(s, 0, 0);
    };
    qel_refptr<QelClock> clock2 = new QelClock(circuit);
    connectLogicInput(w, clock2, 0);
    EXPECT_EQ(load(clock2, B{9, 9, 9, 9, 1, 0, 0, 0, 0x2C, 1, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0}), 0);
    EXPECT_TRUE(clock2->getOutput());
    EXPECT_EQ(clock2->getPeriod(), 300);
    EXPECT_EQ(clock2->getPhase(), -3);
    EXPECT_EQ(clock2->getOnTime(), 7);
    // The restored output reaches the wire during read, with no step in between.
    EXPECT_EQ(w->getValue(), 1);

    qel_refptr<QelFlipFlop> ff2 = new QelFlipFlop(circuit);
    EXPECT_EQ(load(ff2, record(ff)), 0);
    EXPECT_EQ(ff2->getState(), -2);
    EXPECT_EQ(ff2->getSlot(2).value, -2);

    qel_refptr<QelSwitch> sw2 = new QelSwitch(circuit);
    // Any nonzero word reads as on, and it is driven as 1, not as the stored 5.
    EXPECT_EQ(load(sw2, B{0, 0, 0, 0, 5, 0, 0, 0}), 0);
    EXPECT_TRUE(sw2->getState());
    EXPECT_EQ(sw2->getSlot(0).value, 1);

    qel_refptr<QelLED> led = new QelLED(circuit);
    EXPECT_EQ(record(led), (B{0, 0, 0, 0, 0, 0, 0, 0}));
    // The word is 256, whose bit 0 is clear. A stored state is tested against 0, unlike a wire
    // value, so the LED is lit, and it is written back as 1.
    EXPECT_EQ(load(led, B{0, 0, 0, 0, 0, 1, 0, 0}), 0);
    EXPECT_TRUE(led->isLit());
    EXPECT_EQ(record(led), (B{0, 0, 0, 0, 1, 0, 0, 0}));
}

TEST(QelLogic, TruncatedStateRecordKeepsTheStateAndFails)
{
    testsupport::LogCapture log;
    qel_refptr<QelLogic> circuit = new QelLogic();
    qel_refptr<QelClock> clock = new QelClock(circuit);
    clock->setPeriod(40);
    // 12 of the 20 bytes a clock needs: version, output and period are there, phase and onTime are
    // not. Period and output have to stay as they were, so read may store nothing until the whole
    // record has arrived.
    uint8_t bytes[12] = {0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    qel_refptr<CMemoryStream> s = new CMemoryStream(bytes, sizeof bytes, false);
    EXPECT_NE(clock->read(s, 0, 0), 0);
    EXPECT_EQ(clock->getPeriod(), 40);
    EXPECT_FALSE(clock->getOutput());
    qel_refptr<CMemoryStream> empty = new CMemoryStream();
    qel_refptr<QelSwitch> sw = new QelSwitch(circuit);
    EXPECT_NE(sw->read(empty, 0, 0), 0);
    EXPECT_FALSE(sw->getState());
    // One line in the log for each of the two failed reads.
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST(QelLogic, TypeNames)
{
    qel_refptr<QelLogic> circuit = new QelLogic();
    // The base class can be created by itself and answers with its fallback name.
    qel_refptr<QelLogicObject> base = new QelLogicObject(circuit);
    qel_refptr<QelLogicObject> kinds[] = {new QelLogicNot(circuit), new QelFlipFlop(circuit), new QelLED(circuit),
                                          new QelSwitch(circuit), new QelClock(circuit)};
    EXPECT_EQ(name(base), "UnknownLogicObject");
    const char* expected[] = {"Not", "FlipFlop", "LED", "Switch", "Clock"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(name(kinds[i]), expected[i]);
}

TEST(QelLogic, ElementListsGiveBackLargeStorage)
{
    qel_refptr<QelLogic> circuit = new QelLogic();
    QelLogicConnection* w = circuit->createConnection();
    std::vector<qel_refptr<QelLED>> leds;
    for (int i = 0; i < 20000; ++i) {
        leds.push_back(new QelLED(circuit));
        leds.back()->markForEvaluation();
    }
    // The list grows past the number of entries it may keep. The step that empties it also cuts
    // the storage back to that number, so one large burst does not hold its memory for the rest of
    // the circuit's life.
    EXPECT_GT(circuit->getEvaluationCapacity(), QelLogic::kKeptListEntries);
    circuit->step();
    EXPECT_EQ(circuit->getEvaluationCapacity(), QelLogic::kKeptListEntries);
    EXPECT_EQ(w->getReaderCount(), 0);
}

} // namespace
