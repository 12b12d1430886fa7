# SPDX-License-Identifier: GPL-3.0-or-later
quelmora_test(voicing_tests
  SOURCES voicing_steps_test.cpp voicing_classifier_test.cpp voicing_kernels_test.cpp eight_lane_voicing_kernels.cpp
    x86/avx512_emulated_voicing_kernels.cpp
  LIBS quelmora_voicing)
set_source_files_properties(x86/avx512_emulated_voicing_kernels.cpp PROPERTIES
  INCLUDE_DIRECTORIES ${CMAKE_CURRENT_SOURCE_DIR}/x86/emulated_intrinsics)
