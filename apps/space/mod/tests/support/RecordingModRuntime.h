// A mod runtime that records what the start-up hands it ("mod <jar>",
// "path <entry>", "start", "clearVM") and, when started, gives each mod the
// interface the test chose for its init class, as a mod's init would (or
// the fault the test chose, as a runtime that could not start the mod).
//
//   testsupport::RecordingModRuntime runtime;
//   runtime.interfaces["my.Init"] = myInterface;
//   testsupport::ModRuntimeScope scope(&runtime);
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ModControl.h"
#include "ModHooks.h"
#include "ModRuntime.h"
#include "core/RefPtr.h"
#include "text/TextConvert.h"

namespace testsupport {

class RecordingModRuntime : public Orbendal::CModRuntime {
public:
    void addMod(Orbendal::CJavaRuntimeMod* mod) override
    {
        calls.push_back("mod " + toUtf8(mod->getJarPath()));
        // A mod's further archives load with it, in its own loader.
        for (const CQelString& library : mod->getLibraries())
            calls.push_back("path " + toUtf8(library));
        mods.emplace_back(mod);
    }
    void addClassPath(const CQelString& path) override { calls.push_back("path " + toUtf8(path)); }
    bool start() override
    {
        calls.push_back("start");
        for (const qel_refptr<Orbendal::CJavaRuntimeMod>& mod : mods) {
            const auto found = interfaces.find(toUtf8(mod->getInitClass()));
            if (found != interfaces.end())
                mod->setInterface(found->second.get());
            const auto fault = faults.find(toUtf8(mod->getInitClass()));
            if (fault != faults.end())
                mod->setFault(fromUtf8(fault->second));
        }
        return starts;
    }
    void clearVM() override { calls.push_back("clearVM"); }

    bool starts = true;
    std::vector<std::string> calls;
    std::vector<qel_refptr<Orbendal::CJavaRuntimeMod>> mods;
    // By init class: the interface its init registers.
    std::map<std::string, qel_refptr<Orbendal::CModInterface>> interfaces;
    // By init class: why the mod did not start, as a runtime tells it.
    std::map<std::string, std::string> faults;
};

// Installs the runtime for a scope.
struct ModRuntimeScope {
    explicit ModRuntimeScope(Orbendal::CModRuntime* runtime) { Orbendal::installModRuntime(runtime); }
    ~ModRuntimeScope() { Orbendal::installModRuntime(nullptr); }
    ModRuntimeScope(const ModRuntimeScope&) = delete;
    ModRuntimeScope& operator=(const ModRuntimeScope&) = delete;
};

} // namespace testsupport
