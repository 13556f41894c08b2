// Starting the program `space` from tests: in its own folder of the build
// tree (where it finds "ombry/"), with HOME and the XDG folders in a
// temporary folder so that nothing reaches the developer's own folders.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "system/TempFolder.h"
#include "system/TestProcesses.h"

namespace spacetest {

#ifdef ORB_SPACE_PROGRAM
inline std::string programFolder() { return std::filesystem::path(ORB_SPACE_PROGRAM).parent_path().string(); }
#endif

// HOME, XDG_CONFIG_HOME and XDG_DATA_HOME in home; the variables named in
// removed are taken out, the entries of added put in.
inline std::vector<std::string> environmentIn(const std::string& home, std::vector<std::string> removed = {},
                                              std::vector<std::string> added = {})
{
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
        removed.push_back(name);
    added.push_back("HOME=" + home);
    added.push_back("XDG_CONFIG_HOME=" + home + "/config");
    added.push_back("XDG_DATA_HOME=" + home + "/data");
    return testsupport::environmentWith(removed, added);
}

#ifdef ORB_SPACE_PROGRAM
// Runs the program in its folder (or in folder); output and errors apart.
inline testsupport::ProgramRun runSpace(const std::vector<std::string>& args, std::vector<std::string> environment,
                                        int timeoutSeconds = 60, const std::string& folder = std::string())
{
    testsupport::RunOptions options;
    options.environment = std::move(environment);
    options.errors = testsupport::RunOptions::Errors::apart;
    options.timeoutSeconds = timeoutSeconds;
    options.workingDirectory = folder.empty() ? programFolder() : folder;
    std::vector<std::string> all{ORB_SPACE_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    return testsupport::runProcess(all, options);
}
#endif

// How often the text holds what (not overlapping).
inline size_t occurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); !what.empty() && at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// Every entry below the folder (relative paths), for "nothing was made".
inline std::vector<std::string> entriesBelow(const std::string& folder)
{
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        entries.push_back(std::filesystem::relative(entry.path(), folder).string());
    return entries;
}

} // namespace spacetest
