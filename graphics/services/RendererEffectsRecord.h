#pragma once

#include <cstdint>
#include <vector>

class CObjectArchive;
class CSerializable;

// The frame renderer's record at the end of a saved game: the objects of the selection frame (an array of object
// references: count, growth step, references), a count of placement previews with the object each follows, a second
// count of references (always 0) and the picked item of the dynamic-objects pass. Saves before the record grew end
// after the first count with the array empty; a load keeps nothing either way.
struct CRendererEffectsRecord
{
    std::vector<CSerializable*> selection;
    std::vector<CSerializable*> followed;
    CSerializable* picked = nullptr;
};

// Writes the record; a failure sets the archive's state to 2 (StateNotAllowed).
void WriteRendererEffects(CObjectArchive& archive, const CRendererEffectsRecord& record);
// Reads the record and lets go of every object it reads (an object the archive defines here is released at once).
// Each count is bounded by the bytes left; a damaged record fails the archive. 1 when the archive is still good.
int32_t ReadRendererEffects(CObjectArchive& archive);
