/*
 * Holds the installed runtime and the fault teller in function-local statics reached by reference,
 * so a call made during another file's static initialisation still finds the teller constructed.
 */
#include "ModRuntime.h"

#include "core/MessageBox.h"

namespace Orbendal {

namespace {

CModRuntime*& runtimeSlot()
{
    static CModRuntime* runtime = nullptr;
    return runtime;
}

ModFaultTeller& tellerSlot()
{
    static ModFaultTeller teller;
    return teller;
}

} // namespace

void installModFaultTeller(ModFaultTeller teller) { tellerSlot() = std::move(teller); }

void tellModFault(const CQelString& text)
{
    // An empty std::function tests false, so installing {} brings back the message box.
    if (const ModFaultTeller& teller = tellerSlot())
        teller(text);
    else
        showMessageBox(text, CQelString(u"Orbendal"));
}

void installModRuntime(CModRuntime* runtime) { runtimeSlot() = runtime; }

CModRuntime* getModRuntime() { return runtimeSlot(); }

} // namespace Orbendal
