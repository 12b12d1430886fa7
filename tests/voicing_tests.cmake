# SPDX-License-Identifier: GPL-3.0-or-later
quelmora_test(voicing_tests
  SOURCES voicing_steps_test.cpp voicing_classifier_test.cpp voicing_kernels_test.cpp eight_lane_voicing_kernels.cpp
  LIBS quelmora_voicing)
