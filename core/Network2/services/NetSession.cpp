#include "core/Network2/services/NetSession.h"

std::atomic<uint32_t> g_dwNetOptions{0};
