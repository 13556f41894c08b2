// The command line and the folders of a start, as outcomes: what the
// options give, the help text, the errors, and the folders for the options
// and the environment.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "StartOptions.h"
#include "core/LogCapture.h"
#include "support/GameStartFixture.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"

namespace {

// Calls parseGameOptions as main would, with the strings in args standing behind the program name.
// The vector comes by value because the name is inserted into it and argv points into its strings.
// For {"--frames", "7"} the parser gets argc 3 and argv {"space", "--frames", "7", null}.
SStartOutcome parse(std::vector<std::string> args, SGameOptions& options)
{
    // The name has to go in before any pointer is taken: the insert moves the strings, and
    // pointers collected earlier from data() would be left dangling.
    args.insert(args.begin(), "space");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // The null entry ends argv as it does for main. It is not counted, since argc is taken from
    // args and not from argv.
    argv.push_back(nullptr);
    return parseGameOptions(static_cast<int>(args.size()), argv.data(), options);
}

// HOME and the XDG variables in the temporary folder while a test runs.
class StartFolders : public spacetest::GameStartFixture {
protected:
    // Carries no closing slash, so the expectations below join their parts with a leading "/".
    std::string root() const { return dir.string(); }
};

} // namespace

TEST(StartOptions, SwitchesAndTheFirstFolderValue)
{
    SGameOptions o;
    // The game folder is given twice, once in each spelling ("--gamedir a" and "--gamedir=b"), to
    // show that the first value stays and the second is accepted without an error.
    const SStartOutcome outcome = parse({"--dev", "--debug", "--nojava", "--debugdraw", "--nobootscreen", "--noborder",
                                         "--notranslation", "--gamedir", "a", "--gamedir=b", "--configdir", "c",
                                         "--userdatadir", "u", "--frames", "7", "--render-check"},
                                        o);
    ASSERT_TRUE(outcome.goOn) << outcome.message;
    EXPECT_TRUE(o.dev && o.debug && o.nojava && o.debugdraw && o.nobootscreen && o.noborder && o.notranslation);
    EXPECT_EQ(o.gamedir, u"a");
    EXPECT_EQ(o.configdir, u"c");
    EXPECT_EQ(o.userdatadir, u"u");
    EXPECT_EQ(o.frames, 7);
    EXPECT_TRUE(o.renderCheck);
    // A fresh object for the empty command line, so that what is checked are the defaults and not
    // values left from the parse above.
    SGameOptions none;
    ASSERT_TRUE(parse({}, none).goOn);
    EXPECT_FALSE(none.dev || none.nojava || none.help);
    EXPECT_TRUE(none.gamedir.isEmpty());
}

TEST(StartOptions, TestNamesAKnownTestOrEndsTheStart)
{
    SGameOptions options;
    ASSERT_TRUE(parse({"--test", "walk"}, options).goOn);
    EXPECT_EQ(options.test, u"walk");
    // The same object still holds "walk" from the parse before, so the empty test name shows that
    // a parse also resets an option the command line does not give.
    ASSERT_TRUE(parse({}, options).goOn);
    EXPECT_TRUE(options.test.isEmpty());

    const SStartOutcome unknown = parse({"--test", "fly"}, options);
    EXPECT_FALSE(unknown.goOn);
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.toErrorStream);
    EXPECT_EQ(unknown.message, "Error: there is no test 'fly' (tests: walk, look, randomwalk[:turn], randomteleport[:<edit><place><remove>])");
    // The option is one of the hidden ones.
    EXPECT_EQ(gameOptionsHelp().find("--test"), std::string::npos);
}

TEST(StartOptions, HelpListsTheElevenOptionsAndEndsWithOne)
{
    SGameOptions o;
    // Another switch stands before "--help" to show that help still ends the start. Its exit code
    // is 1 as for an error, but toErrorStream is false, which is what tells the two apart.
    const SStartOutcome outcome = parse({"--dev", "--help"}, o);
    EXPECT_FALSE(outcome.goOn);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_FALSE(outcome.toErrorStream);
    const std::string& text = outcome.message;
    // With position 0, rfind can match only at the very start, so a result of 0 means that the
    // text begins with these lines. The tests for "Error: " use the same form.
    EXPECT_EQ(text.rfind("Quorvanta's Orbendal Beta 1.2.5\nQelEngine Build 1066\nAvailable options:\n", 0), 0u) << text;
    const char* rows[][2] = {{"--help", "produce help message"},
                             {"--dev", "Developer Mode"},
                             {"--debug", "Debug Mode"},
                             {"--nojava", "Disable Java and mod support"},
                             {"--debugdraw", "Debug Draw Mode"},
                             {"--nobootscreen", "No boot screen"},
                             {"--noborder", "Hide border in window mode"},
                             {"--notranslation", "Do not load any translation"},
                             {"--gamedir arg", "The base game directory"},
                             {"--configdir arg", "the config directory"},
                             {"--userdatadir arg", "the user data directory"}};
    // Each search starts where the line of the row before ended, so the rows must also come in the
    // order of this table.
    size_t at = 0;
    for (const auto& row : rows) {
        // The two leading spaces tie the match to the start of an option's entry. "  --debug" is a
        // prefix of "  --debugdraw" too, but the description looked for on the same line tells the
        // two apart.
        const size_t found = text.find(std::string("  ") + row[0], at);
        ASSERT_NE(found, std::string::npos) << row[0];
        const size_t end = text.find('\n', found);
        // Only the text from the option up to its line's end is searched, so a description that
        // belongs to a different option does not count.
        EXPECT_NE(text.substr(found, end - found).find(row[1]), std::string::npos) << row[0];
        at = end;
    }
    // The options of tests stay hidden; the text ends with an empty line.
    EXPECT_EQ(text.find("frames"), std::string::npos);
    EXPECT_EQ(text.find("render-check"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
    // The message of "--help" and gameOptionsHelp() are the same text. That is why the tests of
    // hidden options can ask gameOptionsHelp() alone.
    EXPECT_EQ(text, gameOptionsHelp());
}

TEST(StartOptions, ErrorsEndWithOneOnTheErrorStream)
{
    // In order: an unknown option, a word that belongs to no option, a missing value, empty values
    // in both spellings, a value that is not valid UTF-8 (0xC3 must be followed by a continuation
    // byte, and 0x28 is none), and a frame count that is no number.
    const std::vector<std::string> cases[] = {{"--bogus"},       {"word"},          {"--gamedir"},
                                              {"--gamedir="},    {"--configdir="},  {"--userdatadir", ""},
                                              {"--gamedir", "\xc3\x28"}, {"--frames", "x"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front());
        SGameOptions o;
        const SStartOutcome outcome = parse(args, o);
        EXPECT_FALSE(outcome.goOn);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.toErrorStream);
        EXPECT_EQ(outcome.message.rfind("Error: ", 0), 0u) << outcome.message;
    }
}

TEST_F(StartFolders, TheFolderTableForGivenFolders)
{
    SGameOptions o;
    // Absolute values, so the "/start" passed below must not show up in any path. Only the game
    // folder has a closing slash here: the result has a single one either way.
    ASSERT_TRUE(parse({"--configdir", root() + "/c", "--userdatadir", root() + "/u", "--gamedir", root() + "/g/"}, o).goOn);
    SGameFolders f;
    findGameFolder(fromUtf8("/start"), o, f);
    // Both calls fill the same SGameFolders: the first the base and game paths, the second the
    // user's.
    ASSERT_TRUE(findUserFolders(fromUtf8("/start"), o, f).goOn);
    EXPECT_EQ(toUtf8(f.baseFolder), root() + "/g/");
    EXPECT_EQ(toUtf8(f.gamePath), root() + "/g/ombry/");
    EXPECT_EQ(f.subPath, u"ombry/");
    EXPECT_EQ(toUtf8(f.configPath), root() + "/c/orbendal/ombry/config/");
    EXPECT_EQ(toUtf8(f.userDataPath), root() + "/u/orbendal/ombry/");
    // The map, save and screenshot paths have no closing slash, unlike the game, configuration and
    // user data paths. Code that appends a file name has to add the slash for these three.
    EXPECT_EQ(toUtf8(f.userMapPath), root() + "/u/orbendal/ombry/maps");
    EXPECT_EQ(toUtf8(f.userSavePath), root() + "/u/orbendal/ombry/saves");
    EXPECT_EQ(toUtf8(f.userScreenshotPath), root() + "/u/orbendal/ombry/screenshots");

    // Made on request, logged as name = 'value' in the table's order.
    EXPECT_TRUE(createUserFolders(f).empty());
    for (const char* made : {"c/orbendal/ombry/config", "u/orbendal/ombry/maps", "u/orbendal/ombry/saves",
                             "u/orbendal/ombry/screenshots"})
        EXPECT_TRUE(std::filesystem::is_directory(dir / made)) << made;
    // The capture starts only after the folders were made, because the comparison below is of the
    // complete log and allows no line besides those of logGameFolders.
    testsupport::LogCapture log;
    logGameFolders(f);
    const std::vector<std::string> expected = {
        "m_gamepath = '" + root() + "/g/ombry/'",
        "m_subpath = 'ombry/'",
        "m_configpath = '" + root() + "/c/orbendal/ombry/config/'",
        "m_userdatapath = '" + root() + "/u/orbendal/ombry/'",
        "m_usermappath = '" + root() + "/u/orbendal/ombry/maps'",
        "m_usersavepath = '" + root() + "/u/orbendal/ombry/saves'",
        "m_userscreenshotpath = '" + root() + "/u/orbendal/ombry/screenshots'"};
    EXPECT_EQ(log.lines, expected);
}

TEST_F(StartFolders, AFolderThatCannotBeMadeIsLogged)
{
    // A file stands where the configuration folder's parent should be.
    putFile("blocked", "x");
    SGameOptions o;
    // "blocked" is a regular file, so no folder can be created below it, whatever rights the user
    // running the test has.
    ASSERT_TRUE(parse({"--configdir", root() + "/blocked", "--userdatadir", root() + "/u"}, o).goOn);
    SGameFolders f;
    findGameFolder(fromUtf8(root()), o, f);
    ASSERT_TRUE(findUserFolders(fromUtf8(root()), o, f).goOn);
    // Here the capture must be in place before createUserFolders, which logs the failure itself
    // and also returns the folder.
    testsupport::LogCapture log;
    const std::vector<CQelString> unwritable = createUserFolders(f);
    EXPECT_TRUE(log.contains("Could not create the folder '" + root() + "/blocked/orbendal/ombry/config/'"))
        << (log.lines.empty() ? std::string() : log.lines.front());
    // Just one line: the folders below "u" could be made and are not mentioned.
    EXPECT_EQ(log.lines.size(), 1u);
    ASSERT_EQ(unwritable.size(), 1u);
    EXPECT_EQ(unwritable[0], f.configPath);
    // The message names what is lost ("the settings") by comparing nothing but the returned list
    // with the folders, so only the failed folder has a line, and no newline follows the last one.
    EXPECT_EQ(unwritableFoldersMessage(f, unwritable),
              "The game cannot write to these folders; it runs, but what it keeps there is lost:\n"
              "  the settings: '" + root() + "/blocked/orbendal/ombry/config/'");
    // The failure of the configuration folder does not keep the others from being made.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "u/orbendal/ombry/maps"));
}

TEST_F(StartFolders, RelativeValuesAreTakenAgainstTheStartFolder)
{
    SGameOptions o;
    // Three forms of a relative value: a plain name, one that climbs out of the start folder, and
    // one with a closing slash.
    ASSERT_TRUE(parse({"--gamedir", "g", "--configdir", "../c", "--userdatadir", "u/"}, o).goOn);
    SGameFolders f;
    findGameFolder(fromUtf8("/start/here"), o, f);
    ASSERT_TRUE(findUserFolders(fromUtf8("/start/here"), o, f).goOn);
    EXPECT_EQ(toUtf8(f.gamePath), "/start/here/g/ombry/");
    // The value is joined to the start folder as text and ".." is kept, not resolved:
    // "/start/here" and "../c" give "/start/here/../c". The start folder need not exist, as
    // nothing is created in this test.
    EXPECT_EQ(toUtf8(f.configPath), "/start/here/../c/orbendal/ombry/config/");
    EXPECT_EQ(toUtf8(f.userDataPath), "/start/here/u/orbendal/ombry/");
}

TEST_F(StartFolders, WithoutOptionsTheFoldersLieInTheXdgFolders)
{
    SGameOptions o;
    SGameFolders f;
    // The options are left as constructed, so the game folder falls back to the start folder and
    // the user folders to the environment.
    findGameFolder(fromUtf8(root()), o, f);
    ASSERT_TRUE(findUserFolders(fromUtf8(root()), o, f).goOn);
    EXPECT_EQ(toUtf8(f.gamePath), root() + "/ombry/");
    EXPECT_EQ(toUtf8(f.configPath), root() + "/xc/orbendal/ombry/config/");
    EXPECT_EQ(toUtf8(f.userDataPath), root() + "/xd/orbendal/ombry/");
    // Without the XDG variables, HOME's default folders.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    // The environment is read again on this call, and the paths from the call before are
    // overwritten in the same object.
    ASSERT_TRUE(findUserFolders(fromUtf8(root()), o, f).goOn);
    EXPECT_EQ(toUtf8(f.configPath), root() + "/.config/orbendal/ombry/config/");
    EXPECT_EQ(toUtf8(f.userDataPath), root() + "/.local/share/orbendal/ombry/");
}

TEST(StartOptions, AFolderWithoutBaseEndsTheStart)
{
    // What sysGetUserFolders gives when neither the XDG variable nor HOME
    // names an absolute folder: the folders of that base are empty.
    SysUserFolders user;
    // Only the user data folder is set. The empty configuration folder is the cause, so the
    // message must name its variable and its option.
    user.userDataPath = u"/d/orbendal/ombry/";
    SGameFolders f;
    // takeUserFolders gets the folders directly, which keeps this test independent of the
    // environment it runs in.
    const SStartOutcome config = takeUserFolders(user, f);
    EXPECT_FALSE(config.goOn);
    EXPECT_EQ(config.exitCode, 1);
    EXPECT_TRUE(config.toErrorStream);
    EXPECT_NE(config.message.find("XDG_CONFIG_HOME"), std::string::npos) << config.message;
    EXPECT_NE(config.message.find("--configdir"), std::string::npos) << config.message;

    // Now the other way round: the configuration folder is known and the user data folder is
    // missing.
    user.configPath = u"/c/orbendal/ombry/config/";
    user.userDataPath = CQelString();
    const SStartOutcome data = takeUserFolders(user, f);
    EXPECT_FALSE(data.goOn);
    EXPECT_NE(data.message.find("XDG_DATA_HOME"), std::string::npos) << data.message;
    EXPECT_NE(data.message.find("--userdatadir"), std::string::npos) << data.message;
    // The configuration folder was valid in the second call and still was not taken over: a start
    // that ends leaves this path unset.
    EXPECT_TRUE(f.configPath.isEmpty());
}

TEST(StartOptions, DemoOptionsNameOneFileAndStayHidden)
{
    SGameOptions o;
    ASSERT_TRUE(parse({"--record-demo", "run.demo"}, o).goOn);
    EXPECT_EQ(o.recordDemo, u"run.demo");
    EXPECT_TRUE(o.playDemo.isEmpty());
    SGameOptions p;
    ASSERT_TRUE(parse({"--play-demo=run.demo"}, p).goOn);
    EXPECT_EQ(p.playDemo, u"run.demo");
    // Recording and playing exclude each other, even with different files, and an empty file name
    // is refused.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--record-demo", "a", "--play-demo", "b"},
                                                 std::vector<std::string>{"--play-demo="}}) {
        SGameOptions bad;
        const SStartOutcome outcome = parse(args, bad);
        EXPECT_FALSE(outcome.goOn);
        EXPECT_EQ(outcome.message.rfind("Error: ", 0), 0u) << outcome.message;
    }
    EXPECT_EQ(gameOptionsHelp().find("demo"), std::string::npos);
}

TEST(StartOptions, SeedAndFixedStepAreHiddenTestOptions)
{
    SGameOptions o;
    // 4294967295 is the largest 32-bit unsigned value. The next number, 4294967296, is among the
    // refused ones below, so it is not wrapped round to 0, and -1 is not turned into the largest
    // value.
    ASSERT_TRUE(parse({"--seed", "4294967295", "--fixed-step"}, o).goOn);
    EXPECT_TRUE(o.hasSeed);
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_TRUE(o.fixedStep);
    SGameOptions none;
    ASSERT_TRUE(parse({}, none).goOn);
    EXPECT_FALSE(none.hasSeed || none.fixedStep);
    for (const char* bad : {"-1", "4294967296", "x"}) {
        SGameOptions b;
        const SStartOutcome outcome = parse({"--seed", bad}, b);
        EXPECT_FALSE(outcome.goOn) << bad;
        EXPECT_EQ(outcome.message.rfind("Error: ", 0), 0u) << outcome.message;
    }
    EXPECT_EQ(gameOptionsHelp().find("seed"), std::string::npos);
    EXPECT_EQ(gameOptionsHelp().find("fixed-step"), std::string::npos);
}

TEST(StartOptions, TheEditorsControlLogIsAHiddenTestOption)
{
    // The second object is parsed from an empty command line to show that the log is off unless
    // asked for.
    SGameOptions o, none;
    ASSERT_TRUE(parse({"--log-controls"}, o).goOn);
    EXPECT_TRUE(o.logControls);
    ASSERT_TRUE(parse({}, none).goOn);
    EXPECT_FALSE(none.logControls);
    EXPECT_EQ(gameOptionsHelp().find("log-controls"), std::string::npos);
}

TEST(StartOptions, IdleWaitMemoryLimitAndKeyLogAreHiddenTestOptions)
{
    SGameOptions o;
    ASSERT_TRUE(parse({"--wait-idle", "--memory-limit", "4096", "--log-keys"}, o).goOn);
    EXPECT_TRUE(o.waitIdle);
    EXPECT_TRUE(o.logKeys);
    EXPECT_EQ(o.memoryLimitMiB, 4096u);
    SGameOptions none;
    ASSERT_TRUE(parse({}, none).goOn);
    EXPECT_FALSE(none.waitIdle || none.logKeys);
    // 0 stands for no limit given. It cannot be mixed up with a given one, because "--memory-limit
    // 0" is refused below.
    EXPECT_EQ(none.memoryLimitMiB, 0u);
    // 1048577 is one more than 1024 * 1024, the number of MiB in a TiB, and is refused, as are
    // zero, a negative number and a word.
    for (const char* bad : {"0", "-5", "1048577", "lots"}) {
        SGameOptions b;
        const SStartOutcome outcome = parse({"--memory-limit", bad}, b);
        EXPECT_FALSE(outcome.goOn) << bad;
        EXPECT_EQ(outcome.message.rfind("Error: ", 0), 0u) << outcome.message;
    }
    for (const char* word : {"wait-idle", "memory-limit", "log-keys"})
        EXPECT_EQ(gameOptionsHelp().find(word), std::string::npos) << word;
}

TEST(StartOptions, TheTeleportDelayAndKeepAreHiddenOptionsOfTheTeleportTest)
{
    SGameOptions o;
    // The part after the colon belongs to the test's name; the delay and keep options are accepted
    // with it as well as with the plain name.
    ASSERT_TRUE(parse({"--test", "randomteleport:111", "--teleport-delay", "5", "--teleport-keep", "3"}, o).goOn);
    EXPECT_EQ(o.teleportDelay, 5.0);
    EXPECT_EQ(o.teleportKeep, 3);
    SGameOptions none;
    ASSERT_TRUE(parse({"--test", "randomteleport"}, none).goOn);
    // The defaults 0.0 and -1 are values the command line refuses (see the cases below), so they
    // can only mean that the option was not given.
    EXPECT_EQ(none.teleportDelay, 0.0);
    EXPECT_EQ(none.teleportKeep, -1);
    // Not a number of seconds in range, or no teleport test to take it.
    const std::vector<std::string> cases[] = {
        {"--test", "randomteleport", "--teleport-delay", "0"},
        {"--test", "randomteleport", "--teleport-delay", "-1"},
        {"--test", "randomteleport", "--teleport-delay", "nan"},
        {"--test", "randomteleport", "--teleport-delay", "inf"},
        {"--test", "randomteleport", "--teleport-delay", "86401"},
        {"--test", "randomteleport", "--teleport-delay", "soon"},
        {"--teleport-delay", "5"},
        {"--test", "randomwalk", "--teleport-delay", "5"},
        {"--test", "randomteleport", "--teleport-keep", "-1"},
        {"--test", "randomteleport", "--teleport-keep", "100001"},
        {"--test", "randomteleport", "--teleport-keep", "few"},
        {"--teleport-keep", "3"},
    };
    // The cases with valid numbers fail for the lack of the teleport test: 5 and 3 are accepted
    // above, but not without "--test" or with "randomwalk".
    for (const auto& args : cases) {
        std::string line;
        for (const std::string& arg : args)
            line += arg + " ";
        // The whole command line is the trace, since most cases begin with the same "--test" and
        // the first word would not tell them apart.
        SCOPED_TRACE(line);
        SGameOptions b;
        const SStartOutcome outcome = parse(args, b);
        EXPECT_FALSE(outcome.goOn);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.message.rfind("Error: ", 0), 0u) << outcome.message;
    }
    EXPECT_EQ(gameOptionsHelp().find("teleport-delay"), std::string::npos);
    EXPECT_EQ(gameOptionsHelp().find("teleport-keep"), std::string::npos);
}
