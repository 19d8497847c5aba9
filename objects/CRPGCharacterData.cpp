/*
 * Turns a role-playing character into its stream form and back, and keeps a compressed copy of
 * that form, the blob, beside the fields. Writing goes straight from the fields; reading fills a
 * scratch record through bounded helpers and replaces the target once the whole record is
 * accepted. Pack rebuilds the blob from the fields and Unpack the fields from the blob, so a
 * change to a packed record runs unpack, edit, pack, as in AddLevelName. A lock on the record
 * turns both into no-ops, and a file-wide flag stops Read from packing during Unpack. The list
 * functions frame several records with a header and an account name and use the same compressing
 * archive.
 */
#include "objects/CRPGCharacterData.h"

#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CStr.h"
#include "core/CStream.h"
#include "core/TraceLog.h"
#include "core/CTimerTable.h"
#include "core/NewGuid.h"
#include "core/Translation.h"
#include "objects/CParCategory.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "objects/CActive.h"
#include "objects/TypeIdStreams.h"
#include "objects/units/RPGTypeFields.h"
#include "objects/units/UnitTimers.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <utility>

namespace
{

// Set while a blob is read back: Read then leaves the blob alone.
bool g_unpacking = false;

void WriteInts(CStream& stream, const int32_t* values, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        stream.WriteInt(values[i]);
}

void ReadInts(CStream& stream, int32_t* values, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        stream.ReadInt(values[i]);
}

// A count of entries of at least elementSize bytes each: within MaxEntries and the bytes left.
bool CountFits(CStream& stream, int32_t count, int32_t elementSize)
{
    // A stream that has already failed is refused without a log line; its own error state tells
    // the caller why.
    if (!stream.IsGood())
        return false;
    // With 4096 entries of at least 8 bytes, 32768 bytes must still be readable, so a forged count
    // is turned down before anything is stored for it.
    if (count < 0 || count > CRPGCharacterData::MaxEntries ||
        static_cast<int64_t>(count) * elementSize > stream.GetReadableBound())
    {
        TraceLog("RPG character refused: bad count %d\n", count);
        return false;
    }
    return true;
}

// Checks a text length counted in units of unitSize bytes: 1 for plain strings, 2 for 16-bit
// names. A refused length leaves the stream itself good, so the outermost reader has to set the
// error state.
bool LengthFits(CStream& stream, int32_t length, int32_t unitSize)
{
    if (!stream.IsGood())
        return false;
    if (length < 0 || length > CRPGCharacterData::MaxTextLength ||
        static_cast<int64_t>(length) * unitSize > stream.GetReadableBound())
    {
        TraceLog("RPG character refused: bad text length %d\n", length);
        return false;
    }
    return true;
}

// Reads a length and then that many 16-bit units, which has to match what WriteWStr puts out in
// Write. The length is checked before GetBuffer, so the allocation stays within MaxTextLength
// units.
bool ReadName(CStream& stream, CWStr& name)
{
    int32_t length = 0;
    stream.ReadInt(length);
    if (!LengthFits(stream, length, 2))
        return false;
    char16_t* chars = name.GetBuffer(length);
    for (int32_t i = 0; i < length; ++i)
    {
        uint16_t unit = 0;
        stream.ReadUShort(unit);
        chars[i] = static_cast<char16_t>(unit);
    }
    name.ReleaseBuffer(length);
    return stream.IsGood();
}

// A record name: bounded like every text before the database looks it up.
bool ReadTypeName(CStream& stream, int32_t& typeId)
{
    int32_t length = 0;
    stream.ReadInt(length);
    if (!LengthFits(stream, length, 1))
        return false;
    // An empty name stands for "no type": the id becomes -1, the database is not asked and the
    // read still succeeds.
    typeId = -1;
    if (length == 0)
        return true;
    CStr name;
    char* chars = name.GetBuffer(length);
    stream.read(chars, length);
    name.ReleaseBuffer(length);
    if (!stream.IsGood())
        return false;
    typeId = FindRecordByName(name.c_str());
    return true;
}

// Stores names instead of ids, because an id is a position in the parameter database and stays
// meaningful only while the records keep their places.
void WriteTypeList(CStream& stream, const CIntArray& ids)
{
    stream.WriteInt(ids.GetSize());
    for (int32_t i = 0; i < ids.GetSize(); ++i)
        WriteTypeIdAsName(stream, ids[i]);
}

bool ReadTypeList(CStream& stream, CIntArray& ids)
{
    int32_t count = 0;
    stream.ReadInt(count);
    // The smallest entry is an empty name, which is just its 4-byte length.
    if (!CountFits(stream, count, 4))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t id = -1;
        if (!ReadTypeName(stream, id))
            return false;
        ids.Add(id);
    }
    return true;
}

// At most limit + 1 bytes are inflated; answers the inflated size or -1 for damaged data.
int64_t InflatedSize(const std::vector<uint8_t>& blob, int64_t limit)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return -1;
    // zlib declares next_in without const by default, yet inflate does not write to its input.
    z.next_in = const_cast<Bytef*>(blob.data());
    z.avail_in = static_cast<uInt>(blob.size());
    // The output is overwritten chunk by chunk and only counted, so measuring takes the same
    // memory however far the data expands.
    uint8_t scratch[16384];
    int64_t total = 0;
    int result = Z_OK;
    // The limit is tested between chunks, so the total can pass it by up to one scratch buffer.
    // With a limit of 1048576, 64 full chunks give exactly the limit, a 65th is still inflated,
    // and the total can reach 1064960.
    while (result == Z_OK && total <= limit)
    {
        z.next_out = scratch;
        z.avail_out = sizeof(scratch);
        result = inflate(&z, Z_NO_FLUSH);
        total += static_cast<int64_t>(sizeof(scratch) - z.avail_out);
        // No progress with all input used up means the data stops before its end marker; the test
        // after the loop turns that into -1. Empty input ends here too.
        if (result == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    inflateEnd(&z);
    // An oversized total is returned as it is even though the end was not reached, so callers can
    // tell "too large" (above the limit) from "damaged" (-1).
    if (result != Z_STREAM_END && total <= limit)
        return -1;
    return total;
}

} // namespace

CRPGCharacterData::~CRPGCharacterData() = default;

// The lock is not among the copied fields, so a copy starts unlocked whatever the source's state.
CRPGCharacterData::CRPGCharacterData(const CRPGCharacterData& other)
{
    CopyFields(other);
}

CRPGCharacterData& CRPGCharacterData::operator=(const CRPGCharacterData& other)
{
    if (this != &other)
        CopyFields(other);
    return *this;
}

// The one list of what a copy carries. A new field has to be added here, and to SameFields, Write
// and ReadFields as well, or it is lost on assignment, including the assignments inside Read and
// Unpack.
void CRPGCharacterData::CopyFields(const CRPGCharacterData& other)
{
    m_id = other.m_id;
    m_typeId = other.m_typeId;
    m_sName = other.m_sName;
    m_dwModeFlags = other.m_dwModeFlags;
    m_nLook = other.m_nLook;
    m_nHP = other.m_nHP;
    m_fMagic = other.m_fMagic;
    m_nLevel = other.m_nLevel;
    m_dExperience = other.m_dExperience;
    m_nStatusPoints = other.m_nStatusPoints;
    m_nSkillPoints = other.m_nSkillPoints;
    m_nMoney = other.m_nMoney;
    std::copy(std::begin(other.m_anStatusLevel), std::end(other.m_anStatusLevel), m_anStatusLevel);
    std::copy(std::begin(other.m_anBase), std::end(other.m_anBase), m_anBase);
    std::copy(std::begin(other.m_anSkillLevel), std::end(other.m_anSkillLevel), m_anSkillLevel);
    std::copy(std::begin(other.m_anSkillMode), std::end(other.m_anSkillMode), m_anSkillMode);
    std::copy(std::begin(other.m_anSkillOrder), std::end(other.m_anSkillOrder), m_anSkillOrder);
    m_equipment = other.m_equipment;
    m_artefacts = other.m_artefacts;
    m_levelNames = other.m_levelNames;
    m_levelNamesStep = other.m_levelNamesStep;
    m_depot = other.m_depot;
    m_depotStep = other.m_depotStep;
    m_blob = other.m_blob;
}

bool CRPGCharacterData::SameFields(const CRPGCharacterData& other) const
{
    // The sizes are compared first because this form of std::equal trusts b to be at least as long
    // as a.
    const auto sameList = [](const CIntArray& a, const CIntArray& b)
    { return a.GetSize() == b.GetSize() && std::equal(a.begin(), a.end(), b.begin()); };
    return m_id == other.m_id && m_typeId == other.m_typeId && m_sName == other.m_sName &&
           m_dwModeFlags == other.m_dwModeFlags && m_nLook == other.m_nLook && m_nHP == other.m_nHP &&
           std::bit_cast<uint32_t>(m_fMagic) == std::bit_cast<uint32_t>(other.m_fMagic) &&
           m_nLevel == other.m_nLevel &&
           std::bit_cast<uint64_t>(m_dExperience) == std::bit_cast<uint64_t>(other.m_dExperience) &&
           m_nStatusPoints == other.m_nStatusPoints && m_nSkillPoints == other.m_nSkillPoints &&
           m_nMoney == other.m_nMoney && std::ranges::equal(m_anStatusLevel, other.m_anStatusLevel) &&
           std::ranges::equal(m_anBase, other.m_anBase) && std::ranges::equal(m_anSkillLevel, other.m_anSkillLevel) &&
           std::ranges::equal(m_anSkillMode, other.m_anSkillMode) &&
           std::ranges::equal(m_anSkillOrder, other.m_anSkillOrder) && sameList(m_equipment, other.m_equipment) &&
           sameList(m_artefacts, other.m_artefacts) && m_levelNames == other.m_levelNames &&
           m_depot == other.m_depot;
}

// The order and width of each item must match ReadFields exactly, since nothing in the stream
// names the fields. No bounds are applied here: a list longer than MaxEntries would be written but
// refused when read.
void CRPGCharacterData::Write(CStream& stream) const
{
    stream.WriteUInt(RecordTag);
    m_id.Save(stream);
    WriteTypeIdAsName(stream, m_typeId);
    WriteWStr(stream, m_sName);
    stream.WriteUInt(m_dwModeFlags).WriteInt(m_nLook).WriteInt(m_nHP).WriteFloat(m_fMagic).WriteInt(m_nLevel);
    // The bits of the double travel as a 64-bit integer, so the value comes back exactly.
    stream.WriteInt64(std::bit_cast<int64_t>(m_dExperience));
    stream.WriteInt(m_nStatusPoints).WriteInt(m_nSkillPoints).WriteInt(m_nMoney);
    WriteInts(stream, m_anStatusLevel, Statuses);
    WriteInts(stream, m_anBase, BaseValues);
    WriteInts(stream, m_anSkillLevel, Skills);
    WriteInts(stream, m_anSkillMode, Skills);
    WriteInts(stream, m_anSkillOrder, Skills);
    WriteTypeList(stream, m_equipment);
    WriteTypeList(stream, m_artefacts);
    stream.WriteInt(static_cast<int32_t>(m_levelNames.size())).WriteInt(m_levelNamesStep);
    for (const std::string& name : m_levelNames)
    {
        stream.WriteUInt(static_cast<uint32_t>(name.size()));
        stream.write(name.data(), static_cast<int32_t>(name.size()));
    }
    stream.WriteInt(static_cast<int32_t>(m_depot.size())).WriteInt(m_depotStep);
    for (const DepotEntry& entry : m_depot)
    {
        WriteTypeIdAsName(stream, entry.typeId);
        stream.WriteInt(entry.count);
    }
}

// Appends to the lists without clearing them, so it must run on a fresh record, as Read arranges.
// On failure the record may be half filled; Read then throws it away.
bool CRPGCharacterData::ReadFields(CStream& stream)
{
    uint32_t tag = 0;
    stream.ReadUInt(tag);
    m_id.Load(stream);
    if (!ReadTypeName(stream, m_typeId) || !ReadName(stream, m_sName))
        return false;
    stream.ReadUInt(m_dwModeFlags).ReadInt(m_nLook).ReadInt(m_nHP).ReadFloat(m_fMagic).ReadInt(m_nLevel);
    int64_t experience = 0;
    stream.ReadInt64(experience);
    m_dExperience = std::bit_cast<double>(experience);
    stream.ReadInt(m_nStatusPoints).ReadInt(m_nSkillPoints).ReadInt(m_nMoney);
    ReadInts(stream, m_anStatusLevel, Statuses);
    ReadInts(stream, m_anBase, BaseValues);
    ReadInts(stream, m_anSkillLevel, Skills);
    ReadInts(stream, m_anSkillMode, Skills);
    ReadInts(stream, m_anSkillOrder, Skills);
    // The plain reads above are not checked one by one; a stream that failed there is caught by
    // the first count check in here.
    if (!ReadTypeList(stream, m_equipment) || !ReadTypeList(stream, m_artefacts))
        return false;
    int32_t count = 0;
    int32_t step = 0;
    stream.ReadInt(count).ReadInt(step);
    if (!CountFits(stream, count, 4))
        return false;
    // A stored step of -1 means "keep the present one", which Read has copied in from the target
    // beforehand.
    if (step != -1)
        m_levelNamesStep = step;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t length = 0;
        stream.ReadInt(length);
        if (!LengthFits(stream, length, 1))
            return false;
        std::string name(static_cast<size_t>(length), '\0');
        stream.read(name.data(), length);
        m_levelNames.push_back(std::move(name));
    }
    stream.ReadInt(count).ReadInt(step);
    // The smallest depot entry is 8 bytes: the 4-byte length of an empty name and the 4-byte
    // count.
    if (!CountFits(stream, count, 8))
        return false;
    if (step != -1)
        m_depotStep = step;
    for (int32_t i = 0; i < count; ++i)
    {
        DepotEntry entry;
        if (!ReadTypeName(stream, entry.typeId))
            return false;
        stream.ReadInt(entry.count);
        m_depot.push_back(entry);
    }
    // Catches a stream that ran out in the last depot entry, which no later check would see.
    return stream.IsGood();
}

// Works on a scratch record so that a failure halfway leaves this one untouched.
void CRPGCharacterData::Read(CStream& stream)
{
    CRPGCharacterData read;
    read.m_levelNamesStep = m_levelNamesStep;
    read.m_depotStep = m_depotStep;
    if (!read.ReadFields(stream))
    {
        // A broken bound leaves the stream good, so the refusal is recorded here; an error the
        // stream already reports is kept.
        if (stream.IsGood())
            stream.SetState(CStream::StateNotAllowed);
        return;
    }
    // The assignment below copies the blob as well. Moving the old blob into the scratch record
    // first makes it come back with the fields instead of being replaced by an empty one, which
    // matters when no Pack follows.
    read.m_blob.swap(m_blob);
    const int32_t locked = m_bLocked;
    *this = read;
    m_bLocked = locked;
    // During Unpack the blob is the source of these fields, so compressing them again would be
    // wasted work.
    if (!g_unpacking)
        Pack();
}

void CRPGCharacterData::Pack()
{
    // While locked the old blob stays, even if the fields have moved on; Pack has to be called
    // again after unlocking.
    if (m_bLocked != 0)
        return;
    CTimerScope timer(GetUnitTimers().rpgChangedData);
    m_blob.clear();
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    {
        // The stream is given the addresses of buffer and size and fills them in. The inner scope
        // closes and destroys the archive before either is used.
        CObjectArchive archive(new CMemoryStream(&buffer, &size, CStream::WriteCompressed));
        Write(archive);
        archive.Close();
    }
    m_blob.assign(buffer, buffer + size);
    // The buffer belongs to the caller once the stream is gone.
    delete[] buffer;
}

int32_t CRPGCharacterData::Unpack()
{
    // Having nothing to unpack counts as success, so 1 does not prove that the fields were
    // rebuilt.
    if (m_bLocked != 0 || m_blob.empty())
        return 1;
    CTimerScope timer(GetUnitTimers().rpgChangingData);
    // The inflated size is measured before the archive parses anything, so an oversized or damaged
    // blob is refused with the fields unchanged.
    const int64_t inflated = InflatedSize(m_blob, MaxBlobBytes);
    if (inflated < 0 || inflated > MaxBlobBytes)
    {
        TraceLog("RPG character refused: blob inflates to %lld bytes\n", static_cast<long long>(inflated));
        return 0;
    }
    auto size = static_cast<int32_t>(m_blob.size());
    // The stream works on a separate copy, so m_blob stays intact whatever the outcome.
    auto* buffer = new uint8_t[m_blob.size()];
    std::memcpy(buffer, m_blob.data(), m_blob.size());
    int32_t good = 0;
    {
        CObjectArchive archive(new CMemoryStream(&buffer, &size, CStream::ReadCompressed));
        // The previous value is restored afterwards instead of plain false, so an unpack nested in
        // another does not end the outer one's protection.
        const bool outer = g_unpacking;
        g_unpacking = true;
        // Starting from a copy hands the present grow steps to Read, which keeps them where the
        // stream says -1.
        CRPGCharacterData read = *this;
        read.Read(archive);
        g_unpacking = outer;
        if (archive.IsGood())
        {
            std::vector<uint8_t> blob;
            // The blob is set aside during the assignment and put back, so the record keeps the
            // very bytes it was unpacked from.
            blob.swap(m_blob);
            *this = read;
            m_blob.swap(blob);
            good = 1;
        }
    }
    delete[] buffer;
    return good;
}

// A null path gives an empty name, and so does a file name that is only an extension, such as
// ".x".
std::string NormaliseLevelName(const char* path)
{
    std::string name = path != nullptr ? path : "";
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // Only the last extension goes: "a.b.x" becomes "A.B".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    const size_t n = name.size();
    // One digit is cut, no more: "a_2" gives "A", but "abc_12" stays "ABC_12" because the
    // character before the last is not an underscore. A bare "_2" also stays. The casts are needed
    // because the cctype functions are undefined for negative char values.
    if (n > 2 && std::isdigit(static_cast<unsigned char>(name[n - 1])) != 0 && name[n - 2] == '_')
        name.erase(n - 2);
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

int32_t CRPGCharacterData::AddLevelName(const char* path)
{
    const std::string normal = NormaliseLevelName(path);
    if (normal.empty() || HasLevelName(path) != 0)
        return 0;
    // Brings the fields in line with the blob before the change. Edits made directly to the fields
    // since the last Pack are overwritten here, unless the record is locked or has no blob.
    Unpack();
    // The same cap as in ReadFields: one name more and the whole record, not just the list, would
    // be refused on the next read.
    if (static_cast<int32_t>(m_levelNames.size()) >= MaxEntries)
    {
        TraceLog("RPG character: level list full, %s not added\n", normal.c_str());
        return 0;
    }
    m_levelNames.push_back(normal);
    Pack();
    return 1;
}

// The path is normalised but the stored names are compared as they are, so entries have to be in
// normal form already. "Levels\\abc_2.x" and "ABC.y" both find "ABC".
int32_t CRPGCharacterData::HasLevelName(const char* path) const
{
    const std::string normal = NormaliseLevelName(path);
    return std::find(m_levelNames.begin(), m_levelNames.end(), normal) != m_levelNames.end() ? 1 : 0;
}

namespace
{

// A missing record yields the fallback, so InitFromType on an unknown type id ends with zero
// values and no starting holders.
int32_t TypeWord(const CParRecord* type, int32_t field, int32_t fallback)
{
    return type != nullptr ? type->GetIntOr(field, fallback) : fallback;
}

// "translate" + the record's name, else "translate" + the name of the category's first record.
CWStr TypeDisplayName(int32_t typeId)
{
    const CParamCategoryArray& categories = CParamDatabase::Instance().GetCategories();
    // The category index sits in the high 16 bits and the record index in the low 16: 0x00030005
    // is record 5 of category 3.
    const int32_t c = typeId >> 16;
    if (typeId < 0 || c >= categories.GetSize())
        return CWStr();
    const CParCategory& category = categories[c];
    const CParRecord* record = category.GetRecord(typeId & 0xFFFF);
    if (record == nullptr || record->GetName() == nullptr)
        return CWStr();
    std::string key = std::string("translate") + record->GetName();
    if (HasTranslation(key.c_str()) == 0)
    {
        const CParRecord* first = category.GetRecord(0);
        key = std::string("translate") + (first != nullptr && first->GetName() != nullptr ? first->GetName() : "");
    }
    CWStr text;
    TranslateToStr(text, key.c_str());
    return text;
}

} // namespace

void CRPGCharacterData::InitFromType(int32_t typeId)
{
    *this = CRPGCharacterData();
    // The assignment above has just emptied the blob, so this returns 1 without touching the
    // fields.
    Unpack();
    // Pack and Unpack do nothing from here until the lock is dropped. It must be back at 0 before
    // the final Pack, or the new character would be left without a blob.
    m_bLocked = 1;
    m_id = NewGuid();
    m_typeId = typeId;
    m_sName = TypeDisplayName(typeId);
    const CParRecord* type = GetParamRecord(typeId);
    MaxHP() = TypeWord(type, RPGTypeFields::MaxHitPoints, 0);
    MaxMagic() = TypeWord(type, RPGTypeFields::MaxMagic, 0);
    // The five values fill m_anBase[2] to m_anBase[6], right before strength at index 7, and come
    // from consecutive fields of the type.
    for (int32_t kind = 0; kind < 5; ++kind)
        Armour(kind) = TypeWord(type, RPGTypeFields::FirstArmour + kind, 0);
    Strength() = TypeWord(type, RPGTypeFields::Strength, 0);
    // Current hit points and magic start at their maxima, so both maxima have to be set first.
    m_nHP = MaxHP();
    m_fMagic = static_cast<float>(MaxMagic());
    m_nStatusPoints = TypeWord(type, RPGTypeFields::InitialStatusPoints, 0);
    m_nSkillPoints = TypeWord(type, RPGTypeFields::InitialSkillPoints, 0);
    for (int32_t i = 0; i < CActive::DefaultEquipmentCount; ++i)
    {
        // Empty slots are skipped, so a position in m_equipment is not a slot number: slots A, -1,
        // B give two entries, with B at index 1.
        const int32_t item = CActive::GetRecordParam(type, i);
        if (item != -1)
            m_equipment.Add(item);
    }
    const int32_t holder = TypeWord(type, RPGTypeFields::StartingHolderType, -1);
    int32_t count = TypeWord(type, RPGTypeFields::StartingHolderCount, 0);
    if (holder != -1 && count > 0)
    {
        // Cutting the count here keeps the packed record within what ReadTypeList accepts.
        if (count > MaxEntries)
        {
            TraceLog("RPG character: starting count %d of type 0x%X cut to %d\n", count, typeId, MaxEntries);
            count = MaxEntries;
        }
        for (int32_t i = 0; i < count; ++i)
            m_artefacts.Add(holder);
    }
    m_bLocked = 0;
    Pack();
}

// Empties the list, then collects matching types in database order, each as category << 16 |
// record, the id form that InitFromType takes.
void ListRPGCharacterTypes(CIntArray& out)
{
    out.SetSize(0, -1, 0);
    const CParamCategoryArray& categories = CParamDatabase::Instance().GetCategories();
    for (int32_t c = 0; c < categories.GetSize(); ++c)
    {
        const CParCategory& category = categories[c];
        if (category.GetType() != 1)
            continue;
        for (int32_t r = 0; r < category.GetCount(); ++r)
        {
            const CParRecord* record = category.GetRecord(r);
            const auto classId = static_cast<uint32_t>(record->GetInt(0));
            // All bits of the RPGUnit class id must be present, so class ids that add further bits
            // to it match as well.
            if ((classId & ClassIds::RPGUnit) == ClassIds::RPGUnit &&
                (record->GetInt(RPGTypeFields::Options) & RPGTypeFields::OptionSelectable) != 0)
                out.Add((c << 16) | r);
        }
    }
}

// Returns the first match from a linear search. The pointer leads into the vector, so adding or
// removing records can invalidate it.
CRPGCharacterData* CRPGCharacterList::Find(const CGuid& id)
{
    for (CRPGCharacterData& record : records)
    {
        if (record.m_id == id)
            return &record;
    }
    return nullptr;
}

// The account name written is the argument; list.accountName is ignored.
void WriteRPGCharacterList(CStream& stream, const CRPGCharacterList& list, const std::string& accountName)
{
    stream.WriteUInt(CRPGCharacterList::ListTag);
    stream.WriteInt(static_cast<int32_t>(list.records.size())).WriteInt(list.step);
    for (const CRPGCharacterData& record : list.records)
        record.Write(stream);
    stream.WriteUInt(static_cast<uint32_t>(accountName.size()));
    stream.write(accountName.data(), static_cast<int32_t>(accountName.size()));
}

void ReadRPGCharacterList(CStream& stream, CRPGCharacterList& list)
{
    // The old content goes before anything is read, so unlike a single record's Read, a failure
    // does not preserve it.
    list.records.clear();
    list.accountName.clear();
    uint32_t tag = 0;
    int32_t count = 0;
    int32_t step = 0;
    stream.ReadUInt(tag).ReadInt(count).ReadInt(step);
    // A record takes at least its fixed part, over 300 bytes; 64 is a safe floor for the bytes-left check.
    if (!stream.IsGood() || count < 0 || count > CRPGCharacterList::MaxRecords ||
        static_cast<int64_t>(count) * 64 > stream.GetReadableBound())
    {
        TraceLog("RPG character list refused: bad count %d\n", count);
        if (stream.IsGood())
            stream.SetState(CStream::StateNotAllowed);
        return;
    }
    if (step != -1)
        list.step = step;
    for (int32_t i = 0; i < count && stream.IsGood(); ++i)
    {
        CRPGCharacterData record;
        // Each record is packed as it is read, so it arrives in the list with its own blob.
        record.Read(stream);
        if (stream.IsGood())
            list.records.push_back(record);
    }
    int32_t length = 0;
    stream.ReadInt(length);
    if (!LengthFits(stream, length, 1))
    {
        if (stream.IsGood())
            stream.SetState(CStream::StateNotAllowed);
    }
    else
    {
        list.accountName.assign(static_cast<size_t>(length), '\0');
        stream.read(list.accountName.data(), length);
    }
    // All or nothing: one bad record, or a bad account name, discards the records already read. A
    // step taken from the stream stays.
    if (!stream.IsGood())
    {
        list.records.clear();
        list.accountName.clear();
    }
}

std::vector<uint8_t> PackRPGCharacterList(const CRPGCharacterList& list, const std::string& accountName)
{
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    {
        CObjectArchive archive(new CMemoryStream(&buffer, &size, CStream::WriteCompressed));
        WriteRPGCharacterList(archive, list, accountName);
        archive.Close();
    }
    std::vector<uint8_t> bytes(buffer, buffer + size);
    delete[] buffer;
    return bytes;
}

int32_t UnpackRPGCharacterList(const uint8_t* bytes, size_t size, CRPGCharacterList& list, int64_t maxInflated)
{
    list.records.clear();
    list.accountName.clear();
    const std::vector<uint8_t> blob(bytes, bytes + size);
    // Measured against the caller's limit before any record is parsed. Empty input counts as
    // damaged and is refused here.
    const int64_t inflated = InflatedSize(blob, maxInflated);
    if (inflated < 0 || inflated > maxInflated)
    {
        TraceLog("RPG character list refused: inflates to %lld bytes\n", static_cast<long long>(inflated));
        return 0;
    }
    auto length = static_cast<int32_t>(size);
    auto* buffer = new uint8_t[size + 1];
    if (size > 0)
        std::memcpy(buffer, bytes, size);
    int32_t good = 0;
    {
        CObjectArchive archive(new CMemoryStream(&buffer, &length, CStream::ReadCompressed));
        ReadRPGCharacterList(archive, list);
        // The reader returns nothing, so the archive's state is what tells success from failure.
        good = archive.IsGood() ? 1 : 0;
    }
    delete[] buffer;
    if (good == 0)
        list.records.clear();
    return good;
}

// Any counter other than 0 and 1 selects the money. The reference leads straight into the field,
// so a change made through it, as in CRPGUnit::AddPoints, does not reach the blob until Pack runs.
int32_t& CRPGCharacterData::PointCounter(int32_t counter)
{
    if (counter == 0)
        return m_nStatusPoints;
    return counter == 1 ? m_nSkillPoints : m_nMoney;
}
