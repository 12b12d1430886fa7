// SPDX-License-Identifier: GPL-3.0-or-later
// The main of the tests that start the program: each runs in a network namespace of its own.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/linux/private_network.h"

int main(int argc, char** argv) {
  // Listing the tests (CTest's discovery at build time) starts nothing and needs no namespace.
  bool listing = false;
  for (int i = 1; i < argc; ++i)
    listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
  // Where none can be made, CTest runs these one at a time (see app_tests.cmake).
  if (!listing) quelmora::test_support::EnterPrivateNetwork();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
