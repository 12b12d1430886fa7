# SPDX-License-Identifier: GPL-3.0-or-later
quelmora_test(denoise_fft_tests
  SOURCES real_fft_test.cpp real_fft_plan_test.cpp
  LIBS quelmora_denoise)

# Speech, white noise and their 10 dB mix, made with espeak-ng and sox at build time.
set(QUELMORA_SPEECH_CLIPS ${PROJECT_BINARY_DIR}/speech-clips)
set(speech_clip_files
  ${QUELMORA_SPEECH_CLIPS}/speech.raw
  ${QUELMORA_SPEECH_CLIPS}/noise.raw
  ${QUELMORA_SPEECH_CLIPS}/speech-noise.raw)
add_custom_command(OUTPUT ${speech_clip_files}
  COMMAND ${PROJECT_SOURCE_DIR}/tools/make-clips.sh speech ${QUELMORA_SPEECH_CLIPS}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/make-clips.sh
  COMMENT "Making speech clips with espeak-ng and sox")
add_custom_target(denoise_speech_clips DEPENDS ${speech_clip_files})

quelmora_test(denoise_suppressor_tests
  SOURCES suppressor_state_test.cpp suppressor_spectral_analysis_test.cpp
    suppressor_speech_presence_test.cpp suppressor_synthesis_test.cpp suppressor_test.cpp
    suppressor_golden_test.cpp suppressor_kernels_test.cpp
    eight_lane_suppressor_kernels.cpp
  LIBS quelmora_denoise quelmora_loop quelmora_test_support)
target_compile_definitions(denoise_suppressor_tests PRIVATE
  QUELMORA_SPEECH_CLIPS="${QUELMORA_SPEECH_CLIPS}")
add_dependencies(denoise_suppressor_tests denoise_speech_clips)
# suppressor_test.cpp counts allocations by replacing operator new with malloc; GCC flags
# the matching free in the inlined delete.
set_source_files_properties(suppressor_test.cpp PROPERTIES COMPILE_OPTIONS
  -Wno-mismatched-new-delete)
