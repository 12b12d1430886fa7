# SPDX-License-Identifier: GPL-3.0-or-later
quelmora_test(capture_tests
  SOURCES wave_capture_test.cpp capture_buffer_queue_test.cpp stream_capture_clock_test.cpp
  LIBS quelmora_capture)

if(QUELMORA_LINUX)
  add_library(quelmora_virtual_mic STATIC linux/virtual_mic.cpp)
  target_include_directories(quelmora_virtual_mic PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(quelmora_virtual_mic PRIVATE
    QUELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

  # Tests that play into the shared virtual microphone hold it alone while they run.
  quelmora_test(pulse_capture_tests
    SOURCES linux/pulse_capture_test.cpp
    LIBS quelmora_pulse quelmora_virtual_mic quelmora_test_support
    PROPERTIES RESOURCE_LOCK virtual_mic TIMEOUT 120)

  # No server, and a server killed and started again: run alone.
  quelmora_test(pulse_capture_recovery_tests
    SOURCES linux/pulse_capture_recovery_test.cpp
    LIBS quelmora_pulse quelmora_virtual_mic
    PROPERTIES RUN_SERIAL TRUE TIMEOUT 120)
  # Both once more on PipeWire's pulse server, with microphones of their own.
  # PipeWire's graph runs at 48 kHz: the clip comes back resampled, not bit for bit. It lets a
  # stream record from a source that does not exist (it waits for one), so the open cannot fail.
  gtest_discover_tests(pulse_capture_tests TEST_PREFIX pipewire. DISCOVERY_TIMEOUT 60
    TEST_FILTER "-*BitExact*"
    PROPERTIES TIMEOUT 120 ENVIRONMENT QUELMORA_TEST_SOUND_SERVER=pipewire
               ENVIRONMENT_MODIFICATION PULSE_SERVER=unset:)
  gtest_discover_tests(pulse_capture_recovery_tests TEST_PREFIX pipewire. DISCOVERY_TIMEOUT 60
    TEST_FILTER "PulseCaptureRecoveryTest.*"
    PROPERTIES RUN_SERIAL TRUE TIMEOUT 120 ENVIRONMENT QUELMORA_TEST_SOUND_SERVER=pipewire)
endif()
