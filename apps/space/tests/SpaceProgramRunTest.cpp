// The program `space` run to its end with SDL's dummy driver: under a German
// locale the environment names it reports that locale and still writes its
// numbers with a decimal point (it never changes the C library's locale).
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/SpaceRun.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

#ifdef ORB_SPACE_PROGRAM
TEST(SpaceProgramRun, NumbersKeepTheDecimalPointUnderAGermanLocale)
{
    testsupport::TempFolder home;
    testsupport::TempFolder locales;
    // The locale is built into a temporary folder, whatever the machine has generated.
    const testsupport::ProgramRun made =
        testsupport::runProcess({"localedef", "-i", "de_DE", "-f", "UTF-8", locales.file("de_DE.UTF-8")});
    ASSERT_TRUE(made.exited && made.exitStatus <= 1) << "localedef and the de_DE definition (Debian package locales) "
                                                        "are needed";
    const testsupport::ProgramRun run = spacetest::runSpace(
        {"--frames", "5"},
        spacetest::environmentIn(home.path(), {"DISPLAY", "LANG", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC"},
                                 {"SDL_VIDEODRIVER=dummy", "LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8",
                                  "LOCPATH=" + locales.path()}));
    ASSERT_TRUE(run.exited) << run.output << run.errors;
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("Load Locale: de_DE.UTF-8\n"), std::string::npos) << run.output;
    // The load-time summary at the end: every figure in the C form.
    const size_t summary = run.output.find("Total Time:");
    ASSERT_NE(summary, std::string::npos) << run.output;
    const std::string tail = run.output.substr(summary);
    const std::regex figure(R"(Loading: ([0-9.,e+-]+))");
    int figures = 0;
    bool point = false;
    for (auto it = std::sregex_iterator(tail.begin(), tail.end(), figure); it != std::sregex_iterator(); ++it) {
        const std::string value = (*it)[1];
        EXPECT_EQ(value.find(','), std::string::npos) << value;
        point = point || value.find('.') != std::string::npos;
        ++figures;
    }
    EXPECT_EQ(figures, 3) << tail;
    EXPECT_TRUE(point) << "no figure with a fraction:\n" << tail;
}
#endif
