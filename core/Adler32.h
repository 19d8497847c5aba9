#pragma once

#include <cstddef>
#include <cstdint>

// The Adler-32 sum of zlib streams, continued over n more bytes: adler 1 starts a sum. Answers what zlib's adler32
// answers for the same bytes, taking 32 bytes a step with SSE2 where the processor has it.
uint32_t Adler32(uint32_t adler, const uint8_t* bytes, size_t n);
