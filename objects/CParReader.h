#pragma once

#include "core/CStr.h"

#include <cstdint>

class CStream;

// Reads the numbers and texts of a parameter file. Counts and text lengths are checked against the bytes the
// stream can still give before anything is allocated from them: a negative or larger one reads as 0 (a text as
// none), marks the read as damaged and writes one trace line naming the file; reading goes on with the bytes that
// follow. Finish then leaves the stream in state 2 when anything was damaged.
class CParReader
{
public:
    // fileName names the file in the trace line; null or empty for data that is not a file.
    CParReader(CStream& stream, const char* fileName);
    CParReader(const CParReader&) = delete;
    CParReader& operator=(const CParReader&) = delete;

    CStream& Stream() { return m_stream; }

    // A 32-bit value; 0 once the stream cannot give more.
    int32_t ReadInt();
    // A count of elements that take at least minBytesEach bytes each in the stream.
    int32_t ReadCount(const char* what, int32_t minBytesEach);
    // An int32 length and that many bytes; length 0, a refused length or bytes that cannot be read in full give no
    // text (the empty string).
    CStr ReadText(const char* what);
    // A growth step read for a table: -1 or 0 to CDynArray's largest stored step; a damaged one answers -1 (keep).
    int32_t CheckGrowBy(const char* what, int32_t step);

    // An element whose read failed.
    void MarkDamaged() { m_damaged = true; }
    bool IsDamaged() const { return m_damaged; }
    // Number of counts, lengths and steps refused so far.
    int32_t GetRefusals() const { return m_refusals; }
    // Sets the stream's state to 2 when the read was damaged; answers 1 when it was not.
    int Finish();

private:
    void Refuse(const char* what, int32_t value);

    CStream& m_stream;
    CStr m_fileName;
    int32_t m_refusals = 0;
    bool m_damaged = false;
};

// The Load of an element of a parameter file on its own: its Read through a reader of its own; 1 unless the element
// was damaged (the stream is then in state 2).
template <class T>
int LoadParElement(T& element, CStream& stream)
{
    CParReader reader(stream, nullptr);
    const int read = element.Read(reader);
    return reader.Finish() != 0 && read != 0 ? 1 : 0;
}
