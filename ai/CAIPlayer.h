#pragma once

#include "core/CRefSerializable.h"

#include <cstdint>

// A computer player's control. Its least form is its flag word (bit 0 while it acts).
class CAIPlayer : public CRefSerializable
{
public:
    static constexpr uint32_t FlagActive = 0x1;

    uint32_t GetClassId() const override;
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    // The script that runs this computer player (null: none); a script makes the control act.
    void AttachScriptInstance(void* script);
    void* GetScriptInstance() const { return m_script; }

private:
    uint32_t m_flags = 0;
    void* m_script = nullptr;
};

// A record of the computer players kept beside them.
class C1002 : public CRefSerializable
{
public:
    uint32_t GetClassId() const override;
};
