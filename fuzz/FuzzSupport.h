// Helpers shared by the fuzz targets: a silent log, a scratch folder that is
// removed when the process ends, writing an input as a real file (and
// reading it back through a plain file stream), a document's saved bytes and an input/output hook that answers quietly.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/Exception.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "core/Report.h"
#include "io/BinaryDocument.h"
#include "io/FileStream.h"
#include "io/InputOutputHook.h"
#include "io/MemoryStream.h"
#include "io/ObjectFile.h"
#include "io/XmlDocument.h"
#include "text/TextConvert.h"

// What a library without coverage (the system's image, font and sound
// libraries) made of the input: its kind, flags, error codes. libFuzzer counts
// each of these bytes as coverage (its extra counters), so it keeps an input
// of every kind the library meets, even where our own code takes one path
// for all of them; without them it dropped, for instance, every font that
// draws as a TrueType one draws, whichever of the library's readers read it.
// Elsewhere the bytes are only an array.
inline uint8_t fuzzLibraryCounters[256] __attribute__((section("__libfuzzer_extra_counters")));

// Counts the feature (any number: it is reduced into the counters). Give
// each kind of feature its own range, e.g. kind * 64 + value.
inline void fuzzLibraryFeature(unsigned feature)
{
    uint8_t& counter = fuzzLibraryCounters[feature % sizeof fuzzLibraryCounters];
    if (counter < 255)
        ++counter;
}

// Silences the log and the message boxes (once per process; later calls do
// nothing).
inline void fuzzQuiet()
{
    static const bool quiet = [] {
        qelSetLogSink([](std::string_view) {});
        qelSetMessageBoxHandler([](const CQelString&, const CQelString&) {});
        return true;
    }();
    (void)quiet;
}

// A private folder for this process's input files, in memory where the
// system offers it, ending in '/'; it is removed when the process ends.
inline const std::string& fuzzScratchFolder()
{
    static const std::string folder = [] {
        std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/orb_fuzz_XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern + "/";
    }();
    // Registered after the name exists, so it runs before the name goes.
    static const bool removedAtExit = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(fuzzScratchFolder(), ignored);
        });
        return true;
    }();
    (void)removedAtExit;
    return folder;
}

// Writes the input as the whole content of the file at path; false when the
// file cannot be written.
inline bool fuzzWriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool whole = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && whole;
}

// The input written as the file name in the scratch folder, opened as a
// plain file stream: read as a file arrives, without a size to trust. Null
// when the file cannot be written.
inline qel_refptr<CFileStream> fuzzPlainFileStream(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = fuzzScratchFolder() + name;
    if (!fuzzWriteFile(path, data, size))
        return nullptr;
    return new CFileStream(fromUtf8(path), false, false);
}

// The input as a node document: a binary node document read from a plain
// file stream (the file name in the scratch folder), or else XML text.
// Null when it is neither.
inline qel_refptr<CXDocument> fuzzNodeDocument(const std::string& name, const uint8_t* data, size_t size)
{
    qel_refptr<CXQelDocument> binary(new CXQelDocument());
    qel_refptr<CFileStream> stream = fuzzPlainFileStream(name, data, size);
    if (stream && binary->loadFromStream(stream.get()) == 0)
        return binary.get();
    qel_refptr<CXMLDocument> xml(new CXMLDocument());
    if (xml->loadFromText(std::string(reinterpret_cast<const char*>(data), size)) != 0)
        return nullptr;
    return xml.get();
}

// The bytes a binary document saves to; a failed save ends the run.
inline std::vector<uint8_t> fuzzSavedBytes(CXQelDocument* document)
{
    qel_refptr<CMemoryStream> out(new CMemoryStream);
    if (document->saveToStream(out.get()) != 0)
        __builtin_trap();
    return std::vector<uint8_t>(out->getData(), out->getData() + out->getSize());
}

// The bytes an object saves to as a binary object file; a failed save ends
// the run.
inline std::vector<uint8_t> fuzzSavedObjectBytes(CQelOB* object)
{
    qel_refptr<CMemoryStream> out(new CMemoryStream);
    if (saveObjectToBinaryStream(out.get(), object) != 0)
        __builtin_trap();
    return std::vector<uint8_t>(out->getData(), out->getData() + out->getSize());
}

// A loaded object, held when it is a counted T; anything else is disposed
// of and gives null.
template <class T>
qel_refptr<T> fuzzHeldObject(CQelOB* object)
{
    return heldLoadedObject<T>(object);
}

// The whole content of a file; empty when it cannot be read.
inline std::string fuzzFileBytes(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return std::string();
    std::string bytes;
    char chunk[4096];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.append(chunk, n);
    std::fclose(f);
    return bytes;
}

// Runs a read: false when a value could not be read (the readers throw a
// CQelException, some as a pointer to a new object, which is deleted).
template <class Fn>
bool fuzzGuarded(Fn&& fn)
{
    try {
        fn();
        return true;
    } catch (CQelException* e) {
        delete e;
    } catch (const CQelException&) {
    }
    return false;
}

// Input and output of a program under test: every line read is "1", output
// goes nowhere.
class FuzzQuietHook : public InputOutputHook {
public:
    CQelString readLine() override { return CQelString(u"1"); }
    void writeString(const CQelString&) override {}
};
