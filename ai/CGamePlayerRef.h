#pragma once

#include "core/CRefSerializable.h"

#include <cstdint>

class CGamePlayer;

// Stands for a game player inside a saved game: every game player makes one pointing back to itself and hands it out
// where saved objects refer to a game player. Its saved form is the reference to its game player, which it does not
// count.
class CGamePlayerRef : public CRefSerializable
{
public:
    CGamePlayerRef() = default;
    explicit CGamePlayerRef(CGamePlayer* gamePlayer) : m_pGamePlayer(gamePlayer) {}
    // Forgets the game player; never touches it.
    ~CGamePlayerRef() override;

    uint32_t GetClassId() const override;
    // Reads the game player as a reference of the archive (another class fails the archive); answers 1 unless the
    // stream is in error afterwards.
    int Load(CStream& stream) override;
    int Save(CStream& stream) override;

    void SetGamePlayer(CGamePlayer* gamePlayer) { m_pGamePlayer = gamePlayer; }
    CGamePlayer* GetGamePlayer() const { return m_pGamePlayer; }
    // Once per tick with its game player; nothing to do. Answers 1.
    int32_t Step(uint32_t flags, int32_t value);

private:
    CGamePlayer* m_pGamePlayer = nullptr;
};
