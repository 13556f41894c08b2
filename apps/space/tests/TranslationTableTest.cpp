// Every text a player reads is English. The program's German literals (the
// save and load dialogs, the start failure, the image reader's and the file
// layer's messages, the OpenGL error lines) pass through the translation,
// and the English table the game folder ships covers each of them: the test
// reads every string literal of the program's sources (not its tests), the
// Pascal compiler's console diagnostics among them, and finds each German one as a
// key of the table, translated into words without German in them. The
// application's start loads that table, and the save dialog then shows
// English captions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GUILayer.h"
#include "GameApplication.h"
#include "compiler/Compilation.h"
#include "compiler/World.h"
#include "control/Button.h"
#include "control/Label.h"
#include "form/Form.h"
#include "menu/SaveLoadGame.h"
#include "support/MenuDialogFixture.h"
#include "text/TextConvert.h"
#include "text/Translation.h"

#if defined(ORB_SOURCE_ROOT) && defined(ORB_GAME_DIR)
namespace {

namespace fs = std::filesystem;

// Words and letters that only German texts of this program hold.
bool looksGerman(const std::string& text)
{
    static const std::regex german(
        "(ä|ö|ü|Ä|Ö|Ü|ß|\\b(nicht|konnte|Datei|werden|wurde|gefunden|Speicher\\w*|speichern|Abbrechen|Bild|"
        "Pixel und|Hinzufügen|Löschen|Kopieren|zulaessig|unzulaesig|Stapel\\w*|gengend|Aufzaehlungstyp|erwartet|"
        "Unbekannt\\w*|\\w*kompati\\w*|unterscheidet|Falsche|Konstruktor\\w*|Destruktor\\w*)\\b)");
    return std::regex_search(text, german);
}

// The string literals of a source line that is not a comment.
std::vector<std::string> literalsOf(const std::string& line)
{
    std::vector<std::string> out;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line.compare(first, 2, "//") == 0 || line.compare(first, 1, "*") == 0 ||
        line.compare(first, 8, "#include") == 0)
        return out;
    // Up to a trailing comment outside a literal.
    bool inside = false;
    std::string current;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (!inside) {
            if (c == '/' && i + 1 < line.size() && line[i + 1] == '/')
                break;
            if (c == '"' && (i == 0 || line[i - 1] != '\''))
                inside = true, current.clear();
        } else if (c == '\\' && i + 1 < line.size()) {
            current += line[++i] == 'n' ? '\n' : line[i];
        } else if (c == '"') {
            inside = false;
            out.push_back(current);
        } else {
            current += c;
        }
    }
    return out;
}

struct Literal {
    std::string file;
    int line;
    std::string text;
};

std::vector<Literal> germanLiterals()
{
    std::vector<Literal> found;
    const fs::path root(ORB_SOURCE_ROOT);
    for (const char* area : {"libs", "apps"})
        for (const auto& entry : fs::recursive_directory_iterator(root / area)) {
            const std::string path = entry.path().generic_string();
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h") || path.find("/tests/") != std::string::npos ||
                path.find("/libs/testsupport/") != std::string::npos)
                continue;
            std::ifstream in(entry.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n)
                for (const std::string& text : literalsOf(line))
                    if (looksGerman(text))
                        found.push_back({fs::relative(entry.path(), root).generic_string(), n, text});
        }
    return found;
}

// The source texts that are no player's reading: the assertion report's
// layout for programmers, a comment in generated Pascal source and the
// source emitter's note the command line tool prints.
const std::set<std::string> kNotRead = {" \n\n Datei: ", "\n\n Datei: ", "//Property kann nicht deklariert werden\n",
                                        "is Operator kann ich nicht"};

TEST(TranslationTable, TheShippedEnglishCoversEveryGermanLiteral)
{
    CLanguageSystem* language = CLanguageSystem::getInstance();
    language->clearTexts();
    language->setFolder(fromUtf8(std::string(ORB_GAME_DIR) + "/languages"));
    ASSERT_TRUE(language->selectDomain(CQelString(u"orbendal"))) << "the game folder has no English table";
    const std::vector<Literal> literals = germanLiterals();
    EXPECT_GE(literals.size(), 30u) << "the scan found too few German literals to be reading the sources";
    int untranslated = 0;
    for (const Literal& l : literals) {
        if (kNotRead.count(l.text))
            continue;
        const std::string english = toUtf8(language->translate(fromUtf8(l.text)));
        if ((english == l.text || looksGerman(english)) && untranslated++ < 40)
            ADD_FAILURE() << l.file << ":" << l.line << ": \"" << l.text << "\" has no English (\"" << english << "\")";
    }
    EXPECT_EQ(untranslated, 0);
    // The console's compiler reports its faults in those words.
    const std::pair<const char*, const char*> faults[] = {
        {"program t; const s = 'abc'; begin end.", "Character ';' expected but ''' found."},
        {"program t; var i: int64; begin end.", "Unknown type"},
        {"program t; 5 begin end.", "Declaration expected"},
    };
    for (const auto& [source, message] : faults) {
        CPascalCompilation compilation;
        compilation.setSourceText(fromUtf8(source));
        EXPECT_NE(compilation.compile(), 0) << source;
        EXPECT_EQ(toUtf8(compilation.getWorld()->m_lastErrorMessage), message) << source;
    }
    language->clearTexts();
}

class TranslationAtStart : public spacetest::MenuDialogFixture {};

TEST_F(TranslationAtStart, TheStartLoadsTheTableAndTheSaveDialogIsEnglish)
{
    run([&](CGameApplication&, CGUILayer& gui) {
        EXPECT_EQ(toUtf8(translated(u"Spiel speichern")), "Save Game");
        CSaveGame* save = gui.getSaveGame();
        ASSERT_NE(save, nullptr);
        save->open();
        EXPECT_EQ(toUtf8(save->getSaveButton()->getCaption()), "Save");
        EXPECT_EQ(toUtf8(save->getCancelButton()->getCaption()), "Cancel");
    });
    CLanguageSystem::getInstance()->clearTexts();
}

} // namespace
#endif
