/*
 * Remembers the size of the edited map; the third argument is ignored.
 */
#include "editor/CLevelEditor.h"

void CLevelEditor::NewMap(int32_t width, int32_t height, int32_t)
{
    m_mapWidth = width;
    m_mapHeight = height;
}
