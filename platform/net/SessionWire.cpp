/*
 * Turns control messages and search datagrams into bytes and back. Each Write puts a type byte or
 * a four-byte magic first and then the fields through a Writer; the matching Read opens a Reader
 * that checks that start, takes the fields in the same order and returns whether everything
 * fitted. No field carries a tag, so a change of order, width or limit must be made in both
 * functions at once. PeekType and PeekMagic look only at the start, so that a caller can choose
 * which Read to use.
 */
#include "platform/net/SessionWire.h"

#include <algorithm>

namespace platform::net::wire
{
namespace
{

// Collects a message in a growing byte vector. The two constructors are told apart by argument
// type alone: a ControlType starts the message with one byte, a uint32_t with four.
class Writer
{
public:
    explicit Writer(ControlType type) { U8(static_cast<uint8_t>(type)); }
    explicit Writer(uint32_t magic) { U32(magic); }
    void U8(uint8_t value) { m_bytes.push_back(value); }
    // Low byte first on any machine: 0x1234 goes out as 34 12. U32 and U64 are built from the
    // narrower calls and keep the same order.
    void U16(uint16_t value)
    {
        U8(static_cast<uint8_t>(value));
        U8(static_cast<uint8_t>(value >> 8));
    }
    void U32(uint32_t value)
    {
        U16(static_cast<uint16_t>(value));
        U16(static_cast<uint16_t>(value >> 16));
    }
    void U64(uint64_t value)
    {
        U32(static_cast<uint32_t>(value));
        U32(static_cast<uint32_t>(value >> 32));
    }
    void Bytes(const uint8_t* data, size_t size) { m_bytes.insert(m_bytes.end(), data, data + size); }
    // No count is written, since the array's type fixes the length on both sides.
    template <size_t N>
    void Array(const std::array<uint8_t, N>& value)
    {
        Bytes(value.data(), N);
    }
    // A name: a count of UTF-16 units (cut to the most a name may have), then the units.
    void Name(const std::u16string& name)
    {
        const size_t count = std::min(name.size(), MaxPlayerNameUnits);
        U16(static_cast<uint16_t>(count));
        for (size_t i = 0; i < count; ++i)
            U16(static_cast<uint16_t>(name[i]));
    }
    // Data longer than the limit is cut without notice. The reader refuses a count above its own
    // limit, so both sides must pass the same one.
    void Blob16(const std::vector<uint8_t>& data, size_t most)
    {
        const size_t count = std::min(data.size(), most);
        U16(static_cast<uint16_t>(count));
        Bytes(data.data(), count);
    }
    // Reader::Desc must mirror this order. The password is left out on purpose: the description
    // goes to other machines.
    void Desc(const ApplicationDesc& desc)
    {
        Array(desc.application);
        Array(desc.instance);
        Name(desc.sessionName);
        U32(desc.maxPlayers);
        U32(desc.currentPlayers);
        U32(desc.flags);
        Blob16(desc.reservedData, MaxReservedData);
    }
    // Moves the bytes out, so it is the last call on a writer.
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// Walks over bytes it does not own, which must outlive it. A failure sticks: from then on numbers
// read as 0, arrays and names stay untouched and Done is false. The Read functions can therefore
// take all their fields in a row and check once at the end.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(data != nullptr ? size : 0) {}
    // m_pos never passes m_size, so the subtraction cannot wrap; adding count to m_pos instead
    // could overflow for a huge count.
    bool Fits(size_t count) const { return m_ok && m_size - m_pos >= count; }
    uint8_t U8()
    {
        if (!Fits(1))
            return Fail();
        return m_data[m_pos++];
    }
    uint16_t U16()
    {
        // The low half is read in a statement of its own because C++ does not fix which operand of
        // | is evaluated first, and each read moves the position.
        const uint16_t low = U8();
        return static_cast<uint16_t>(low | (U8() << 8));
    }
    uint32_t U32()
    {
        const uint32_t low = U16();
        return low | (static_cast<uint32_t>(U16()) << 16);
    }
    uint64_t U64()
    {
        const uint64_t low = U32();
        return low | (static_cast<uint64_t>(U32()) << 32);
    }
    template <size_t N>
    void Array(std::array<uint8_t, N>& out)
    {
        if (!Fits(N))
        {
            Fail();
            return;
        }
        std::copy(m_data + m_pos, m_data + m_pos + N, out.begin());
        m_pos += N;
    }
    void Name(std::u16string& out)
    {
        const uint16_t count = U16();
        // The count comes from the sender, so it is checked before anything is stored: at most 64
        // units, and two bytes present for each. A count of 10 with 19 bytes left fails and leaves
        // out as it was.
        if (count > MaxPlayerNameUnits || !Fits(size_t{count} * 2))
        {
            Fail();
            return;
        }
        out.clear();
        for (uint16_t i = 0; i < count; ++i)
            out.push_back(static_cast<char16_t>(U16()));
    }
    void Blob(std::vector<uint8_t>& out, size_t count, size_t most)
    {
        if (count > most || !Fits(count))
        {
            Fail();
            return;
        }
        out.assign(m_data + m_pos, m_data + m_pos + count);
        m_pos += count;
    }
    void Blob16(std::vector<uint8_t>& out, size_t most) { Blob(out, U16(), most); }
    void Desc(ApplicationDesc& desc)
    {
        Array(desc.application);
        Array(desc.instance);
        Name(desc.sessionName);
        desc.maxPlayers = U32();
        desc.currentPlayers = U32();
        desc.flags = U32();
        Blob16(desc.reservedData, MaxReservedData);
        // A session has room for 1 to 8 players and never holds more than its maximum. After an
        // earlier failure maxPlayers reads as 0 and lands here too, which changes nothing.
        if (desc.maxPlayers == 0 || desc.maxPlayers > MaxSessionPlayers || desc.currentPlayers > desc.maxPlayers)
            Fail();
    }
    uint8_t Fail()
    {
        m_ok = false;
        return 0;
    }
    // Everything read and nothing over.
    bool Done() const { return m_ok && m_pos == m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

// A reader past the type byte, or one that has failed when the type differs.
Reader Open(const uint8_t* data, size_t size, ControlType type)
{
    Reader reader(data, size);
    // An empty buffer reads as type 0, which no ControlType uses, so it fails as well.
    if (reader.U8() != static_cast<uint8_t>(type))
        reader.Fail();
    return reader;
}

Reader OpenDatagram(const uint8_t* data, size_t size, uint32_t magic)
{
    Reader reader(data, size);
    if (reader.U32() != magic)
        reader.Fail();
    return reader;
}

} // namespace

std::vector<uint8_t> Write(const Challenge& message)
{
    Writer writer(ControlType::Challenge);
    writer.Array(message.nonce);
    writer.U32(message.sessionFlags);
    return writer.Take();
}

std::vector<uint8_t> Write(const JoinRequest& message)
{
    Writer writer(ControlType::JoinRequest);
    writer.Array(message.application);
    writer.Array(message.nonce);
    writer.Name(message.name);
    // The size byte also tells whether a proof follows: 32 when it does, 0 when there is none.
    writer.U8(message.proof ? static_cast<uint8_t>(ProofSize) : 0);
    if (message.proof)
        writer.Array(*message.proof);
    return writer.Take();
}

std::vector<uint8_t> Write(const JoinResult& message)
{
    Writer writer(ControlType::JoinResult);
    writer.U32(message.result);
    writer.U32(message.playerId);
    writer.U32(message.hostId);
    writer.U32(message.highestId);
    writer.Name(message.hostName);
    // The limit of 24 lets the size fit in one byte, unlike the two-byte count of Blob16.
    const size_t replySize = std::min(message.reply.size(), MaxConnectReplyData);
    writer.U8(static_cast<uint8_t>(replySize));
    writer.Bytes(message.reply.data(), replySize);
    writer.Desc(message.desc);
    writer.U8(static_cast<uint8_t>(message.members.size()));
    for (const MemberRecord& member : message.members)
    {
        writer.U32(member.id);
        writer.Name(member.name);
        writer.U32(member.ipv4);
        writer.U16(member.port);
        writer.U64(member.token);
    }
    return writer.Take();
}

std::vector<uint8_t> Write(const MemberAnnounce& message)
{
    Writer writer(ControlType::MemberAnnounce);
    writer.U32(message.id);
    writer.Name(message.name);
    writer.U64(message.token);
    return writer.Take();
}

std::vector<uint8_t> Write(const LinkHello& message)
{
    Writer writer(ControlType::LinkHello);
    writer.U64(message.token);
    writer.U32(message.id);
    return writer.Take();
}

std::vector<uint8_t> WriteLinkWelcome(PlayerId id)
{
    Writer writer(ControlType::LinkWelcome);
    writer.U32(id);
    return writer.Take();
}

std::vector<uint8_t> Write(const MemberLeft& message)
{
    Writer writer(ControlType::MemberLeft);
    writer.U32(message.id);
    writer.U32(message.reason);
    return writer.Take();
}

std::vector<uint8_t> Write(const Terminate& message)
{
    Writer writer(ControlType::Terminate);
    writer.Blob16(message.data, MaxReservedData);
    return writer.Take();
}

// The type byte is the whole message.
std::vector<uint8_t> WriteGoodbye()
{
    return Writer(ControlType::Goodbye).Take();
}

std::vector<uint8_t> Write(const SearchQuery& message)
{
    Writer writer(SearchQueryMagic);
    writer.Array(message.application);
    writer.U32(message.nonce);
    writer.U32(message.sentMs);
    return writer.Take();
}

std::vector<uint8_t> Write(const SearchAnswer& message)
{
    Writer writer(SearchAnswerMagic);
    writer.U32(message.nonce);
    writer.U32(message.sentMs);
    writer.Desc(message.desc);
    return writer.Take();
}

// Checks only that the first byte lies from 1 to 9; the rest may still be refused by Read. A type
// added after Goodbye needs the upper bound moved.
std::optional<ControlType> PeekType(const uint8_t* data, size_t size)
{
    if (data == nullptr || size == 0 || data[0] < static_cast<uint8_t>(ControlType::Challenge) ||
        data[0] > static_cast<uint8_t>(ControlType::Goodbye))
        return std::nullopt;
    return static_cast<ControlType>(data[0]);
}

// As in the other Read functions, out may be partly overwritten when the answer is false, so its
// fields count only after true.
bool Read(const uint8_t* data, size_t size, Challenge& out)
{
    Reader reader = Open(data, size, ControlType::Challenge);
    reader.Array(out.nonce);
    out.sessionFlags = reader.U32();
    return reader.Done();
}

bool Read(const uint8_t* data, size_t size, JoinRequest& out)
{
    Reader reader = Open(data, size, ControlType::JoinRequest);
    reader.Array(out.application);
    reader.Array(out.nonce);
    reader.Name(out.name);
    const uint8_t proofSize = reader.U8();
    out.proof.reset();
    if (proofSize == ProofSize)
    {
        Proof proof = {};
        reader.Array(proof);
        out.proof = proof;
    }
    else if (proofSize != 0)
        reader.Fail();
    return reader.Done();
}

bool Read(const uint8_t* data, size_t size, JoinResult& out)
{
    Reader reader = Open(data, size, ControlType::JoinResult);
    out.result = reader.U32();
    out.playerId = reader.U32();
    out.hostId = reader.U32();
    out.highestId = reader.U32();
    reader.Name(out.hostName);
    reader.Blob(out.reply, reader.U8(), MaxConnectReplyData);
    reader.Desc(out.desc);
    const uint8_t count = reader.U8();
    // At most seven records are accepted. With a larger count the loop below still runs, but the
    // reader has already failed, so it adds blank records and the message is refused.
    if (count >= MaxSessionPlayers)
        reader.Fail();
    out.members.clear();
    for (uint8_t i = 0; i < count; ++i)
    {
        MemberRecord member;
        member.id = reader.U32();
        reader.Name(member.name);
        member.ipv4 = reader.U32();
        member.port = reader.U16();
        member.token = reader.U64();
        // Id 0 is AllPlayers and cannot name a single member.
        if (member.id == 0)
            reader.Fail();
        out.members.push_back(std::move(member));
    }
    // Only a successful join must name two different, nonzero players; a refusal may leave the ids
    // at 0.
    if (out.result == DPN_OK && (out.playerId == 0 || out.hostId == 0 || out.playerId == out.hostId))
        reader.Fail();
    return reader.Done();
}

bool Read(const uint8_t* data, size_t size, MemberAnnounce& out)
{
    Reader reader = Open(data, size, ControlType::MemberAnnounce);
    out.id = reader.U32();
    reader.Name(out.name);
    out.token = reader.U64();
    return reader.Done() && out.id != 0;
}

bool Read(const uint8_t* data, size_t size, LinkHello& out)
{
    Reader reader = Open(data, size, ControlType::LinkHello);
    out.token = reader.U64();
    out.id = reader.U32();
    return reader.Done() && out.id != 0;
}

bool ReadLinkWelcome(const uint8_t* data, size_t size, PlayerId& out)
{
    Reader reader = Open(data, size, ControlType::LinkWelcome);
    out = reader.U32();
    return reader.Done() && out != 0;
}

bool Read(const uint8_t* data, size_t size, MemberLeft& out)
{
    Reader reader = Open(data, size, ControlType::MemberLeft);
    out.id = reader.U32();
    out.reason = reader.U32();
    return reader.Done() && out.id != 0;
}

bool Read(const uint8_t* data, size_t size, Terminate& out)
{
    Reader reader = Open(data, size, ControlType::Terminate);
    reader.Blob16(out.data, MaxReservedData);
    return reader.Done();
}

// True only for a message of exactly one byte, as Done refuses anything after the type.
bool ReadGoodbye(const uint8_t* data, size_t size)
{
    return Open(data, size, ControlType::Goodbye).Done();
}

bool Read(const uint8_t* data, size_t size, SearchQuery& out)
{
    Reader reader = OpenDatagram(data, size, SearchQueryMagic);
    reader.Array(out.application);
    out.nonce = reader.U32();
    out.sentMs = reader.U32();
    return reader.Done();
}

bool Read(const uint8_t* data, size_t size, SearchAnswer& out)
{
    Reader reader = OpenDatagram(data, size, SearchAnswerMagic);
    out.nonce = reader.U32();
    out.sentMs = reader.U32();
    reader.Desc(out.desc);
    return reader.Done();
}

uint32_t PeekMagic(const uint8_t* data, size_t size)
{
    // Neither search magic is 0, so a short datagram matches neither.
    if (data == nullptr || size < 4)
        return 0;
    // Each byte is widened before the shift, as a byte of 0x80 or more moved up by 24 would not
    // fit a signed int. The bytes 54 48 53 51 give 0x51534854, the query magic.
    return static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
           (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
}

} // namespace platform::net::wire
