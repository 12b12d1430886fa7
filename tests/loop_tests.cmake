# The detection loop, alone and on speech clips.
add_test(NAME make_test_clips
         COMMAND ${PROJECT_SOURCE_DIR}/tools/make-test-clips.sh ${CMAKE_BINARY_DIR}/clips)
set_tests_properties(make_test_clips PROPERTIES FIXTURES_SETUP speech_clips)

quelmora_test(detection_loop_tests
  SOURCES frame_level_test.cpp detection_loop_test.cpp
  LIBS quelmora_loop)

quelmora_test(detection_clips_tests
  SOURCES detection_clips_test.cpp
  LIBS quelmora_loop
  PROPERTIES FIXTURES_REQUIRED speech_clips)
target_compile_definitions(detection_clips_tests PRIVATE
                           QUELMORA_CLIP_DIR="${CMAKE_BINARY_DIR}/clips")

if(QUELMORA_PLATFORM)
  # Plays into the shared virtual microphone: holds it alone while it runs.
  quelmora_test(live_detection_tests
    SOURCES live_detection_test.cpp
    LIBS quelmora_loop quelmora_pulse quelmora_virtual_mic
    PROPERTIES RESOURCE_LOCK virtual_mic FIXTURES_REQUIRED speech_clips TIMEOUT 60)
  target_compile_definitions(live_detection_tests PRIVATE
                             QUELMORA_CLIP_DIR="${CMAKE_BINARY_DIR}/clips")
endif()
