#pragma once

#include "core/CInt4.h"
#include "core/CObjectArchive.h"
#include "core/TFlatIdMap.h"
#include "world/snapshot/CGuidRestoreList.h"

#include <cstdint>

class CSerializable;

// The object archive of a stored dialog scene. Players, game players, computer players, the game players' script
// holders and worlds are not stored but named by a code and their numbers; map objects outside the stored rectangle,
// platoons, local players and effect sequences are stored as null. Every other object gets an identity from 22
// upward (the codes below stay free) and is defined at its first reference.
//
// Reading counts the holders itself (the objects read take the count 1, see ReferenceResetFlag): a list element or
// a counted reference to an object read before, or to a player or world, adds one to its count (its holder releases
// it); a plain reference (a link) that defines an object gives one back.
class CSnapshotArchive : public CObjectArchive
{
public:
    enum : uint32_t
    {
        CodeNull = 0,
        CodePlayer = 17,
        CodeGamePlayer = 18,
        CodeAIPlayer = 19,
        CodeHolder = 20,
        CodeWorld = 21,
        FirstIdentity = 22,
    };
    static constexpr uint32_t MaxPlayers = 16;
    static constexpr uint32_t MaxWorlds = 4;
    static constexpr int32_t ReplayWorld = 3;

    CSnapshotArchive() = default;
    // Puts back the ids of the script modules the archive renamed (also after a failure).
    ~CSnapshotArchive() override;

    // Writing: the snapshot's cell rectangle, shrunk by two blocks on each side, in position units.
    void SetStoredRect(const CInt4& cells);
    // Reading: references to players and worlds of this world index read as the replay world (3); -1 for none.
    void SetOriginWorldIndex(int32_t index) { m_originWorld = index; }
    // Puts back the ids of the renamed script modules now.
    void RestoreGuids();
    // Reading: whether another byte follows. Coming to the end of the data so is no error (the state stays 0).
    bool HasMoreToRead();

    void WriteObjectRef(CSerializable* object) override;
    void ReadObjectRef(CSerializable*& object) override;
    void ReadCountedObjectRef(CSerializable*& object) override;
    void ReadElementRef(CSerializable*& object) override;
    // Enters the object under its identity before it loads, so that references from inside its own data resolve to
    // it; a refused object is given up once (holders that took references keep it).
    int32_t ReadNewObject(uint32_t identity, CSerializable*& object) override;

    // What a reference to the object is written as: 0 (not stored), a substitute code, or FirstIdentity (stored as
    // an object). Tests read it.
    uint32_t Classify(CSerializable* object) const;

private:
    // Reads one reference; `defined` tells whether its definition came here.
    void ReadRef(CSerializable*& object, bool& defined);
    bool InStoredRect(int32_t x, int32_t y) const;
    int32_t MapWorldIndex(uint32_t w) const;

    CInt4 m_stored;
    int32_t m_originWorld = -1;
    uint32_t m_nextIdentity = FirstIdentity;
    TFlatIdMap<const CSerializable*, uint32_t> m_ids;
    TFlatIdMap<uint32_t, CSerializable*> m_read;
    CGuidRestoreList m_guids;
};
