#pragma once

// A fake peer session that the network code opens, on a game thread tick of the test's own (0 at the start), with
// the packets that arrive kept for as long as the session may hold them. The test sets where the game streams'
// turns and screen messages go; they are let go again at the end.
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/CGameStream.h"
#include "tests/support/FakePeerSession.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace streamsession
{

class StreamSessionFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        m_peer = std::make_shared<testsupport::FakePeerSession>();
        auto peer = m_peer;
        CDPNetBase::SetPeerFactory([peer] { return peer; });
        CDPNetBase::SetGameThreadTick(0);
        ASSERT_EQ(CDPNetBase::Init(), 1);
    }
    // Called by the test's own TearDown once it has closed the session.
    void TearDown() override
    {
        CDPNetBase::SetPeerFactory({});
        gamestream::SetTurnReceiver({});
        gamestream::SetMessageSink({});
        CDPNetBase::SetGameThreadTick(0);
    }

    std::shared_ptr<testsupport::FakePeerSession> m_peer;
    std::deque<std::vector<uint8_t>> m_buffers;
};

} // namespace streamsession
