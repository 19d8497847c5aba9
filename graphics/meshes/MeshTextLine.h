#pragma once

class CStream;

// The shared line reader of the mesh definition texts: the next line (at most 1023 characters) with leading blanks
// and tabs skipped and trailing control characters (codes 1 to 31) cut; an empty line at the end of the stream.
// Answers the current line, which stays valid until the next call on the same thread.
const char* ReadMeshTextLine(CStream& stream);
// The line ReadMeshTextLine read last on this thread.
const char* MeshTextLine();
