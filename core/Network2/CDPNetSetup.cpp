#include "core/Network2/CDPNetBase.h"

// What the session asks of hosting, searching and connecting. These bodies stand until the set-up operations give
// theirs (this file is theirs).

void CDPNetBase::OnEnumHostsResponse(const platform::net::SessionEvent& /*event*/) {}

void CDPNetBase::OnConnectSucceeded(const platform::net::SessionEvent& /*event*/)
{
    SetSessionFlags(CNetSession::SESSION_CONNECTED);
}

void CDPNetBase::StepHostList() {}

void CDPNetBase::ReportConnectResults() {}

void CDPNetBase::ReleaseHostList() {}
