// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/linux/virtual_mic.h"

namespace quelmora::test_support {

// The microphone a test binary's cases share: the one PULSE_SERVER names (the test command
// starts one), or else a private virtual microphone for the binary's whole run. Register it
// with ::testing::AddGlobalTestEnvironment.
class SharedMicEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv("PULSE_SERVER") != nullptr) return;
    ownMic_ = std::make_unique<VirtualMic>();
    ownMic_->Start();
    setenv("PULSE_SERVER", ownMic_->Address().c_str(), 1);
  }
  void TearDown() override { ownMic_.reset(); }

 private:
  std::unique_ptr<VirtualMic> ownMic_;
};

}  // namespace quelmora::test_support
