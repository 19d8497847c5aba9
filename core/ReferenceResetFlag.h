#pragma once

// Set while the world reads its stored dialog files through an object archive: serialisable classes that store a
// reference count take 1 instead of the stored count while it is set. Game starts clear it.
bool GetReferenceResetFlag();
void SetReferenceResetFlag(bool set);
