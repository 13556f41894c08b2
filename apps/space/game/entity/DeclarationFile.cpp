/*
 * Builds one text from the editor declarations of the server's entity classes and saves it.
 * writeServerDeclarationFile joins the two halves: serverDeclarationText collects the classes
 * through appendClassDeclaration, and writeDeclarationFile prepares the folder and replaces the
 * file.
 */
#include "entity/DeclarationFile.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "core/Log.h"
#include "entity/EntityClass.h"
#include "entity/GameEntityEditor.h"
#include "property/DeclarationText.h"
#include "server/ServerCore.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"
#include "text/TextFile.h"

namespace QelGame {

bool appendClassDeclaration(CQelString& text, GameEntityEditor* editor, const CQelString& name)
{
    if (!editor)
        return false;
    // Tested before anything is appended, so a rejected class leaves the text exactly as it was.
    if (!isDeclarationName(name)) {
        qelLogLine("declaration text: the class \"" + toUtf8(name) + "\" is no identifier and is not declared");
        return false;
    }
    text.append(editor->getPreamble());
    text.append(u"class ");
    text.append(name);
    text.append(u"\n{\npublic:\n");
    text.append(editor->getDeclarations());
    text.append(u"};\n");
    return true;
}

CQelString serverDeclarationText(ServerCore* server)
{
    CQelString text(u"//Editordeklaration\n\n");
    // A null server counts as having no classes, and the result is then the heading alone.
    const int count = server ? server->getEntityClassCount() : 0;
    for (int i = 0; i < count; ++i) {
        EntityClass* cls = server->getEntityClass(i);
        GameEntityEditor* editor = cls ? cls->getEditor() : nullptr;
        if (!editor)
            continue;
        // The answer is ignored on purpose of the loop: a bad name costs only its own class, and
        // the following ones are still listed.
        appendClassDeclaration(text, editor, cls->getEntityName());
    }
    return text;
}

bool writeDeclarationFile(const CQelString& text, const CQelString& folder)
{
    // With an empty folder the path built below would be "/game.h", a file at the root of the file
    // system.
    if (folder.isEmpty()) {
        qelLogLine("declaration text: no user data folder, nothing written");
        return false;
    }
    const std::filesystem::path path(toUtf8(folder));
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // The error code decides, not the return value: create_directories also answers false when the
    // folder already exists, which is no failure here.
    if (error) {
        qelLogLine("declaration text: the folder " + path.string() + " cannot be made: " + error.message());
        return false;
    }
    // saveToFile writes UTF-8 through the safe save and logs its failures.
    return saveToFile(text, folder + u"/" + kDeclarationFileName);
}

bool writeServerDeclarationFile(ServerCore* server)
{
    return writeDeclarationFile(serverDeclarationText(server), sysGetGameFolders().data);
}

} // namespace QelGame
