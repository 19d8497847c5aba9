#pragma once

#include "core/ArrayTypes.h"
#include "core/CGuid.h"
#include "core/CStr.h"
#include "core/CStrArray.h"
#include "core/CWStr.h"
#include "core/NameMaps.h"
#include "objects/CParLoadReport.h"
#include "objects/TParTable.h"

#include <cstdint>

class CStream;

// The parameter database: every object type and research entry of the game, read from one or more .par files of
// the file system, concatenated in load order. An object-type id is (category index << 16) | record index; bit 31 is
// not part of it. A research id is the index of an entry in the research table. -1 means none for both.
//
// One instance serves the process. It is loaded and replaced only on the main thread while no game thread runs,
// and read without locks afterwards. A load replaces everything: ids, record pointers and race-table entries of an
// earlier load are invalid afterwards.
class CParamDatabase
{
public:
    static constexpr const char* AnchorName = "__SPECIAL_UPDATES_FIRST__";
    // Ids can name this many categories and records per category; records beyond are kept but not indexed.
    static constexpr int32_t MaxCategories = 0x8000;
    static constexpr int32_t MaxRecordsPerCategory = 0x10000;
    // Race numbers and name-list numbers beyond these have no place in their tables.
    static constexpr int32_t MaxRace = 4095;
    static constexpr int32_t MaxNameList = 4095;
    // Name lists of the translation table hold at most this many names.
    static constexpr int32_t MaxNamesPerList = 1000;

    CParamDatabase();
    CParamDatabase(const CParamDatabase&) = delete;
    CParamDatabase& operator=(const CParamDatabase&) = delete;

    static CParamDatabase& Instance();

    // Makes the listed files the loaded database. 1 when the same set of files is loaded already (order does not
    // count), else 1 when at least one file was read and 0 when none was.
    int Load(const CRecord16Array& fileIds);
    // Reads one file into the database: header, category table, research table. 0 when the magic or version does
    // not match (nothing read), else 1. fileName names the file in trace lines.
    int ReadParFile(CStream& stream, const char* fileName = nullptr);
    // The bucket counts of the record-name and research-name indexes; only while they are empty.
    void SetIndexSizes(uint32_t recordBuckets, uint32_t researchBuckets);

    // Look-ups by name ignore case; -1 when nothing has that name.
    int32_t FindRecordByName(const char* name) const;
    int32_t FindResearchByName(const char* name) const;
    // The record an object-type id names, or null when it names none.
    const CParRecord* GetRecord(int32_t typeId) const;
    CParRecord* GetRecord(int32_t typeId);
    // Field 1 of record n of the special-update link category, or -1 (no anchor record, n outside the category, a
    // record without that field).
    int32_t GetSpecialUpdateLink(int32_t n) const;
    int32_t GetAnchorId() const { return m_anchorId; }

    const CParamCategoryArray& GetCategories() const { return m_categories; }
    CParamCategoryArray& GetCategories() { return m_categories; }
    const CResearchArray& GetResearch() const { return m_research; }
    const CRecord16Array& GetLoadedFileIds() const { return m_loadedIds; }

    // The race table: entry r is the first record of the race-info category of race r, or null.
    const CDynArray<const CParRecord*>& GetRaceTable() const { return m_raceTable; }
    const CParRecord* GetRaceRecord(int32_t race) const;
    int32_t GetRaceCategoryCount() const { return m_raceCategoryCount; }
    // The translations of "translateRace" and "translateRaceFull" followed by the race's name; empty for a race
    // outside the table or with no entry.
    CWStr GetRaceText(int32_t race) const;
    CWStr GetRaceFullText(int32_t race) const;

    // The number of names of name list `list` of the translation table (keys "translateName<list>_<i>" for i from
    // 0 while they exist); 0 for a negative list or one above MaxNameList. Computed on first use and kept.
    int32_t GetNameListSize(int32_t list);

    // The layout verdict and the problems of the last load.
    int GetLayoutVerdict() const { return m_layoutVerdict; }
    const CParLoadReport& GetLoadReport() const { return m_report; }
    // The names of the files that the last load found damaged or could not read, although the file system has
    // them, each once, in load order.
    const CStrArray& GetDamagedFiles() const { return m_damagedFiles; }
    // Whether the same set of files is loaded already (order does not count): Load would change nothing.
    bool IsLoaded(const CRecord16Array& fileIds) const;

    // Empties the database: tables, loaded file ids, indexes and every table derived from them.
    void Empty();
    // The steps after reading the files: indexes, layouts and links, research links, the special-update anchor,
    // the race table, the experience table and the equipment-list cache.
    void RunLoadSteps();
    void BuildRecordNameIndex();
    void BuildResearchNameIndex();
    void ResolveResearchLinks();
    void FreeLinkNames();
    void BuildRaceTable();

private:
    void AddDamagedFile(const char* fileName);
    int ReadFileById(const CGuid& id);
    CWStr TranslateRaceKey(const char* prefix, int32_t race) const;

    CParamCategoryArray m_categories;
    CResearchArray m_research;
    CRecord16Array m_loadedIds;
    CNameMap<int32_t> m_recordIndex;
    CNameMap<int32_t> m_researchIndex;
    int32_t m_anchorId = -1;
    CDynArray<const CParRecord*> m_raceTable;
    int32_t m_raceCategoryCount = 0;
    CIntArray m_nameListSizes;
    int m_layoutVerdict = 1;
    CParLoadReport m_report;
    CStrArray m_damagedFiles;
};

// The game's interface to the process-wide database. A load that finds files damaged or unreadable tells the
// player once, in a message box naming them, and goes on with what it could read.
int LoadParamDatabase(const CRecord16Array& fileIds);
int ReadParFile(CStream& stream, const char* fileName = nullptr);
// Loads the default database "Parameters\Tarnhelve.par" by its file id.
int LoadDefaultParamDatabase();
// Loads the files of the given names in order; a name the file system does not know counts as the all-zero id.
int LoadParamDatabaseByNames(const CStrArray& names);
// The file id of the default database, or the all-zero id when the file system has no such file.
CGuid GetDefaultParFileId();
// Describes a candidate database file: 0 when the id names no file (outputs unchanged), else 1 with the file's
// virtual name, the translation of the text kept in its entry (empty when none) and its entry's type word.
int GetParFileInfo(const CGuid& fileId, CStr& name, CWStr& description, uint32_t& typeWord);
void SetParamIndexSizes(uint32_t recordBuckets, uint32_t researchBuckets);
int32_t FindRecordByName(const char* name);
int32_t FindResearchByName(const char* name);
int32_t GetSpecialUpdateLink(int32_t n);
// The record of an object-type id (its fields through GetInt and GetText), or null when the id names none.
const CParRecord* GetParamRecord(int32_t typeId);
const CParRecord* GetParamValues(int32_t typeId);
CWStr GetRaceText(int32_t race);
CWStr GetRaceFullText(int32_t race);
int32_t GetNameListSize(int32_t list);

// The type word of a base database's entry; supplementary databases also set bit 16.
inline constexpr uint32_t ParFileTypeWord = 0x0300;
inline constexpr uint32_t ParSupplementaryBit = 0x10000;
// "PAR" and a zero byte as a little-endian word, and the version the reader accepts in the low 16 bits.
inline constexpr uint32_t ParMagic = 0x00524150;
inline constexpr uint32_t ParVersion = 0x0300;
