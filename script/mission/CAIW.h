#pragma once

#include "core/CRefSerializable.h"

#include <cstdint>

class CW;

// The world script host that runs a world's mission script. Least form: it knows its world and counts the pending
// player events it is asked to send.
class CAIW : public CRefSerializable
{
public:
    CAIW() = default;
    explicit CAIW(CW* world) : m_world(world) {}

    uint32_t GetClassId() const override;

    // Sends the pending player event to the mission script; once per world step.
    void SRFE();

    CW* GetWorld() const { return m_world; }
    uint32_t m_eventsSent = 0;

private:
    CW* m_world = nullptr;
};
