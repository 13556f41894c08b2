// Entity classes built from their stored form, against a reference in the
// same run:
//   from_files  100 entity class files of 50 modules each (a float, a text,
//               an input linked to the previous module's output, a pointer to
//               the first module), each read from disk and built into a live
//               class through the store and the linker, against the same 100
//               classes built directly in code (modules constructed, values
//               set, inputs and pointers assigned: no descriptions, no links)
//               (ratio); ratio_parse is reading the files alone against the
//               whole run (the part of it that is parsing)
// Every built class is checked: its last module reads the whole chain.
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <string>
#include <vector>

#include "entity/EntityClass.h"
#include "io/ObjectFile.h"
#include "io/ValueText.h"
#include "modul/EntityModul.h"
#include "modul/Value.h"
#include "server/ServerCore.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/Descriptions.h"
#include "store/EntityClassFactory.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "system/TempFolder.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"

namespace {

using namespace QelGame;

// The file count, the loop bound on both sides and the item count given to the report, so the
// reported times are per class.
constexpr int kClasses = 100;
// Also the length of the chain. With 50 modules, reading the last one makes 50 nested getValue
// calls.
constexpr int kModuls = 50;
constexpr int kBenchModulCode = 7791001;

// Out gives Gain plus what In reads.
class BenchChainModul : public EntityModul, public IValue<float> {
public:
    explicit BenchChainModul(EntityClass* owner) : EntityModul(owner) {}
    SCode GetTypeCode() override { return SCode(kBenchModulCode); }
    CQelString getClassName() override { return CQelString(u"BenchChainModul"); }
    // The names given here are the ones makeStoredClass looks up with findProperty. It uses the
    // cast results without a null check, so renaming a property or changing its kind here must be
    // matched there.
    void describeProperties(CEntityModulDescOperator* op, int flags) override
    {
        EntityModul::describeProperties(op, flags);
        op->setParent(u"EntityModul");
        op->addProperty(u"Gain", new CUniversalVarAccessTemplate<float>(&gain), u"0.000000");
        op->addProperty(u"Label", new CUniversalVarAccessTemplate<CQelString>(&label), u"");
        op->addInput(u"In", new CUniversalIVarAccessTemplate<float>(&in, op->getEntity()), u"0");
        op->addSource(u"Out", new CUniversalIVarSourceAccessTemplate<float>(this));
        op->addPointerProperty(u"First", new CUniversalPointerSourceAccessTemplate<EntityModul>(&first),
                               u"BenchChainModul");
    }
    // Recursion runs back along the inputs until a module without one, which adds 0. With gains 0,
    // 0.5 and 1 in modules 0 to 2, module 2 gives 1 + 0.5 + 0 = 1.5. A cycle of inputs would never
    // end.
    float getValue(Entity* context) override { return gain + (in ? in->getValue(context) : 0); }

    float gain = 0;
    CQelString label;
    IValue<float>* in = nullptr;
    EntityModul* first = nullptr;
};

// The code has to equal the one GetTypeCode returns, and makeStoredClass finds the description by
// the same code.
QEL_REGISTER_MODUL_CLASS(BenchChainModul, SCode(kBenchModulCode), 1);

// Plain classes; the first module stands for the movement module.
class BenchClassFactory : public EntityClassFactory {
public:
    EntityClass* createEntityClass(ServerCore* server) override { return new EntityClass(server, CQelString()); }
    EntityModul* getMovement(EntityClass* entityClass) override { return entityClass->getModul(0); }
    void setDefaultMovement(EntityClass*) override {}
};

CQelString modulName(int m)
{
    CQelString name(u"M");
    appendInt(name, m);
    return name;
}

CQelString className(int c)
{
    CQelString name(u"BenchClass");
    appendInt(name, c);
    return name;
}

// Gains repeat every seven modules: module 8 gives 8 % 7 = 1, so 0.5. Being multiples of one half,
// they and their small sums are exact in float, which is why the results can be compared with ==.
float gainOf(int m) { return static_cast<float>(m % 7) * 0.5f; }

// The stored class c: module m reads module m - 1 and points at module 0.
qel_refptr<GameEntityInstance> makeStoredClass(EntityGeneralStore* store, int c)
{
    qel_refptr<EntityClassDesc> description = store->findType(SCode(kBenchModulCode));
    qel_refptr<GameEntityInstance> stored(new GameEntityInstance());
    stored->setID(createCode());
    stored->setName(className(c));
    std::vector<EntityModulInstance*> moduls;
    for (int m = 0; m < kModuls; ++m) {
        qel_refptr<EntityModulInstance> instance(
            dynamic_cast<EntityModulInstance*>(EntityClassInstance::createInstanceForDescription(description.get())));
        instance->setModulName(modulName(m));
        instance->setEntityInstance(stored.get());
        // Property values are stored as text, so the gain is formatted here, while buildInCode
        // assigns the float directly.
        dynamic_cast<EntityModulNormalProperty*>(instance->findProperty(u"Gain"))->setValue(floatToString(gainOf(m)));
        dynamic_cast<EntityModulNormalProperty*>(instance->findProperty(u"Label"))->setValue(modulName(m));
        if (m > 0) {
            auto* in = dynamic_cast<EntityModulNormalProperty*>(instance->findProperty(u"In"));
            // A link names its source by the ID of the previous module's Out property, not by a
            // pointer. moduls.back() is still the previous module because this instance is
            // appended only at the end of the pass. Module 0 gets no link and keeps its default
            // input.
            in->setIValueType(ivLink);
            in->setSource(dynamic_cast<EntityModulIDProperty*>(moduls.back()->findProperty(u"Out"))->getID());
        }
        // Module 0 is skipped because the list is still empty on the first pass; its pointer to
        // itself is set after the loop.
        if (!moduls.empty())
            dynamic_cast<EntityModulIDSourceProperty*>(instance->findProperty(u"First"))->setID(moduls[0]->getID());
        // The local reference ends with each pass, so the raw pointers in moduls rely on the
        // stored class holding the instances.
        stored->pushBackModul(instance.get());
        moduls.push_back(instance.get());
    }
    dynamic_cast<EntityModulIDSourceProperty*>(moduls[0]->findProperty(u"First"))->setID(moduls[0]->getID());
    return stored;
}

// The same class in code.
qel_refptr<EntityClass> buildInCode(ServerCore* server, int c)
{
    qel_refptr<EntityClass> cls(new EntityClass(server, className(c)));
    BenchChainModul* previous = nullptr;
    BenchChainModul* first = nullptr;
    for (int m = 0; m < kModuls; ++m) {
        auto* modul = new BenchChainModul(cls.get());
        modul->gain = gainOf(m);
        modul->label = modulName(m);
        // Null for module 0, which ends the chain; for the others the module pointer converts to
        // its IValue<float> base.
        modul->in = previous;
        // Module 0 ends up pointing at itself, as in the stored form, so both builds have the same
        // shape.
        if (!first)
            first = modul;
        modul->first = first;
        modul->setName(modulName(m));
        cls->addModul(modul);
        previous = modul;
    }
    return cls;
}

// Seven gains sum to 10.5. Modules 0 to 48 make seven full rounds, 73.5, and module 49 adds 0, so
// the result is 73.5.
float expectedLast()
{
    float sum = 0;
    for (int m = 0; m < kModuls; ++m)
        sum += gainOf(m);
    return sum;
}

// What a built class gives at its last module, -1 when its shape is wrong.
float readLast(EntityClass* cls)
{
    // The count is checked before the last module is fetched. As no gain is negative, -1 cannot be
    // mistaken for a real sum.
    if (!cls || cls->getModulCount() != kModuls)
        return -1;
    auto* last = dynamic_cast<BenchChainModul*>(cls->getModul(kModuls - 1));
    if (!last || last->first != cls->getModul(0))
        return -1;
    // A null context is enough here because getValue only passes it down the chain.
    return last->getValue(nullptr);
}

// Returns null when the file does not load or holds an object of another type.
qel_refptr<GameEntityInstance> loadClass(const CQelString& path)
{
    CQelOB* object = nullptr;
    if (loadObjectFromXMLFile(path, nullptr, &object) != 0)
        return nullptr;
    auto* counted = dynamic_cast<ReferenceQelOB*>(object);
    // Keeps a counted object alive through the second cast and frees it if that cast fails. An
    // object that is not counted leaves this empty and is deleted by hand below.
    qel_refptr<ReferenceQelOB> hold(counted);
    if (!counted)
        delete object;
    return qel_refptr<GameEntityInstance>(dynamic_cast<GameEntityInstance*>(counted));
}

void BM_EntityClassesFromFiles_vs_code(benchmark::State& state)
{
    QuietLog quiet;
    EntityGeneralStore* store = EntityGeneralStore::getInstance();
    // Has to come before makeStoredClass, which looks up the module's description in the store.
    store->describeRegisteredModulsDetached();
    BenchClassFactory factory;
    EntityClassFactory* previousFactory = store->getClassFactory();
    // The store now points at a local object, so the previous factory must be put back on every
    // way out of this function.
    store->setClassFactory(&factory);

    testsupport::TempFolder folder;
    std::vector<CQelString> paths;
    for (int c = 0; c < kClasses; ++c) {
        paths.push_back(folder.wide("class" + std::to_string(c) + ".xmlentity"));
        // Files are written once, before the timed loop, so saving is not part of any figure.
        if (saveObjectToXMLFile(paths.back(), makeStoredClass(store, c).get()) != 0) {
            state.SkipWithError("a class file could not be written");
            store->setClassFactory(previousFactory);
            return;
        }
    }

    const float expected = expectedLast();
    PairTimer timer;
    double parseTime = 0;
    bool right = true;
    for (auto _ : state) {
        // Each iteration gets a new server. The vectors of built classes live in inner scopes, so
        // they are released before the server they were built with.
        ServerCore server;
        {
            std::vector<qel_refptr<EntityClass>> built;
            timer.ours += PairTimer::time([&] {
                for (int c = 0; c < kClasses; ++c) {
                    qel_refptr<GameEntityInstance> stored = loadClass(paths[static_cast<size_t>(c)]);
                    // The name is read only if the load succeeded. A null class in the list is
                    // caught by readLast, which gives -1.
                    built.push_back(store->createEntityClass(&server, stored.get(), stored ? stored->getName()
                                                                                           : CQelString()));
                }
            });
            // Checks run outside the timed part, and one failure keeps the flag false for the rest
            // of the run.
            for (const qel_refptr<EntityClass>& cls : built)
                right = right && readLast(cls.get()) == expected;
        }
        {
            std::vector<qel_refptr<EntityClass>> built;
            timer.ref += PairTimer::time([&] {
                for (int c = 0; c < kClasses; ++c)
                    built.push_back(buildInCode(&server, c));
            });
            for (const qel_refptr<EntityClass>& cls : built)
                right = right && readLast(cls.get()) == expected;
        }
        {
            std::vector<qel_refptr<GameEntityInstance>> parsed;
            // A separate pass that loads the same files without building classes. The results are
            // kept so that their shape can be checked after timing.
            parseTime += PairTimer::time([&] {
                for (const CQelString& path : paths)
                    parsed.push_back(loadClass(path));
            });
            for (const qel_refptr<GameEntityInstance>& stored : parsed)
                right = right && stored && stored->getModulCount() == kModuls;
        }
    }
    store->setClassFactory(previousFactory);
    if (!right)
        state.SkipWithError("a built class does not read its chain");
    timer.report(state, kClasses);
    // If loading takes 30 ms and the whole run 40 ms, this reports 0.75. The test avoids dividing
    // by zero when nothing was timed.
    state.counters["ratio_parse"] = timer.ours > 0 ? parseTime / timer.ours : 0;
}
BENCHMARK(BM_EntityClassesFromFiles_vs_code)->Unit(benchmark::kMillisecond);

} // namespace
