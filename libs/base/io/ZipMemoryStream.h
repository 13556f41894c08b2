// CZipMemoryStream: a stream that deflates everything written to it into
// another stream, or inflates another stream while it is read. The data is
// one zlib stream (RFC 1950) at the default level, with nothing added around
// it. Input and output pass through two fixed 8192-byte buffers, so the number
// of zlib calls does not depend on the size of the callers' writes.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "io/Stream.h"
#include "io/ZipBlock.h"

// The zlib state of one CZipMemoryStream (defined where zlib is included).
class CZipInternData;

class CZipMemoryStream : public CStream {
public:
    static constexpr int kBufferSize = 8192;
    enum Mode : int { ModeIdle = 0, ModeDeflate = 1, ModeInflate = 2 };

    // Holds a reference on other; idle until a begin operation.
    explicit CZipMemoryStream(CStream* other);
    // A stream that is still compressing or decompressing releases its zlib
    // state without writing anything further.
    ~CZipMemoryStream() override;

    CZipMemoryStream(const CZipMemoryStream&) = delete;
    CZipMemoryStream& operator=(const CZipMemoryStream&) = delete;

    // A new stream over target, begun for compressing (count 0; the caller
    // keeps it in a qel_refptr).
    static CZipMemoryStream* createDeflateStream(CStream* target);
    // A new stream over source, begun for decompressing; the first block is
    // already expanded.
    static CZipMemoryStream* createInflateStream(CStream* source);

    // Starts compressing at the default level; the target is positioned at 0.
    void beginDeflate();
    // Compresses the pending input (finishing the data when finish is true)
    // and writes all output to the target; the compressor stays initialised.
    bool flushDeflate(bool finish);
    // Finishes the zlib data, writes the rest to the target and releases the
    // compressor. totalIn / totalOut receive the uncompressed and compressed
    // byte counts. Returns false when zlib or the target reported a failure at
    // any point of this compression.
    bool endDeflate(uint64_t& totalIn, uint64_t& totalOut);
    bool endDeflate();

    // Starts decompressing: the source is positioned at 0 and the first block
    // is expanded.
    void beginInflate();
    // Releases the decompressor and resets the buffers. totalOut / totalIn
    // receive the uncompressed and compressed byte counts.
    void endInflate(uint64_t& totalOut, uint64_t& totalIn);
    void endInflate();

    // Compressing: takes all bytes and returns length. Otherwise 0.
    int write(const void* buffer, int length) override;
    // Decompressing: hands out expanded bytes. A short count means the end of
    // the data, a source that ended early, or damaged data (see hasFailed).
    int read(void* buffer, int length) override;
    void seek(int offset, int origin) override {}
    int64_t tell() override { return 0; }
    int64_t tellRead() override { return 0; }
    int64_t tellWrite() override { return 0; }
    int getSize() override { return 0; }
    // True only when decompressing and every expanded byte has been read,
    // after the zlib data ended or turned out damaged (see hasFailed).
    bool eof() override;
    // Equals eof(), or a failure of compressing or expanding.
    bool hasError() override { return eof() || m_failed; }

    // zlib reported damaged data or an internal error, or the target did not
    // take the compressed bytes.
    bool hasFailed() const { return m_failed; }
    bool isStreamEnded() const { return m_streamEnded; }
    int getMode() const { return m_mode; }
    CStream* getOther() const { return m_other.get(); }

    using CQelOB::read;
    using CQelOB::write;

private:
    bool runDeflate(int flush);
    // Expands the next block into the output buffer; returns the bytes produced.
    int fill();
    void releaseZlib();

    uint8_t m_input[kBufferSize];
    uint8_t m_output[kBufferSize];
    qel_refptr<CStream> m_other;
    int m_mode = ModeIdle;
    CZipInternData* m_state = nullptr;
    int m_outputAvailable = 0;
    int m_outputPosition = 0;
    bool m_streamEnded = false;
    int m_inputUsed = 0;
    bool m_failed = false;
    bool m_zlibActive = false;
};

