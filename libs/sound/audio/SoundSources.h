// The three PCM sources: bytes in memory, the "data" chunk of a RIFF wave
// file read on demand, and an Ogg Vorbis file decoded on demand. Files are
// opened through the mounted file system (fileExists, openFile).
#pragma once

#include <cstdint>
#include <memory>

#include "audio/SoundEngine.h"
#include "system/Lock.h"
#include "text/QelString.h"

// PCM bytes in memory; read hands out pointers into them.
class CDataSoundSource : public CSoundSource {
public:
    // Takes the data (allocated with new[]).
    CDataSoundSource(uint8_t* data, int64_t size, const WaveFormat& format);
    ~CDataSoundSource() override;

    const WaveFormat* getFormat() override { return &m_format; }
    int64_t getDataSize() override { return m_size; }
    uint8_t* read(int64_t from, int64_t to) override { return m_data + from; }
    void releaseBuffer(uint8_t*) override {}

private:
    uint8_t* m_data;
    int64_t m_size;
    WaveFormat m_format;
};

// Where a wave file keeps its PCM data.
struct WaveLayout {
    bool valid = false;
    WaveFormat format;
    int64_t dataOffset = 0;
    int64_t dataSize = 0;
};

// Parses a RIFF wave stream: finds "fmt " and "data" by id (pad bytes after
// odd-sized chunks skipped), accepts PCM and extensible PCM of 8 or 16 bits,
// clamps the data size to the stream and cuts it to whole frames. On refusal
// the reason is put into why (empty for a stream that is no wave file).
WaveLayout parseWave(CStream* stream, CQelString* why);

// The "data" chunk of a wave file; every read opens the file for the range.
class CWaveSoundSource : public CSoundSource {
public:
    explicit CWaveSoundSource(const CQelString& fileName);

    const WaveFormat* getFormat() override { return &m_format; }
    int64_t getDataSize() override { return m_dataSize; }
    // Bytes the file does not deliver are silence.
    uint8_t* read(int64_t from, int64_t to) override;
    void releaseBuffer(uint8_t* buffer) override { delete[] buffer; }

    int64_t getDataOffset() const { return m_dataOffset; }

private:
    int64_t m_dataSize = 0;
    int64_t m_dataOffset = 0;
    WaveFormat m_format;
    CQelString m_fileName;
};

// The playing time of a wave or Ogg Vorbis file (by its extension, any case)
// in seconds: its PCM bytes over the bytes a second; -1 when the file is
// missing, refused or of another kind.
double soundFileSeconds(const CQelString& fileName);

// Opens the file, seeks to position and reads length bytes; the count read.
int readFileRange(const CQelString& fileName, uint8_t* buffer, int length, int64_t position);

// An Ogg Vorbis file decoded on demand into 16-bit mono PCM at the file's
// own rate (multi-channel files give their first channel).
class COggSoundSource : public CSoundSource {
public:
    explicit COggSoundSource(const CQelString& fileName);
    ~COggSoundSource() override;

    const WaveFormat* getFormat() override { return &m_format; }
    int64_t getDataSize() override { return m_dataSize; }
    uint8_t* read(int64_t from, int64_t to) override;
    void releaseBuffer(uint8_t* buffer) override;
    void rewind() override;

    bool isOpen() const { return m_open; }
    int getFileChannels() const { return m_fileChannels; }
    // Counters of the decoder's calls since construction.
    int getSeekCount() const { return m_seekCount; }   // reads that did not go on where the last ended
    int getOpenCount() const { return m_openCount; }   // successful opens

    struct Decoder;

private:
    void openDecoder();
    void closeDecoder();
    // Bytes of output written (the rest of dest is left as it was).
    int64_t decode(uint8_t* dest, int64_t n);
    bool seekByDecoding(int64_t to);

    int64_t m_dataSize = 0;
    int64_t m_totalFrames = -1;
    CQelString m_fileName;
    std::unique_ptr<Decoder> m_decoder;
    bool m_open = false;
    bool m_lengthKnown = false;
    int64_t m_position = 0;
    int m_fileChannels = 1;
    WaveFormat m_format;
    CCriticalSection m_lock;
    int m_seekCount = 0;
    int m_openCount = 0;
};
