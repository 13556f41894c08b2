/*
 * Moves text between files and strings, and cuts lines, values and names out of strings. A load
 * from disk goes through loadBytes, whose three results let loadFromFile keep the old text for a
 * missing file but empty it after a failure; a content name goes through the mounted file system
 * instead. Both ways end in decodeTextFileBytes, which picks the encoding from the bytes alone.
 * The path functions change their argument in place, and title and extension first reduce it to
 * the file name.
 */
#include "text/TextFile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <istream>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Log.h"
#include "io/FileStream.h"
#include "io/FileSystem.h"
#include "io/MemoryStream.h"
#include "math/Numeric.h"
#include "system/SystemServices.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"

namespace {

bool isSeparator(char16_t c) { return c == u'\\' || c == u':' || c == u'/'; }

// Index of the last separator; -1 when there is none.
int lastSeparator(const CQelString& path)
{
    const char16_t* p = path.c_str();
    for (int i = path.length() - 1; i >= 0; --i)
        if (isSeparator(p[i]))
            return i;
    return -1;
}

int lastIndexOf(const CQelString& s, char16_t c)
{
    const char16_t* p = s.c_str();
    for (int i = s.length() - 1; i >= 0; --i)
        if (p[i] == c)
            return i;
    return -1;
}

int firstIndexOf(const CQelString& s, char16_t c)
{
    const char16_t* p = s.c_str();
    for (int i = 0, n = s.length(); i < n; ++i)
        if (p[i] == c)
            return i;
    return -1;
}

void reportLoadFailure(const CQelString& fileName)
{
    qelLogLine(CQelString(u"Could not load the file: ") + fileName);
}

// Reads the whole open file; false on a read error or when it exceeds the limit.
bool readAll(int fd, std::string& bytes)
{
    struct stat st {};
    // The reported size only reserves memory. The limit is enforced in the loop below, on the
    // bytes that really arrive, because a file may grow while it is read or report size 0 and
    // still have content.
    if (fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= QEL_MAX_TEXT_FILE_BYTES)
        bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A signal interrupted the call before it read anything, so the same read is simply
            // repeated.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        if (static_cast<long long>(bytes.size()) + got > QEL_MAX_TEXT_FILE_BYTES)
            return false;
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

} // namespace

// --- files

CQelString decodeTextFileBytes(const char* bytes, long long size)
{
    if (!bytes || size <= 0)
        return CQelString();
    std::string_view all(bytes, static_cast<size_t>(size));
    if (all.size() >= 2 && static_cast<unsigned char>(all[0]) == 0xFF && static_cast<unsigned char>(all[1]) == 0xFE) {
        std::u16string wide;
        wide.reserve((all.size() - 2) / 2);
        // Stopping at i + 1 drops an odd last byte: FF FE 41 00 42 gives the single unit 0041,
        // since at i = 4 no second byte is left.
        for (size_t i = 2; i + 1 < all.size(); i += 2) {
            // Low byte first, so AC 20 becomes 20AC. The casts to unsigned char matter where char
            // is signed: a byte from 80 up would otherwise widen to a negative int and spoil the
            // upper bits.
            char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(all[i]) |
                                                  (static_cast<unsigned char>(all[i + 1]) << 8));
            if (unit == 0)
                break;
            wide.push_back(unit);
        }
        // Only whole, paired surrogates survive; a stray one becomes U+FFFD.
        wide = utf32ToUtf16(utf16ToUtf32(wide));
        CQelString text;
        text.assign(wide.data(), static_cast<int>(wide.size()));
        return text;
    }
    bool hasMark = all.size() >= 3 && static_cast<unsigned char>(all[0]) == 0xEF &&
                   static_cast<unsigned char>(all[1]) == 0xBB && static_cast<unsigned char>(all[2]) == 0xBF;
    if (hasMark)
        all.remove_prefix(3);
    // The cut comes before the validity check, so bytes behind the first zero have no say in the
    // choice of encoding.
    size_t zero = all.find('\0');
    if (zero != std::string_view::npos)
        all = all.substr(0, zero);
    // A mark settles the matter, and damaged sequences then turn into U+FFFD. Without one, a
    // single ill-formed sequence makes the whole text Windows-1252: a lone E9 between ASCII
    // letters is read as U+00E9, while C3 A9 is valid UTF-8 and gives the same character.
    std::u16string wide = (hasMark || isValidUtf8(all)) ? utf8ToUtf16(all) : cp1252ToUtf16(all);
    CQelString text;
    text.assign(wide.data(), static_cast<int>(wide.size()));
    return text;
}

namespace {

enum class ByteLoad { Read, Missing, Failed };

ByteLoad loadBytes(std::string& bytes, const CQelString& fileName)
{
    bytes.clear();
    std::string name = toUtf8(fileName);
    // open would stop at an embedded zero and could reach a different, shorter name, so such a
    // name counts as missing.
    if (name.empty() || name.find('\0') != std::string::npos)
        return ByteLoad::Missing;
    // One open descriptor serves the check and the read, so the file that is
    // read is the file that was checked.
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR means that a folder part of the path is a plain file, so the named file cannot
        // exist either.
        if (errno == ENOENT || errno == ENOTDIR)
            return ByteLoad::Missing; // silent
        reportLoadFailure(fileName);
        return ByteLoad::Failed;
    }
    struct stat st {};
    // Opening a folder read-only succeeds, hence the S_ISDIR test. The chain stops at its first
    // failure, and every outcome still reaches the close below.
    bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) && st.st_size <= QEL_MAX_TEXT_FILE_BYTES &&
              readAll(fd, bytes);
    ::close(fd);
    if (!ok) {
        // readAll may have appended part of the file before it failed; callers must not see that
        // part.
        bytes.clear();
        reportLoadFailure(fileName);
        return ByteLoad::Failed;
    }
    return ByteLoad::Read;
}

} // namespace

bool loadBytesFromFile(std::string& bytes, const CQelString& fileName)
{
    return loadBytes(bytes, fileName) == ByteLoad::Read;
}

bool loadFromFile(CQelString& text, const CQelString& fileName)
{
    std::string bytes;
    switch (loadBytes(bytes, fileName)) {
    case ByteLoad::Missing:
        return false; // a missing file keeps the text
    case ByteLoad::Failed:
        text = CQelString();
        return false;
    case ByteLoad::Read:
        break;
    }
    // An empty file is a successful load: size 0 decodes to the empty text and the result is true.
    text = decodeTextFileBytes(bytes.data(), static_cast<long long>(bytes.size()));
    return true;
}

bool loadFromFile(CQelString& text, const char16_t* fileName)
{
    return loadFromFile(text, CQelString(fileName, false));
}

bool loadFromFileSystem(CQelString& text, const CQelString& contentName)
{
    CQelString name;
    if (!normaliseContentName(contentName, name))
        return false;
    CFileSystem* fs = CFileSystem::getInstance();
    if (!fs->fileExists(name))
        return false; // a missing file is silent and keeps the text
    CMemoryStream bytes;
    // The size is asked first, so that a file over the limit is never loaded into memory.
    if (fs->getFileSize(name) > QEL_MAX_TEXT_FILE_BYTES ||
        bytes.loadFromFileSystem(name) != CMemoryStream::ResultOk) {
        reportLoadFailure(contentName);
        text = CQelString();
        return false;
    }
    text = decodeTextFileBytes(reinterpret_cast<const char*>(bytes.getData()), bytes.getSize());
    return true;
}

bool saveToFile(const CQelString& text, const CQelString& fileName)
{
    int n = wideTextLength(text.c_str());
    std::string bytes = utf16ToUtf8(std::u16string_view(text.c_str(), static_cast<size_t>(n)));
    if (!writeFileReplacing(fileName, bytes.data(), static_cast<int64_t>(bytes.size()))) {
        qelLogLine(CQelString(u"Could not save the file: ") + fileName);
        return false;
    }
    return true;
}

bool saveToFile(const CQelString& text, const char16_t* fileName)
{
    return saveToFile(text, CQelString(fileName, false));
}

void skipUtf8Bom(std::istream& in)
{
    std::istream::pos_type start = in.tellg();
    char mark[3] = {0, 0, 0};
    in.read(mark, 3);
    if (in.gcount() == 3 && static_cast<unsigned char>(mark[0]) == 0xEF &&
        static_cast<unsigned char>(mark[1]) == 0xBB && static_cast<unsigned char>(mark[2]) == 0xBF)
        return;
    // A stream with fewer than three bytes left has set its end and fail flags, and seekg does
    // nothing while the fail flag is set. The flags must therefore be cleared before the position
    // is restored.
    in.clear();
    in.seekg(start);
}

// --- lines

int getLineCount(const CQelString& text)
{
    int n = text.length();
    if (n == 0)
        return 0;
    const char16_t* p = text.c_str();
    // Text after the last line feed counts as a line even when it is empty, so "a\nb\n" has three
    // lines.
    int count = 1;
    for (int i = 0; i < n; ++i)
        if (p[i] == u'\n')
            ++count;
    return count;
}

void getLine(const CQelString& text, int n, CQelString& out)
{
    if (n < 0) {
        out = CQelString();
        return;
    }
    const char16_t* p = text.c_str();
    const int length = text.length();
    int pos = 0;
    while (n > 0) {
        if (pos >= length || p[pos] == 0) {
            out = CQelString();
            return;
        }
        if (p[pos] == u'\n') {
            --n;
            ++pos;
            if (pos < length && p[pos] == u'\n')
                ++pos;
        } else {
            ++pos;
        }
    }
    int end = pos;
    while (end < length && p[end] != u'\r' && p[end] != u'\n' && p[end] != 0)
        ++end;
    CQelString line;
    if (end > pos)
        line.assign(p + pos, end - pos);
    // The result is stored only after the last read from the text, so out may be the same string
    // as text.
    out = line;
}

CQelString getLineCopy(const CQelString& text, int n)
{
    CQelString line;
    getLine(text, n, line);
    return line;
}

void getKeyValue(const CQelString& text, const char16_t* key, CQelString& out, const char16_t* defaultValue)
{
    if (key) {
        const int k = wideTextLength(key);
        // This can exceed the number of lines getLine tells apart; the surplus ones come back
        // empty and match no key.
        const int lines = getLineCount(text);
        CQelString line;
        for (int j = 0; j < lines; ++j) {
            getLine(text, j, line);
            int colon = firstIndexOf(line, u':');
            // The first colon must stand exactly at the key's length, so a key containing a colon
            // never matches. Testing this first also guarantees that the line has k units for
            // memcmp to read. For "host:a:b" and the key "host", k and colon are both 4 and the
            // value is "a:b".
            if (colon == k && std::memcmp(line.c_str(), key, sizeof(char16_t) * static_cast<size_t>(k)) == 0) {
                out = CQelString(line, k + 1, -1);
                return;
            }
        }
    }
    if (defaultValue)
        out = CQelString(defaultValue, false);
}

// --- file names

void removeFileName(CQelString& path)
{
    // The separator goes too: "data/maps/a.txt" has its last one at 9 and becomes "data/maps".
    int i = lastSeparator(path);
    path = i < 0 ? CQelString() : CQelString(path, 0, i);
}

void extractFileName(CQelString& path)
{
    int i = lastSeparator(path);
    if (i >= 0)
        path = CQelString(path, i + 1, 100000);
}

void extractFileTitle(CQelString& path)
{
    extractFileName(path);
    // The first dot counts here and the last one in extractFileExtension: "a/b.tar.gz" has the
    // title "b" and the extension "gz". A name such as ".cfg" has an empty title.
    int dot = firstIndexOf(path, u'.');
    if (dot >= 0)
        path = CQelString(path, 0, dot);
}

void extractFileExtension(CQelString& path)
{
    extractFileName(path);
    int dot = lastIndexOf(path, u'.');
    path = dot < 0 ? CQelString() : CQelString(path, dot + 1, 1000000);
}

void removeFileExtension(CQelString& path)
{
    // The folder part is kept and searched as well: "a/b.tar.gz" becomes "a/b.tar", and
    // "maps.v2/readme" becomes "maps".
    int dot = lastIndexOf(path, u'.');
    if (dot >= 0)
        path = CQelString(path, 0, dot);
}

void makeFileNameSafe(CQelString& name)
{
    static constexpr char16_t kUnsafe[] = u"/:\\\"*<>?|";
    for (int i = 0, n = name.length(); i < n; ++i) {
        char16_t c = *name.at(i);
        // The 9 is the number of characters in kUnsafe without its closing zero. Each replacement
        // is one unit for one, so n stays right throughout the loop.
        if (c < 32 || c == 127 || std::char_traits<char16_t>::find(kUnsafe, 9, c) != nullptr)
            name[i] = u'_';
    }
    // The folder itself, its parent and the empty name do not name a file.
    if (name.isEmpty() || name.equals(CQelString(u".")) || name.equals(CQelString(u"..")))
        name.insert(0, CQelString(u"_"));
}

CQelString makeRandomName(const char16_t* prefix, int minimum, int maximum, const char16_t* suffix)
{
    CQelString name(prefix, false);
    // Calculated in 64 bits, because the range 0 to INT_MAX already spans 2147483648 values, one
    // more than an int holds. Spans that large are drawn with INT_MAX as the bound.
    int64_t span = static_cast<int64_t>(maximum) - minimum + 1;
    int draw = span > INT_MAX ? randomInt(INT_MAX) : randomInt(static_cast<int>(span));
    appendInt(name, static_cast<int>(static_cast<int64_t>(minimum) + draw));
    name.append(suffix);
    return name;
}

CQelString makeUniqueFileName(const CQelString& prefix, const CQelString& suffix, int start)
{
    // The counter is wider than int so that it cannot overflow. At INT_MAX the search ends, and
    // that name is returned even if its file exists.
    for (int64_t number = start;; ++number) {
        CQelString name = prefix;
        appendInt(name, static_cast<int>(number));
        name.append(suffix);
        if (!sysFileExists(name) || number == INT_MAX)
            return name;
    }
}

bool wildcardMatch(const char16_t* pattern, const char16_t* text)
{
    if (!pattern || !text)
        return false;
    // Greedy matching that remembers the last '*': on a mismatch the star
    // takes one more unit and the rest is tried again.
    const char16_t* starPattern = nullptr;
    const char16_t* starText = nullptr;
    for (;;) {
        // The star is handled before the end of the text is tested, so that "a*" also matches "a".
        if (*pattern == u'*') {
            while (*pattern == u'*')
                ++pattern;
            if (*pattern == 0)
                return true;
            starPattern = pattern;
            starText = text;
            continue;
        }
        if (*text == 0) {
            if (*pattern == 0)
                return true;
        } else if (*pattern != 0 && (*pattern == u'?' || *pattern == *text)) {
            ++pattern;
            ++text;
            continue;
        }
        // Without a star to fall back on, or with its text used up, no other split is left to try.
        if (!starPattern || *starText == 0)
            return false;
        // Returning to the latest star is enough. For "*.txt" and "a.b.txt" the star first takes
        // "a", fails at "b" after the first dot, then grows until ".txt" fits the rest.
        pattern = starPattern;
        text = ++starText;
    }
}
