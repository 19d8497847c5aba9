/*
 * Loads parameter files into one table of categories and one of research entries, then derives
 * name indexes, resolved links and a race table from them. Load empties the database, appends each
 * file's tables in turn and runs the derivation steps once over the whole. Records are addressed
 * by a type id made of category and record index, so the order of the files decides the ids. Files
 * that cannot be read properly are collected by name, and LoadParamDatabase shows them to the
 * player in one message. The free functions at the end forward to the single instance.
 */
#include "objects/CParamDatabase.h"

#include "core/CObjectArchive.h"
#include "core/CSWDFile.h"
#include "core/CSWDFileSystem.h"
#include "core/Format.h"
#include "core/MessageBox.h"
#include "core/StringTable.h"
#include "core/TraceLog.h"
#include "core/Translation.h"
#include "objects/CParReader.h"
#include "objects/EquipmentSetCache.h"
#include "objects/ExperienceTable.h"
#include "objects/ParamLayouts.h"

#include <algorithm>
#include <string>
#include <utility>

namespace
{

// String-table ids of the default database's folder and file name.
constexpr int32_t StrFolderParameters = 5120;
constexpr int32_t StrDefaultParFile = 5123;

// Appends the elements of a table read from a later file, in order.
template <class Table>
void AppendTable(Table& to, Table& from)
{
    for (auto& element : from)
        to.Add(std::move(element));
}

// Category 2, record 5 gives 0x00020005, which GetRecord splits again. A record index above 0xFFFF
// would spill into the category bits.
int32_t MakeTypeId(int32_t category, int32_t record)
{
    return (category << 16) | record;
}

bool IsPrime(uint32_t n)
{
    if (n < 2)
        return false;
    // Divisors up to the square root are enough, since a larger one pairs with a smaller one
    // already tried.
    for (uint32_t d = 2; d * d <= n; ++d)
    {
        if (n % d == 0)
            return false;
    }
    return true;
}

// Keeps an index's chains short: with more names than buckets it takes the next prime count at or above the
// number of names. The bucket count stays with the index; look-ups answer the same either way.
void FitBuckets(CNameMap<int32_t>& index, int32_t names)
{
    if (names <= 0 || static_cast<uint32_t>(names) <= index.GetHashTableSize())
        return;
    // For 100 names and fewer buckets, 100 is rejected and 101, a prime, is taken.
    uint32_t buckets = static_cast<uint32_t>(names);
    while (!IsPrime(buckets))
        ++buckets;
    index.InitHashTable(buckets);
}

} // namespace

CParamDatabase::CParamDatabase() = default;

CParamDatabase& CParamDatabase::Instance()
{
    static CParamDatabase database;
    return database;
}

// Answers 1 as soon as one file was read. Asking again for the set already loaded changes nothing;
// otherwise Empty drops the old tables, and record pointers taken from them become invalid.
int CParamDatabase::Load(const CRecord16Array& fileIds)
{
    if (IsLoaded(fileIds))
        return 1;
    Empty();
    int result = 0;
    for (const CGuid& id : fileIds)
        result |= ReadFileById(id);
    // Runs even when no file could be read, so that the indexes and the race table match the empty
    // tables.
    RunLoadSteps();
    return result;
}

// The order matters: resolving research links and finding the anchor need the name indexes, and
// the link names may be freed only once they have been resolved. The race table points into the
// records, so it is built when the categories are complete.
void CParamDatabase::RunLoadSteps()
{
    BuildRecordNameIndex();
    BuildResearchNameIndex();
    m_layoutVerdict = CheckDataClassLayouts(&m_report);
    ResolveResearchLinks();
    FreeLinkNames();
    m_anchorId = FindRecordByName(AnchorName);
    BuildRaceTable();
    LoadExperienceTable(-1);
    ClearEquipmentListCache();
}

// The order of the ids is ignored. m_loadedIds holds only files that were read, so a request
// containing one that failed does not match afterwards, and the next Load reads the whole set
// again.
bool CParamDatabase::IsLoaded(const CRecord16Array& fileIds) const
{
    if (fileIds.GetSize() != m_loadedIds.GetSize())
        return false;
    for (const CGuid& id : fileIds)
    {
        if (m_loadedIds.Find(id) < 0)
            return false;
    }
    return true;
}

void CParamDatabase::Empty()
{
    // The race table holds pointers into the categories' records, so it is emptied before them.
    // The name list sizes are kept, as they are counted from translations and not from these
    // files.
    m_raceTable.SetSize(0, -1, 0);
    m_raceCategoryCount = 0;
    m_anchorId = -1;
    m_loadedIds.SetSize(0, -1, 1);
    m_research.SetSize(0, -1, 1);
    m_categories.SetSize(0, -1, 1);
    m_recordIndex.RemoveAll();
    m_researchIndex.RemoveAll();
    m_report.Clear();
    m_damagedFiles.RemoveAll();
    m_layoutVerdict = 1;
}

// Lists each name once, even when the same file is met again. Empty names are ignored, which
// leaves ids without a file name out of the player's message.
void CParamDatabase::AddDamagedFile(const char* fileName)
{
    if (fileName == nullptr || *fileName == '\0')
        return;
    for (const CStr& name : m_damagedFiles)
    {
        if (name == fileName)
            return;
    }
    m_damagedFiles.Add(fileName);
}

int CParamDatabase::ReadFileById(const CGuid& id)
{
    CStr name;
    CSWDFileSystem::Instance().GetNameByGuid(name, id);
    CObjectArchive archive(new CSWDFile(id, CStream::ModeRead));
    // A file the file system names but that does not open or is no parameter file is skipped like an unknown id;
    // only the player is told of it.
    if ((archive.GetFlags() & (CStream::ModeRead | CStream::ModeWrite)) == 0 || archive.GetState() != CStream::StateOk)
    {
        AddDamagedFile(name);
        return 0;
    }
    // A file with damaged contents still answers 1 and counts as loaded; only a header that does
    // not fit answers 0 here.
    const int read = ReadParFile(archive, name);
    if (read)
        m_loadedIds.Add(id);
    else
        AddDamagedFile(name);
    return read;
}

int CParamDatabase::ReadParFile(CStream& stream, const char* fileName)
{
    uint32_t magic = 0;
    uint32_t version = 0;
    stream.ReadUInt(magic).ReadUInt(version);
    // This check comes before any table is touched, so a foreign file leaves the database as it
    // was. Only the low 16 bits of the version are compared; the upper ones may differ.
    if (!stream.IsGood() || magic != ParMagic || (version & 0xFFFF) != ParVersion)
        return 0;
    CParReader reader(stream, fileName);
    // Categories precede research in the stream, so the two reads cannot change places. Appending
    // keeps earlier ids valid: after a file with 10 categories, the first category of the next
    // file gets index 10 and its record 0 the id 0x000A0000.
    if (m_categories.GetSize() == 0)
    {
        m_categories.Read(reader);
    }
    else
    {
        // A later file's grow-by changes only its own table.
        CParamCategoryArray categories;
        categories.Read(reader);
        AppendTable(m_categories, categories);
    }
    if (m_research.GetSize() == 0)
    {
        m_research.Read(reader);
    }
    else
    {
        CResearchArray research;
        research.Read(reader);
        AppendTable(m_research, research);
    }
    // A file cut short or with a wrong checksum counts as damaged like one whose values are refused.
    if (!reader.Finish() || !stream.CheckEnd())
    {
        m_report.AddDamagedFile(fileName);
        AddDamagedFile(fileName);
    }
    return 1;
}

// These are lower limits for a load: FitBuckets raises a count that is smaller than the number of
// names and leaves a larger one alone.
void CParamDatabase::SetIndexSizes(uint32_t recordBuckets, uint32_t researchBuckets)
{
    m_recordIndex.InitHashTable(recordBuckets);
    m_researchIndex.InitHashTable(researchBuckets);
}

int32_t CParamDatabase::FindRecordByName(const char* name) const
{
    return name != nullptr ? m_recordIndex.LookupOr(name, -1) : -1;
}

int32_t CParamDatabase::FindResearchByName(const char* name) const
{
    return name != nullptr ? m_researchIndex.LookupOr(name, -1) : -1;
}

const CParRecord* CParamDatabase::GetRecord(int32_t typeId) const
{
    return const_cast<CParamDatabase*>(this)->GetRecord(typeId);
}

CParRecord* CParamDatabase::GetRecord(int32_t typeId)
{
    if (typeId == -1)
        return nullptr;
    // The mask drops the sign bit, so the category cannot be negative and needs only the upper
    // check. 0x00020005 leads to category 2, record 5; a record index beyond the category gives
    // null.
    const int32_t category = (typeId >> 16) & 0x7FFF;
    if (category >= m_categories.GetSize())
        return nullptr;
    return m_categories[category].GetRecord(typeId & 0xFFFF);
}

// Takes record n of the category that holds the anchor record and answers the integer in its field
// 1. Without an anchor, such a record or a second field the answer is -1; a text in field 1 reads
// as 0.
int32_t CParamDatabase::GetSpecialUpdateLink(int32_t n) const
{
    if (m_anchorId == -1)
        return -1;
    const CParamCategoryArray& categories = m_categories;
    const CParCategory& links = categories[(m_anchorId >> 16) & 0x7FFF];
    const CParRecord* record = links.GetRecord(n);
    if (record == nullptr || record->GetFieldCount() < 2)
        return -1;
    return record->GetInt(1);
}

// Null also when the race's category has no records, because the table stores that category's
// record 0.
const CParRecord* CParamDatabase::GetRaceRecord(int32_t race) const
{
    return race >= 0 && race < m_raceTable.GetSize() ? m_raceTable[race] : nullptr;
}

CWStr CParamDatabase::GetRaceText(int32_t race) const
{
    return TranslateRaceKey("translateRace", race);
}

CWStr CParamDatabase::GetRaceFullText(int32_t race) const
{
    return TranslateRaceKey("translateRaceFull", race);
}

// The key is the prefix followed by the text of the race record's field 0: with "X" there,
// "translateRace" becomes "translateRaceX". A race without a record gives an empty text.
CWStr CParamDatabase::TranslateRaceKey(const char* prefix, int32_t race) const
{
    CWStr text;
    const CParRecord* record = GetRaceRecord(race);
    if (record == nullptr)
        return text;
    CStr key = prefix;
    key += record->GetText(0);
    TranslateHook(text, key);
    return text;
}

// Sizes are counted on first request and then kept. Asking for list 4 when lists 0 to 1 are known
// also counts 2 and 3, so the array has no uncounted entries.
int32_t CParamDatabase::GetNameListSize(int32_t list)
{
    if (list < 0 || list > MaxNameList)
        return 0;
    const int32_t known = m_nameListSizes.GetSize();
    if (list >= known)
    {
        m_nameListSizes.SetSize(list + 1, -1, 1);
        for (int32_t k = known; k <= list; ++k)
        {
            int32_t names = 0;
            // Counting stops at the first gap: with translateName3_0 and translateName3_1 present
            // but translateName3_2 absent, list 3 has 2 names, whatever follows.
            while (names < MaxNamesPerList && HasTranslation(StrFormat("translateName%d_%d", k, names)))
                ++names;
            m_nameListSizes[k] = names;
        }
    }
    return m_nameListSizes[list];
}

// Records beyond the two limits stay in the tables but get no entry in the index. The first pass
// only counts, so that the buckets are fitted before the first name goes in.
void CParamDatabase::BuildRecordNameIndex()
{
    const int32_t categories = std::min(m_categories.GetSize(), MaxCategories);
    int32_t records = 0;
    for (int32_t c = 0; c < categories; ++c)
        records += std::min(m_categories[c].GetCount(), MaxRecordsPerCategory);
    FitBuckets(m_recordIndex, records);
    for (int32_t c = 0; c < categories; ++c)
    {
        CParCategory& category = m_categories[c];
        const int32_t records = std::min(category.GetCount(), MaxRecordsPerCategory);
        for (int32_t r = 0; r < records; ++r)
        {
            // Nameless records cannot be found by name; the first record of a name wins.
            const char* name = category.GetRecord(r)->GetName();
            if (name == nullptr)
                continue;
            // operator[] adds a missing name, so a grown count means the name is new. If records 3
            // and 7 of category 0 share a name, the second finds the count unchanged and the slot
            // keeps 0x00000003.
            const int32_t before = m_recordIndex.GetCount();
            int32_t& slot = m_recordIndex[name];
            if (m_recordIndex.GetCount() != before)
                slot = MakeTypeId(c, r);
        }
    }
}

// Works like the record index, but the stored value is the plain position in m_research, and the
// first entry of a name wins here too.
void CParamDatabase::BuildResearchNameIndex()
{
    FitBuckets(m_researchIndex, m_research.GetSize());
    for (int32_t i = 0; i < m_research.GetSize(); ++i)
    {
        const char* name = m_research[i].GetName();
        if (name == nullptr)
            continue;
        const int32_t before = m_researchIndex.GetCount();
        int32_t& slot = m_researchIndex[name];
        if (m_researchIndex.GetCount() != before)
            slot = i;
    }
}

// Must run before FreeLinkNames, and only once per load: with the names gone, each look-up would
// answer -1 and overwrite the ids already resolved.
void CParamDatabase::ResolveResearchLinks()
{
    auto resolve = [this](CParNameList& names, const char* owner, const char* ownerName)
    {
        for (int32_t i = 0; i < names.GetCount(); ++i)
        {
            const int32_t id = FindResearchByName(names.GetName(i));
            // An unknown name is stored as -1 as well as reported, so the ids stay parallel to the
            // list's count.
            names.SetId(i, id);
            if (id == -1)
                m_report.AddUnknownResearch(owner, ownerName, names.GetName(i));
        }
    };
    for (CResearchEntry& entry : m_research)
        resolve(entry.GetPrereqs(), "research", entry.GetName());
    for (CParCategory& category : m_categories)
    {
        for (int32_t r = 0; r < category.GetCount(); ++r)
        {
            CParRecord& record = *category.GetRecord(r);
            resolve(record.GetRequiredResearch(), "record", record.GetName());
        }
    }
}

// Frees only the name arrays; the counts and resolved ids remain for later use.
void CParamDatabase::FreeLinkNames()
{
    for (CResearchEntry& entry : m_research)
        entry.GetPrereqs().FreeNames();
    for (CParCategory& category : m_categories)
    {
        for (int32_t r = 0; r < category.GetCount(); ++r)
            category.GetRecord(r)->GetRequiredResearch().FreeNames();
    }
}

void CParamDatabase::BuildRaceTable()
{
    m_raceTable.SetSize(0, -1, 0);
    m_raceCategoryCount = 0;
    bool tracedOutside = false;
    for (const CParCategory& category : m_categories)
    {
        if (category.GetType() != CategoryTypeRaceInfo)
            continue;
        ++m_raceCategoryCount;
        const int32_t race = category.GetRace();
        if (race < 0 || race > MaxRace)
        {
            // Negative or absurd race numbers have no place in the table; the category is counted all the same.
            if (race > MaxRace && !tracedOutside)
                TraceLog("Parameter database: race %d is beyond the race table\n", race);
            // One trace line covers all race numbers that are too large; negative ones are skipped
            // silently.
            tracedOutside = tracedOutside || race > MaxRace;
            continue;
        }
        // The table grows to the highest race met: race 6 needs 7 entries.
        if (race >= m_raceTable.GetSize())
            m_raceTable.SetSize(race + 1, -1, 1);
        // When two categories name the same race, the later one replaces the earlier. The pointer
        // is null for a category without records.
        m_raceTable[race] = category.GetRecord(0);
    }
}

int LoadParamDatabase(const CRecord16Array& fileIds)
{
    CParamDatabase& database = CParamDatabase::Instance();
    // Returning here keeps the message from appearing again for a set whose damage has already
    // been shown.
    if (database.IsLoaded(fileIds))
        return 1;
    const int result = database.Load(fileIds);
    const CStrArray& damaged = database.GetDamagedFiles();
    if (damaged.GetSize() != 0)
    {
        std::string names;
        // Two files a and b become "a", "b" in quotes, with the comma only between names.
        for (const CStr& name : damaged)
            names += (names.empty() ? "\"" : ", \"") + std::string(name.c_str()) + "\"";
        const char* const noun = damaged.GetSize() == 1 ? "file" : "files";
        const char* const verb = damaged.GetSize() == 1 ? "is" : "are";
        const CStr text = StrFormat("The parameter database %s %s %s damaged or cannot be read. The game goes on "
                                    "with what could be read, so units, buildings or research may be missing. "
                                    "Installing the game data again mends it.",
                                    noun, names.c_str(), verb);
        ShowMessageBox(text.c_str(), "Tarnhelve", platform::MessageBoxKind::Warning);
    }
    return result;
}

int ReadParFile(CStream& stream, const char* fileName)
{
    return CParamDatabase::Instance().ReadParFile(stream, fileName);
}

int LoadDefaultParamDatabase()
{
    CRecord16Array fileIds;
    fileIds.Add(GetDefaultParFileId());
    return LoadParamDatabase(fileIds);
}

int LoadParamDatabaseByNames(const CStrArray& names)
{
    CRecord16Array fileIds;
    for (const CStr& name : names)
    {
        CSWDFileInfo info;
        const bool found = CSWDFileSystem::Instance().Lookup(name, info) != nullptr && info.guid;
        // A name that is not found still adds a default id, so the list keeps one id per name.
        fileIds.Add(found ? info.guid->GetGuid() : CGuid());
    }
    return LoadParamDatabase(fileIds);
}

// Answers a default id when the look-up fails or the entry carries no id.
CGuid GetDefaultParFileId()
{
    CStr path;
    FormatPathText(path, GetResourceString(StrFolderParameters), GetResourceString(StrDefaultParFile));
    CSWDFileInfo info;
    if (CSWDFileSystem::Instance().Lookup(path, info) == nullptr || !info.guid)
        return CGuid();
    return info.guid->GetGuid();
}

// The outputs are written only after both look-ups succeed; on 0 they keep the caller's values.
// The description is the translation of the entry's display name and stays empty when there is
// none.
int GetParFileInfo(const CGuid& fileId, CStr& name, CWStr& description, uint32_t& typeWord)
{
    const CSWDFileSystem& fileSystem = CSWDFileSystem::Instance();
    CStr found;
    fileSystem.GetNameByGuid(found, fileId);
    // The look-up decides, not the file time: entries packed into an archive may carry time 0.
    CSWDFileInfo info;
    if (found.IsEmpty() || fileSystem.Lookup(found, info) == nullptr)
        return 0;
    name = found;
    typeWord = info.typeWord;
    description = CWStr();
    if (!info.displayName.IsEmpty())
        TranslateHook(description, info.displayName);
    return 1;
}

void SetParamIndexSizes(uint32_t recordBuckets, uint32_t researchBuckets)
{
    CParamDatabase::Instance().SetIndexSizes(recordBuckets, researchBuckets);
}

int32_t FindRecordByName(const char* name)
{
    return CParamDatabase::Instance().FindRecordByName(name);
}

int32_t FindResearchByName(const char* name)
{
    return CParamDatabase::Instance().FindResearchByName(name);
}

int32_t GetSpecialUpdateLink(int32_t n)
{
    return CParamDatabase::Instance().GetSpecialUpdateLink(n);
}

const CParRecord* GetParamRecord(int32_t typeId)
{
    return CParamDatabase::Instance().GetRecord(typeId);
}

// Answers the same record as GetParamRecord, null for -1 or an id outside the tables; the pointer
// is good only until the database is emptied.
const CParRecord* GetParamValues(int32_t typeId)
{
    return CParamDatabase::Instance().GetRecord(typeId);
}

CWStr GetRaceText(int32_t race)
{
    return CParamDatabase::Instance().GetRaceText(race);
}

CWStr GetRaceFullText(int32_t race)
{
    return CParamDatabase::Instance().GetRaceFullText(race);
}

int32_t GetNameListSize(int32_t list)
{
    return CParamDatabase::Instance().GetNameListSize(list);
}
