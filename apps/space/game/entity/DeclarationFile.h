// The editor declaration text of the server's game entity classes, a
// listing of every class with its published properties in header syntax,
// and the one place that writes it to a file. Nothing in the game reads the
// file; a server with its classes writes it at every start, into the user
// data folder (never into the folder the program was started from, whose
// own "game.h" it would replace).
#pragma once

#include "text/QelString.h"

namespace QelGame {

class GameEntityEditor;
class ServerCore;

// Appends one class declaration: the editor's leading text, "class ", the
// name, "\n{\npublic:\n", the declaration lines and "};\n". A name that is
// no identifier is left out with a log line (false).
bool appendClassDeclaration(CQelString& text, GameEntityEditor* editor, const CQelString& name);

// "//Editordeklaration\n\n", then for every game entity class of the server
// that has an editor declaration, in the order the server got the classes:
// the class's leading text, "class ", its name, "\n{\npublic:\n", its
// declaration lines and "};\n". A class whose name is no identifier is left
// out with a log line.
CQelString serverDeclarationText(ServerCore* server);

// The file name in the folder.
inline constexpr char16_t kDeclarationFileName[] = u"game.h";

// Replaces "game.h" in the folder (made when missing) with the text as
// UTF-8, through a temporary file renamed over the old one, so a failed
// write leaves the previous file whole. A failure is logged and answers
// false; it never ends the program.
bool writeDeclarationFile(const CQelString& text, const CQelString& folder);
// The server's text into the user data folder.
bool writeServerDeclarationFile(ServerCore* server);

} // namespace QelGame
