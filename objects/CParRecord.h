#pragma once

#include "core/CSerializable.h"
#include "core/CStr.h"
#include "objects/CParNameList.h"

#include <cstdint>
#include <memory>
#include <vector>

class CParReader;
class CStream;

// Writes a text of the parameter formats: its length and bytes; no text as length 0.
void WriteParText(CStream& stream, const CStr& text);
// A private copy of a text's bytes (an independent block, not a shared one).
CStr DuplicateText(const CStr& text);

// One record of the parameter database: a name, the research it requires, and its fields. Each field has a kind
// byte: kind 0 holds a 32-bit integer, any other kind a text (or none). Integers and resolved link ids live in one
// block of int32 values; texts live in a side array beside it, one per text field, which the value of a text field
// indexes, so no address is ever kept in a 32-bit value. Kind 255 is read, written and copied as a text like the
// others.
//
// Stream form: name text, int32 L and L research-name texts, int32 F, F kind bytes, then F values (int32 for kind
// 0, a text otherwise). A text is an int32 length n and n bytes; n = 0 is no text.
class CParRecord : public CSerializable
{
public:
    static constexpr uint8_t KindInt = 0;
    static constexpr uint8_t KindText = 1;

    CParRecord() = default;
    CParRecord(const CParRecord& other) : CSerializable() { Assign(other); }
    CParRecord(CParRecord&&) noexcept = default;
    CParRecord& operator=(const CParRecord& other) { return Assign(other); }
    CParRecord& operator=(CParRecord&&) noexcept = default;
    ~CParRecord() override;

    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    // Reads the stream form; 0 when a count or text of it was refused (what was read is kept).
    int Read(CParReader& reader);
    // Deep copy: texts and lists are duplicated; the research ids are copied only when the other record has them.
    CParRecord& Assign(const CParRecord& other);

    // The name, or null when the record has none.
    const char* GetName() const { return m_name.IsEmpty() ? nullptr : m_name.c_str(); }

    int32_t GetFieldCount() const { return m_fieldCount; }
    // Kind of field i; 0 beyond the fields.
    uint8_t GetKind(int32_t i) const { return IsField(i) ? m_kinds[i] : KindInt; }
    // The integer of field i; 0 beyond the fields and for text fields.
    int32_t GetInt(int32_t i) const { return IsField(i) && m_kinds[i] == KindInt ? m_values[i] : 0; }
    // The integer of field i, or fallback when the record has no such integer field (object-type ids: -1).
    int32_t GetIntOr(int32_t i, int32_t fallback) const
    {
        return IsField(i) && m_kinds[i] == KindInt ? m_values[i] : fallback;
    }
    // The text of field i; null beyond the fields, for integer fields and where the field holds no text.
    const char* GetText(int32_t i) const;
    // The name and field texts with every byte they hold (tools that copy texts exactly); empty for none.
    const CStr& GetNameText() const { return m_name; }
    const CStr& GetFieldText(int32_t i) const;

    // Required research: names until the database resolves them, then ids.
    const CParNameList& GetRequiredResearch() const { return m_required; }
    CParNameList& GetRequiredResearch() { return m_required; }

    // Building records (tools, tests): a new field count makes every field integer 0.
    void SetName(const CStr& name) { m_name = DuplicateText(name); }
    void SetFieldCount(int32_t count);
    void SetInt(int32_t i, int32_t value);
    // An empty text leaves the field without text; kind 0 counts as KindText.
    void SetText(int32_t i, const CStr& text, uint8_t kind = KindText);
    // Stores a resolved id into field i: a text field loses its text and becomes an integer field.
    void StoreId(int32_t i, int32_t id) { SetInt(i, id); }

private:
    bool IsField(int32_t i) const { return i >= 0 && i < m_fieldCount; }
    // The side-array slot of text field i.
    CStr& TextSlot(int32_t i) { return m_texts[static_cast<size_t>(m_values[i])]; }
    const CStr& TextSlot(int32_t i) const { return m_texts[static_cast<size_t>(m_values[i])]; }

    CStr m_name;
    CParNameList m_required;
    int32_t m_fieldCount = 0;
    std::unique_ptr<uint8_t[]> m_kinds;
    std::unique_ptr<int32_t[]> m_values;
    std::vector<CStr> m_texts;
};
