#pragma once

#include "core/ArrayTypes.h"
#include "core/CGuid.h"
#include "core/CWStr.h"

#include <cstdint>
#include <string>
#include <vector>

class CStream;

// The lasting description of one role-playing character: who it is, its progress, its bought statuses and skills,
// what it carries, its depot and the levels it has played. A plain value type: copied whole, written to and read from
// any stream, and kept beside its fields as a compressed copy of its stream form (the blob).
//
// Records arrive from saved games, peers and the lobby, so reading trusts no count: every array holds at most
// MaxEntries entries and every string at most MaxTextLength characters (both also bounded by the bytes left), and a
// blob never inflates past MaxBlobBytes. A record that breaks a bound fails the read (state 2) and the target keeps
// what it held before.
class CRPGCharacterData
{
public:
    static constexpr uint32_t RecordTag = 0x00034452;
    static constexpr int32_t MaxEntries = 4096;
    static constexpr int32_t MaxTextLength = 1024;
    static constexpr int32_t MaxBlobBytes = 1024 * 1024;
    static constexpr int32_t Statuses = 4;
    static constexpr int32_t BaseValues = 8;
    static constexpr int32_t Skills = 10;

    struct DepotEntry
    {
        int32_t typeId = -1;
        int32_t count = 0;
        friend bool operator==(const DepotEntry&, const DepotEntry&) = default;
    };

    CRPGCharacterData() = default;
    ~CRPGCharacterData();
    CRPGCharacterData(const CRPGCharacterData& other);
    // Copies every field but the lock; the blob as a fresh copy.
    CRPGCharacterData& operator=(const CRPGCharacterData& other);

    // The stream form; a stream error leaves the stream's state set.
    void Write(CStream& stream) const;
    // Reads the stream form, then packs (except while a blob is being unpacked). A record that fails, or breaks a
    // bound, leaves this record as it was and the stream in state 2 (or the stream's own error state).
    void Read(CStream& stream);
    // Rebuilds the blob from the fields (nothing while locked).
    void Pack();
    // Rebuilds the fields from the blob (nothing while locked or without blob). 0 when the blob is refused (larger
    // than MaxBlobBytes inflated, or damaged): the fields then stay as they were.
    int32_t Unpack();

    // Fills the record for a new character of the type: a fresh id, the type's name, base values, points and
    // equipment, its starting holders (never past MaxEntries), then packs.
    void InitFromType(int32_t typeId);
    // Adds a level's name in its normal form (NormaliseLevelName) unless it is there, then packs; 1 when it was
    // added, 0 for an empty or known name or a full list.
    int32_t AddLevelName(const char* path);
    // Whether the level's normal name is in the list.
    int32_t HasLevelName(const char* path) const;
    // The three point counters one after another: status points, skill points, money.
    int32_t& PointCounter(int32_t counter);

    const std::vector<uint8_t>& GetBlob() const { return m_blob; }
    // A packed copy that came from elsewhere (the lobby); Unpack checks it.
    void SetBlob(const uint8_t* bytes, size_t size) { m_blob.assign(bytes, bytes + size); }
    // Same fields (the blob and the lock are not compared).
    bool SameFields(const CRPGCharacterData& other) const;

    CGuid m_id;
    int32_t m_typeId = -1;
    CWStr m_sName;
    uint32_t m_dwModeFlags = 0;
    int32_t m_nLook = 0;
    int32_t m_nHP = 0;
    float m_fMagic = 0.0f;
    int32_t m_nLevel = 0;
    double m_dExperience = 0.0;
    int32_t m_nStatusPoints = 0;
    int32_t m_nSkillPoints = 0;
    int32_t m_nMoney = 0;
    int32_t m_anStatusLevel[Statuses] = {};
    // Base maximum hit points, base maximum magic, five armour values (damage classes 0-4), strength.
    int32_t m_anBase[BaseValues] = {};
    int32_t m_anSkillLevel[Skills] = {};
    int32_t m_anSkillMode[Skills] = {};
    int32_t m_anSkillOrder[Skills] = {};
    CIntArray m_equipment;
    CIntArray m_artefacts;
    std::vector<std::string> m_levelNames;
    int32_t m_levelNamesStep = 0;
    // Kept in ascending order of type id compared unsigned.
    std::vector<DepotEntry> m_depot;
    int32_t m_depotStep = 0;
    int32_t m_bLocked = 0;

    // The four statuses' levels: 0 maximum hit points, 1 maximum magic, 2 armour, 3 strength.
    int32_t& MaxHP() { return m_anBase[0]; }
    int32_t& MaxMagic() { return m_anBase[1]; }
    int32_t& Armour(int32_t kind) { return m_anBase[2 + kind]; }
    int32_t& Strength() { return m_anBase[7]; }
    int32_t MaxHP() const { return m_anBase[0]; }
    int32_t MaxMagic() const { return m_anBase[1]; }
    int32_t Armour(int32_t kind) const { return m_anBase[2 + kind]; }
    int32_t Strength() const { return m_anBase[7]; }

private:
    // Reads the stream form into this (empty) record; false when a bound is broken or the stream fails.
    bool ReadFields(CStream& stream);
    void CopyFields(const CRPGCharacterData& other);

    std::vector<uint8_t> m_blob;
};

// The normal form of a level's path: the last component without its extension and without a trailing "_<digit>"
// (when more than two characters remain), in upper case: "Levels\\abc_2.x" gives "ABC".
std::string NormaliseLevelName(const char* path);

// The unit types a player may choose as a role-playing character: RPG unit types whose options byte has bit 0.
void ListRPGCharacterTypes(CIntArray& out);

// A list of characters as profiles keep them and the lobby exchanges them, with the account it was written under.
struct CRPGCharacterList
{
    static constexpr uint32_t ListTag = 0x00034352;
    // At most this many records are read (a list from outside trusts no count).
    static constexpr int32_t MaxRecords = 1024;

    std::vector<CRPGCharacterData> records;
    int32_t step = 0;
    std::string accountName;

    // The record with that id, or null.
    CRPGCharacterData* Find(const CGuid& id);
};

// The tagged list form: tag, count, grow step, the records, then the account name given (the profile's).
void WriteRPGCharacterList(CStream& stream, const CRPGCharacterList& list, const std::string& accountName);
// Reads the list form; the tag is taken unchecked. A failure leaves the stream in an error state and the list empty.
void ReadRPGCharacterList(CStream& stream, CRPGCharacterList& list);
// The list form written into bytes through a compressing archive (zlib level 6), and read back from such bytes:
// read fails (0, list emptied) when the bytes inflate past maxInflated or hold more than MaxRecords records.
std::vector<uint8_t> PackRPGCharacterList(const CRPGCharacterList& list, const std::string& accountName);
int32_t UnpackRPGCharacterList(const uint8_t* bytes, size_t size, CRPGCharacterList& list, int64_t maxInflated);
