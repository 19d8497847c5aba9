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

} // namespace testsupport
