// The binding texts of a parsed program: for every method of its classes an
// exported C routine, declared in a C++ header, loaded by name, implemented
// over a C++ class and over a Delphi class, and listed among the exports.
#include "compiler/Declarations.h"
#include "compiler/EmitShared.h"
#include "compiler/Program.h"
#include "compiler/Routines.h"
#include "compiler/StructuredTypes.h"
#include "compiler/Types.h"
#include "compiler/World.h"

using namespace emit;

namespace {

// Turns the methods of a program's classes into parallel binding texts, which grow side by side in
// outputText and the bind strings of the world. The emitBinding calls descend from the program
// through its blocks to the global section, which makes three passes over its declarations: class
// pointers, other types, methods. For each method CFunktion::emitBindingFunction adds one routine
// to eight of these texts, so that its name agrees in all of them. The section writes the frames
// around the texts, and bindingFiles joins them under file names, so it is called after
// emitBinding has ended.
const char16_t* const UnitName = u"QelBinding";

// The name text of a type on the Delphi side.
CQelString delphiType(const CBaseTyp* type)
{
    if (!type)
        return CQelString(u"Pointer");
    CQelString name = type->getName();
    if (name.equals(CQelString(u"string")))
        return CQelString(u"WideString");
    return name;
}

CQelString declaredName(const CObjectTyp* type) { return nameOf(type->getDeclaredNameId()); }

// N with its first character replaced by "C".
CQelString cppClassName(const CObjectTyp* type)
{
    // For TItem stripFirstChar leaves Item and the result is CItem, the class that the wrapper
    // creates with new.
    return CQelString(u"C") + stripFirstChar(declaredName(type));
}

// Counts how often each entry stands in the list; a type declared forward and then in full stands
// there twice. For A, B, A it leaves A at 2 and B at 1. A pass that takes one off after each entry
// therefore sees 1 at the last place of an entry and more at the earlier ones.
void countOccurrences(const std::vector<CBaseItem*>& order)
{
    // All counts are cleared before any is raised; clearing and counting in one loop would wipe
    // the count of an entry met again.
    for (CBaseItem* entry : order)
        entry->m_occurrence = 0;
    for (CBaseItem* entry : order)
        ++entry->m_occurrence;
}

bool isClassEntry(CBaseItem* entry)
{
    // The node kind is tested first, because only a Typ node may be cast to CBaseTyp to ask for
    // its kind.
    return entry->getNodeKind() == nodekind::Typ && static_cast<CBaseTyp*>(entry)->getKind() == typekind::Object;
}

} // namespace

void CProgramm::emitBinding()
{
    m_world->beginEmission();
    put(m_world, u"//");
    if (m_name)
        putName(m_world, m_name->m_nameId);
    m_world->newLine();
    m_world->newLine();
    if (m_block)
        m_block->emitBinding();
}

void CProgrammblock::emitBinding()
{
    if (m_block)
        m_block->emitBinding();
}

void CBlock::emitBinding()
{
    // The include guard and the namespace opened here are closed after the section below. The two
    // typedefs let Pascal's type names boolean and string stand in the C signatures unchanged.
    const char16_t* const lines[] = {u"#ifndef __QELCLASSES__", u"#define __QELCLASSES__", u"",
                                     u"#define QELAPI __cdecl",  u"namespace QelClasses {",  u"typedef bool boolean;",
                                     u"typedef char16_t* string;"};
    for (const char16_t* line : lines) {
        m_world->newLine();
        put(m_world, line);
    }
    m_world->newLine();
    if (m_section)
        m_section->emitBinding();
    m_world->newLine();
    put(m_world, u"};");
    m_world->newLine();
    put(m_world, u"#endif");
}

void CDeklaration::emitBinding()
{
    CWorldItem* w = m_world;
    w->bindLoaderSource.append(u"#include \"qelsystem.h\"\n#include \"qelclasses.h\"\n");
    w->bindLoaderSource.append(u"\n\n\nusing namespace QelFramework;\n\nnamespace QelClasses {");
    for (const char16_t* header : {u"QelString.h", u"Qel3D.h", u"Client.h", u"Server.h", u"EngineApp.h", u"GameMain.h",
                                   u"EBitmap.h", u"Bitmap.h", u"MainEngine.h", u"qelsystem.h"}) {
        w->bindWrapperSource.append(u"#include \"");
        w->bindWrapperSource.append(header);
        w->bindWrapperSource.append(u"\"\n");
    }
    w->bindWrapperSource.append(u"\nusing namespace QelFramework;\n\nnamespace QelClasses {\ntypedef char16_t *string;");
    w->bindWrapperSource.append(u"\n\n");

    // Host entries are skipped, so no binding is made for classes that the program did not declare
    // itself. The copy has to start at a valid place: m_hostEntries may not exceed the size of
    // m_order.
    std::vector<CBaseItem*> order(m_order.begin() + static_cast<std::ptrdiff_t>(m_hostEntries), m_order.end());
    // First pass: the classes as opaque pointers.
    countOccurrences(order);
    for (CBaseItem* entry : order) {
        // A count of 1 marks the last place of the class, so one declared forward still gets a
        // single typedef and a single #define.
        if (isClassEntry(entry) && entry->m_occurrence == 1) {
            auto* object = static_cast<CObjectTyp*>(entry);
            put(w, u"typedef LPVOID ");
            put(w, declaredName(object));
            put(w, u";");
            w->newLine();
            // A client sees the class as LPVOID, but the wrapper needs its members. With "#define
            // TItem CItem*" the signatures written with TItem take a real object pointer there,
            // and "self->" compiles.
            w->bindWrapperSource.append(u"\n#define ");
            w->bindWrapperSource.append(declaredName(object));
            w->bindWrapperSource.append(u" ");
            w->bindWrapperSource.append(cppClassName(object));
            w->bindWrapperSource.append(u"*");
        }
        // Every entry is counted down, not only the classes written, or a class listed twice would
        // never reach 1.
        --entry->m_occurrence;
    }
    // Second pass: the other types.
    countOccurrences(order);
    for (CBaseItem* entry : order) {
        // The flag is true while a later entry for the same type is still to come, which makes
        // this one its forward declaration.
        if (entry->getNodeKind() == nodekind::Typ && !isClassEntry(entry))
            static_cast<CBaseTyp*>(entry)->emitBindingDeclaration(entry->m_occurrence > 1);
        --entry->m_occurrence;
    }
    w->newLine();

    CQelString uses1 = CQelString(u"uses Windows, Graphics, Classes, SysUtils, QelTypes, QelSystem, QelClassesBase, "
                                  u"QelStrings, QelMath, Qel3D, QelBitmaps, QelFonts,\n     QelFiles, QelSound, "
                                  u"QelInput, QelClient, QelServer, QelEngineApp, QelGameMain, QelMainEngine, "
                                  u"QelResources;\n");
    CQelString head1 = CQelString(u"unit ") + CQelString(UnitName) + CQelString(u";\n\ninterface\n\n") + uses1 +
                       CQelString(u"\n");
    CQelString head2 = CQelString(u"unit ") + CQelString(UnitName) +
                       CQelString(u"_T;\n\ninterface\n\nuses Classes, SysUtils, QelTypes, QelSystem, QelClassesBase, "
                                  u"QelStrings, QelMath, Qel3D, QelBitmaps;\n\n");

    // Third pass: the methods of every class, in member order.
    countOccurrences(order);
    for (CBaseItem* entry : order) {
        if (isClassEntry(entry) && entry->m_occurrence == 1) {
            auto* object = static_cast<CObjectTyp*>(entry);
            object->emitBindingDeclaration(false);
            for (int i = 0; i < object->getMemberCount(); ++i) {
                // Fields fail the cast, and a member owned by another class is left out, so a
                // method is exported under the class that declares it.
                auto* method = dynamic_cast<CFuncField*>(object->getMember(i));
                if (method && method->m_owner == object && method->m_method)
                    method->m_method->emitBindingFunction();
            }
        }
        --entry->m_occurrence;
    }
    w->newLine();
    // Both Pascal units share the declarations, so this line is added before the second unit is
    // put together from them.
    w->bindDelphiDeclarations.append(u"\nimplementation\n");
    // The second unit declares the routines that a Pascal client imports;
    // their implementation is the library that exports them.
    w->bindDelphiUnitT = head2 + w->bindDelphiDeclarations + w->bindDelphiImports +
                         CQelString(w->bindDelphiImports.length() > 0 ? u"\n\nend." : u"end.");
    // The head goes in front only now. Done before the second unit was built, it would have given
    // that unit two heads.
    w->bindDelphiDeclarations = head1 + w->bindDelphiDeclarations;
    // The loader source already holds the definitions of all routine pointers, so Load, whose body
    // was collected separately, can assign to them.
    w->bindLoaderSource.append(u"\nvoid Load(LPVOID lib) {\n   ");
    w->bindLoaderSource.append(w->bindLoaderBody);
    w->bindLoaderSource.append(u"\n   \n};\n}");
    w->newLine();
    put(w, u"void Load(LPVOID lib);");
    w->bindWrapperSource.append(u"};");
}

// A class needs no text here: the first pass has written it as an opaque pointer and the third
// writes its methods one by one.
void CObjectTyp::emitBindingDeclaration(bool /*forward*/) {}

// Writes one method as a plain C routine that takes the object as its first parameter. For
// function Size(a: Integer): Integer of TItem the header gets "typedef int (QELAPI*
// PN_U_Item_Size)(TItem self, int a);" and the wrapper a body with "return self->Size(a);". The
// texts are built in step, so a change to the parameter list has to be made in all four of header,
// wrapper, decl and body.
void CFunktion::emitBindingFunction()
{
    CObjectTyp* owner = getClass();
    // Routines outside a class, class methods and destructors get no binding and leave every text
    // untouched.
    if (!owner || m_classMethod || m_routineKind == KindDestructor)
        return;
    CWorldItem* w = m_world;
    const bool constructor = m_routineKind == KindConstructor;
    const CQelString n = declaredName(owner);
    const CQelString f = nameOf(m_nameId);
    const CQelString e = CQelString(u"U_") + stripFirstChar(n) + CQelString(u"_") + f;
    CQelString& header = w->outputText;
    CQelString& wrapper = w->bindWrapperSource;
    CQelString& decl = w->bindDelphiDeclarations;
    CQelString& body = w->bindDelphiBodies;

    w->newLine();
    header.append(u"typedef ");
    wrapper.append(u"\nQEL_API ");
    if (constructor) {
        header.append(n + CQelString(u" (QELAPI* PN_"));
        wrapper.append(n + CQelString(u" "));
        decl.append(u"    function ");
        body.append(u"function ");
    } else if (m_hasResult && getResultType()) {
        header.append(cTypeName(getResultType()) + CQelString(u" (QELAPI* PN_"));
        wrapper.append(cTypeName(getResultType()) + CQelString(u" "));
        decl.append(u"    function ");
        body.append(u"function ");
    } else {
        header.append(u"void (QELAPI* PN_");
        wrapper.append(u"void ");
        decl.append(u"    procedure ");
        body.append(u"procedure ");
    }
    // Each text has its opening words by now, so the shared name lands behind "PN_" in the header
    // and behind the result type or the keyword in the others.
    for (CQelString* text : {&wrapper, &header, &decl, &body, &w->bindExportList})
        text->append(e);
    // The import gives the name without parameters, since the interface part of the same unit
    // already declares the full heading.
    w->bindDelphiImports.append(CQelString(m_hasResult ? u"\nfunction " : u"\nprocedure ") + e +
                                CQelString(u"; external '") + CQelString(UnitName) + CQelString(u"' name '") + e +
                                CQelString(u"';"));
    // A constructor has no object yet and so no self. Only the C++ texts open their parentheses
    // here; the Pascal ones do so below, and only when there are parameters.
    if (constructor) {
        header.append(u")(");
        wrapper.append(u"(");
    } else {
        header.append(CQelString(u")(") + n + CQelString(u" self"));
        wrapper.append(CQelString(u"(") + n + CQelString(u" self"));
        decl.append(u"(this: Pointer");
        body.append(u"(this: Pointer");
    }
    w->bindExportList.append(u",\n");
    const int count = getParameterCount();
    if (count > 0) {
        if (constructor) {
            decl.append(u"(");
            body.append(u"(");
        } else {
            header.append(u", ");
            wrapper.append(u", ");
            decl.append(u"; ");
            body.append(u"; ");
        }
        for (int i = 0; i < count; ++i) {
            CVariable* v = getParameter(i)->m_variable;
            if (!v)
                continue;
            if (i > 0) {
                header.append(u", ");
                wrapper.append(u", ");
                decl.append(u"; ");
                body.append(u"; ");
            }
            const CQelString cpp = cTypeName(v->m_type) + CQelString(u" ") + nameOf(v->m_nameId);
            const CQelString pas = nameOf(v->m_nameId) + CQelString(u": ") + delphiType(v->m_type);
            header.append(cpp);
            wrapper.append(cpp);
            decl.append(pas);
            body.append(pas);
        }
        header.append(u");");
        wrapper.append(u")");
        decl.append(u")");
        body.append(u")");
    } else {
        header.append(u");");
        wrapper.append(u")");
        // The Pascal heading of a method has "(this: Pointer" open at this point, while that of a
        // constructor without parameters has opened nothing.
        if (!constructor) {
            decl.append(u")");
            body.append(u")");
        }
    }
    if (m_hasResult) {
        const CQelString result = CQelString(u":") + (constructor ? n : delphiType(getResultType()));
        decl.append(result);
        body.append(result);
    }
    // The cdecl directive matches the __cdecl behind QELAPI in the header; caller and routine must
    // agree on it.
    decl.append(u";cdecl;\n");
    body.append(u";cdecl;");
    wrapper.append(u"\n{\n");
    body.append(u"\nbegin\n   ");
    if (constructor) {
        // Delphi calls the constructor by its name, as in "TItem.Create"; C++ has no such name and
        // writes "new CItem" with the same arguments.
        body.append(CQelString(u"   Result := ") + n + CQelString(u".") + f);
        wrapper.append(CQelString(u"   return new ") + cppClassName(owner));
    } else {
        if (m_hasResult) {
            body.append(u"   Result := ");
            wrapper.append(u"   return ");
        }
        body.append(n + CQelString(u"(this).") + f);
        wrapper.append(CQelString(u"self->") + f);
    }
    if (count > 0) {
        // The arguments are passed on by parameter name in the declared order. Without parameters
        // Pascal calls with the bare name, while C++ needs "()".
        CQelString arguments(u"(");
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                arguments.append(u", ");
            if (CVariable* v = getParameter(i)->m_variable)
                arguments.append(nameOf(v->m_nameId));
        }
        arguments.append(u")");
        body.append(arguments);
        wrapper.append(arguments);
    } else {
        wrapper.append(u"()");
    }
    body.append(u";\nend;\n");
    wrapper.append(u";\n};\n");
    w->newLine();
    // The header announces the pointer variable as extern, the loader source defines it, and Load
    // fills it by looking up the exported name. All three use the same name as the export list.
    header.append(CQelString(u"extern PN_") + e + CQelString(u" ") + e + CQelString(u";"));
    w->bindLoaderSource.append(CQelString(u"\nPN_") + e + CQelString(u" ") + e + CQelString(u";"));
    w->bindLoaderBody.append(CQelString(u"\n   ") + e + CQelString(u" = (PN_") + e +
                             CQelString(u")QelGetProcAddress(lib, \"") + e + CQelString(u"\");"));
}

// Only reads the finished texts. The header comes from outputText, which the C++ form also writes
// to, so call this before another form is emitted. The first Pascal unit gets its bodies and its
// closing "end." here, whereas the second was closed in CDeklaration::emitBinding.
std::vector<std::pair<CQelString, CQelString>> CWorldItem::bindingFiles() const
{
    return {
        {CQelString(u"qelclasses.h"), outputText + CQelString(u"\n")},
        {CQelString(u"QelLoader.cpp"), bindLoaderSource + CQelString(u"\n")},
        {CQelString(u"QelWrapper.cpp"), bindWrapperSource + CQelString(u"\n")},
        {CQelString(u"QelBinding.pas"), bindDelphiDeclarations + CQelString(u"\n") + bindDelphiBodies +
                                            CQelString(u"\nend.\n")},
        {CQelString(u"QelBinding_T.pas"), bindDelphiUnitT + CQelString(u"\n")},
        {CQelString(u"QelBinding.exports"), bindExportList},
    };
}
