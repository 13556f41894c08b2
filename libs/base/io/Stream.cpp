// The value helpers of CStream and the block copy between streams. Every value
// is encoded little-endian through the one codec and moved with exactly one
// read or write call of the value's width.
#include "io/Stream.h"

#include <cstring>

#include "core/Endian.h"

namespace {

template <class T>
int writeValue(CStream* stream, T value)
{
    uint8_t bytes[sizeof(T)];
    qel_le::put<T>(bytes, value);
    return stream->write(bytes, static_cast<int>(sizeof(T)));
}

// Reads sizeof(T) bytes over the encoded form of *target, so bytes the stream
// does not deliver keep their previous value.
template <class T>
int readValue(CStream* stream, T* target)
{
    uint8_t bytes[sizeof(T)];
    qel_le::put<T>(bytes, *target);
    int got = stream->read(bytes, static_cast<int>(sizeof(T)));
    *target = qel_le::get<T>(bytes);
    return got;
}

template <class T>
T getValue(CStream* stream)
{
    T value = 0;
    readValue(stream, &value);
    return value;
}

} // namespace

int CStream::writeInt(int32_t value) { return writeValue(this, value); }
int CStream::writeLong(int32_t value) { return writeValue(this, value); }
int CStream::writeUInt(uint32_t value) { return writeValue(this, value); }
int CStream::writeShort(int16_t value) { return writeValue(this, value); }
int CStream::writeUShort(uint16_t value) { return writeValue(this, value); }
int CStream::writeChar(int8_t value) { return writeValue(this, value); }
int CStream::writeUChar(uint8_t value) { return writeValue(this, value); }
int CStream::writeBool(bool value) { return writeValue<uint8_t>(this, value ? 1 : 0); }
int CStream::writeFloat(float value) { return writeValue(this, value); }
int CStream::writeDouble(double value) { return writeValue(this, value); }

int CStream::readInt(int32_t* target)
{
    *target = 0;
    return readValue(this, target);
}

int CStream::readBool(bool* target)
{
    // The byte as stored; any non-zero byte reads as true (a bool never holds
    // another value).
    uint8_t byte = *target ? 1 : 0;
    int got = read(&byte, 1);
    *target = byte != 0;
    return got;
}

int CStream::readFloat(float* target) { return readValue(this, target); }
int CStream::readDouble(double* target) { return readValue(this, target); }

int32_t CStream::getInt() { return getValue<int32_t>(this); }
uint32_t CStream::getUInt() { return getValue<uint32_t>(this); }
int16_t CStream::getShort() { return getValue<int16_t>(this); }
uint16_t CStream::getUShort() { return getValue<uint16_t>(this); }
int8_t CStream::getChar() { return getValue<int8_t>(this); }
uint8_t CStream::getUChar() { return getValue<uint8_t>(this); }
bool CStream::getBool() { return getValue<uint8_t>(this) != 0; }
float CStream::getFloat() { return getValue<float>(this); }
double CStream::getDouble() { return getValue<double>(this); }

void copyStream(CStream* target, CStream* source, int count)
{
    constexpr int kBlock = 4096;
    uint8_t buffer[kBlock];
    if (count == -1) {
        while (!source->eof()) {
            int got = source->read(buffer, kBlock);
            if (got <= 0)
                break; // a source that reports no end but delivers nothing
            target->write(buffer, got);
        }
        return;
    }
    if (count <= 0)
        return;
    int remaining = count;
    while (remaining > kBlock - 1) {
        int got = source->read(buffer, kBlock);
        if (got > 0)
            target->write(buffer, got);
        remaining -= kBlock;
    }
    if (remaining > 0) {
        int got = source->read(buffer, remaining);
        if (got > 0)
            target->write(buffer, got);
    }
}

int writeObject(CQelOB* object, CStream* stream)
{
    if (object)
        object->write(stream, 0, 0);
    return 1;
}

int writeObject(CQelOB** object, CStream* stream)
{
    if (object)
        return writeObject(*object, stream);
    return 1;
}
