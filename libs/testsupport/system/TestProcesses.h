// Starting outside programs from tests, always with an argument array (never
// a shell): a tool found on PATH with its standard output captured
// (ImageMagick's convert, xdotool, ...), or a program by path with an
// environment of the test's choosing, output and errors captured, killed when
// it takes too long.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Runs a program found on PATH; its exit status (-1 when it did not start or
// did not exit normally), its standard output in *out (left untouched when
// the program did not start).
int runTool(const std::vector<std::string>& args, std::string* out = nullptr);

// The environment of this process with the named variables removed and the
// given "NAME=value" entries added.
std::vector<std::string> environmentWith(const std::vector<std::string>& removed,
                                         const std::vector<std::string>& added);

struct ProgramRun {
    bool started = false;
    bool timedOut = false; // killed after the time limit
    bool exited = false;   // ended by exit, not by a signal
    int exitStatus = -1;
    std::string output; // standard output and standard error as they came
};

// Starts the program (a path) with the arguments (argv[0] is the path) and
// the environment, standard input from /dev/null; waits at most
// timeoutSeconds, then kills it.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      std::vector<std::string> environment, int timeoutSeconds);

} // namespace testsupport
