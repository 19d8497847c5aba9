/*
 * Closing at this level just zeroes the flags and the state.
 */
#include "core/CStreamBase.h"

CStreamBase::~CStreamBase() = default;

int CStreamBase::Close()
{
    m_flags = 0;
    m_state = 0;
    return 1;
}
