#pragma once

#include "core/CObjectArchive.h"

#include <cstdint>

// The 64-bit FNV-1a hash of the running game's whole logical state: what a saved game's body holds (random seeds,
// game tick, time of day, every world, every game player with its sides and their objects), written through the
// save's own writers into a hash instead of a file. What differs between the machines of one game by design (the
// local controller and every reference to it, which side is played here) is written as 0 or null, so every peer
// of a network game computes the same hash at the same tick. 0 when the state cannot be written (a save would fail).
uint64_t ComputeStateHash();

// The archive the state hash is written through: the local controller, and every reference to it, is written as a
// null reference.
class CStateHashArchive : public CObjectArchive
{
public:
    CStateHashArchive();

    void WriteObjectRef(CSerializable* object) override;

private:
    CSerializable* m_controller;
};

// Writes what the state hash covers through the archive (opened by the caller); false when it could not be written.
bool WriteHashedState(CStateHashArchive& archive);
