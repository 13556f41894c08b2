// Starting outside programs from tests, always with an argument array (never
// a shell): a tool found on PATH with its standard output captured
// (ImageMagick's convert, xdotool, python3, fpc, ...), or a program with an
// environment, a standard input and a time limit of the test's choosing, its
// output and errors captured together or apart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// How runProcess starts a program.
struct RunOptions {
    enum class Errors {
        merged,    // standard error into ProgramRun::output with standard output
        apart,     // standard error into ProgramRun::errors
        inherited, // standard error is this process's
    };
    // "NAME=value" entries; this process's environment when not given.
    std::optional<std::vector<std::string>> environment;
    // The file on standard input; /dev/null when empty.
    std::string input;
    Errors errors = Errors::merged;
    // Killed after this many seconds; 0 waits for its end however long.
    int timeoutSeconds = 0;
    // The folder the program starts in; this process's when empty.
    std::string workingDirectory;
};

struct ProgramRun {
    bool started = false;
    bool timedOut = false; // killed after the time limit
    bool exited = false;   // ended by exit, not by a signal
    int exitStatus = -1;
    std::string output; // standard output (with standard error when merged) as it came
    std::string errors; // standard error when kept apart
};

// Starts args[0] (a path, or a name found on PATH) with the arguments and
// waits for its end.
ProgramRun runProcess(const std::vector<std::string>& args, const RunOptions& options = {});

// Runs a tool (standard input /dev/null, standard error this process's); its
// exit status (-1 when it did not start or did not exit normally), its
// standard output in *out (left untouched when the tool did not start).
int runTool(const std::vector<std::string>& args, std::string* out = nullptr);

// The environment of this process with the named variables removed and the
// given "NAME=value" entries added.
std::vector<std::string> environmentWith(const std::vector<std::string>& removed,
                                         const std::vector<std::string>& added);

// Starts the program (a path) with the arguments (argv[0] is the path) and
// the environment, standard input from /dev/null, output and errors merged;
// waits at most timeoutSeconds, then kills it.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      std::vector<std::string> environment, int timeoutSeconds);

// The id of a process that has ended: a child that exits at once, waited
// for (its id is free until the system hands it out again).
int endedProcessId();

// Lets this process's address space grow by extra bytes at most (for a
// child of EXPECT_EXIT that must show a reader allocates only what arrives).
void capAddressSpace(uint64_t extra);

} // namespace testsupport
