// The editor declaration of a game entity class: a leading text, the
// declaration text to which the class's public property modules append one
// line each when the class is compiled, and the names declared so far, so
// that each name is declared once. Game entity classes own one and give it
// through EntityClass::getEditor.
#pragma once

#include <set>

#include "core/QelOB.h"
#include "text/QelString.h"

namespace QelGame {

class GameEntityEditor : public CQelOB {
public:
    GameEntityEditor() : m_declarations(u"string name;\n") {}

    // True when the name was declared before; otherwise records it and
    // answers false (the caller then writes its declaration).
    bool markDeclared(const CQelString& name) { return !m_declared.insert(name).second; }
    // Appends one declaration line when the name is new.
    void declare(const CQelString& name, const CQelString& line)
    {
        if (!markDeclared(name))
            m_declarations.append(line);
    }

    const CQelString& getPreamble() const { return m_preamble; }
    void setPreamble(const CQelString& text) { m_preamble = text; }
    const CQelString& getDeclarations() const { return m_declarations; }
    void appendDeclaration(const CQelString& line) { m_declarations.append(line); }
    bool isDeclared(const CQelString& name) const { return m_declared.count(name) != 0; }

private:
    CQelString m_preamble;
    CQelString m_declarations;
    std::set<CQelString> m_declared;
};

} // namespace QelGame
