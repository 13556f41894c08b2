// What the README tells a player holds for the program: the folders of its
// "Folders" table are the ones the program logs at its start, and the keys
// of its key table are the settings' defaults, named as the settings dialog
// names them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GameApplication.h"
#include "control/HotKey.h"
#include "core/LogCapture.h"
#include "gl/GLDriverStrings.h"
#include "gui-description/GUICreator.h"
#include "settings/EngineData.h"
#include "support/SpaceRun.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

#if defined(ORB_SPACE_PROGRAM) && defined(ORB_README)
namespace {

// The cells of each row of the Markdown table that follows the heading.
std::vector<std::vector<std::string>> tableAfter(const std::string& heading)
{
    std::ifstream in(ORB_README);
    std::vector<std::vector<std::string>> rows;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("#", 0) == 0) {
            if (inSection)
                break;
            inSection = line == heading;
            continue;
        }
        if (!inSection || line.rfind("|", 0) != 0 || line.rfind("|---", 0) == 0)
            continue;
        std::vector<std::string> cells;
        std::stringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');) {
            const size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
            cells.push_back(a == std::string::npos ? std::string() : cell.substr(a, b - a + 1));
        }
        rows.push_back(cells);
    }
    if (!rows.empty())
        rows.erase(rows.begin()); // the header
    return rows;
}

std::string unquoted(std::string cell)
{
    if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`')
        cell = cell.substr(1, cell.size() - 2);
    return cell;
}

std::string withoutSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The value of a "name = '...'" line of the start's log.
std::string logged(const std::string& output, const std::string& name)
{
    const std::string key = "\n" + name + " = '";
    const size_t at = output.find(key);
    if (at == std::string::npos)
        return {};
    const size_t from = at + key.size();
    return output.substr(from, output.find('\'', from) - from);
}

// The default keys of each key row of the settings dialog, by the row's name.
class KeyRows : public CGUICreator {
public:
    CGeneralDesc<THotKey>* addHotKey(const CQelString& name, CGeneralSource<THotKey>* source) override
    {
        const THotKey keys = source->getValue(TSourceAccess());
        std::set<std::string>& names = rows[toUtf8(name)];
        for (const int32_t code : {keys.key, keys.alternateKey})
            if (code != QelKey::None)
                names.insert(toUtf8(CEHotKey::keyName(code)));
        return CGUICreator::addHotKey(name, source);
    }
    using CGUICreator::addHotKey;
    std::map<std::string, std::set<std::string>> rows;
};

// The quoted names of a cell ("Look Up", "Jump").
std::vector<std::string> quotedNames(const std::string& cell)
{
    std::vector<std::string> names;
    for (size_t at = cell.find('"'); at != std::string::npos; at = cell.find('"', at)) {
        const size_t end = cell.find('"', at + 1);
        if (end == std::string::npos)
            break;
        names.push_back(cell.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return names;
}

std::set<std::string> listedKeys(const std::string& cell)
{
    std::set<std::string> keys;
    std::stringstream in(cell);
    for (std::string key; std::getline(in, key, ',');) {
        const size_t a = key.find_first_not_of(' '), b = key.find_last_not_of(' ');
        if (a != std::string::npos)
            keys.insert(key.substr(a, b - a + 1));
    }
    return keys;
}

} // namespace

// Every key row of the settings is in the README's key table with its
// default keys; the rows without a setting name keys no setting has.
TEST(ReadmeFacts, TheKeyTableIsTheSettingsDefaults)
{
    qel_refptr<CEngineData> settings(new CEngineData());
    KeyRows creator;
    settings->createGUI(&creator, nullptr, 0);
    ASSERT_FALSE(creator.rows.empty());
    std::map<std::string, std::set<std::string>> told;
    std::set<std::string> unbound;
    for (const auto& row : tableAfter("## Playing")) {
        ASSERT_GE(row.size(), 3u);
        const std::set<std::string> keys = listedKeys(row[0]);
        const std::vector<std::string> names = quotedNames(row[1]);
        if (names.empty()) {
            unbound.insert(keys.begin(), keys.end());
            continue;
        }
        // One setting: its keys; several (the quick slots): one key each, in order.
        if (names.size() == 1) {
            told[names[0]] = keys;
            continue;
        }
        std::stringstream in(row[0]);
        size_t i = 0;
        for (std::string key; std::getline(in, key, ',') && i < names.size(); ++i)
            told[names[i]] = listedKeys(key);
    }
    EXPECT_EQ(told, creator.rows);
    for (const auto& [row, keys] : creator.rows)
        for (const std::string& key : keys)
            EXPECT_EQ(unbound.count(key), 0u) << key << " is listed as a key of no setting, but " << row << " has it";
}

// Started with only HOME set (no XDG folders), as a player's desktop starts it.
TEST(ReadmeFacts, TheFolderTableIsWhatTheProgramLogs)
{
    testsupport::TempFolder home;
    const testsupport::ProgramRun run = spacetest::runSpace(
        {"--frames", "3", "--nojava"},
        testsupport::environmentWith({"DISPLAY", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"},
                                     {"HOME=" + home.path(), "SDL_VIDEODRIVER=dummy"}));
    ASSERT_TRUE(run.exited) << run.output << run.errors;
    ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
    const std::string output = "\n" + run.output;
    const std::string data = withoutSlash(logged(output, "m_userdatapath"));
    const std::map<std::string, std::string> expected = {
        {"game folder", withoutSlash(logged(output, "m_gamepath"))},
        {"configuration", withoutSlash(logged(output, "m_configpath"))},
        {"user data", data},
        {"worlds", withoutSlash(logged(output, "m_usermappath"))},
        {"saves", withoutSlash(logged(output, "m_usersavepath"))},
        {"screenshots", withoutSlash(logged(output, "m_userscreenshotpath"))},
        {"mods", data + "/mods"},
    };
    const std::string program = withoutSlash(std::filesystem::canonical(spacetest::programFolder()).string());
    std::map<std::string, std::string> told;
    for (const auto& row : tableAfter("## Folders")) {
        ASSERT_GE(row.size(), 2u);
        std::string where = unquoted(row[1]);
        if (where.rfind("~/", 0) == 0)
            where = home.path() + where.substr(1);
        const std::string programMark = "<program folder>";
        if (where.rfind(programMark, 0) == 0)
            where = program + where.substr(programMark.size());
        told[row[0]] = withoutSlash(where);
    }
    EXPECT_EQ(told, expected) << run.output;
    // The game folder of the log is the program's folder's "ombry".
    EXPECT_EQ(expected.at("game folder"), program + "/ombry");
}
// The README's settings text names the first start's choice as the
// program makes it: every renderer name that counts as drawing on the
// processor, the row and the value it takes, and the log line that says so.
TEST(ReadmeFacts, TheSettingsTextTellsTheFirstStartsRenderMode)
{
    std::ifstream in(ORB_README);
    std::string paragraph, line;
    while (std::getline(in, line) && line.rfind("Settings:", 0) != 0) {
    }
    for (; in && !line.empty(); std::getline(in, line))
        paragraph += line + " ";
    ASSERT_FALSE(paragraph.empty()) << "no \"Settings:\" paragraph";
    for (std::string_view name : kSoftwareRendererNames)
        EXPECT_NE(paragraph.find("\"" + std::string(name) + "\""), std::string::npos) << name;
    EXPECT_NE(paragraph.find("takes \"RM_NOSHADER\" for \"RenderMode\" on the \"Game\" page"), std::string::npos);

    CGameApplication app;
    app.m_enginedata = new CEngineData();
    app.m_storedEngineSettings = false;
    testsupport::LogCapture log;
    ASSERT_TRUE(app.fitFirstStartToRenderer(kSoftwareRendererNames[0]));
    ASSERT_EQ(log.countStartingWith("first start: "), 1);
    EXPECT_NE(paragraph.find("\"first start: \" line"), std::string::npos);

    // The row and the item the settings now hold are the settings
    // description's.
    struct RenderModeRow : CGUICreator {
        CEnumDesc* addEnum(const CQelString& name, CEnumeration* items, CIntSource* source, CQelOB* owner) override
        {
            if (name == CQelString(u"RenderMode"))
                for (int i = 0; i < items->getItemCount(); ++i)
                    if (items->getItemValue(i) == source->getValue(TSourceAccess()))
                        item = toUtf8(items->getItemName(i));
            return CGUICreator::addEnum(name, items, source, owner);
        }
        using CGUICreator::addEnum;
        std::string item;
    } creator;
    app.m_enginedata->createGUI(&creator, nullptr, 0);
    EXPECT_EQ(creator.item, "RM_NOSHADER");
}
#endif
