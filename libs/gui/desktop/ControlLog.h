// The control log: "control <name> l,t,r,b" lines with the desktop
// rectangles of a program's forms, buttons, menu entries and list rows, in
// the form the GUI tools print them, so that tests that drive a program
// with real input find what to press without copying layout tables.
//
// The add functions append lines to a text; CEControlLog writes the lines of
// a text to the log that are new or whose rectangle changed since the last
// text it was given, so a program may describe its controls every frame.
//
// Names:
//   form/<caption>                      a visible form
//   button/<caption>, check/<caption>   a button or check box of a form
//                                       added without prefix (a program's
//                                       main form)
//   button/<form>/<caption>, ...        the same in any other form
//   edit/<form>/<n>, list/<form>/<n>    the n-th edit or list box of a form
//   menu/<path>                         menu entries ("menu/<form>/<entry>/...");
//                                       entries not shown have an empty
//                                       rectangle
//   tree/<path>, treebox/<path>         a tree view's rows and expand boxes
//   file/<text>                         a list box's rows in view
//
// Main thread only, like the windows it reads.
#pragma once

#include <map>
#include <sstream>
#include <string>

class CEBaseWindow;
class CEDesktop;
class CEForm;
class CEListBox;
class CEMenuItem;
class CETreeView;

namespace ControlLog {

// "l,t,r,b".
std::string rectText(int l, int t, int r, int b);
// One line; nothing for an empty rectangle.
void addLine(std::ostringstream& out, const std::string& name, int l, int t, int r, int b);
// A visible window's rectangle on the desktop.
void addWindow(std::ostringstream& out, const std::string& name, CEBaseWindow* window);
// Every entry below the item, named path/<caption>/...
void addMenu(std::ostringstream& out, const std::string& path, CEMenuItem* item, int depth = 0);
// The tree's rows in view.
void addTree(std::ostringstream& out, CETreeView* tree);
// The list's rows in view.
void addFileRows(std::ostringstream& out, CEListBox* list);
// A visible form, its menu bar and its visible buttons, check boxes, edits
// and list boxes at any depth. The controls' names carry the form's caption
// unless plain is set.
void addForm(std::ostringstream& out, CEForm* form, bool plain = false);
// Every visible form of the desktop; the one given (a program's main form)
// with plain names.
void addDesktop(std::ostringstream& out, CEDesktop* desktop, CEForm* mainForm = nullptr);

} // namespace ControlLog

class CEControlLog {
public:
    // Logs the lines of the text (one a line, as the add functions write
    // them) that were not logged before with the same rectangle; the n-th
    // line of a name is compared with the n-th of that name before.
    void logChanged(const std::string& lines);
    // Forgets what was logged: the next text is logged whole.
    void reset() { m_logged.clear(); }

private:
    std::map<std::string, std::string> m_logged;
};
