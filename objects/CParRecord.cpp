/*
 * Stores a record's fields as a kind byte and an int32 each, with texts in a side array that the
 * int32 indexes. Reading sizes that array from the kind bytes before any value arrives, while
 * SetText appends to it one slot at a time. Copying keeps slot positions, since the copied values
 * still refer to them.
 */
#include "objects/CParRecord.h"

#include "core/CStream.h"
#include "objects/CParReader.h"

#include <algorithm>

namespace
{

// Least bytes of one field: its kind byte and a 32-bit value or length.
constexpr int32_t MinFieldBytes = 5;

} // namespace

CParRecord::~CParRecord() = default;

int CParRecord::Load(CStream& stream)
{
    return LoadParElement(*this, stream);
}

int CParRecord::Read(CParReader& reader)
{
    // Refusals are counted for the whole file, so the difference from this start tells whether
    // this record caused one.
    const int32_t refusals = reader.GetRefusals();
    *this = CParRecord();
    m_name = reader.ReadText("record name length");
    m_required.Read(reader, "required research count", "research name length");
    const int32_t fields = reader.ReadCount("field count", MinFieldBytes);
    SetFieldCount(fields);
    if (fields > 0)
    {
        CStream& stream = reader.Stream();
        stream.read(m_kinds.get(), fields);
        // With the kinds incomplete, all fields become integers; the failed stream then gives 0
        // for each.
        if (!stream.IsGood())
            std::fill_n(m_kinds.get(), fields, KindInt);
        // Kinds 0, 1, 0, 2 give two slots: field 1 gets slot 0 and field 3 gets slot 1.
        m_texts.resize(static_cast<size_t>(
            std::count_if(m_kinds.get(), m_kinds.get() + fields, [](uint8_t kind) { return kind != KindInt; })));
        int32_t slot = 0;
        for (int32_t i = 0; i < fields; ++i)
        {
            if (m_kinds[i] == KindInt)
            {
                m_values[i] = reader.ReadInt();
                continue;
            }
            // The slot number must be stored before TextSlot(i) is used, which looks it up in
            // m_values.
            m_values[i] = slot;
            TextSlot(i) = reader.ReadText("field text length");
            ++slot;
        }
    }
    return reader.GetRefusals() == refusals ? 1 : 0;
}

int CParRecord::Save(CStream& stream)
{
    WriteParText(stream, m_name);
    m_required.Save(stream);
    stream.WriteInt(m_fieldCount);
    if (m_fieldCount > 0)
        stream.write(m_kinds.get(), m_fieldCount);
    // Texts go out in field order, not slot order, and slots abandoned by SetInt are not written.
    for (int32_t i = 0; i < m_fieldCount; ++i)
    {
        if (m_kinds[i] == KindInt)
            stream.WriteInt(m_values[i]);
        else
            WriteParText(stream, TextSlot(i));
    }
    return StreamResult(stream);
}

CParRecord& CParRecord::Assign(const CParRecord& other)
{
    if (this == &other)
        return *this;
    m_name = DuplicateText(other.m_name);
    m_required = other.m_required;
    SetFieldCount(other.m_fieldCount);
    if (m_fieldCount > 0)
    {
        std::copy_n(other.m_kinds.get(), m_fieldCount, m_kinds.get());
        std::copy_n(other.m_values.get(), m_fieldCount, m_values.get());
    }
    m_texts.clear();
    m_texts.reserve(other.m_texts.size());
    // Abandoned slots are copied too; leaving one out would shift the slots that later fields
    // point to.
    for (const CStr& text : other.m_texts)
        m_texts.push_back(DuplicateText(text));
    return *this;
}

const CStr& CParRecord::GetFieldText(int32_t i) const
{
    static const CStr none;
    return IsField(i) && m_kinds[i] != KindInt ? TextSlot(i) : none;
}

const char* CParRecord::GetText(int32_t i) const
{
    if (!IsField(i) || m_kinds[i] == KindInt || TextSlot(i).IsEmpty())
        return nullptr;
    return TextSlot(i).c_str();
}

void CParRecord::SetFieldCount(int32_t count)
{
    m_fieldCount = std::max(count, 0);
    m_texts.clear();
    m_kinds.reset();
    m_values.reset();
    if (m_fieldCount == 0)
        return;
    // make_unique zeroes both arrays, which makes each field an integer 0.
    m_kinds = std::make_unique<uint8_t[]>(m_fieldCount);
    m_values = std::make_unique<int32_t[]>(m_fieldCount);
}

void CParRecord::SetInt(int32_t i, int32_t value)
{
    if (!IsField(i))
        return;
    if (m_kinds[i] != KindInt)
    {
        // The text's slot stays, empty: no other field refers to it.
        TextSlot(i) = CStr();
        m_kinds[i] = KindInt;
    }
    m_values[i] = value;
}

void CParRecord::SetText(int32_t i, const CStr& text, uint8_t kind)
{
    if (!IsField(i))
        return;
    // A field that already holds a text keeps its slot. One turned into an integer and back gets a
    // new slot, so repeated switching lengthens m_texts.
    if (m_kinds[i] == KindInt)
    {
        m_values[i] = static_cast<int32_t>(m_texts.size());
        m_texts.emplace_back();
    }
    // Kind 0 here would make the slot number readable as the field's integer.
    m_kinds[i] = kind != KindInt ? kind : KindText;
    TextSlot(i) = DuplicateText(text);
}

void WriteParText(CStream& stream, const CStr& text)
{
    stream.WriteInt(text.GetLength());
    if (!text.IsEmpty())
        stream.write(text.c_str(), text.GetLength());
}

// Built from pointer and length, so zero bytes inside the text survive.
CStr DuplicateText(const CStr& text)
{
    return CStr(text.c_str(), text.GetLength());
}
