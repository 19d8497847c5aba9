/*
 * Turns the wizard's network messages into byte vectors and back. Each writer puts a type word
 * first and then its fields, low byte first; the matching reader lets HasValidSize check type and
 * length before it takes the same fields in the same order. A change to a message therefore has to
 * touch its writer, its reader and its size together. Longer contents travel as a body behind a
 * short header, and the Deflate functions and InflateBody pack and unpack such bodies. CListReader
 * then takes lists out of plain bytes and remembers a failure across calls.
 */
#include "netgame/WizardMessages.h"

#include "core/CMemoryStream.h"
#include "core/CStream.h"

#include <algorithm>
#include <cstring>

namespace wizardmsg
{

namespace
{

// Little-endian field writer and reader over a byte vector.
class CFieldWriter
{
public:
    // The type word goes in with construction, so each message begins with the four bytes that
    // HasType compares.
    explicit CFieldWriter(uint32_t subtype) { U32(TypeWord(subtype)); }
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void U16(uint16_t v)
    {
        // Low byte first: 0x1234 is sent as 34 12, whatever the byte order of the machine.
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        for (int32_t shift = 0; shift < 32; shift += 8)
            U8(static_cast<uint8_t>(v >> shift));
    }
    void Guid(const CGuid& guid)
    {
        for (uint8_t byte : guid.ToBytes())
            U8(byte);
    }
    void Bytes(const std::vector<uint8_t>& bytes)
    {
        for (uint8_t byte : bytes)
            U8(byte);
    }
    // Moves the bytes out, so this must be the last call on a writer.
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// Reads what CFieldWriter wrote, field by field. It keeps only a pointer to the data, which must
// outlive the reader.
class CFieldReader
{
public:
    // Starts at 4, behind the type word, which the caller has already checked.
    CFieldReader(const uint8_t* data, size_t size) : m_data(data), m_size(size), m_pos(4) {}
    // Past the end it yields 0 and does not advance. The readers check the size beforehand, so
    // this is a backstop and not a way to detect short messages.
    uint8_t U8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t U16()
    {
        // The low byte is read in a statement of its own because the order in which the two sides
        // of | are evaluated is not fixed; one expression with two U8 calls could swap the bytes.
        const uint16_t low = U8();
        return static_cast<uint16_t>(low | U8() << 8);
    }
    uint32_t U32()
    {
        uint32_t value = 0;
        // One read per pass keeps the byte order certain, and the cast to unsigned lets the top
        // byte move into bit 31 without touching a sign.
        for (int32_t shift = 0; shift < 32; shift += 8)
            value |= static_cast<uint32_t>(U8()) << shift;
        return value;
    }
    CGuid Guid()
    {
        uint8_t bytes[16] = {};
        for (uint8_t& byte : bytes)
            byte = U8();
        return CGuid::FromBytes(bytes);
    }
    size_t Position() const { return m_pos; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos;
};

// Four bytes, lowest first: 2A 01 00 00 gives 298. There is no bounds check, so the caller must
// know that offset + 4 lies within the data.
uint32_t WordAt(const uint8_t* data, size_t offset)
{
    return static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
           static_cast<uint32_t>(data[offset + 2]) << 16 | static_cast<uint32_t>(data[offset + 3]) << 24;
}

bool HasType(uint32_t subtype, const uint8_t* data, size_t size)
{
    // The order matters: null and short data are turned away before WordAt reads the first four
    // bytes.
    return data != nullptr && size >= 4 && WordAt(data, 0) == TypeWord(subtype);
}

// The subtypes that share one layout: type word, dpnid, body length, body. The size check and
// ReadBodyMessage both rely on this list, so a new message of that layout has to be added here.
bool IsBodySubtype(uint32_t subtype)
{
    return subtype == RPGCharacter || subtype == LevelList || subtype == LevelVariants || subtype == RPGStartData ||
           subtype == SaveList;
}

// The deflated bytes of what a writer puts into a compressed memory stream.
template <class F>
std::vector<uint8_t> Deflate(F&& write)
{
    uint8_t* block = nullptr;
    int32_t used = 0;
    {
        // The inner scope closes and destroys the stream before block and used are read below, as
        // the stream holds the addresses of both.
        CMemoryStream stream(&block, &used, CStream::WriteCompressed);
        write(stream);
        stream.Close();
    }
    // A negative length counts as 0. With no block and no length the range is empty and so is the
    // result.
    std::vector<uint8_t> bytes(block, block + std::max<int32_t>(used, 0));
    // The block the stream leaves behind belongs to this function; its bytes have been copied by
    // now.
    delete[] block;
    return bytes;
}

// Count, growth, then the entries: the header that CListReader::ReadListHeader expects. The growth
// value is passed along and has no effect on how many entries are written.
void WriteGuids(CStream& stream, const std::vector<CGuid>& list, uint32_t growth)
{
    stream.WriteUInt(static_cast<uint32_t>(list.size()));
    stream.WriteUInt(growth);
    for (const CGuid& guid : list)
        guid.Save(stream);
}

void WriteValues(CStream& stream, const std::vector<uint32_t>& list, uint32_t growth)
{
    stream.WriteUInt(static_cast<uint32_t>(list.size()));
    stream.WriteUInt(growth);
    for (uint32_t value : list)
        stream.WriteUInt(value);
}

} // namespace

// 14 bytes in all: 4 for the type word, 1 each for slot and race, 4 each for kind and value.
std::vector<uint8_t> WriteSlotState(const SSlotState& message)
{
    CFieldWriter out(SlotState);
    out.U8(message.slot);
    out.U8(message.race);
    out.U32(message.kind);
    out.U32(message.value);
    return out.Take();
}

// The fixed part takes 42 bytes (4 + 2 + 2 + 16 + 16 + 1 + 1); each option adds 4.
std::vector<uint8_t> WriteSettings(const SSettings& message)
{
    CFieldWriter out(Settings);
    out.U16(message.present);
    out.U16(message.optionsPresent);
    out.Guid(message.gameType);
    out.Guid(message.level);
    out.U8(message.randomPositions);
    out.U8(message.dynamicConnect);
    for (uint32_t value : message.options)
        out.U32(value);
    return out.Take();
}

// 24 bytes for type word, seed and save, then four arrays written whole, 4 bytes an entry. No
// counts are sent, so both sides must agree on the array lengths.
std::vector<uint8_t> WriteStartGame(const SStartGame& message)
{
    CFieldWriter out(StartGame);
    out.U32(message.seed);
    out.Guid(message.save);
    for (uint32_t value : message.kinds)
        out.U32(value);
    for (uint32_t value : message.values)
        out.U32(value);
    for (uint32_t value : message.races)
        out.U32(value);
    // A negative position survives the trip: -1 goes out as FFFFFFFF and ReadStartGame casts it
    // back.
    for (int32_t value : message.savePositions)
        out.U32(static_cast<uint32_t>(value));
    return out.Take();
}

// Kinds and races take one byte each here but four in WriteStartGame, so the two layouts cannot
// share code. Only the values are full words.
std::vector<uint8_t> WriteSessionSetup(const SSessionSetup& message)
{
    CFieldWriter out(SessionSetup);
    out.Guid(message.gameType);
    out.Guid(message.level);
    for (uint8_t value : message.options)
        out.U8(value);
    // Sent although the name says unused: leaving these bytes out would shift every field behind
    // them and change the message size.
    for (uint8_t value : message.unused)
        out.U8(value);
    for (uint8_t value : message.kinds)
        out.U8(value);
    for (uint32_t value : message.values)
        out.U32(value);
    for (uint8_t value : message.races)
        out.U8(value);
    out.U8(message.randomPositions);
    out.U8(message.dynamicConnect);
    out.U16(message.readyMask);
    return out.Take();
}

// The header is 16 bytes: type word, body length and two zero words. ReadClientHello skips the
// zero words without looking at them.
std::vector<uint8_t> WriteClientHello(const std::vector<uint8_t>& body)
{
    CFieldWriter out(ClientHello);
    out.U32(static_cast<uint32_t>(body.size()));
    out.U32(0);
    out.U32(0);
    out.Bytes(body);
    return out.Take();
}

std::vector<uint8_t> WriteFileRequest(const CGuid& file)
{
    CFieldWriter out(FileRequest);
    out.Guid(file);
    return out.Take();
}

std::vector<uint8_t> WriteClientReady(const SClientReady& message)
{
    CFieldWriter out(ClientReady);
    out.U32(message.dpnid);
    out.U32(message.ready);
    return out.Take();
}

std::vector<uint8_t> WriteCountdown(uint32_t count)
{
    CFieldWriter out(Countdown);
    out.U32(count);
    return out.Take();
}

// The header is 12 bytes, with the body length at offset 8, where HasValidSize compares it with
// the bytes that really follow. An empty body is valid and has length 0.
std::vector<uint8_t> WriteBodyMessage(uint32_t subtype, const SBodyMessage& message)
{
    CFieldWriter out(subtype);
    out.U32(message.dpnid);
    out.U32(static_cast<uint32_t>(message.body.size()));
    out.Bytes(message.body);
    return out.Take();
}

std::vector<uint8_t> WriteSaveChoice(const SSaveChoice& message)
{
    CFieldWriter out(SaveChoice);
    out.U32(message.dpnid);
    // Counts what follows the length word: 16 bytes of save id, 2 for each character and 2 for the
    // closing zero. The name "ab" gives 22, and the whole message has 34 bytes.
    out.U32(static_cast<uint32_t>(2 * message.name.size() + 18));
    out.Guid(message.save);
    for (char16_t c : message.name)
        out.U16(c);
    out.U16(0);
    return out.Take();
}

// The gate before every reader: once it returns true, fixed offsets can be read without further
// checks. Messages of fixed layout need their exact size; the others must also carry a length that
// matches the bytes received.
bool HasValidSize(uint32_t subtype, const uint8_t* data, size_t size)
{
    if (!HasType(subtype, data, size))
        return false;
    switch (subtype)
    {
        case SlotState:
            return size == SlotStateSize;
        case Settings:
            return size == SettingsSize;
        case StartGame:
            return size == StartGameSize;
        case SessionSetup:
            return size == SessionSetupSize;
        case FileRequest:
            return size == FileRequestSize;
        case ClientReady:
            return size == ClientReadySize;
        case Countdown:
            return size == CountdownSize;
        case ClientHello:
            // The minimum is tested first; otherwise the length word might lie outside the data
            // and the unsigned subtraction could wrap.
            return size >= HelloHeaderSize && WordAt(data, 4) == size - HelloHeaderSize;
        // The 30 subtracted below are the 12 header bytes, the 16 of the save id and the closing
        // zero's 2, so what remains is the name alone.
        case SaveChoice:
            // An even number of name bytes with the terminating zero character last.
            return size >= SaveChoiceMinSize && WordAt(data, 8) == size - BodyHeaderSize && (size - 30) % 2 == 0 &&
                   data[size - 2] == 0 && data[size - 1] == 0;
        default:
            // A subtype with neither a case above nor a place in IsBodySubtype is refused,
            // whatever its length.
            return IsBodySubtype(subtype) && size >= BodyHeaderSize && WordAt(data, 8) == size - BodyHeaderSize;
    }
}

std::optional<SSlotState> ReadSlotState(const uint8_t* data, size_t size)
{
    if (!HasValidSize(SlotState, data, size))
        return std::nullopt;
    CFieldReader in(data, size);
    SSlotState message;
    message.slot = in.U8();
    message.race = in.U8();
    message.kind = in.U32();
    message.value = in.U32();
    return message;
}

std::optional<SSettings> ReadSettings(const uint8_t* data, size_t size)
{
    if (!HasValidSize(Settings, data, size))
        return std::nullopt;
    CFieldReader in(data, size);
    SSettings message;
    message.present = in.U16();
    message.optionsPresent = in.U16();
    message.gameType = in.Guid();
    message.level = in.Guid();
    message.randomPositions = in.U8();
    message.dynamicConnect = in.U8();
    for (uint32_t& value : message.options)
        value = in.U32();
    return message;
}

std::optional<SStartGame> ReadStartGame(const uint8_t* data, size_t size)
{
    if (!HasValidSize(StartGame, data, size))
        return std::nullopt;
    CFieldReader in(data, size);
    SStartGame message;
    message.seed = in.U32();
    message.save = in.Guid();
    for (uint32_t& value : message.kinds)
        value = in.U32();
    for (uint32_t& value : message.values)
        value = in.U32();
    for (uint32_t& value : message.races)
        value = in.U32();
    for (int32_t& value : message.savePositions)
        value = static_cast<int32_t>(in.U32());
    return message;
}

std::optional<SSessionSetup> ReadSessionSetup(const uint8_t* data, size_t size)
{
    if (!HasValidSize(SessionSetup, data, size))
        return std::nullopt;
    CFieldReader in(data, size);
    SSessionSetup message;
    message.gameType = in.Guid();
    message.level = in.Guid();
    for (uint8_t& value : message.options)
        value = in.U8();
    for (uint8_t& value : message.unused)
        value = in.U8();
    for (uint8_t& value : message.kinds)
        value = in.U8();
    for (uint32_t& value : message.values)
        value = in.U32();
    for (uint8_t& value : message.races)
        value = in.U8();
    message.randomPositions = in.U8();
    message.dynamicConnect = in.U8();
    message.readyMask = in.U16();
    return message;
}

// A hello without a body gives an empty vector, which differs from nullopt, the answer to a
// malformed message.
std::optional<std::vector<uint8_t>> ReadClientHello(const uint8_t* data, size_t size)
{
    if (!HasValidSize(ClientHello, data, size))
        return std::nullopt;
    return std::vector<uint8_t>(data + HelloHeaderSize, data + size);
}

std::optional<CGuid> ReadFileRequest(const uint8_t* data, size_t size)
{
    if (!HasValidSize(FileRequest, data, size))
        return std::nullopt;
    return CGuid::FromBytes(data + 4);
}

std::optional<SClientReady> ReadClientReady(const uint8_t* data, size_t size)
{
    if (!HasValidSize(ClientReady, data, size))
        return std::nullopt;
    return SClientReady{WordAt(data, 4), WordAt(data, 8)};
}

std::optional<uint32_t> ReadCountdown(const uint8_t* data, size_t size)
{
    if (!HasValidSize(Countdown, data, size))
        return std::nullopt;
    return WordAt(data, 4);
}

std::optional<SBodyMessage> ReadBodyMessage(uint32_t subtype, const uint8_t* data, size_t size)
{
    // HasValidSize also accepts messages of other layouts, such as Countdown, whose bytes would be
    // misread as dpnid and body; hence the test of the subtype first.
    if (!IsBodySubtype(subtype) || !HasValidSize(subtype, data, size))
        return std::nullopt;
    SBodyMessage message;
    message.dpnid = WordAt(data, 4);
    message.body.assign(data + BodyHeaderSize, data + size);
    return message;
}

std::optional<SSaveChoice> ReadSaveChoice(const uint8_t* data, size_t size)
{
    if (!HasValidSize(SaveChoice, data, size))
        return std::nullopt;
    SSaveChoice message;
    message.dpnid = WordAt(data, 4);
    message.save = CGuid::FromBytes(data + 12);
    // The name starts at 28, behind the 12 header bytes and the 16 of the id, and the bound keeps
    // the closing zero out. In a 34-byte message the loop reads at 28 and 30 and stops at 32.
    for (size_t offset = 28; offset + 2 < size; offset += 2)
    {
        const char16_t c = static_cast<char16_t>(data[offset] | data[offset + 1] << 8);
        // A zero inside the name ends it early; the characters behind it are dropped without
        // failing the message.
        if (c == 0)
            break;
        message.name.push_back(c);
    }
    return message;
}

std::vector<uint8_t> DeflateBytes(const std::vector<uint8_t>& bytes)
{
    return Deflate(
        [&](CStream& stream)
        {
            // An empty vector may have a null data pointer, so nothing is written then; the stream
            // is still opened and closed, and its output is returned.
            if (!bytes.empty())
                stream.write(bytes.data(), static_cast<int32_t>(bytes.size()));
        });
}

// The callback writes straight into the compressing stream and leaves closing it to Deflate.
std::vector<uint8_t> DeflateWritten(const std::function<void(CStream&)>& write)
{
    return Deflate(write);
}

std::vector<uint8_t> DeflateGuidList(const std::vector<CGuid>& list, uint32_t growth)
{
    return Deflate([&](CStream& stream) { WriteGuids(stream, list, growth); });
}

std::vector<uint8_t> DeflateValueList(const std::vector<uint32_t>& list, uint32_t growth)
{
    return Deflate([&](CStream& stream) { WriteValues(stream, list, growth); });
}

// The lists stand back to back with nothing between them, so the receiver must call ReadGuids and
// then ReadValues on the same CListReader.
std::vector<uint8_t> DeflateGuidAndValueLists(const std::vector<CGuid>& guids, const std::vector<uint32_t>& values)
{
    return Deflate(
        [&](CStream& stream)
        {
            WriteGuids(stream, guids, 16);
            WriteValues(stream, values, 16);
        });
}

// Has the same count and growth header as the other lists; each record is an id followed by a
// signed position, which ReadSaveRecords takes as 20 bytes.
std::vector<uint8_t> DeflateSaveList(const std::vector<SSaveRecordBytes>& list)
{
    return Deflate(
        [&](CStream& stream)
        {
            stream.WriteUInt(static_cast<uint32_t>(list.size()));
            stream.WriteUInt(16);
            for (const SSaveRecordBytes& record : list)
            {
                record.id.Save(stream);
                stream.WriteInt(record.position);
            }
        });
}

// Inflates piece by piece and returns what it obtained, at most MaxInflatedBody bytes. Null, empty
// or oversized input gives an empty vector and sets complete to false; a caller that does not need
// that answer may pass null.
std::vector<uint8_t> InflateBody(const uint8_t* data, size_t size, bool* complete)
{
    std::vector<uint8_t> out;
    bool whole = false;
    // The stream takes its length as a signed 32-bit number, so larger sizes must not reach the
    // cast below.
    if (data != nullptr && size > 0 && size <= static_cast<size_t>(INT32_MAX))
    {
        // The stream may replace the block it is given; it reads from a copy of its own.
        auto* block = new uint8_t[size];
        std::memcpy(block, data, size);
        int32_t length = static_cast<int32_t>(size);
        {
            CMemoryStream stream(&block, &length, CStream::ReadCompressed);
            uint8_t piece[4096];
            while (stream.IsGood())
            {
                int32_t count = 0;
                stream.ReadSome(piece, sizeof(piece), count);
                // Ends the loop when a read brings nothing, even if the stream still calls itself
                // good; otherwise it could spin forever.
                if (count <= 0)
                    break;
                // Tested before appending, so the vector does not grow beyond the limit: the last
                // piece is cut to fill it exactly. A body of just that size passes uncut.
                if (out.size() + static_cast<size_t>(count) > MaxInflatedBody)
                {
                    out.insert(out.end(), piece, piece + (MaxInflatedBody - out.size()));
                    break;
                }
                out.insert(out.end(), piece, piece + count);
            }
            // If reading stops in another state than the stream's end, the bytes gained so far are
            // still returned, but complete becomes false.
            whole = stream.GetState() == CStream::StateEnd && out.size() <= MaxInflatedBody;
            stream.Close();
        }
        delete[] block;
    }
    if (complete != nullptr)
        *complete = whole;
    return out;
}

// The subtraction is unsigned and relies on m_pos never passing m_size, which holds as each read
// checks the remainder before moving on. A failure sticks: every later ReadWord fails too, even if
// bytes remain.
bool CListReader::ReadWord(uint32_t& value)
{
    if (m_failed || m_size - m_pos < 4)
    {
        m_failed = true;
        return false;
    }
    value = WordAt(m_data, m_pos);
    m_pos += 4;
    return true;
}

// Keeps the growth word in m_lastGrowth, where the next list's header overwrites it. Too large a
// count fails the reader before any entry is read.
bool CListReader::ReadListHeader(uint32_t& count)
{
    if (!ReadWord(count) || !ReadWord(m_lastGrowth))
        return false;
    if (count > MaxListEntries)
    {
        m_failed = true;
        return false;
    }
    return true;
}

// Data that ends early gives the entries read up to there, and a bad header an empty list. Since
// an empty list can also be genuine, only the failure flag tells them apart.
std::vector<CGuid> CListReader::ReadGuids()
{
    std::vector<CGuid> list;
    uint32_t count = 0;
    if (!ReadListHeader(count))
        return list;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (m_size - m_pos < 16)
        {
            m_failed = true;
            break;
        }
        list.push_back(CGuid::FromBytes(m_data + m_pos));
        m_pos += 16;
    }
    return list;
}

std::vector<uint32_t> CListReader::ReadValues()
{
    std::vector<uint32_t> list;
    uint32_t count = 0;
    if (!ReadListHeader(count))
        return list;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t value = 0;
        // ReadWord has already set the failure flag, so leaving the loop is enough.
        if (!ReadWord(value))
            break;
        list.push_back(value);
    }
    return list;
}

std::vector<SSaveRecordBytes> CListReader::ReadSaveRecords()
{
    std::vector<SSaveRecordBytes> list;
    uint32_t count = 0;
    if (!ReadListHeader(count))
        return list;
    for (uint32_t i = 0; i < count; ++i)
    {
        // A record is 16 bytes of id and 4 of position. Checking all 20 at once means a record cut
        // in half is never added.
        if (m_size - m_pos < 20)
        {
            m_failed = true;
            break;
        }
        SSaveRecordBytes record;
        record.id = CGuid::FromBytes(m_data + m_pos);
        record.position = static_cast<int32_t>(WordAt(m_data, m_pos + 16));
        m_pos += 20;
        list.push_back(record);
    }
    return list;
}

} // namespace wizardmsg
