#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/ClassTableAudit.h"
#include "support/RegistrationTable.h"

// The rows of the class table that the application's library registers
// (its records); the game's tests audit the rest.
TEST(ApplicationClassTable, TheApplicationsRowsAreRegisteredAsTabled)
{
    const gametest::RegistrationTable table = gametest::loadRegistrationTable("classes");
    const gametest::ClassAuditReport report =
        gametest::auditClassTable(table, {"orb_application"}, gametest::classTableLibraries());
    EXPECT_GE(report.checked, 5);
}
