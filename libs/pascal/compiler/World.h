// CBaseParse: one source text of a compilation. CWorldItem: the compiler's
// world - the source text and scanner position, the error state, the with
// scopes, the emitter buffers, the twelve built-in types and the type
// information of the unit being compiled.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "compiler/BaseItem.h"
#include "core/QelOB.h"
#include "text/QelString.h"

class CBaseTyp;
class CTypeInfo;

class CBaseParse : public CQelOB {
public:
    // Reads the file through the mounted file system (decoded as a text
    // file); a file that is not there gives an empty text. TABs become
    // blanks.
    explicit CBaseParse(const CQelString& fileName);
    // A source over a text held in memory (TABs become blanks).
    static CBaseParse* fromText(const CQelString& text);

    // Makes this source the world's current one.
    void applyTo(CWorldItem* world);

    CQelString m_text;
    CQelString m_second;
    int32_t m_length = 0;
    int32_t m_savedPos = 0;

    // Largest script that is read (bytes).
    static constexpr int64_t MaxSourceBytes = 16 * 1024 * 1024;

private:
    CBaseParse() = default;
    void setText(const CQelString& text);
};

class CWorldItem : public CQelOB {
public:
    CWorldItem();
    ~CWorldItem() override;
    CWorldItem(const CWorldItem&) = delete;
    CWorldItem& operator=(const CWorldItem&) = delete;

    // --- sources
    // Takes ownership of the source (the first one becomes the main source)
    // and makes it current.
    void attachSource(CBaseParse* source);
    // Replaces the text that is scanned (position 0); the main source stays.
    void setSourceText(const CQelString& text);

    // --- errors
    // Records the error and sets the last-error fields.
    void addError(int32_t code, const CQelString& message, int32_t position);
    int getErrorCount() const { return static_cast<int>(m_errors.size()); }
    const CError* getError(int index) const { return m_errors.at(static_cast<size_t>(index)).get(); }

    // --- with scopes
    void pushScope();
    void popScope();
    std::vector<CBaseItem*>& getWithList() { return *m_withList; }

    // --- emitters
    void indent() { indentation += 3; }
    void unindent() { indentation -= 3; }
    // A line break followed by the current indentation.
    void newLine();
    // Forgets what one emission noted about the tree (see m_emitted*) and
    // its notes.
    void beginEmission();
    // Notes a construct of the program that the source form being written
    // cannot express (its text stays incomplete there); once per text.
    void noteUnsupported(const CQelString& what);
    const std::vector<CQelString>& getEmissionNotes() const { return m_emissionNotes; }
    // The binding texts as files: names and contents, in the order header,
    // loader, wrapper, the two unit texts, the export list.
    std::vector<std::pair<CQelString, CQelString>> bindingFiles() const;

    // --- built-in types
    CBaseTyp* getIntegerType() const { return m_integer; }
    CBaseTyp* getDoubleType() const { return m_double; }
    CBaseTyp* getBooleanType() const { return m_boolean; }
    CBaseTyp* getCharType() const { return m_char; }
    CBaseTyp* getStringType() const { return m_string; }
    CBaseTyp* getPointerType() const { return m_pointer; }
    CBaseTyp* getClassRefType() const { return m_classRef; }
    // The built-in type reached by the name id (TClass, int64 and shortint
    // are not), else null.
    CBaseTyp* findBuiltinType(int32_t id) const;
    int getBuiltinCount() const { return static_cast<int>(m_builtins.size()); }
    CBaseTyp* getBuiltin(int index) const { return m_builtins.at(static_cast<size_t>(index)); }

    void setTypeInfo(CTypeInfo* info) { m_typeInfo = info; }
    CTypeInfo* getTypeInfo() const { return m_typeInfo; }

    // --- scanner state
    CQelString m_sourceText;
    CQelString m_sourceCopy;
    CQelString m_excerptText;
    int32_t m_position = 0;
    int32_t m_length = 0;
    CBaseParse* m_current = nullptr;
    CBaseParse* m_main = nullptr;

    // --- error state
    int32_t m_lastErrorCode = 0;
    bool m_statementOnly = false;
    CBaseItem* m_program = nullptr;
    CQelString m_lastErrorMessage;
    int32_t m_lastErrorPosition = 0;
    CQelString m_lastErrorHeader;

    // --- emitter state
    CQelString outputText;
    int32_t indentation = 0;
    // What one emission has written so far: the declared self variables
    // (written "this" from then on) and the classes whose forward form
    // stands in the text. The tree itself stays as parsed, so that a second
    // emission writes the same text.
    std::set<const CBaseItem*> m_emittedSelf;
    std::set<const CBaseItem*> m_emittedForward;
    std::vector<CQelString> m_emissionNotes;
    // The strength of the expression text written last (emit::strength).
    int32_t m_emittedStrength = 100;
    // The binding texts besides the header in outputText.
    CQelString bindLoaderSource;
    CQelString bindLoaderBody;
    CQelString bindWrapperSource;
    CQelString bindDelphiDeclarations;
    CQelString bindDelphiBodies;
    CQelString bindDelphiUnitT;
    // The implementation part of the second unit text: every routine
    // imported by its exported name from the binding library.
    CQelString bindDelphiImports;
    CQelString bindExportList;

    // --- parse depth (see CNestingGuard)
    int32_t m_depth = 0;
    static constexpr int32_t MaxNesting = 200;

private:
    std::vector<std::unique_ptr<CError>> m_errors;
    std::vector<CBaseItem*>* m_withList = nullptr;
    std::vector<std::vector<CBaseItem*>*> m_withStack;
    std::vector<std::unique_ptr<CBaseParse>> m_sources;

    std::vector<CBaseTyp*> m_builtins;
    CBaseTyp* m_integer = nullptr;
    CBaseTyp* m_double = nullptr;
    CBaseTyp* m_boolean = nullptr;
    CBaseTyp* m_char = nullptr;
    CBaseTyp* m_string = nullptr;
    CBaseTyp* m_pointer = nullptr;
    CBaseTyp* m_classRef = nullptr;
    CTypeInfo* m_typeInfo = nullptr;
};
