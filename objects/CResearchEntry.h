#pragma once

#include "core/CSerializable.h"
#include "core/CStr.h"
#include "objects/CParNameList.h"
#include "objects/CParRecord.h"

#include <cstdint>

class CParReader;

// One entry of the research table of the parameter database. Only the race, the name, the mesh name and the
// prerequisites are read by the game; the other values are kept as the file gives them.
//
// Stream form: int32 race, four int32 values, name text, second text, int32 value, mesh text, int32 value, int32 P,
// then P prerequisite-name texts.
class CResearchEntry : public CSerializable
{
public:
    CResearchEntry() = default;
    CResearchEntry(const CResearchEntry& other) : CSerializable() { Assign(other); }
    CResearchEntry(CResearchEntry&&) noexcept = default;
    CResearchEntry& operator=(const CResearchEntry& other) { return Assign(other); }
    CResearchEntry& operator=(CResearchEntry&&) noexcept = default;
    ~CResearchEntry() override;

    int Load(CStream& stream) override;
    int Save(CStream& stream) override;
    // Reads the stream form; 0 when a count or text of it was refused (what was read is kept).
    int Read(CParReader& reader);
    // Deep copy; the prerequisite ids are copied only when the other entry has them.
    CResearchEntry& Assign(const CResearchEntry& other);

    int32_t GetRace() const { return m_nRace; }
    // The name and the mesh name, or null when there is none.
    const char* GetName() const { return m_szName.IsEmpty() ? nullptr : m_szName.c_str(); }
    const char* GetMesh() const { return m_szMesh.IsEmpty() ? nullptr : m_szMesh.c_str(); }
    const char* GetText() const { return m_szText.IsEmpty() ? nullptr : m_szText.c_str(); }
    // The three texts with every byte they hold; empty for none.
    const CStr& GetNameText() const { return m_szName; }
    const CStr& GetTextText() const { return m_szText; }
    const CStr& GetMeshText() const { return m_szMesh; }
    int32_t GetValue(int32_t i) const { return i >= 0 && i < 4 ? m_anValue[i] : 0; }
    int32_t GetValue5() const { return m_nValue5; }
    int32_t GetValue6() const { return m_nValue6; }

    // Prerequisites: names until the database resolves them, then ids.
    const CParNameList& GetPrereqs() const { return m_prereqs; }
    CParNameList& GetPrereqs() { return m_prereqs; }

    // Building entries (tools, tests).
    void SetRace(int32_t race) { m_nRace = race; }
    void SetValue(int32_t i, int32_t value);
    void SetName(const CStr& name) { m_szName = DuplicateText(name); }
    void SetText(const CStr& text) { m_szText = DuplicateText(text); }
    void SetValue5(int32_t value) { m_nValue5 = value; }
    void SetMesh(const CStr& mesh) { m_szMesh = DuplicateText(mesh); }
    void SetValue6(int32_t value) { m_nValue6 = value; }

private:
    int32_t m_nRace = 0;
    int32_t m_anValue[4] = {};
    CStr m_szName;
    CStr m_szText;
    int32_t m_nValue5 = 0;
    CStr m_szMesh;
    int32_t m_nValue6 = 0;
    CParNameList m_prereqs;
};
