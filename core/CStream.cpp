#include "core/CStream.h"

#include "core/Adler32.h"
#include "core/CTimerTable.h"
#include "core/TraceLog.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

uint64_t Timer_CSWDFile_open = CTimerTable::Instance().Register("CSWDFile_open", &Timer_CSWDFile_open);
uint64_t Timer_CSWDFile_read = CTimerTable::Instance().Register("CSWDFile_read", &Timer_CSWDFile_read);
uint64_t Timer_CSWDFile_write = CTimerTable::Instance().Register("CSWDFile_write", &Timer_CSWDFile_write);

namespace
{

// No zlib stream expands its input by more than this factor.
constexpr int64_t MaxInflateRatio = 1032;

// The background compressor's pieces, and how many may wait before the writer waits in turn.
constexpr size_t WorkerPieceSize = 1024 * 1024;
constexpr size_t WorkerQueueLimit = 16;

std::atomic<int64_t> s_backgroundDeflateFrom{CStream::DefaultBackgroundDeflateFrom};

// The parts of a zlib stream as a compressed read stream takes them: the two header bytes, a preset dictionary's
// identity (four bytes, when the header names one), the deflated data, the four bytes of the Adler-32 sum, the end.
enum WrapPart : uint8_t
{
    WrapHeader,
    WrapDictionary,
    WrapData,
    WrapSum,
    WrapEnd
};

} // namespace

// Pieces of input in order, compressed by one thread into the stream's own zlib stream and medium. The writer only
// touches the zlib stream and the medium again once the queue is empty and the thread idle.
struct CStream::SDeflateWorker
{
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;  // a piece or the stop for the thread
    std::condition_variable drained; // the thread took a piece or went idle
    std::deque<std::vector<uint8_t>> queue;
    std::vector<std::vector<uint8_t>> spare;
    std::vector<uint8_t> filling; // the writer's piece being filled
    bool busy = false;
    bool stop = false;
    int32_t state = StateOk; // the thread's first failure

    void Run(CStream& stream)
    {
        std::unique_lock lock(mutex);
        for (;;)
        {
            wake.wait(lock, [this] { return stop || !queue.empty(); });
            if (queue.empty())
                return;
            std::vector<uint8_t> piece = std::move(queue.front());
            queue.pop_front();
            busy = true;
            const bool failed = state != StateOk;
            lock.unlock();
            drained.notify_all();
            int32_t result = StateOk;
            // After a failure the rest is dropped, as a failed stream drops its writes.
            if (!failed)
                result = stream.DeflatePiece(piece.data(), static_cast<int32_t>(piece.size()));
            piece.clear();
            lock.lock();
            if (state == StateOk)
                state = result;
            spare.push_back(std::move(piece));
            busy = false;
            drained.notify_all();
        }
    }
};

bool CStream::OnBackgroundCompressor() const
{
    return m_worker != nullptr && m_worker->thread.get_id() == std::this_thread::get_id();
}

void CStream::SetBackgroundDeflateFrom(int64_t bytes)
{
    s_backgroundDeflateFrom = bytes;
}

CStream::~CStream()
{
    // The concrete streams close (and flush) in their own destructors, while their raw operations still exist.
    ReleaseAll();
}

void CStream::SetState(int32_t state)
{
    if (m_state == StateOk)
        m_state = state;
}

void CStream::ClearEndState()
{
    if (m_state == StateEnd)
        m_state = StateOk;
}

int CStream::Open(uint32_t flags, int32_t start, int32_t length)
{
    uint32_t direction = flags & (ModeRead | ModeWrite);
    if (direction == 0 || direction == (ModeRead | ModeWrite) || ((flags & ModeText) && (flags & ModeSeekable)) ||
        ((flags & ModeWrite) && start != 0) || start < 0)
    {
        SetState(StateFailure);
        return 0;
    }
    if (IsOpen() || m_state != StateOk)
    {
        SetState(StateFailure);
        return 0;
    }
    m_flags = flags;
    m_buffer = new (std::nothrow) uint8_t[BufferSize];
    if (m_buffer == nullptr)
    {
        m_flags = 0;
        SetState(StateFailure);
        return 0;
    }
    m_bufferSize = BufferSize;
    m_end = (flags & ModeRead) ? 0 : BufferSize;
    m_cursor = 0;
    m_bufferPosition = 0;
    m_start = start;
    m_length = length;
    m_rawTaken = 0;
    m_repositioned = false;
    m_wroteData = false;
    m_deflated = 0;
    m_workerFrom = (flags & ModeWrite) != 0 ? s_backgroundDeflateFrom.load() : -1;
    if (!IsCompressed())
        return 1;
    m_rawBuffer = new (std::nothrow) uint8_t[RawBufferSize()];
    if (m_rawBuffer == nullptr || !StartCompressor())
    {
        SetState(StateFailure);
        return 0;
    }
    return 1;
}

CStr CStream::TraceName() const
{
    return CStr("memory");
}

bool CStream::StartCompressor()
{
    m_zstreamEnded = false;
    m_zstream = new (std::nothrow) z_stream{};
    if (m_zstream == nullptr)
        return false;
    int result;
    if (m_flags & ModeRead)
    {
        m_zstream->next_in = m_rawBuffer;
        m_zstream->avail_in = 0;
        // Raw deflate with zlib's window: the header and the sum are read here (InflateWrapped).
        result = inflateInit2(m_zstream, -MAX_WBITS);
        m_wrapPart = WrapHeader;
        m_wrapTaken = 0;
        m_wrapValue = 0;
        m_adler = 1;
    }
    else
    {
        m_zstream->next_out = m_rawBuffer;
        m_zstream->avail_out = static_cast<uInt>(RawBufferSize());
        result = deflateInit(m_zstream, Level());
    }
    if (result != Z_OK)
    {
        delete m_zstream;
        m_zstream = nullptr;
        return false;
    }
    return true;
}

void CStream::EndCompressor()
{
    if (m_zstream == nullptr)
        return;
    if (m_flags & ModeRead)
        inflateEnd(m_zstream);
    else
        deflateEnd(m_zstream);
    delete m_zstream;
    m_zstream = nullptr;
}

void CStream::ReleaseAll()
{
    StopWorker();
    EndCompressor();
    delete[] m_rawBuffer;
    m_rawBuffer = nullptr;
    delete[] m_buffer;
    m_buffer = nullptr;
    m_bufferSize = 0;
    m_end = 0;
    m_cursor = 0;
    m_bufferPosition = 0;
    m_length = -1;
    m_start = 0;
    m_rawTaken = 0;
    m_repositioned = false;
    m_wroteData = false;
}

int CStream::Close()
{
    bool wasOpen = IsOpen();
    if (wasOpen && (m_flags & ModeWrite) && m_state == StateOk)
    {
        FlushBuffer(Z_FINISH);
        if (m_state == StateOk)
            SetState(RawFlush());
    }
    else if (wasOpen)
    {
        // A compressed stream read up to here answers whether its data were whole so far.
        CheckEnd();
    }
    ReleaseAll();
    int result = wasOpen && m_state == StateOk ? 1 : 0;
    CStreamBase::Close();
    return result;
}

// ---- Reading ----------------------------------------------------------------------------------------------------

void CStream::Fill()
{
    if (IsCompressed())
    {
        FillCompressed();
        return;
    }
    m_bufferPosition += m_cursor;
    m_cursor = 0;
    m_end = 0;
    int32_t want = m_bufferSize;
    if (m_length >= 0 && m_length - m_bufferPosition < want)
        want = std::max(0, m_length - m_bufferPosition);
    if (want == 0)
    {
        SetState(StateEnd);
        return;
    }
    int32_t absolute = m_start + m_bufferPosition;
    int32_t position = (m_flags & ModeSeekable) || absolute == 0 || m_repositioned ? absolute : -1;
    m_repositioned = false;
    int32_t count = want;
    int result = RawRead(m_buffer, count, position);
    m_end = std::clamp(count, 0, want);
    if (result == StateOk && m_end == 0)
        result = StateEnd;
    if (result != StateOk)
        SetState(result);
}

void CStream::FillCompressed()
{
    m_cursor = 0;
    m_end = Inflate(m_buffer, m_bufferSize);
}

bool CStream::TakeRawPiece()
{
    int32_t want = RawBufferSize();
    if (m_length >= 0)
        want = std::min(want, m_length - m_rawTaken);
    int32_t count = std::max(want, 0);
    int result = want <= 0 ? StateEnd : RawRead(m_rawBuffer, count, m_rawTaken == 0 ? m_start : -1);
    count = std::clamp(count, 0, std::max(want, 0));
    if (result == StateOk && count == 0)
        result = StateEnd;
    if (result == StateEnd && m_rawTaken > 0 && !m_zstreamEnded)
    {
        // The stored data end before their zlib stream does: the file was cut short or its size is damaged.
        // Reporting the end of the data would hand over a shorter file as if it were whole.
        TraceLog("Stream: compressed data of %s end before their stream does\n", TraceName().c_str());
        result = StateFailure;
    }
    if (result != StateOk)
    {
        SetState(result);
        return false;
    }
    m_rawTaken += count;
    m_zstream->next_in = m_rawBuffer;
    m_zstream->avail_in = static_cast<uInt>(count);
    return true;
}

int32_t CStream::Inflate(uint8_t* out, int32_t capacity)
{
    if (m_zstream->avail_in == 0 && !TakeRawPiece())
        return 0;
    int32_t produced = 0;
    int result = InflateWrapped(out, capacity, produced);
    // The data ended and their sum has not come in whole: it is taken now, so that the last bytes of a stream are
    // handed over only with their sum checked (a file cut inside its sum would otherwise read as whole).
    while (result == Z_OK && m_wrapPart == WrapSum && m_zstream->avail_in == 0)
    {
        if (!TakeRawPiece())
            return 0;
        int32_t more = 0;
        result = InflateWrapped(out + produced, capacity - produced, more);
        produced += more;
    }
    if (result == Z_STREAM_END)
    {
        m_zstreamEnded = true;
        if (produced == 0)
            SetState(StateEnd);
    }
    else if (result != Z_OK)
    {
        SetState(StateFailure);
        TraceLog("Stream: damaged compressed data in %s (zlib %d)\n", TraceName().c_str(), result);
        return 0;
    }
    return produced;
}

bool CStream::CheckEnd()
{
    if (!IsOpen() || m_state != StateOk || (m_flags & ModeRead) == 0 || !IsCompressed() || m_zstream == nullptr ||
        m_rawTaken == 0 || m_cursor < m_end)
        return true;
    // One step ahead: bytes that follow land in the buffer for the reader as any fill puts them there; where the
    // stream ends instead, its sum has been taken and checked, or the stored data ended first.
    while (m_cursor >= m_end && m_state == StateOk)
        Fill();
    ClearEndState();
    return m_state == StateOk;
}

// One call of zlib's inflate on a zlib stream (header, deflated data, Adler-32 sum), given input: the same answer,
// output and input taken as that call gives, header and sum included. zlib checks the sum several times slower than
// Adler32 does, so it inflates the raw data and this reads the wrapper around them as zlib reads it: it takes the
// header's two bytes (and a dictionary identity's four) as they come, refuses a header zlib refuses (-3) and a preset
// dictionary (2, zlib asking for it), sums what each call made, and takes the sum's four bytes from the input left
// after the data's end, in the same call, or as later calls bring them.
int CStream::InflateWrapped(uint8_t* out, int32_t capacity, int32_t& produced)
{
    z_stream& z = *m_zstream;
    produced = 0;
    if (m_wrapPart == WrapHeader)
    {
        if (!TakeWrapBytes(2))
            return Z_OK;
        const uint32_t header = m_wrapValue;
        const uint32_t method = (header >> 8) & 0x0F;
        const uint32_t windowBits = (header >> 12) + 8;
        if (header % 31 != 0 || method != Z_DEFLATED || windowBits > MAX_WBITS)
            return Z_DATA_ERROR;
        m_wrapPart = (header & 0x20) != 0 ? WrapDictionary : WrapData;
        m_wrapTaken = 0;
        m_wrapValue = 0;
        m_adler = 1;
    }
    if (m_wrapPart == WrapDictionary)
        return TakeWrapBytes(4) ? Z_NEED_DICT : Z_OK;
    if (m_wrapPart == WrapData)
    {
        // Nothing left after the header: zlib stops there too, having taken it.
        if (z.avail_in == 0)
            return Z_OK;
        z.next_out = out;
        z.avail_out = static_cast<uInt>(capacity);
        const int result = inflate(&z, Z_NO_FLUSH);
        produced = capacity - static_cast<int32_t>(z.avail_out);
        m_adler = Adler32(m_adler, out, static_cast<size_t>(produced));
        if (result != Z_STREAM_END)
            return result;
        // The data end on a byte boundary: the sum's bytes are next in the input.
        assert((z.data_type & 63) == 0);
        m_wrapPart = WrapSum;
        m_wrapTaken = 0;
        m_wrapValue = 0;
    }
    if (m_wrapPart == WrapSum)
    {
        if (!TakeWrapBytes(4))
            return Z_OK;
        if (m_wrapValue != m_adler)
            return Z_DATA_ERROR;
        m_wrapPart = WrapEnd;
    }
    return Z_STREAM_END;
}

// Takes the wrapper's bytes from the input until count of them are taken (true) or the input is used up (false).
bool CStream::TakeWrapBytes(int32_t count)
{
    z_stream& z = *m_zstream;
    while (m_wrapTaken < count && z.avail_in > 0)
    {
        m_wrapValue = m_wrapValue << 8 | *z.next_in;
        ++z.next_in;
        --z.avail_in;
        ++z.total_in;
        ++m_wrapTaken;
    }
    return m_wrapTaken == count;
}

int32_t CStream::ReadBytes(void* buffer, int32_t n)
{
    if (n <= 0 || buffer == nullptr)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t copied = 0;
    // Large plain reads past an empty buffer go straight into the caller's memory, in one raw read instead of one
    // per buffer; the bytes, the positions and the states are those that filling the buffer gives.
    const auto ReadPastBuffer = [this](uint8_t* to, int32_t count) -> int32_t
    {
        m_bufferPosition += m_cursor;
        m_cursor = 0;
        m_end = 0;
        int32_t want = count;
        if (m_length >= 0 && m_length - m_bufferPosition < want)
            want = std::max(0, m_length - m_bufferPosition);
        if (want == 0)
        {
            SetState(StateEnd);
            return 0;
        }
        int32_t absolute = m_start + m_bufferPosition;
        int32_t position = (m_flags & ModeSeekable) || absolute == 0 || m_repositioned ? absolute : -1;
        m_repositioned = false;
        int32_t got = want;
        int result = RawRead(to, got, position);
        got = std::clamp(got, 0, want);
        if (result == StateOk && got == 0)
            result = StateEnd;
        if (result != StateOk)
        {
            // As through the buffer: the bytes of a failed read are not handed over.
            SetState(result);
            return 0;
        }
        m_bufferPosition += got;
        return got;
    };
    if (IsOpen() && m_state == StateOk)
    {
        if (!(m_flags & ModeRead))
            SetState(StateNotAllowed);
        while (copied < n && m_state == StateOk)
        {
            if (m_cursor >= m_end)
            {
                // Large reads of compressed data inflate straight into the caller's memory; the bytes and the
                // states are the same as through the buffer.
                if (IsCompressed() && n - copied >= m_bufferSize)
                    copied += Inflate(out + copied, n - copied);
                else if (!IsCompressed() && (m_flags & ModeText) == 0 && n - copied >= m_bufferSize)
                    copied += ReadPastBuffer(out + copied, n - copied);
                else
                    Fill();
                continue;
            }
            int32_t take = std::min(n - copied, m_end - m_cursor);
            std::memcpy(out + copied, m_buffer + m_cursor, static_cast<size_t>(take));
            m_cursor += take;
            copied += take;
        }
    }
    if (copied < n)
        std::memset(out + copied, 0, static_cast<size_t>(n - copied));
    return copied;
}

bool CStream::GetByte(uint8_t& c)
{
    if (m_cursor < m_end && m_state == StateOk && (m_flags & ModeRead))
    {
        c = m_buffer[m_cursor++];
        return true;
    }
    return ReadBytes(&c, 1) == 1;
}

CStream& CStream::ReadMeasured(void* buffer, int32_t n)
{
    CTimerScope timer(Timer_CSWDFile_read);
    ReadBytes(buffer, n);
    return *this;
}

CStream& CStream::ReadSome(void* buffer, int32_t n, int32_t& count)
{
    CTimerScope timer(Timer_CSWDFile_read);
    count = ReadBytes(buffer, n);
    return *this;
}

CStream& CStream::ReadInt64(int64_t& v)
{
    uint8_t bytes[8];
    ReadFixed(bytes);
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i)
        u = u << 8 | bytes[i];
    v = static_cast<int64_t>(u);
    return *this;
}

CStream& CStream::ReadFloat(float& v)
{
    uint32_t bits;
    ReadUInt(bits);
    std::memcpy(&v, &bits, sizeof(v));
    return *this;
}

// ---- Writing ----------------------------------------------------------------------------------------------------

void CStream::WriteBytes(const void* buffer, int32_t n)
{
    if (n <= 0 || buffer == nullptr || !IsOpen() || m_state != StateOk)
        return;
    if (!(m_flags & ModeWrite))
    {
        SetState(StateNotAllowed);
        return;
    }
    const auto* in = static_cast<const uint8_t*>(buffer);
    m_wroteData = true;
    if (m_cursor >= m_end)
        FlushBuffer(0);
    int32_t copied = 0;
    while (copied < n && m_state == StateOk)
    {
        // Large writes of compressed data go to the compressor straight from the caller's memory; the compressed
        // bytes are the same as through the buffer.
        if (IsCompressed() && m_cursor == 0 && n - copied >= m_bufferSize)
        {
            copied += Deflate(in + copied, n - copied);
            continue;
        }
        int32_t take = std::min(n - copied, m_end - m_cursor);
        std::memcpy(m_buffer + m_cursor, in + copied, static_cast<size_t>(take));
        m_cursor += take;
        copied += take;
        if (m_cursor >= m_end)
            FlushBuffer(0);
    }
}

CStream& CStream::write(const void* buffer, int32_t n)
{
    CTimerScope timer(Timer_CSWDFile_write);
    WriteBytes(buffer, n);
    return *this;
}

template <int N>
void CStream::WriteFixed(const uint8_t (&bytes)[N])
{
    if (m_end - m_cursor > N && m_state == StateOk && (m_flags & ModeWrite))
    {
        std::memcpy(m_buffer + m_cursor, bytes, N);
        m_cursor += N;
        m_wroteData = true;
        return;
    }
    write(bytes, N);
}

CStream& CStream::WriteByte(uint8_t v)
{
    const uint8_t bytes[1] = {v};
    WriteFixed(bytes);
    return *this;
}

CStream& CStream::WriteShort(int16_t v)
{
    return WriteUShort(static_cast<uint16_t>(v));
}

CStream& CStream::WriteUShort(uint16_t v)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    WriteFixed(bytes);
    return *this;
}

CStream& CStream::WriteInt(int32_t v)
{
    return WriteUInt(static_cast<uint32_t>(v));
}

CStream& CStream::WriteUInt(uint32_t v)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
    WriteFixed(bytes);
    return *this;
}

CStream& CStream::WriteInt64(int64_t v)
{
    auto u = static_cast<uint64_t>(v);
    uint8_t bytes[8];
    for (auto& byte : bytes)
    {
        byte = static_cast<uint8_t>(u);
        u >>= 8;
    }
    WriteFixed(bytes);
    return *this;
}

CStream& CStream::WriteFloat(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return WriteUInt(bits);
}

void CStream::FlushBuffer(int mode)
{
    if (IsCompressed())
        FlushCompressed(mode);
    else
        FlushPlain(mode);
}

void CStream::FlushPlain(int mode)
{
    while (m_cursor > 0 && m_state == StateOk)
    {
        int32_t count = m_cursor;
        int result = RawWrite(m_buffer, count, (m_flags & ModeSeekable) ? m_bufferPosition : -1);
        count = std::clamp(count, 0, m_cursor);
        if (result == StateOk && count == 0)
            result = StateFailure;
        std::memmove(m_buffer, m_buffer + count, static_cast<size_t>(m_cursor - count));
        m_cursor -= count;
        m_bufferPosition += count;
        SetState(result);
        if (mode == 0)
            break;
    }
}

// Writes the compressed bytes waiting in the raw buffer; 0, or the failure of the medium (the bytes not taken stay).
int32_t CStream::WriteRawPending()
{
    int32_t pending = RawBufferSize() - static_cast<int32_t>(m_zstream->avail_out);
    int32_t offset = 0;
    int32_t state = StateOk;
    while (pending > 0 && state == StateOk)
    {
        int32_t count = pending;
        int result = RawWrite(m_rawBuffer + offset, count, -1);
        count = std::clamp(count, 0, pending);
        if (result == StateOk && count == 0)
            result = StateFailure;
        offset += count;
        pending -= count;
        state = result;
    }
    std::memmove(m_rawBuffer, m_rawBuffer + offset, static_cast<size_t>(pending));
    m_zstream->next_out = m_rawBuffer + pending;
    m_zstream->avail_out = static_cast<uInt>(RawBufferSize() - pending);
    return state;
}

// Compresses a whole piece without flushing (on the background thread); 0 or the failure.
int32_t CStream::DeflatePiece(const uint8_t* in, int32_t count)
{
    z_stream* z = m_zstream;
    z->next_in = const_cast<Bytef*>(in);
    z->avail_in = static_cast<uInt>(count);
    int32_t state = StateOk;
    while (state == StateOk)
    {
        int result = deflate(z, Z_NO_FLUSH);
        if (result == Z_STREAM_ERROR)
            state = StateFailure;
        else if (z->avail_out == 0)
            state = WriteRawPending();
        else if (z->avail_in == 0 || result == Z_BUF_ERROR)
            break;
    }
    z->avail_in = 0;
    return state;
}

bool CStream::UseWorker()
{
    if (m_worker != nullptr)
        return true;
    if (m_workerFrom < 0 || m_deflated < m_workerFrom)
        return false;
    m_worker = new (std::nothrow) SDeflateWorker;
    if (m_worker == nullptr)
        return false;
    try
    {
        m_worker->thread = std::thread([this] { m_worker->Run(*this); });
    }
    catch (...)
    {
        // No thread to be had: this stream compresses on its writer's thread.
        delete m_worker;
        m_worker = nullptr;
        m_workerFrom = -1;
        return false;
    }
    return true;
}

void CStream::GiveWorker(const uint8_t* bytes, int32_t n)
{
    SDeflateWorker& worker = *m_worker;
    worker.filling.insert(worker.filling.end(), bytes, bytes + n);
    if (worker.filling.size() < WorkerPieceSize)
        return;
    std::unique_lock lock(worker.mutex);
    worker.drained.wait(lock, [&worker] { return worker.queue.size() < WorkerQueueLimit; });
    SetState(worker.state);
    worker.queue.push_back(std::move(worker.filling));
    worker.filling.clear();
    if (!worker.spare.empty())
    {
        worker.filling = std::move(worker.spare.back());
        worker.spare.pop_back();
    }
    lock.unlock();
    worker.wake.notify_one();
}

void CStream::WaitForWorker()
{
    if (m_worker == nullptr)
        return;
    SDeflateWorker& worker = *m_worker;
    std::unique_lock lock(worker.mutex);
    if (!worker.filling.empty())
    {
        worker.queue.push_back(std::move(worker.filling));
        worker.filling = std::vector<uint8_t>();
        worker.wake.notify_one();
    }
    worker.drained.wait(lock, [&worker] { return worker.queue.empty() && !worker.busy; });
    SetState(worker.state);
}

void CStream::StopWorker()
{
    if (m_worker == nullptr)
        return;
    if (m_state != StateOk)
    {
        // A failed stream writes nothing more: what waits is dropped.
        std::lock_guard lock(m_worker->mutex);
        m_worker->queue.clear();
        m_worker->filling.clear();
    }
    WaitForWorker();
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->stop = true;
    }
    m_worker->wake.notify_one();
    m_worker->thread.join();
    delete m_worker;
    m_worker = nullptr;
}

int32_t CStream::Deflate(const uint8_t* in, int32_t count)
{
    m_deflated += count;
    if (UseWorker())
    {
        GiveWorker(in, count);
        return count;
    }
    z_stream* z = m_zstream;
    z->next_in = const_cast<Bytef*>(in);
    z->avail_in = static_cast<uInt>(count);
    while (m_state == StateOk)
    {
        int result = deflate(z, Z_NO_FLUSH);
        if (result == Z_STREAM_ERROR)
        {
            SetState(StateFailure);
            break;
        }
        if (z->avail_out == 0)
            SetState(WriteRawPending());
        else if (z->avail_in == 0 || result == Z_BUF_ERROR)
            break;
    }
    int32_t consumed = count - static_cast<int32_t>(z->avail_in);
    z->avail_in = 0;
    return consumed;
}

void CStream::FlushCompressed(int mode)
{
    if (mode == Z_NO_FLUSH)
    {
        m_deflated += m_cursor;
        if (UseWorker())
        {
            GiveWorker(m_buffer, m_cursor);
            m_cursor = 0;
            return;
        }
        m_deflated -= m_cursor;
    }
    else
    {
        // Everything given to the background compressor goes first; the flush itself runs here.
        WaitForWorker();
        if (m_state != StateOk)
            return;
    }
    m_deflated += m_cursor;
    z_stream* z = m_zstream;
    z->next_in = m_buffer;
    z->avail_in = static_cast<uInt>(m_cursor);
    while (m_state == StateOk)
    {
        int result = deflate(z, mode);
        if (result == Z_STREAM_ERROR)
        {
            SetState(StateFailure);
            break;
        }
        bool full = z->avail_out == 0;
        if (full || mode != Z_NO_FLUSH)
            SetState(WriteRawPending());
        // Z_BUF_ERROR only says that nothing was left to do, e.g. a second flush in a row.
        if (result == Z_BUF_ERROR || result == Z_STREAM_END)
            break;
        if (mode == Z_NO_FLUSH && !full && z->avail_in == 0)
            break;
        if (mode == Z_FULL_FLUSH && !full)
            break;
    }
    int32_t left = static_cast<int32_t>(z->avail_in);
    if (left > 0)
        std::memmove(m_buffer, z->next_in, static_cast<size_t>(left));
    m_cursor = left;
}

CStream& CStream::Flush()
{
    if (!IsOpen() || m_state != StateOk)
        return *this;
    if (!(m_flags & ModeWrite))
    {
        SetState(StateNotAllowed);
        return *this;
    }
    FlushBuffer(Z_FULL_FLUSH);
    if (m_state == StateOk)
        SetState(RawFlush());
    return *this;
}

CStream& CStream::RestartCompression()
{
    if (!IsOpen() || m_state != StateOk || !IsCompressed())
        return *this;
    if (m_flags & ModeWrite)
    {
        FlushBuffer(Z_FINISH);
        if (m_state != StateOk)
            return *this;
        EndCompressor();
        if (!StartCompressor())
            SetState(StateNotAllowed);
        return *this;
    }
    // Compressed bytes read past the end of the finished stream belong to the next one.
    Bytef* input = m_zstream->next_in;
    uInt available = m_zstream->avail_in;
    EndCompressor();
    if (!StartCompressor())
    {
        SetState(StateNotAllowed);
        return *this;
    }
    m_zstream->next_in = input;
    m_zstream->avail_in = available;
    return *this;
}

// ---- Positions --------------------------------------------------------------------------------------------------

CStream& CStream::Seek(int32_t offset, int32_t origin)
{
    if (!IsOpen() || m_state != StateOk)
        return *this;
    bool rewind = offset == 0 && origin == 0;
    if (!(m_flags & ModeRead) || (!(m_flags & ModeSeekable) && !rewind) || (IsCompressed() && !rewind))
    {
        SetState(StateNotAllowed);
        return *this;
    }
    if (IsCompressed())
    {
        // Back to the first compressed byte with a fresh decompressor.
        EndCompressor();
        m_rawTaken = 0;
        m_cursor = 0;
        m_end = 0;
        if (!StartCompressor())
            SetState(StateFailure);
        return *this;
    }
    int64_t target = 0;
    if (origin == 0)
        target = offset;
    else if (origin == 1)
        target = static_cast<int64_t>(m_bufferPosition) + m_cursor + offset;
    else if (origin == 2)
        target = static_cast<int64_t>(m_length) + offset;
    if (target < 0 || (m_length >= 0 && target > m_length) || (m_length < 0 && origin == 2) || target > INT32_MAX)
    {
        SetState(StateNotAllowed);
        return *this;
    }
    if (target >= m_bufferPosition && target <= static_cast<int64_t>(m_bufferPosition) + m_end)
    {
        m_cursor = static_cast<int32_t>(target - m_bufferPosition);
        return *this;
    }
    m_bufferPosition = static_cast<int32_t>(target);
    m_cursor = 0;
    m_end = 0;
    m_repositioned = true;
    return *this;
}

int32_t CStream::Tell() const
{
    if (!IsOpen() || IsCompressed())
        return -1;
    return m_bufferPosition + m_cursor;
}

int CStream::CanRead()
{
    if (!IsOpen() || m_state != StateOk)
        return 0;
    if (!(m_flags & ModeRead))
    {
        SetState(StateNotAllowed);
        return 0;
    }
    while (m_cursor >= m_end && m_state == StateOk)
        Fill();
    return m_cursor < m_end ? 1 : 0;
}

int CStream::CanWrite()
{
    if (!IsOpen() || m_state != StateOk)
        return 0;
    if (!(m_flags & ModeWrite))
    {
        SetState(StateNotAllowed);
        return 0;
    }
    if (m_cursor >= m_end)
        FlushBuffer(0);
    return m_state == StateOk && m_cursor < m_end ? 1 : 0;
}

int64_t CStream::GetReadableBound() const
{
    if (!IsOpen() || !(m_flags & ModeRead))
        return 0;
    if (m_length < 0)
        return UnknownLengthCap;
    if (IsCompressed())
        return m_end - m_cursor + (static_cast<int64_t>(m_zstream->avail_in) + m_length - m_rawTaken) * MaxInflateRatio;
    return static_cast<int64_t>(m_length) - m_bufferPosition - m_cursor;
}

bool CStream::CheckCountOutOfBuffer(int32_t count, int32_t elementSize)
{
    if (!IsGood())
        return false;
    if (count < 0)
    {
        SetState(StateFailure);
        TraceLog("Stream: negative count %d\n", count);
        return false;
    }
    if (count == 0 || elementSize <= 0 || !(m_flags & ModeRead))
        return true;
    if (static_cast<int64_t>(count) * elementSize <= GetReadableBound())
        return true;
    SetState(StateFailure);
    TraceLog("Stream: count %d of %d-byte elements exceeds the data\n", count, elementSize);
    return false;
}

// ---- Line readers -----------------------------------------------------------------------------------------------

CStream& CStream::ReadLine(char* buffer, int32_t n, char delimiter)
{
    if (n <= 0 || buffer == nullptr)
        return *this;
    buffer[0] = '\0';
    if (!IsOpen() || m_state != StateOk)
        return *this;
    if (!(m_flags & ModeRead))
    {
        SetState(StateNotAllowed);
        return *this;
    }
    int32_t stored = 0;
    bool consumed = false;
    bool found = false;
    while (m_state == StateOk)
    {
        if (m_cursor >= m_end)
        {
            Fill();
            continue;
        }
        const uint8_t* from = m_buffer + m_cursor;
        int32_t available = m_end - m_cursor;
        if (stored == n - 1 && n > 1)
        {
            // The buffer is full: a delimiter right after it ends this line, anything else starts the next one.
            if (*from == static_cast<uint8_t>(delimiter))
            {
                ++m_cursor;
                found = true;
            }
            break;
        }
        const void* hit = std::memchr(from, static_cast<unsigned char>(delimiter), static_cast<size_t>(available));
        int32_t take = hit != nullptr ? static_cast<int32_t>(static_cast<const uint8_t*>(hit) - from) : available;
        const int32_t copy = std::min(take, n - 1 - stored);
        std::memcpy(buffer + stored, from, static_cast<size_t>(copy));
        stored += copy;
        // With room for nothing but the zero byte the line is skipped, so that the reader still moves on.
        if (n > 1)
            take = copy;
        m_cursor += take;
        consumed = consumed || take > 0;
        if (hit != nullptr && m_buffer + m_cursor == hit)
        {
            ++m_cursor;
            found = true;
            break;
        }
    }
    if (!found && consumed)
        ClearEndState();
    buffer[stored] = '\0';
    return *this;
}

CStream& CStream::ReadLineW(char16_t* buffer, int32_t n, char16_t delimiter)
{
    if (n <= 0 || buffer == nullptr)
        return *this;
    buffer[0] = u'\0';
    if (!IsOpen() || m_state != StateOk)
        return *this;
    if (!(m_flags & ModeRead))
    {
        SetState(StateNotAllowed);
        return *this;
    }
    int32_t stored = 0;
    bool consumed = false;
    bool found = false;
    while (m_state == StateOk)
    {
        uint8_t bytes[2];
        int32_t got = ReadBytes(bytes, 2);
        consumed = consumed || got > 0;
        if (got < 2)
            break;
        auto unit = static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
        if (unit == delimiter)
        {
            found = true;
            break;
        }
        if (stored < n - 1)
            buffer[stored++] = unit;
    }
    if (found && delimiter == u'\n' && stored > 0 && buffer[stored - 1] == u'\r')
        --stored;
    if (!found && consumed)
        ClearEndState();
    buffer[stored] = u'\0';
    return *this;
}

CStream& CStream::ReadLogicalLine(char* buffer, int32_t n, uint32_t options, int32_t* lineCounter)
{
    if (n < 0 || buffer == nullptr)
        return *this;
    buffer[0] = '\0';
    if (n == 0)
        return *this;
    if (!IsOpen() || m_state != StateOk)
        return *this;
    if (!(m_flags & ModeRead))
    {
        SetState(StateNotAllowed);
        return *this;
    }
    const bool fold = options & LineFoldSpace;
    const bool quotes = options & LineQuotes;
    const bool lineComments = options & LineComments;
    const bool blockComments = options & BlockComments;
    const int32_t limit = n;
    int32_t stored = 0;
    bool inQuotes = false;
    bool inBlock = false;
    bool inLine = false;
    uint8_t previous = 0;
    uint8_t c = 0;
    while (stored < limit && GetByte(c))
    {
        if (c == '\n')
        {
            if (lineCounter != nullptr)
                ++*lineCounter;
            if (!inQuotes && !inBlock)
            {
                inLine = false;
                if (stored == 0 || (fold && stored == 1 && buffer[0] == ' '))
                {
                    // An empty line or a line of comments only.
                    stored = 0;
                    previous = 0;
                    continue;
                }
                if (fold && buffer[stored - 1] == ' ')
                    --stored;
                buffer[stored] = '\0';
                return *this;
            }
        }
        if (quotes && c == '"' && !inBlock && !inLine)
            inQuotes = !inQuotes;
        else if (!inQuotes && !inBlock && !inLine)
        {
            if (blockComments && c == '*' && previous == '/' && stored > 0)
            {
                inBlock = true;
                --stored;
                previous = c;
                continue;
            }
            if (lineComments && c == '/' && previous == '/' && stored > 0 && (blockComments || stored == 1))
            {
                inLine = true;
                --stored;
                previous = c;
                continue;
            }
        }
        else if (inBlock && c == '/' && previous == '*')
        {
            // The comment ends; the star stays the previous character, so "*/*" opens nothing.
            inBlock = false;
            continue;
        }
        previous = c;
        if (inBlock || inLine)
            continue;
        if (!fold || inQuotes)
            buffer[stored++] = static_cast<char>(c);
        else if (std::isspace(c))
        {
            if (stored > 0 && buffer[stored - 1] != ' ')
                buffer[stored++] = ' ';
        }
        else
            buffer[stored++] = static_cast<char>(c);
    }
    if (stored > 0)
        ClearEndState();
    buffer[stored] = '\0';
    return *this;
}
