/*
 * Keeps at least one step of the collected list free by resizing it in place, and asks the driver
 * for three vertices an entry.
 */
#include "graphics/frame/CollectedRoom.h"

#include "graphics/device/GraphDriver.h"
#include "graphics/device/ScreenVertex.h"

void ReserveCollectedRoom()
{
    ScreenArrays& screen = Screen();
    const auto capacity = static_cast<int32_t>(screen.collected.size());
    if (capacity - screen.collectedCount >= CollectedRoomStep)
        return;
    // With capacity 10000 and one entry used, 9999 are free: the list goes to 20000 entries and
    // the driver is asked for 60000 vertices.
    screen.collected.resize(static_cast<size_t>(capacity + CollectedRoomStep));
    // -1 keeps the screen vertices as they are.
    if (GraphDriver.GraphReserveVertices != nullptr)
        GraphDriver.GraphReserveVertices(-1, 3 * (capacity + CollectedRoomStep));
}
