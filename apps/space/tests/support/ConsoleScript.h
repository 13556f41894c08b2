// The console script in tests: a script compiled against the console's
// bindings, a line run on it, and a game target installed for a scope.
//
//   qel_refptr<CCommandLineSystem> system = spacetest::compiledConsole(source);
//   spacetest::TargetScope scope(&target);
//   spacetest::runConsoleLine(*system, "god");
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ConsoleBindings.h"
#include "compiler/World.h"
#include "core/RefPtr.h"
#include "script/CommandLineSystem.h"
#include "text/TextConvert.h"

namespace spacetest {

// The game target of the console while it lives.
struct TargetScope {
    explicit TargetScope(CConsoleGameTarget* target) { setConsoleGameTarget(target); }
    ~TargetScope() { setConsoleGameTarget(nullptr); }
    TargetScope(const TargetScope&) = delete;
    TargetScope& operator=(const TargetScope&) = delete;
};

// The source compiled with the bindings declared; a compiler error fails
// the test.
inline qel_refptr<CCommandLineSystem> compiledConsole(const std::string& source)
{
    qel_refptr<CCommandLineSystem> system = CCommandLineSystem::fromText(fromUtf8(source));
    EXPECT_EQ(registerConsoleBindings(system->getUnit(), system->getForeignTable()), 0);
    const int32_t error = system->compileScript();
    EXPECT_EQ(error, 0) << (system->getWorld() ? toUtf8(system->getWorld()->m_lastErrorMessage) : std::string());
    return system;
}

// Runs the line as the console does; it must print nothing (no error).
inline void runConsoleLine(CCommandLineSystem& system, const char* line)
{
    EXPECT_EQ(toUtf8(system.execute(fromUtf8(line))), "") << line;
}

} // namespace spacetest
