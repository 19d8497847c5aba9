#pragma once

#include "players/CLocalPlayer.h"

#include <cstdint>

// The level editor's controller: the local controller while the editor runs, with the size of the map it edits. It
// keeps the local controller's class id, so the class registry makes a plain local controller for that id and the
// editor service makes this one.
class CLevelEditor : public CLocalPlayer
{
public:
    CLevelEditor() = default;

    // A new map of that size is being edited.
    void NewMap(int32_t width, int32_t height, int32_t flag);
    int32_t GetMapWidth() const { return m_mapWidth; }
    int32_t GetMapHeight() const { return m_mapHeight; }

private:
    int32_t m_mapWidth = 0;
    int32_t m_mapHeight = 0;
};
