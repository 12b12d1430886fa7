// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/output/x11/x_server_probe.h"

#include <gtest/gtest.h>

#include "tests/linux/xvfb_server.h"

namespace quelmora {
namespace {

TEST(XServerProbeTest, PlainServerIsX11AndNoServerIsNone) {
  test_support::XvfbServer server;
  ASSERT_TRUE(server.Started());
  EXPECT_EQ(ProbeXServer(server.DisplayName().c_str()), XServerKind::kX11);
  // An absolute socket path where no server listens.
  EXPECT_EQ(ProbeXServer("/nonexistent/quelmora-no-x/socket:0"), XServerKind::kNone);
}

}  // namespace
}  // namespace quelmora
