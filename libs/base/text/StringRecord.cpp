// The stored string record: a 32-bit little-endian length n, then n UTF-16LE
// code units (format version 11 and below: n Windows-1252 bytes).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Endian.h"
#include "io/Stream.h"
#include "text/QelString.h"
#include "text/TextConvert.h"

namespace {

// A damaged length is never trusted: the payload is read in chunks of at most
// this many units, so memory grows only with bytes that really arrive.
constexpr int kChunkUnits = 64 * 1024;

// Reads exactly count bytes; false when the stream ends first.
bool readFully(CStream* stream, uint8_t* buffer, int count)
{
    int done = 0;
    while (done < count) {
        int got = stream->read(buffer + done, count - done);
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

// The record's length field; -1 when it cannot be read or is negative.
int readLength(CStream* stream)
{
    uint8_t bytes[4];
    if (!readFully(stream, bytes, 4))
        return -1;
    int32_t n = qel_le::get<int32_t>(bytes);
    return n < 0 ? -1 : n;
}

// n bytes per unit: 2 for UTF-16LE, 1 for Windows-1252. Returns false on a
// short read (the record claims more than the stream holds).
bool readPayload(CStream* stream, int n, int bytesPerUnit, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    std::vector<uint8_t> chunk;
    int remaining = n;
    while (remaining > 0) {
        int units = std::min(remaining, kChunkUnits);
        chunk.resize(static_cast<size_t>(units) * static_cast<size_t>(bytesPerUnit));
        if (!readFully(stream, chunk.data(), static_cast<int>(chunk.size())))
            return false;
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        remaining -= units;
    }
    return true;
}

void readUtf16Record(CStream* stream, CQelString& text)
{
    int n = readLength(stream);
    std::vector<uint8_t> bytes;
    if (n <= 0 || !readPayload(stream, n, 2, bytes)) {
        text = CQelString();
        return;
    }
    std::u16string units;
    units.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        char16_t c = static_cast<char16_t>(qel_le::get<uint16_t>(bytes.data() + 2 * static_cast<size_t>(i)));
        if (c == 0)
            break; // the text ends at its first 0
        units += c;
    }
    text.assign(units.data(), static_cast<int>(units.size()));
}

} // namespace

void CStream::writeString(const CQelString& text)
{
    int n = text.length();
    uint8_t header[4];
    qel_le::put<int32_t>(header, n);
    write(header, 4);
    const char16_t* d = text.c_str();
    std::vector<uint8_t> chunk;
    for (int start = 0; start < n; start += kChunkUnits) {
        int units = std::min(n - start, kChunkUnits);
        chunk.resize(static_cast<size_t>(units) * 2);
        for (int i = 0; i < units; ++i)
            qel_le::put<uint16_t>(chunk.data() + 2 * static_cast<size_t>(i), static_cast<uint16_t>(d[start + i]));
        write(chunk.data(), static_cast<int>(chunk.size()));
    }
}

void CStream::readString(CQelString& text) { readUtf16Record(this, text); }

void writeStringVersioned(CStream* stream, const CQelString& text, int /*version*/) { stream->writeString(text); }

void readStringVersioned(CStream* stream, CQelString& text, int version)
{
    if (version >= 12) {
        readUtf16Record(stream, text);
        return;
    }
    int n = readLength(stream);
    std::vector<uint8_t> bytes;
    if (n <= 0 || !readPayload(stream, n, 1, bytes)) {
        text = CQelString();
        return;
    }
    // The narrow text is zero-terminated like any converted C string.
    auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
    std::string_view narrow(reinterpret_cast<const char*>(bytes.data()), static_cast<size_t>(end - bytes.begin()));
    std::u16string units = cp1252ToUtf16(narrow);
    text.assign(units.data(), static_cast<int>(units.size()));
}
