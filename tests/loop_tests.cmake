# SPDX-License-Identifier: GPL-3.0-or-later
# The detection loop, alone and on speech clips.
add_test(NAME make_test_clips
         COMMAND ${PROJECT_SOURCE_DIR}/tools/make-clips.sh detection ${CMAKE_BINARY_DIR}/clips)
set_tests_properties(make_test_clips PROPERTIES FIXTURES_SETUP speech_clips TIMEOUT 120)

quelmora_test(detection_loop_tests
  SOURCES frame_level_test.cpp detection_loop_test.cpp stale_audio_test.cpp
  LIBS quelmora_loop)

quelmora_test(detection_clips_tests
  SOURCES detection_clips_test.cpp
  LIBS quelmora_loop quelmora_test_support
  PROPERTIES FIXTURES_REQUIRED speech_clips)
target_compile_definitions(detection_clips_tests PRIVATE
                           QUELMORA_CLIP_DIR="${CMAKE_BINARY_DIR}/clips")

if(QUELMORA_LINUX)
  # Plays into the shared virtual microphone: holds it alone while it runs.
  quelmora_test(live_detection_tests
    SOURCES linux/live_detection_test.cpp
    LIBS quelmora_loop quelmora_pulse quelmora_virtual_mic
    PROPERTIES RESOURCE_LOCK virtual_mic FIXTURES_REQUIRED speech_clips TIMEOUT 60)
  target_compile_definitions(live_detection_tests PRIVATE
                             QUELMORA_CLIP_DIR="${CMAKE_BINARY_DIR}/clips")
endif()

# The engine against a second implementation of it in plain Python, on the speech clips: every
# frame's stored level to the bit, the meters, the verdicts and every decision.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND AND NOT WIN32)
  set(reference_cases
      "pa.wav" "pa.wav --noise-removal off" "pa-pa.wav --double-click on"
      "hiss.wav --voiced off" "vowel.wav --limit-a 120 --limit-b 40"
      "pa-pa-noisy.wav --threshold-position 0" "hiss-noisy.wav --noise-removal off")
  set(index 0)
  foreach(case IN LISTS reference_cases)
    separate_arguments(words UNIX_COMMAND "${case}")
    list(POP_FRONT words clip)
    set(input ${CMAKE_BINARY_DIR}/clips/${clip})
    math(EXPR index "${index} + 1")
    add_test(NAME reference_model_agrees_${index}
             COMMAND ${Python3_EXECUTABLE}
                     ${PROJECT_SOURCE_DIR}/tools/reference-model/compare_with_replay.py
                     $<TARGET_FILE:quelmora-replay> ${input} ${words})
    set_tests_properties(reference_model_agrees_${index} PROPERTIES
                         FIXTURES_REQUIRED speech_clips LABELS reference TIMEOUT 300)
  endforeach()
endif()
