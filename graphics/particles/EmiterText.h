#pragma once

class CParticlesEmiter;
class CStream;

// The "ParticlesEmiter" definition text, whose first line the mesh factory has read: the header, then the top-level
// block with its emitter, particle and pair blocks. Strict: every block must hold the keywords its values make
// required, each at most once, and the curve and sample blocks exactly their declared counts. 1 when the whole text
// was read; 0 at the first fault, with the mesh's three lists empty. Lines after the closing line are not read.
int EmiterParseText(CStream& stream, CParticlesEmiter& mesh);
// What the last failed parse on this thread stopped at ("fails at line 12: ..."), for the trace line.
const char* EmiterParseError();
