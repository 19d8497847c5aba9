/*
 * Builds the processor over the guest memory, then the bridge over the processor, in the order the
 * members are declared.
 */
#include "script/runtime/CScriptSandbox.h"

#include "script/runtime/CNativeTable.h"

CScriptSandbox::CScriptSandbox() : m_cpu(m_memory), m_bridge(m_cpu, CNativeTable::Instance()) {}
