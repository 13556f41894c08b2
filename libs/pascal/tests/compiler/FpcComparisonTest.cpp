// The corpus of programs in the subset shared with Free Pascal runs on our
// compiler and machine and as fpc binaries; the outputs agree when numbers
// are compared at 6 significant digits. Expected-failure programs check the
// exact message and code. Without fpc the comparison is skipped.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "CompilerTestSupport.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

using namespace pascaltest;

namespace {

// Finds the corpus from the environment first and from this source's own path otherwise. Neither
// way checks that the folder exists; corpusFiles returns an empty list when it cannot be opened.
std::string corpusFolder()
{
    // ORB_TEST_DATA names libs/pascal/tests/data when CTest runs the tests.
    if (const char* data = std::getenv("ORB_TEST_DATA")) {
        // The last path component is cut off and replaced, so tests/data becomes
        // tests/compiler/corpus. The variable must not end in a slash, or only that slash would be
        // cut off.
        const std::string folder = data;
        return folder.substr(0, folder.find_last_of('/')) + "/compiler/corpus";
    }
    // The path is the one the compiler was given. If that is relative, it leads to the corpus only
    // from the matching working directory.
    std::string file = __FILE__;
    return file.substr(0, file.find_last_of('/')) + "/corpus";
}

using testsupport::readFile;

// Splits at line feeds and drops them. A final line feed adds no empty line, so "a\nb\n" gives two
// entries, and an empty text gives none.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line))
        out.push_back(line);
    return out;
}

// Runs the program with the arguments (no shell); standard input from the
// file when one is named.
testsupport::ProgramRun run(const std::vector<std::string>& argv, const std::string& input = "")
{
    testsupport::RunOptions options;
    options.input = input;
    // Keeps the error stream out of the output, so that only what a program writes to standard
    // output is compared.
    options.errors = testsupport::RunOptions::Errors::apart;
    return testsupport::runProcess(argv, options);
}

// Asks fpc for its version, which needs no source file. Any exit status other than 0 counts as
// absent.
bool fpcPresent() { return run({"fpc", "-iV"}).exitStatus == 0; }

// Splits at white space, so differences in blanks and line ends do not count. Free Pascal pads
// real numbers with blanks that our machine need not print.
std::vector<std::string> tokens(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream s(text);
    std::string t;
    while (s >> t)
        out.push_back(t);
    return out;
}

// Numbers agree at 6 significant digits; everything else exactly.
bool sameToken(const std::string& a, const std::string& b)
{
    // Settles words and equal integers without reading them as numbers.
    if (a == b)
        return true;
    char* endA = nullptr;
    char* endB = nullptr;
    const double x = std::strtod(a.c_str(), &endA);
    const double y = std::strtod(b.c_str(), &endB);
    // Both tokens must be numbers from start to end. A rest such as the x in 12x leaves the end
    // pointer short of the terminator, and a token with no number at all leaves it at the start.
    if (*endA != 0 || *endB != 0 || endA == a.c_str() || endB == b.c_str())
        return false;
    // Both values are printed in the same form and compared as text, so 0.333333333 and
    // 3.33333E-001 both become 0.333333. Integers fall under the rule too: 1234567 and 1234568
    // both become 1.23457e+06.
    char fa[64], fb[64];
    std::snprintf(fa, sizeof fa, "%.6g", x);
    std::snprintf(fb, sizeof fb, "%.6g", y);
    return std::string(fa) == fb;
}

// With wanted set it returns the .pas files that start with the prefix, otherwise those that do
// not. The two tests pass the same prefix and so divide the corpus without overlap.
std::vector<std::string> corpusFiles(const std::string& prefix, bool wanted)
{
    std::vector<std::string> files;
    DIR* dir = opendir(corpusFolder().c_str());
    if (!dir)
        return files;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        // The length check comes first because substr would throw on a name shorter than the
        // suffix. Searching backwards from position 0 is a test for the start of the name.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".pas" && (name.rfind(prefix, 0) == 0) == wanted)
            files.push_back(name);
    }
    closedir(dir);
    // The directory is read in no fixed order; sorting makes runs and their failures repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST(PascalFpcComparison, CorpusAgreesWithFreePascal)
{
    const std::vector<std::string> programs = corpusFiles("fail_", false);
    // An empty corpus is excused only when the variable is not set. With it set, the size check
    // below fails, so a misplaced corpus does not pass as a skipped test.
    if (programs.empty() && !std::getenv("ORB_TEST_DATA"))
        GTEST_SKIP() << "the corpus is found through ORB_TEST_DATA (set by CTest)";
    ASSERT_GE(programs.size(), 5u);
    if (!fpcPresent())
        GTEST_SKIP() << "fpc is not installed";
    // Lives outside the loop, as all programs put their binaries and unit files here.
    testsupport::TempFolder folder;
    const std::string work = folder.path();
    ASSERT_FALSE(work.empty());
    for (const std::string& name : programs) {
        SCOPED_TRACE(name);
        const std::string source = corpusFolder() + "/" + name;
        const std::string base = name.substr(0, name.size() - 4);
        const std::string inputFile = corpusFolder() + "/" + base + ".in";
        // An input file is optional. Where one exists, our machine gets it as lines and the fpc
        // binary as its standard input, so both read the same data.
        const bool hasInput = access(inputFile.c_str(), R_OK) == 0;

        RunResult ours = runProgram(readFile(source), hasInput ? lines(readFile(inputFile)) : std::vector<std::string>{});
        ASSERT_EQ(ours.error, 0);
        EXPECT_TRUE(ours.finished) << ours.machineError;

        // Executable and intermediate files are directed to the temporary folder, which keeps the
        // corpus folder free of them. The -v0 option silences the compiler's messages.
        const testsupport::ProgramRun compiled =
            run({"fpc", "-v0", "-FE" + work, "-FU" + work, "-o" + folder.file(base), source});
        ASSERT_EQ(compiled.exitStatus, 0) << compiled.output << compiled.errors;
        const testsupport::ProgramRun theirs = run({folder.file(base)}, hasInput ? inputFile : "");
        ASSERT_EQ(theirs.exitStatus, 0) << theirs.errors;
        const std::vector<std::string> expected = tokens(theirs.output);
        const std::vector<std::string> actual = tokens(ours.output);
        // Fatal, because the loop below indexes both lists with one counter.
        ASSERT_EQ(actual.size(), expected.size()) << ours.output;
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(sameToken(actual[i], expected[i])) << actual[i] << " vs " << expected[i];
    }
}

TEST(PascalFpcComparison, ExpectedFailures)
{
    const std::vector<std::string> programs = corpusFiles("fail_", true);
    if (programs.empty() && !std::getenv("ORB_TEST_DATA"))
        GTEST_SKIP() << "the corpus is found through ORB_TEST_DATA (set by CTest)";
    ASSERT_GE(programs.size(), 3u);
    for (const std::string& name : programs) {
        SCOPED_TRACE(name);
        const std::string text = readFile(corpusFolder() + "/" + name);
        // The program carries its expectation in a comment such as "// expect 1005 some message":
        // first the code, then a blank, then the message up to the end of the line.
        const size_t at = text.find("// expect ");
        ASSERT_NE(at, std::string::npos);
        // The marker is 10 characters long. With the marker at 0 and the line feed at 30, the 20
        // characters from 10 to 29 are taken. Without a line feed the length becomes huge and
        // substr stops at the end of the text.
        const std::string line = text.substr(at + 10, text.find('\n', at) - at - 10);
        // The conversion stops at the first blank. The message starts behind that same blank and
        // may contain more of them.
        const int expectedCode = std::atoi(line.c_str());
        const std::string expectedMessage = line.substr(line.find(' ') + 1);
        int32_t code = 0;
        EXPECT_EQ(compileMessage(text, &code), expectedMessage);
        EXPECT_EQ(code, expectedCode);
    }
}
