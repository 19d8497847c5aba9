/*
 * Tracks which research a player has completed, which it may start, and which object types that
 * research has opened. Init seeds the arrays with whatever needs no research; after that
 * AddResearch moves an entry to the completed set and then walks the database for entries and
 * category records that were waiting for it. Research ids are indexes into the database's research
 * table, while type ids pack a category index and a record index into one integer. CopyFrom and
 * Load replace the arrays without consulting the database.
 */
#include "objects/CResearchStore.h"

#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "objects/CParamDatabase.h"
#include "objects/TypeIdStreams.h"
#include "players/CGamePlayer.h"

namespace
{

// A type id is the category index shifted up by 16 plus the record index: category 2, record 3
// gives 2 * 65536 + 3 = 131075.
constexpr int32_t CategoryShift = 16;
// Category type 3 is open to every race from race 0.
constexpr int32_t SharedCategoryType = 3;

// Linear search of a resolved name list; an empty list contains nothing, so UnlockTypes passes
// over records that require no research.
bool Lists(const CParNameList& ids, int32_t id)
{
    for (int32_t i = 0; i < ids.GetCount(); ++i)
        if (ids.GetId(i) == id)
            return true;
    return false;
}

} // namespace

CResearchStore::CResearchStore()
    : m_completed(&CSortedIntArray::SignedLess), m_available(&CSortedIntArray::SignedLess)
{
    for (CSortedIntArray& types : m_types)
        types.SetLess(&CSortedIntArray::UnsignedLess);
}

// The position of the type in ArrayCategoryTypes is the index of its array: type 6 stands at
// position 3 and answers m_types[3], while type 5 is not listed and answers null.
const CSortedIntArray* CResearchStore::GetTypes(int32_t categoryType) const
{
    for (int32_t i = 0; i < TypeArrays; ++i)
        if (ArrayCategoryTypes[i] == categoryType)
            return &m_types[i];
    return nullptr;
}

CSortedIntArray* CResearchStore::TypesOf(int32_t categoryType)
{
    // The cast only takes off the const that GetTypes added, since this method runs on a non-const
    // store.
    return const_cast<CSortedIntArray*>(GetTypes(categoryType));
}

bool CResearchStore::TakesCategory(int32_t categoryRace, int32_t categoryType) const
{
    return categoryRace == m_nRace || (categoryRace == 0 && categoryType == SharedCategoryType);
}

// A negative id counts as not completed, so one such prerequisite keeps its entry closed. An empty
// list answers true, which is why CompleteResearch tests the count itself.
bool CResearchStore::AllCompleted(const CParNameList& ids) const
{
    for (int32_t i = 0; i < ids.GetCount(); ++i)
        if (ids.GetId(i) < 0 || m_completed.Find(ids.GetId(i)) < 0)
            return false;
    return true;
}

void CResearchStore::Init(CGamePlayer* owner, int32_t race)
{
    m_pOwner = owner;
    m_nRace = race;
    m_completed.RemoveAll();
    m_available.RemoveAll();
    for (CSortedIntArray& types : m_types)
        types.RemoveAll();
    ClearWorldFlags(-1);
    const CParamDatabase& database = CParamDatabase::Instance();
    const CResearchArray& research = database.GetResearch();
    for (int32_t i = 0; i < research.GetSize(); ++i)
    {
        const int32_t entryRace = research[i].GetRace();
        // Entries of race 0 are open to every race. The index i is stored as the research id, so
        // the order of the database table gives the ids their meaning.
        if ((entryRace == m_nRace || entryRace == 0) && research[i].GetPrereqs().GetCount() == 0)
            m_available.Insert(i);
    }
    const CParamCategoryArray& categories = database.GetCategories();
    for (int32_t c = 0; c < categories.GetSize() && c < CParamDatabase::MaxCategories; ++c)
    {
        const CParCategory& category = categories[c];
        // A category without records offers nothing.
        const CParRecord* first = category.GetRecord(0);
        // Only record 0 is considered here; later versions enter through UnlockTypes, when a
        // research they require completes.
        if (first == nullptr || !TakesCategory(category.GetRace(), category.GetType()) ||
            first->GetRequiredResearch().GetCount() != 0)
            continue;
        if (CSortedIntArray* types = TypesOf(category.GetType()))
            types->Insert(c << CategoryShift);
    }
}

void CResearchStore::AddResearch(int32_t researchId)
{
    if (m_completed.Find(researchId) >= 0)
        return;
    // The order matters: UnlockTypes asks AllCompleted, which finds this research only after
    // CompleteResearch has put it into m_completed.
    CompleteResearch(researchId);
    UnlockTypes(researchId);
}

void CResearchStore::CompleteResearch(int32_t researchId)
{
    m_available.Remove(researchId);
    m_completed.Insert(researchId);
    const CResearchArray& research = CParamDatabase::Instance().GetResearch();
    for (int32_t i = 0; i < research.GetSize(); ++i)
    {
        const CResearchEntry& entry = research[i];
        const CParNameList& prereqs = entry.GetPrereqs();
        // Only entries that name the finished research can have changed state, so all others are
        // passed over before the costlier test of their whole list.
        if (i == researchId || (entry.GetRace() != m_nRace && entry.GetRace() != 0) || prereqs.GetCount() == 0 ||
            !Lists(prereqs, researchId))
            continue;
        // The two lookups keep an entry from being offered again when it is already completed or
        // already available.
        if (AllCompleted(prereqs) && m_completed.Find(i) < 0 && m_available.Find(i) < 0)
            m_available.Insert(i);
    }
}

void CResearchStore::UnlockTypes(int32_t researchId)
{
    const CParamCategoryArray& categories = CParamDatabase::Instance().GetCategories();
    for (int32_t c = 0; c < categories.GetSize() && c < CParamDatabase::MaxCategories; ++c)
    {
        const CParCategory& category = categories[c];
        CSortedIntArray* types = TypesOf(category.GetType());
        if (types == nullptr || !TakesCategory(category.GetRace(), category.GetType()))
            continue;
        // Records are visited in ascending order, so one research can lift a category several
        // versions in a single pass. If it completes the requirements of records 1 and 2 in
        // category 2, the stored id goes from 131072 to 131073 and then to 131074.
        for (int32_t n = 0; n < category.GetCount() && n < CParamDatabase::MaxRecordsPerCategory; ++n)
        {
            const CParNameList& required = category.GetRecord(n)->GetRequiredResearch();
            if (!Lists(required, researchId) || !AllCompleted(required))
                continue;
            const int32_t id = (c << CategoryShift) + n;
            if (n == 0)
            {
                types->Insert(id);
                continue;
            }
            // The previous version gives its place to this one; the two ids are neighbours, so the order holds.
            const int32_t previous = types->Find(id - 1);
            // The new id overwrites its predecessor, so the array holds one version of the
            // category. When the predecessor is not in the array, nothing is stored.
            if (previous >= 0)
                (*types)[previous] = id;
        }
    }
}

int32_t CResearchStore::CopyFrom(const CGamePlayer& other)
{
    const CResearchStore& source = other.GetResearchStore();
    // A store of another race is not copied; the caller can tell by comparing the returned race
    // with its own.
    if (source.m_nRace == m_nRace && &source != this)
    {
        m_completed = source.m_completed;
        m_available = source.m_available;
        for (int32_t i = 0; i < TypeArrays; ++i)
            m_types[i] = source.m_types[i];
    }
    return source.m_nRace;
}

void CResearchStore::SetWorldFlag(int32_t world)
{
    if (world >= 0 && world < Worlds)
        m_anWorldFlags[world] = 1;
}

void CResearchStore::ClearWorldFlags(int32_t world)
{
    if (world == -1)
    {
        for (int32_t& flag : m_anWorldFlags)
            flag = 0;
    }
    else if (world >= 0 && world < Worlds)
        m_anWorldFlags[world] = 0;
}

int CResearchStore::Save(CStream& stream)
{
    // Only an object archive can carry the owner reference. Other streams get a zero word in its
    // place, which Load reads and drops.
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->WriteObjectRef(m_pOwner);
    else
        stream.WriteUInt(0);
    stream.WriteInt(m_nRace);
    WriteResearchIdArray(stream, m_completed);
    WriteResearchIdArray(stream, m_available);
    for (int32_t flag : m_anWorldFlags)
        stream.WriteInt(flag);
    for (const CSortedIntArray& types : m_types)
        WriteTypeIdArray(stream, types);
    return StreamResult(stream);
}

int CResearchStore::Load(CStream& stream)
{
    // Stays null when the stream is no object archive, so such a load also clears the owner held
    // before.
    CGamePlayer* owner = nullptr;
    if (auto* archive = dynamic_cast<CObjectArchive*>(&stream))
        archive->ReadTypedObjectRef(owner);
    else
    {
        uint32_t identity = 0;
        stream.ReadUInt(identity);
    }
    m_pOwner = owner;
    stream.ReadInt(m_nRace);
    ReadResearchIdArray(stream, m_completed);
    ReadResearchIdArray(stream, m_available);
    for (int32_t& flag : m_anWorldFlags)
        stream.ReadInt(flag);
    for (CSortedIntArray& types : m_types)
        ReadTypeIdArray(stream, types);
    return StreamResult(stream);
}
