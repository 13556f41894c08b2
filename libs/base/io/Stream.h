// CStream: the byte stream. Concrete streams (memory, file, zlib, buffered)
// derive from it and fill in the byte-level slots; the base itself is an empty
// stream that moves no bytes.
#pragma once

#include <cstdint>

#include "core/QelOB.h"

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
// Lets the object write itself (flags 0, version 0); always returns 1.
int writeObject(CQelOB* object, CStream* stream);
int writeObject(CQelOB** object, CStream* stream);
