/*
 * Takes the place of the interface service for its lifetime, then reinstalls the one it found, so
 * nested fakes must end in reverse order. Screen messages and interface calls go to two separate
 * lists, each in call order, but the order between the lists is not kept.
 */
#include "tests/support/FakeScreenMessages.h"

#include "core/Format.h"
#include "core/Utf8Text.h"

namespace testsupport
{

FakeScreenMessages::FakeScreenMessages() : m_previous(TService<CInterfaceService>::Install(this)) {}

FakeScreenMessages::~FakeScreenMessages()
{
    TService<CInterfaceService>::Install(m_previous);
}

void FakeScreenMessages::ShowScreenMessage(const CWStr& text)
{
    m_messages.push_back(Utf16ToUtf8(text.c_str()));
}

void FakeScreenMessages::SetWorldViewMode(int32_t tunnel, int32_t view)
{
    m_calls.push_back(StrFormat("SetWorldViewMode %d %d", tunnel, view).c_str());
}

void FakeScreenMessages::RebuildGameInterface(CW* world, uint32_t oldOptions, uint32_t newOptions)
{
    (void)world;
    // Options appear in hexadecimal: 31 is written as 0x1F.
    m_calls.push_back(StrFormat("RebuildGameInterface 0x%X 0x%X", oldOptions, newOptions).c_str());
}

void FakeScreenMessages::PrepareInterfaceToTalk(int32_t enter, int32_t topPercent, int32_t bottomPercent,
                                                uint32_t colour)
{
    m_calls.push_back(
        StrFormat("PrepareInterfaceToTalk %d %d %d 0x%X", enter, topPercent, bottomPercent, colour).c_str());
}

} // namespace testsupport
