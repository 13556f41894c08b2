// A mod runtime that records what the start-up hands it ("mod <jar>",
// "path <entry>", "start", "clearVM") and, when started, gives each mod the
// interface the test chose for its init class, as a mod's init would.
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
        }
        return starts;
    }
    void clearVM() override { calls.push_back("clearVM"); }

    bool starts = true;
    std::vector<std::string> calls;
    std::vector<qel_refptr<Orbendal::CJavaRuntimeMod>> mods;
    // By init class: the interface its init registers.
    std::map<std::string, qel_refptr<Orbendal::CModInterface>> interfaces;
};

// Installs the runtime for a scope.
struct ModRuntimeScope {
    explicit ModRuntimeScope(Orbendal::CModRuntime* runtime) { Orbendal::installModRuntime(runtime); }
    ~ModRuntimeScope() { Orbendal::installModRuntime(nullptr); }
    ModRuntimeScope(const ModRuntimeScope&) = delete;
    ModRuntimeScope& operator=(const ModRuntimeScope&) = delete;
};

} // namespace testsupport
