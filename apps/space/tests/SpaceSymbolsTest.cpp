// The symbol table of the built program against the registration tables:
// every built row has exactly one class creator, CCreateClass_<name>, in the
// program (a second one would be a second registration of the row's class).
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "../game/tests/support/RegistrationTable.h"
#include "system/TestProcesses.h"

namespace {

#ifdef ORB_SPACE_PROGRAM

// Creator symbols of the program by the name after "CCreateClass_".
std::map<std::string, int> creatorSymbols()
{
    std::string listing;
    EXPECT_EQ(testsupport::runTool({"nm", "-C", "--defined-only", ORB_SPACE_PROGRAM}, &listing), 0);
    std::map<std::string, int> symbols;
    static const std::regex creator(R"(CCreateClass_([A-Za-z0-9_]+)$)");
    std::istringstream lines(listing);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line))
        if (std::regex_search(line, match, creator))
            ++symbols[match[1].str()];
    return symbols;
}

TEST(SpaceSymbols, EveryBuiltTableRowHasOneCreatorSymbol)
{
    const std::map<std::string, int> symbols = creatorSymbols();
    // Registrations the linker kept: the framework's own are always there.
    ASSERT_EQ(symbols.count("DataContainer"), 1u) << "the program lists no creator symbols";
    for (const char* name : {"classes", "modules", "events"}) {
        const gametest::RegistrationTable table = gametest::loadRegistrationTable(name);
        for (const gametest::RegistrationRow& row : table.rows) {
            if (row.isPending())
                continue;
            auto found = symbols.find(row["name"]);
            EXPECT_EQ(found == symbols.end() ? 0 : found->second, 1)
                << name << ".tsv:" << row.line << " CCreateClass_" << row["name"];
        }
    }
}

#endif

} // namespace
