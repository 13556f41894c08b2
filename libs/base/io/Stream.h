// CStream: the byte stream. Concrete streams (memory, file, zlib, buffered)
// derive from it and fill in the byte-level slots; the base itself is an empty
// stream that moves no bytes. Also here: the buffered read stream and the
// compare stream, which work over another stream.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"

class CQelString;

class CStream : public ReferenceQelOB {
public:
    enum SeekOrigin { SeekSet = 0, SeekCur = 1, SeekEnd = 2 };

    CStream() = default;
    ~CStream() override = default;

    // Copies up to count bytes from the current position into buffer and
    // advances; returns the number of bytes read. The base reads nothing.
    virtual int read(void* buffer, int count) { return 0; }
    // Writes count bytes at the current position and advances; returns the
    // number of bytes written. The base writes nothing.
    virtual int write(const void* buffer, int count) { return 0; }
    // origin 0: from the start, 1: from the current position, 2: back from the
    // end. The base does nothing.
    virtual void seek(int offset, int origin) {}
    // The position most callers want: the write position of a stream opened for
    // writing, else the read position.
    virtual int64_t tell() { return tellRead(); }
    virtual int64_t tellRead() { return 0; }
    virtual int64_t tellWrite() { return 0; }
    // True when the read position has reached the end of the data.
    virtual bool eof() { return true; }
    // True when the stream could not be opened or has failed.
    virtual bool hasError() { return false; }
    // Number of bytes held, for the kinds that know it; 0 otherwise.
    virtual int getSize() { return 0; }

    // Size pass: while the switch is on, writes reach nothing and only add
    // their lengths to the byte counter.
    void setCountOnly(bool on) { m_countOnly = on; }
    bool isCountOnly() const { return m_countOnly; }
    void setByteCount(int64_t n) { m_byteCount = n; }
    int64_t getByteCount() const { return m_byteCount; }

    // Stored string record: 32-bit little-endian length n, then n UTF-16LE code units.
    void writeString(const CQelString& text);
    // Reads a string record; the text stops at the first 0 among the units.
    // A damaged length (negative or beyond the data) reads as the empty string.
    void readString(CQelString& text);

    // --- fixed-width values, little-endian, one read or write call each.
    // The write helpers return the write's result.
    int writeInt(int32_t value);
    int writeLong(int32_t value);
    int writeUInt(uint32_t value);
    int writeShort(int16_t value);
    int writeUShort(uint16_t value);
    int writeChar(int8_t value);
    int writeUChar(uint8_t value);
    int writeBool(bool value);
    int writeFloat(float value);
    int writeDouble(double value);

    // readInt sets the target to 0 first, so a read that delivers nothing
    // leaves 0. The others keep the bytes the stream did not deliver. Each
    // returns the read's result.
    int readInt(int32_t* target);
    int readBool(bool* target);
    int readFloat(float* target);
    int readDouble(double* target);

    // Read a fresh value (0 where no bytes arrived) and return it.
    int32_t getInt();
    uint32_t getUInt();
    int16_t getShort();
    uint16_t getUShort();
    int8_t getChar();
    uint8_t getUChar();
    bool getBool();
    float getFloat();
    double getDouble();

    using CQelOB::read;
    using CQelOB::write;

protected:
    bool m_countOnly = false;
    int64_t m_byteCount = 0;
};

// The same bytes as CStream::writeString; the version is not used.
void writeStringVersioned(CStream* stream, const CQelString& text, int version);
// Version 11 and below: n bytes in the narrow code page; 12 and above: UTF-16LE.
void readStringVersioned(CStream* stream, CQelString& text, int version);

// Copies count bytes from source to target through a 4096-byte buffer; count
// -1 copies until the source reports its end; any other count below 1 copies
// nothing.
void copyStream(CStream* target, CStream* source, int count);

// Exactly n bytes (n >= 0) or false.
bool readExactly(CStream* stream, void* target, int n);
// n bytes of a stored form into out, read in bounded steps so that a count
// that lies costs no more memory than the bytes that really arrive; false
// when fewer arrive.
bool readBounded(CStream* stream, uint32_t n, std::vector<uint8_t>& out);
// Lets the object write itself (flags 0, version 0); always returns 1.
int writeObject(CQelOB* object, CStream* stream);
int writeObject(CQelOB** object, CStream* stream);

// A read-only stream with its own read buffer over another stream: the many
// small typed reads of the loaders become reads of the buffer size from the
// source. Reading stops at limit (a source position, usually the file size).
// It takes no part in the size pass; writes are refused.
class CBufferedReadStream : public CStream {
public:
    // Holds a reference on source; starts at the source's read position with
    // an empty buffer. A bufferSize below 1 is taken as 1.
    CBufferedReadStream(CStream* source, int bufferSize, int64_t limit);
    ~CBufferedReadStream() override = default;

    int read(void* buffer, int count) override;
    int write(const void* buffer, int count) override { return 0; }
    // Drops the buffer and seeks the source with the same arguments.
    void seek(int offset, int origin) override;
    int64_t tell() override { return m_position; }
    int64_t tellRead() override { return m_position; }
    int64_t tellWrite() override { return m_position; }
    bool eof() override { return m_position >= m_limit; }
    bool hasError() override { return eof(); }

    CStream* getSource() const { return m_source.get(); }

private:
    // Reads the next block of the source into the buffer; returns its size.
    int fill();

    qel_refptr<CStream> m_source;
    std::vector<uint8_t> m_buffer;
    bool m_bufferValid = false;
    int64_t m_bufferStart = 0;
    int64_t m_bufferEnd = 0;
    int64_t m_position = 0;
    int64_t m_sourcePosition = 0;
    int64_t m_limit = 0;
};

// A write-only stream that compares every byte written with a reference
// stream and logs each difference ("Small Missmatch <pos> ..." when the two
// bytes differ by one, else "Found Missmatch at Position <pos> ..."). Used to
// check that a writer reproduces a file byte for byte.
class CCompareStream : public CStream {
public:
    // Holds a reference on the reference stream; compares from position 0.
    explicit CCompareStream(CStream* reference);
    ~CCompareStream() override = default;

    int read(void* buffer, int count) override { return 0; }
    // Compares and returns count; in a size pass only counts.
    int write(const void* buffer, int count) override;
    // Origin 0 sets, 1 adds, any other keeps the position; never below 0.
    void seek(int offset, int origin) override;
    int64_t tell() override { return m_position; }
    int64_t tellRead() override { return m_position; }
    int64_t tellWrite() override { return m_position; }
    bool eof() override { return m_reference ? m_reference->eof() : true; }
    bool hasError() override { return m_error; }

    // Number of differing bytes found so far.
    int64_t getMismatchCount() const { return m_mismatches; }

private:
    qel_refptr<CStream> m_reference;
    int64_t m_position = 0;
    int64_t m_mismatches = 0;
    bool m_error = false;
};
