// The command lines of the game-data tools. Every tool has one usage text.
// "--help" or "-h" prints it on standard output and ends with 0; any other
// argument that begins with "-" is an option no tool has and is refused with
// the usage on standard error and exit code 2, so that an option is never
// taken for a folder or a file (a file named "-x" is given as "./-x").
#pragma once

#include <cstdio>
#include <cstring>

namespace toolargs {

inline constexpr int kUsageError = 2;

// The usage on standard error; the exit code of a wrong command line.
inline int usageError(const char* usage)
{
    std::fputs(usage, stderr);
    return kUsageError;
}

// -1 when the tool goes on with its arguments, else the code to end with.
inline int checkOptions(int argc, char** argv, const char* tool, const char* usage)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "%s: unknown option '%s'\n", tool, argv[i]);
            return usageError(usage);
        }
    return -1;
}

// checkOptions, then exactly this many arguments.
inline int checkCommandLine(int argc, char** argv, const char* tool, const char* usage, int arguments)
{
    if (const int end = checkOptions(argc, argv, tool, usage); end >= 0)
        return end;
    return argc == arguments + 1 ? -1 : usageError(usage);
}

} // namespace toolargs
