# SPDX-License-Identifier: GPL-3.0-or-later
# The AVX-512 lanes on emulated intrinsics, operation by operation (the kernels themselves run
# on them in the identity tests); on an AVX-512 processor also the instructions themselves.
quelmora_test(avx512_emulation_tests
  SOURCES x86/avx512_emulated_test.cpp x86/lane_battery_emulated_lanes.cpp
    x86/lane_battery_emulated_intrinsics.cpp x86/lane_battery_avx512.cpp
  LIBS quelmora_cpu)
set_source_files_properties(x86/lane_battery_emulated_intrinsics.cpp PROPERTIES
  INCLUDE_DIRECTORIES ${CMAKE_CURRENT_SOURCE_DIR}/x86/emulated_intrinsics)
