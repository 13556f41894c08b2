/*
 * Loads script texts and holds the state that one compilation shares. A CBaseParse reads and
 * decodes a file, or takes a text from memory, and applyTo copies text, length and position into
 * the CWorldItem for scanning. The world owns the attached sources, the recorded errors and the
 * built-in types, which its constructor creates under their name ids. With scopes form a stack
 * whose innermost list is kept outside the stack, so pushScope and popScope have to be paired.
 */
#include "compiler/World.h"

#include <vector>

#include "compiler/NameTable.h"
#include "compiler/Types.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "io/FileSystem.h"
#include "io/Stream.h"
#include "text/TextFile.h"

// ---------------------------------------------------------------------------

CBaseParse::CBaseParse(const CQelString& fileName)
{
    // The script is read where the mounted file system finds it (a folder or
    // the package), never straight from the disk.
    if (!fileExists(fileName))
        return;
    qel_refptr<CStream> stream(openFile(fileName, otRead));
    if (!stream)
        return;
    // Read in chunks up to the cap: a stream's size is not trusted.
    std::vector<char> bytes;
    // Counts the bytes really received; the buffer is grown by a full chunk before each read and
    // cut back to this count at the end.
    int64_t done = 0;
    for (;;) {
        bytes.resize(static_cast<size_t>(done) + 65536);
        const int got = stream->read(bytes.data() + done, 65536);
        if (got <= 0)
            break;
        done += got;
        // Past the cap the source stays empty instead of holding a truncated script.
        if (done > MaxSourceBytes) {
            qelLogLine(CQelString(u"Could not load the file: ") + fileName);
            return;
        }
    }
    bytes.resize(static_cast<size_t>(done));
    setText(decodeTextFileBytes(bytes.data(), static_cast<long long>(bytes.size())));
}

CBaseParse* CBaseParse::fromText(const CQelString& text)
{
    CBaseParse* source = new CBaseParse();
    source->setText(text);
    return source;
}

void CBaseParse::setText(const CQelString& text)
{
    // The copy is detached before replaceChar so that the change stays in it. One TAB becomes one
    // blank, so length and positions still match the original text.
    m_second = text;
    m_second.detach();
    m_second.replaceChar(9, 32);
    m_text = m_second;
    m_text.detach();
    m_length = m_second.length();
}

void CBaseParse::applyTo(CWorldItem* world)
{
    world->m_sourceText = m_second;
    world->m_sourceCopy = m_second;
    world->m_excerptText = m_text;
    // Scanning starts at the position saved in the source, 0 unless it was set.
    world->m_position = m_savedPos;
    world->m_length = m_length;
    world->m_current = this;
}

// ---------------------------------------------------------------------------

CWorldItem::CWorldItem()
{
    // Every built-in type passes through here, so m_builtins holds each one and the destructor can
    // delete them from that single list; the named members are mere shortcuts.
    auto add = [this](CBaseTyp* type, int32_t id) {
        type->setNameId(id);
        m_builtins.push_back(type);
        return type;
    };
    add(new CInteger(nullptr, this, 1, false), kw::Byte);
    add(new CInteger(nullptr, this, 2, true), kw::Smallint);
    add(new CInteger(nullptr, this, 2, false), kw::Word);
    add(new CInteger(nullptr, this, 4, false), kw::Longword);
    m_integer = add(new CInteger(nullptr, this, 4, true), kw::Integer);
    m_boolean = add(new CBool(nullptr, this), kw::Boolean);
    m_string = add(new CString(nullptr, this), kw::String);
    m_double = add(new CDouble(nullptr, this, 8), kw::Double);
    add(new CDouble(nullptr, this, 4), kw::Single);
    m_char = add(new CChar(nullptr, this), kw::Char);
    m_pointer = add(new CPointer(nullptr, this, nullptr), kw::Pointer);
    m_classRef = add(new CClassType(nullptr, this), kw::TClass);
    // Opens the outermost with scope, because getWithList dereferences m_withList without a test.
    pushScope();
}

CWorldItem::~CWorldItem()
{
    popScope();
    for (CBaseTyp* type : m_builtins)
        delete type;
    m_builtins.clear();
    for (auto* list : m_withStack)
        delete list;
    m_withStack.clear();
    m_sources.clear();
    m_errors.clear();
}

CBaseTyp* CWorldItem::findBuiltinType(int32_t id) const
{
    switch (id) {
    case kw::Single:
    case kw::Double:
    case kw::String:
    case kw::Char:
    case kw::Byte:
    case kw::Word:
    case kw::Smallint:
    case kw::Boolean:
    case kw::Pointer:
    case kw::Longword:
    case kw::Integer:
        for (CBaseTyp* type : m_builtins)
            if (type->getNameId() == id)
                return type;
        return nullptr;
    default:
        return nullptr;
    }
}

void CWorldItem::attachSource(CBaseParse* source)
{
    // From here on the source belongs to m_sources; m_main and m_current just point to it.
    m_sources.emplace_back(source);
    if (!m_main)
        m_main = source;
    source->applyTo(this);
}

// m_current is not changed either, so it goes on naming the source attached before.
void CWorldItem::setSourceText(const CQelString& text)
{
    CQelString t = text;
    t.detach();
    t.replaceChar(9, 32);
    m_sourceText = t;
    m_sourceCopy = t;
    m_excerptText = t;
    m_position = 0;
    m_length = t.length();
}

void CWorldItem::addError(int32_t code, const CQelString& message, int32_t position)
{
    m_errors.push_back(std::make_unique<CError>(code, message, position));
    m_lastErrorCode = code;
    m_lastErrorMessage = message;
    m_lastErrorPosition = position;
}

void CWorldItem::pushScope()
{
    // The first call pushes a null, which popScope later restores as the state without a scope.
    m_withStack.push_back(m_withList);
    m_withList = new std::vector<CBaseItem*>();
}

void CWorldItem::popScope()
{
    delete m_withList;
    m_withList = nullptr;
    if (!m_withStack.empty()) {
        m_withList = m_withStack.back();
        m_withStack.pop_back();
    }
}
