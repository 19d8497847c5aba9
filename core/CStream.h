#pragma once

#include "core/CStr.h"
#include "core/CStreamBase.h"

#include <cstdint>
#include <cstring>

struct z_stream_s;

// A buffered stream over a medium that the concrete streams reach through three raw operations. Reads and writes
// pass through a 512-byte buffer, optionally through zlib, and keep a sticky state: once it is not 0, reads and
// writes do nothing (reads deliver zeros) until the stream is closed.
class CStream : public CStreamBase
{
public:
    enum : uint32_t
    {
        ModeRead = 0x1,
        ModeWrite = 0x2,
        ModeSeekable = 0x4,
        ModeKeep = 0x8,
        ModeText = 0x40,
        ModeLevelMask = 0xF000, // zlib level in bits 12 to 15; 0 means uncompressed
        ReadCompressed = 0x6001,
        WriteCompressed = 0x6002
    };
    enum : int32_t
    {
        StateOk = 0,
        StateEnd = 1,
        StateNotAllowed = 2,
        StateFailure = 4
    };
    // ReadLogicalLine options.
    enum : uint32_t
    {
        LineFoldSpace = 0x1,
        LineQuotes = 0x2,
        LineComments = 0x4,
        BlockComments = 0x8
    };
    static constexpr int32_t BufferSize = 512;
    // Compressed bytes move to and from the medium in larger pieces: fewer raw transfers and zlib calls.
    static constexpr int32_t RawPieceSize = 16 * 1024;

    CStream() = default;
    ~CStream() override;

    // Opens for the concrete streams: 1, or 0 with state 4 (bad flags, already open, no memory, zlib failure).
    int Open(uint32_t flags, int32_t start, int32_t length);
    // Flushes a write stream, releases everything; 1 when the stream was open and its state 0.
    int Close() override;
    bool IsOpen() const { return m_buffer != nullptr; }
    bool IsGood() const { return IsOpen() && m_state == StateOk; }
    // Sticky: takes effect only while the state is 0.
    void SetState(int32_t state);

    // Bytes lying whole in the buffer are copied here; everything else goes the measured way (ReadMeasured).
    CStream& read(void* buffer, int32_t n)
    {
        if (n > 0 && buffer != nullptr && m_end - m_cursor >= n && m_state == StateOk && (m_flags & ModeRead))
            [[likely]]
        {
            std::memcpy(buffer, m_buffer + m_cursor, static_cast<size_t>(n));
            m_cursor += n;
            return *this;
        }
        return ReadMeasured(buffer, n);
    }
    CStream& write(const void* buffer, int32_t n);
    // The next n bytes of a good read stream when its buffer holds them all, or null; nothing is consumed.
    const uint8_t* PeekBuffered(int32_t n) const
    {
        if (n > 0 && m_end - m_cursor >= n && m_state == StateOk && (m_flags & ModeRead))
            return m_buffer + m_cursor;
        return nullptr;
    }
    // Consumes n bytes that PeekBuffered just answered.
    void SkipBuffered(int32_t n) { m_cursor += n; }
    CStream& ReadSome(void* buffer, int32_t n, int32_t& count);

    // The little-endian values; read inline while the value lies whole in the buffer.
    CStream& ReadByte(uint8_t& v)
    {
        uint8_t bytes[1];
        ReadFixed(bytes);
        v = bytes[0];
        return *this;
    }
    CStream& WriteByte(uint8_t v);
    CStream& ReadShort(int16_t& v)
    {
        uint16_t u;
        ReadUShort(u);
        v = static_cast<int16_t>(u);
        return *this;
    }
    CStream& WriteShort(int16_t v);
    CStream& ReadUShort(uint16_t& v)
    {
        uint8_t bytes[2];
        ReadFixed(bytes);
        v = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
        return *this;
    }
    CStream& WriteUShort(uint16_t v);
    CStream& ReadInt(int32_t& v)
    {
        uint32_t u;
        ReadUInt(u);
        v = static_cast<int32_t>(u);
        return *this;
    }
    CStream& WriteInt(int32_t v);
    CStream& ReadUInt(uint32_t& v)
    {
        uint8_t bytes[4];
        ReadFixed(bytes);
        v = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
        return *this;
    }
    CStream& WriteUInt(uint32_t v);
    CStream& ReadInt64(int64_t& v);
    CStream& WriteInt64(int64_t v);
    CStream& ReadFloat(float& v);
    CStream& WriteFloat(float v);

    // Reads up to the delimiter (consumed, not stored) into at most n - 1 bytes and a zero byte; bytes are stored as
    // they are (a carriage return before a line feed stays). The rest of a longer line stays in the stream and is
    // read by the next call. The last line of the data needs no delimiter.
    CStream& ReadLine(char* buffer, int32_t n, char delimiter = '\n');
    // The same over little-endian 16-bit units; n counts units. With the line feed as delimiter a carriage return
    // before it is dropped; the rest of a longer line is skipped.
    CStream& ReadLineW(char16_t* buffer, int32_t n, char16_t delimiter = u'\n');
    // One logical line of configuration or script text into a buffer of n + 1 bytes (at most n characters and a
    // zero byte), skipping empty and comment lines; options are the Line* bits. Each line feed read adds 1 to
    // *lineCounter.
    CStream& ReadLogicalLine(char* buffer, int32_t n, uint32_t options, int32_t* lineCounter = nullptr);

    // origin 0 start, 1 current position, 2 end. Only read streams seek: seekable ones anywhere, others to 0.
    CStream& Seek(int32_t offset, int32_t origin);
    // Writes everything buffered (a full flush of the compressor) and commits it to the medium.
    CStream& Flush();
    // Ends the current zlib stream and starts the next one in the same direction and at the same level.
    CStream& RestartCompression();
    int CanRead();
    int CanWrite();
    // Position of the next byte (uncompressed streams), -1 when unknown.
    int32_t Tell() const;
    // True once a write of at least one byte was taken since the stream was opened (compressed streams too).
    bool HasWritten() const { return m_wroteData; }
    // Whether the data read so far are whole. A compressed read stream whose buffer has been read to its end looks
    // one step ahead: bytes that follow stay readable, and where its zlib stream ends instead, the stream's end and
    // checksum must be there (the last bytes of a stream are handed over only once its checksum came in, so this
    // catches a file cut inside its final deflate block). A missing or wrong end sets state 4 with a trace line and
    // answers false; otherwise, also when there is nothing to check (an uncompressed stream, a state already not
    // 0), true. Close does the same for a stream that read. Readers of whole files call it after their last read.
    bool CheckEnd();
    // Guard for counts read from the stream: answers false and sets state 4 when count is negative or count *
    // elementSize exceeds what the stream can still deliver (when known; otherwise a fixed cap).
    bool CheckCount(int32_t count, int32_t elementSize)
    {
        // A compressed read stream can always deliver what its buffer still holds.
        if (count > 0 && elementSize > 0 && static_cast<int64_t>(count) * elementSize <= m_end - m_cursor &&
            m_state == StateOk && (m_flags & ModeRead) && IsCompressed() && IsOpen()) [[likely]]
            return true;
        return CheckCountOutOfBuffer(count, elementSize);
    }
    // The most bytes a read stream can still deliver: exact for uncompressed streams of known length, an upper
    // bound for compressed ones, UnknownLengthCap when the length is unknown; 0 for streams that do not read.
    // Changes nothing.
    int64_t GetReadableBound() const;

    // A compressed write stream that has given the compressor this many bytes deflates the rest on a second thread
    // while its writer goes on: the same single zlib stream, so the same bytes. Flushes, restarts and the close wait
    // for that thread; its failures show in the state at the latest there. Negative: never (one thread). For all
    // streams opened from then on.
    static void SetBackgroundDeflateFrom(int64_t bytes);
    static constexpr int64_t DefaultBackgroundDeflateFrom = 64 * 1024;

    // Largest array a stream of unknown length is trusted to hold.
    static constexpr int64_t UnknownLengthCap = 256 * 1024 * 1024;

    // What trace lines about this stream call it: a file's name, or "memory".
    virtual CStr TraceName() const;

protected:
    // position -1 means where the previous transfer ended, otherwise an absolute position in the medium. count holds
    // the bytes asked for and, on return, the bytes moved. Results: 0 ok, 1 nothing delivered (end), 4 failure.
    virtual int RawRead(void* buffer, int32_t& count, int32_t position) = 0;
    virtual int RawWrite(const void* buffer, int32_t& count, int32_t position) = 0;
    virtual int RawFlush() = 0;

    int32_t GetLength() const { return m_length; }
    int32_t GetStart() const { return m_start; }
    void SetLength(int32_t length) { m_length = length; }
    // Copies up to n bytes without the profiling timer; answers the count copied and zero-fills the rest.
    int32_t ReadBytes(void* buffer, int32_t n);
    bool IsCompressed() const { return (m_flags & ModeLevelMask) != 0; }
    // Clears an end state left by reading ahead, e.g. a byte-order mark probe on a short file.
    void ClearEndState();
    // True on the background compressor's thread (inside RawWrite): the stream's own state is not to be touched
    // there; a failure answered reaches it when the writer next waits for that thread.
    bool OnBackgroundCompressor() const;

private:
    struct SDeflateWorker;

    int32_t RawBufferSize() const { return RawPieceSize; }
    int32_t Level() const { return static_cast<int32_t>((m_flags & ModeLevelMask) >> 12); }
    bool StartCompressor();
    void EndCompressor();
    void Fill();
    void FillCompressed();
    int32_t Inflate(uint8_t* out, int32_t capacity);
    // Takes the next piece of compressed bytes from the medium once the decompressor used up its input; false with
    // the state set when none comes.
    bool TakeRawPiece();
    int InflateWrapped(uint8_t* out, int32_t capacity, int32_t& produced);
    bool TakeWrapBytes(int32_t count);
    int32_t Deflate(const uint8_t* in, int32_t count);
    void FlushBuffer(int mode);
    void FlushPlain(int mode);
    void FlushCompressed(int mode);
    int32_t WriteRawPending();
    // The background compressor: takes the bytes (a piece of the writer's own, or the buffer), waits for all
    // pieces given to be compressed (state of the worker taken over), ends the thread.
    bool UseWorker();
    void GiveWorker(const uint8_t* bytes, int32_t n);
    void WaitForWorker();
    void StopWorker();
    int32_t DeflatePiece(const uint8_t* in, int32_t count);
    void WriteBytes(const void* buffer, int32_t n);
    bool GetByte(uint8_t& c);
    CStream& ReadMeasured(void* buffer, int32_t n);
    bool CheckCountOutOfBuffer(int32_t count, int32_t elementSize);
    // Values inside the buffer are taken directly; everything else goes the measured way.
    template <int N>
    void ReadFixed(uint8_t (&bytes)[N])
    {
        if (m_end - m_cursor >= N && m_state == StateOk && (m_flags & ModeRead)) [[likely]]
        {
            std::memcpy(bytes, m_buffer + m_cursor, N);
            m_cursor += N;
            return;
        }
        read(bytes, N);
    }
    template <int N>
    void WriteFixed(const uint8_t (&bytes)[N]);
    void ReleaseAll();

    uint8_t* m_buffer = nullptr;
    int32_t m_bufferSize = 0;
    int32_t m_end = 0;
    int32_t m_cursor = 0;
    int32_t m_bufferPosition = 0;
    int32_t m_length = -1;
    int32_t m_start = 0;
    z_stream_s* m_zstream = nullptr;
    uint8_t* m_rawBuffer = nullptr;
    int32_t m_rawTaken = 0;      // compressed bytes taken from the medium
    bool m_repositioned = false; // the next fill names its position (after a seek out of the buffer)
    bool m_wroteData = false;    // a write took bytes since the stream was opened
    bool m_zstreamEnded = false; // the current zlib stream was read to its end
    // A compressed read stream reads the zlib wrapper itself (see InflateWrapped): which part comes next, the bytes
    // of it taken so far and their value (big-endian), and the Adler-32 sum of the bytes inflated.
    uint8_t m_wrapPart = 0;
    int32_t m_wrapTaken = 0;
    uint32_t m_wrapValue = 0;
    uint32_t m_adler = 1;
    int64_t m_deflated = 0;    // bytes given to the compressor since the stream was opened
    int64_t m_workerFrom = -1; // when the background compressor takes over (negative: never)
    SDeflateWorker* m_worker = nullptr;
};

// Profiling timers of the streams: opening a file of the virtual file system, and every buffered read and write.
extern uint64_t Timer_CSWDFile_open;
extern uint64_t Timer_CSWDFile_read;
extern uint64_t Timer_CSWDFile_write;

// The concrete streams, so that one include serves every user.
#include "core/CFileStream.h"
#include "core/CMemoryStream.h"
