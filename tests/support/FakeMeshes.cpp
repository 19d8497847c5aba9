/*
 * Swaps the fake in as mesh service until destruction; nested fakes must unwind in reverse.
 */
#include "tests/support/FakeMeshes.h"

namespace testsupport
{

FakeMeshes::FakeMeshes() : m_previous(TService<CMeshService>::Install(this)) {}

FakeMeshes::~FakeMeshes()
{
    TService<CMeshService>::Install(m_previous);
}

} // namespace testsupport
