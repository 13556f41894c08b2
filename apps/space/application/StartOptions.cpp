/*
 * Turns the command line into an SGameOptions and works out, creates and logs the folders of the
 * run. parseGameOptions comes first, as its folder values feed the later steps. findGameFolder
 * must run before findUserFolders, because it sets the subPath that the user folders are looked up
 * with. createUserFolders then makes those folders, and the list it returns is what
 * unwritableFoldersMessage puts into words. Nothing here ends the process: failures go back to the
 * caller as an outcome or a list.
 */
#include "StartOptions.h"

#include <boost/program_options.hpp>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "GameTests.h"
#include "core/Log.h"
#include "core/Numeric.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"

namespace po = boost::program_options;

namespace {

using TextList = std::vector<std::string>;

// 1 TiB: more than any machine this runs on.
constexpr int64_t kMaxMemoryLimitMiB = 1 << 20;
// A day of game time.
constexpr double kMaxTeleportDelay = 86400.0;
// Small enough that the accepted count fits the int it is cast to in parseGameOptions.
constexpr int64_t kMaxTeleportKeep = 100000;

// The options that the help text prints, in lines of 80 columns with at least 40 kept for the
// descriptions. An option added here also has to be read in parseGameOptions, which merges this
// set with the hidden one.
po::options_description visibleOptions()
{
    po::options_description options("Available options", 80, 40);
    options.add_options()("help", "produce help message")("dev", "Developer Mode")("debug", "Debug Mode")(
        "nojava", "Disable Java and mod support")("debugdraw", "Debug Draw Mode")("nobootscreen", "No boot screen")(
        "noborder", "Hide border in window mode")("notranslation", "Do not load any translation")(
        "gamedir", po::value<TextList>(), "The base game directory")(
        "configdir", po::value<TextList>(), "the config directory")(
        "userdatadir", po::value<TextList>(), "the user data directory");
    return options;
}

// Options of tests and scripts: parsed, never shown.
po::options_description hiddenOptions()
{
    // The folder and file options hold a list, so repeating one is accepted and firstFolderValue
    // picks the first. The number options and "test" hold a single value, and giving one of them
    // twice makes the parser throw.
    po::options_description options("Hidden options");
    options.add_options()("frames", po::value<int>(), "end after this many frames")(
        "render-check", "report the render mode and end")("test", po::value<std::string>(),
                                                           "the automated test that drives the game")(
        "export-wiki", po::value<TextList>(), "write the content as wiki pages into the folder and end")(
        "record-demo", po::value<TextList>(), "record the input into the demo file")(
        "play-demo", po::value<TextList>(), "play the demo file instead of the input")(
        "seed", po::value<int64_t>(), "start the random generator from this seed")(
        "fixed-step", "step every frame by 0.04 s")(
        "log-controls", "log the rectangles of the start screen's, the dialogs' and the editor's controls as "
                        "\"control <name> l,t,r,b\" lines")(
        "wait-idle", "wait after every frame until the voxel world's jobs are done")(
        "memory-limit", po::value<int64_t>(), "the memory watch limit in MiB")(
        "log-keys", "log the key masks the server is handed")(
        "teleport-delay", po::value<double>(), "game seconds to the random teleport test's first teleport")(
        "teleport-keep", po::value<int64_t>(), "voxel objects the random teleport test's removal leaves");
    return options;
}

// The first value of a folder option; false (with the reason) when it is
// empty or not UTF-8.
bool firstFolderValue(const po::variables_map& map, const char* name, CQelString& value, std::string& error)
{
    // An absent option counts as success and leaves value alone, so the chain of calls in
    // parseGameOptions moves on to the next option.
    if (!map.count(name))
        return true;
    const TextList& values = map[name].as<TextList>();
    // With "--gamedir a --gamedir b" the result is "a". The list has at least one entry here,
    // since the option was counted as present.
    const std::string& first = values.front();
    if (first.empty()) {
        error = std::string("the argument for option '--") + name + "' is empty";
        return false;
    }
    // Checked before decoding, so that a broken name is reported instead of being turned into some
    // other folder name.
    if (!isValidUtf8(first)) {
        error = std::string("the argument for option '--") + name + "' is not valid UTF-8";
        return false;
    }
    value = fromUtf8(first);
    return true;
}

// Adds a slash unless one is there: "a" gives "a/", "a/" stays, and an empty text gives "/", the
// root folder.
std::string withSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

std::string gameOptionsHelp()
{
    std::ostringstream text;
    text << kGameVersionText << "\n" << kEngineBuildText << "\n" << visibleOptions() << "\n";
    return text.str();
}

// Works in stages that share one error text: parse and check numbers, answer help, check folders,
// check the test name, then check options that depend on the test. The later stages are skipped
// once error is set, so their messages cannot replace an earlier one. The result is usable only
// when the outcome says to go on; after an error some fields may already be filled.
SStartOutcome parseGameOptions(int argc, char** argv, SGameOptions& options)
{
    // Starts from the defaults, so values left in the caller's struct by an earlier parse cannot
    // survive.
    options = SGameOptions();
    po::variables_map map;
    std::string error;
    try {
        po::options_description all;
        all.add(visibleOptions()).add(hiddenOptions());
        // No positional arguments: any argument that is no option is an error.
        const po::positional_options_description none;
        // Unknown options, missing values and texts that do not convert, such as "--frames abc",
        // throw here or in the lines after and become the error text in the catch below.
        po::store(po::command_line_parser(argc, argv).options(all).positional(none).run(), map);
        po::notify(map);
        if (map.count("frames"))
            options.frames = map["frames"].as<int>();
        if (map.count("seed")) {
            const int64_t seed = map["seed"].as<int64_t>();
            // The value is read as int64_t so that -1 or 4294967296 is seen as out of range; a
            // direct cast to uint32_t would wrap them to 4294967295 and 0.
            if (seed < 0 || seed > static_cast<int64_t>(UINT32_MAX))
                error = "the argument for option '--seed' is not a number from 0 to 4294967295";
            options.hasSeed = true;
            options.seed = static_cast<uint32_t>(seed);
        }
        if (map.count("memory-limit")) {
            const int64_t mib = map["memory-limit"].as<int64_t>();
            // The limit is 1 << 20 = 1048576, so the cast to uint32_t below loses nothing. Zero is
            // refused because 0 in memoryLimitMiB means that no limit was given.
            if (mib < 1 || mib > kMaxMemoryLimitMiB)
                error = "the argument for option '--memory-limit' is not a number of MiB from 1 to " +
                        std::to_string(kMaxMemoryLimitMiB);
            else
                options.memoryLimitMiB = static_cast<uint32_t>(mib);
        }
        if (error.empty() && map.count("teleport-delay")) {
            const double seconds = map["teleport-delay"].as<double>();
            // Also refuses NaN and infinities.
            if (!(seconds > 0 && seconds <= kMaxTeleportDelay))
                error = "the argument for option '--teleport-delay' is not a number of seconds above 0 and up to 86400";
            else
                options.teleportDelay = seconds;
        }
        if (error.empty() && map.count("teleport-keep")) {
            const int64_t objects = map["teleport-keep"].as<int64_t>();
            // Zero is a valid count here, which is why the default that stands for "not given" is
            // -1.
            if (objects < 0 || objects > kMaxTeleportKeep)
                error = "the argument for option '--teleport-keep' is not a number of objects from 0 to " +
                        std::to_string(kMaxTeleportKeep);
            else
                options.teleportKeep = static_cast<int>(objects);
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Help is answered after the numbers are checked but before folders and test names. A seed out
    // of range therefore still ends with an error, while an unknown test name beside "--help" does
    // not matter.
    if (error.empty() && map.count("help"))
        return SStartOutcome::end(1, gameOptionsHelp(), false);
    if (error.empty()) {
        // The && chain stops at the first bad value, so error names that option and is not
        // overwritten by the next one.
        firstFolderValue(map, "gamedir", options.gamedir, error) &&
            firstFolderValue(map, "configdir", options.configdir, error) &&
            firstFolderValue(map, "userdatadir", options.userdatadir, error) &&
            firstFolderValue(map, "export-wiki", options.exportWiki, error) &&
            firstFolderValue(map, "record-demo", options.recordDemo, error) &&
            firstFolderValue(map, "play-demo", options.playDemo, error);
        if (error.empty() && !options.recordDemo.isEmpty() && !options.playDemo.isEmpty())
            error = "the options '--record-demo' and '--play-demo' cannot be combined";
    }
    if (error.empty() && map.count("test")) {
        // The reference points into map, which outlives its use here.
        const std::string& name = map["test"].as<std::string>();
        if (!isValidUtf8(name))
            error = "the argument for option '--test' is not valid UTF-8";
        else if (makeGameTest(fromUtf8(name)))
            options.test = fromUtf8(name);
        else
            error = "there is no test '" + name + "' (tests: " + toUtf8(gameTestNames()) + ")";
    }
    // An accepted delay is above 0, so a value above 0 proves that the option was given. This
    // check has to follow the one for "--test", which fills options.test.
    if (error.empty() && options.teleportDelay > 0 && !isTeleportTestName(options.test))
        error = "the option '--teleport-delay' needs '--test randomteleport[:<edit><place><remove>]'";
    if (error.empty() && options.teleportKeep >= 0 && !isTeleportTestName(options.test))
        error = "the option '--teleport-keep' needs '--test randomteleport[:<edit><place><remove>]'";
    if (!error.empty())
        return SStartOutcome::end(1, "Error: " + error, true);
    // The plain switches carry no value, so being present is what turns them on. They are set
    // after the last check, and a failed parse leaves them false.
    options.dev = map.count("dev") != 0;
    options.debug = map.count("debug") != 0;
    options.nojava = map.count("nojava") != 0;
    options.debugdraw = map.count("debugdraw") != 0;
    options.nobootscreen = map.count("nobootscreen") != 0;
    options.noborder = map.count("noborder") != 0;
    options.notranslation = map.count("notranslation") != 0;
    options.renderCheck = map.count("render-check") != 0;
    options.fixedStep = map.count("fixed-step") != 0;
    options.logControls = map.count("log-controls") != 0;
    options.waitIdle = map.count("wait-idle") != 0;
    options.logKeys = map.count("log-keys") != 0;
    return SStartOutcome::proceed();
}

// Joins a relative value to startFolder and strips trailing slashes: "data/" with "/opt/g" gives
// "/opt/g/data". Parts such as ".." stay as written, and the disk is not looked at. An empty value
// gives startFolder itself.
CQelString absoluteFolder(const CQelString& value, const CQelString& startFolder)
{
    std::string folder = toUtf8(value);
    if (folder.empty() || folder.front() != '/')
        folder = withSlash(toUtf8(startFolder)) + folder;
    // The size test keeps the root folder "/" from being stripped to an empty text.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return fromUtf8(folder);
}

// With start folder "/opt/g" and gamedir "data", baseFolder becomes "/opt/g/data/" and gamePath
// "/opt/g/data/ombry/". Without gamedir the start folder is used as given, apart from the closing
// slash.
void findGameFolder(const CQelString& startFolder, const SGameOptions& options, SGameFolders& folders)
{
    const CQelString base = options.gamedir.isEmpty() ? startFolder : absoluteFolder(options.gamedir, startFolder);
    folders.baseFolder = fromUtf8(withSlash(toUtf8(base)));
    folders.subPath = CQelString(kGameId) + u"/";
    folders.gamePath = folders.baseFolder + folders.subPath;
}

SStartOutcome findUserFolders(const CQelString& startFolder, const SGameOptions& options, SGameFolders& folders)
{
    // An empty base stands for an option that was not given. It must not go through
    // absoluteFolder, which would turn it into the start folder.
    const CQelString configBase =
        options.configdir.isEmpty() ? CQelString() : absoluteFolder(options.configdir, startFolder);
    const CQelString dataBase =
        options.userdatadir.isEmpty() ? CQelString() : absoluteFolder(options.userdatadir, startFolder);
    return takeUserFolders(sysGetUserFolders(folders.subPath, configBase, dataBase), folders);
}

// Both paths are checked before anything is copied, so a failed outcome leaves folders unchanged.
// When both are missing, the configuration folder is the one reported.
SStartOutcome takeUserFolders(const SysUserFolders& user, SGameFolders& folders)
{
    if (user.configPath.isEmpty())
        return SStartOutcome::end(1,
                                  "Error: there is no configuration folder: neither XDG_CONFIG_HOME nor HOME names an "
                                  "absolute folder (or give --configdir)",
                                  true);
    if (user.userDataPath.isEmpty())
        return SStartOutcome::end(1,
                                  "Error: there is no user data folder: neither XDG_DATA_HOME nor HOME names an "
                                  "absolute folder (or give --userdatadir)",
                                  true);
    folders.configPath = user.configPath;
    folders.userDataPath = user.userDataPath;
    folders.userMapPath = user.userMapPath;
    folders.userSavePath = user.userSavePath;
    folders.userScreenshotPath = user.userScreenshotPath;
    return SStartOutcome::proceed();
}

namespace {

// The four user folders with what the game keeps in each.
std::vector<std::pair<CQelString, const char*>> userFolders(const SGameFolders& folders)
{
    // createUserFolders and unwritableFoldersMessage both walk this list. The slash added to three
    // of the paths is part of the text that the two compare, so it has to be built in this one
    // place.
    return {{folders.configPath, "the settings"},
            {folders.userMapPath + u"/", "new worlds"},
            {folders.userSavePath + u"/", "saved games"},
            {folders.userScreenshotPath + u"/", "screenshots"}};
}

} // namespace

std::vector<CQelString> createUserFolders(const SGameFolders& folders)
{
    std::vector<CQelString> unwritable;
    for (const auto& [folder, kept] : userFolders(folders)) {
        sysCreateDirectories(folder);
        // Success is judged by whether the folder exists afterwards, which also covers one that
        // was there before.
        if (!sysFileExists(folder))
            qelLogLine("Could not create the folder '" + toUtf8(folder) + "'");
        else if (!sysCanWriteFolder(folder))
            qelLogLine("Cannot write to the folder '" + toUtf8(folder) + "'");
        else
            continue;
        // Reached by both failing branches; the good case has left through continue. One bad
        // folder does not stop the others from being tried.
        unwritable.push_back(folder);
    }
    return unwritable;
}

std::string unwritableFoldersMessage(const SGameFolders& folders, const std::vector<CQelString>& unwritable)
{
    std::string text = "The game cannot write to these folders; it runs, but what it keeps there is lost:";
    // Goes through the known folders to find what each one keeps, since the list of refused ones
    // holds paths alone. Matching is by exact text, so unwritable should come from
    // createUserFolders with the same folders.
    for (const auto& [folder, kept] : userFolders(folders))
        for (const CQelString& refused : unwritable)
            if (refused == folder)
                text += std::string("\n  ") + kept + ": '" + toUtf8(folder) + "'";
    return text;
}

void logGameFolders(const SGameFolders& folders)
{
    // Holds pointers to the caller's strings, valid for the length of this call, so no path is
    // copied into the table.
    const std::pair<const char16_t*, const CQelString*> lines[] = {
        {u"m_gamepath", &folders.gamePath},
        {u"m_subpath", &folders.subPath},
        {u"m_configpath", &folders.configPath},
        {u"m_userdatapath", &folders.userDataPath},
        {u"m_usermappath", &folders.userMapPath},
        {u"m_usersavepath", &folders.userSavePath},
        {u"m_userscreenshotpath", &folders.userScreenshotPath},
    };
    for (const auto& [name, value] : lines)
        qelLogLine(CQelString(name) + u" = '" + *value + u"'");
}
