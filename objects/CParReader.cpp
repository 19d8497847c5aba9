/*
 * Reads integers, counts and texts while keeping track of damage. Every refusal goes through
 * Refuse, which marks the read and counts it; Finish turns the mark into the stream's state at the
 * end.
 */
#include "objects/CParReader.h"

#include "core/CDynArray.h"
#include "core/CStream.h"
#include "core/TraceLog.h"

CParReader::CParReader(CStream& stream, const char* fileName) : m_stream(stream), m_fileName(fileName) {}

int32_t CParReader::ReadInt()
{
    int32_t value = 0;
    m_stream.ReadInt(value);
    return m_stream.IsGood() ? value : 0;
}

int32_t CParReader::ReadCount(const char* what, int32_t minBytesEach)
{
    const int32_t count = ReadInt();
    if (count == 0 || !m_stream.IsGood())
        return 0;
    // The product is formed in 64 bits: 0x40000000 elements of 4 bytes would wrap to 0 in 32 bits
    // and pass. A stream that has already failed gives 0 above without counting as a refusal.
    if (count < 0 || static_cast<int64_t>(count) * minBytesEach > m_stream.GetReadableBound())
    {
        Refuse(what, count);
        return 0;
    }
    return count;
}

CStr CParReader::ReadText(const char* what)
{
    const int32_t length = ReadCount(what, 1);
    if (length == 0)
        return CStr();
    CStr text;
    char* chars = text.GetBuffer(length);
    m_stream.read(chars, length);
    text.ReleaseBuffer(length);
    // A text whose bytes could not all be read is dropped.
    return m_stream.IsGood() ? text : CStr();
}

int32_t CParReader::CheckGrowBy(const char* what, int32_t step)
{
    if (step < -1 || step > CDynArray<int32_t>::MaxStoredStep)
    {
        Refuse(what, step);
        return -1;
    }
    return step;
}

int CParReader::Finish()
{
    if (!m_damaged)
        return 1;
    m_stream.SetState(CStream::StateNotAllowed);
    return 0;
}

void CParReader::Refuse(const char* what, int32_t value)
{
    m_damaged = true;
    // Only the first refusal is traced, but all are counted, because CParRecord::Read compares the
    // count before and after.
    if (m_refusals++ > 0)
        return;
    if (m_fileName.IsEmpty())
        TraceLog("Parameter data: %s %d refused\n", what, value);
    else
        TraceLog("Parameter file %s: %s %d refused\n", m_fileName.c_str(), what, value);
}
