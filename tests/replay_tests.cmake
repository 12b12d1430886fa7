# SPDX-License-Identifier: GPL-3.0-or-later
quelmora_test(replay_unit_tests
  SOURCES replay_options_test.cpp replay_audio_file_test.cpp replay_report_test.cpp
  LIBS quelmora_replay_io PkgConfig::SNDFILE)

# The built binary on generated clips: a padded "pa", and speech with noise.
set(replay_clip_script ${PROJECT_SOURCE_DIR}/tools/make-clips.sh)
set(replay_pa_clip ${CMAKE_CURRENT_BINARY_DIR}/replay_pa.wav)
set(replay_speech_clip ${CMAKE_CURRENT_BINARY_DIR}/replay_speech_noise.wav)
add_custom_command(OUTPUT ${replay_pa_clip}
  COMMAND ${replay_clip_script} say ${replay_pa_clip} pa 0.5
  DEPENDS ${replay_clip_script} VERBATIM)
add_custom_command(OUTPUT ${replay_speech_clip}
  COMMAND ${replay_clip_script} say ${replay_speech_clip}
          "pa. ta. ka. uno, dos, tres. Hola, esto es una prueba de la herramienta. sí. no. pa. pa. clic. Abre el menú. Cierra la ventana. cuatro, cinco, seis, siete, ocho. ta. ka."
          0.5 0.005
  DEPENDS ${replay_clip_script} VERBATIM)
add_custom_target(replay_clips DEPENDS ${replay_pa_clip} ${replay_speech_clip})

quelmora_test(replay_cli_tests SOURCES replay_cli_test.cpp LIBS PkgConfig::SNDFILE)
target_compile_definitions(replay_cli_tests PRIVATE
  QUELMORA_REPLAY_BINARY="$<TARGET_FILE:quelmora-replay>"
  QUELMORA_REPLAY_CLIP="${replay_pa_clip}"
  QUELMORA_REPLAY_SPEECH_CLIP="${replay_speech_clip}"
  QUELMORA_REPLAY_SANITIZED=$<BOOL:${QUELMORA_SANITIZE}>)
add_dependencies(replay_cli_tests quelmora-replay replay_clips)

# The normal build against the sanitizer build beside it (build -> build-asan).
if(NOT QUELMORA_SANITIZE)
  set(QUELMORA_REPLAY_PEER "${CMAKE_BINARY_DIR}-asan/tools/quelmora-replay"
      CACHE FILEPATH "quelmora-replay of the sanitizer build, compared with this one")
  add_test(NAME replay_matches_sanitizer_build
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/replay_builds_test.sh
            $<TARGET_FILE:quelmora-replay> ${QUELMORA_REPLAY_PEER} ${replay_speech_clip})
  set_tests_properties(replay_matches_sanitizer_build PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()

# The tuning tools: options and the picture's columns; the suggestion on recordings made as
# the README says (the room, then syllables) in white, pink and brown noise; listening on the
# virtual microphone and the picture itself where the platform pieces are built.
quelmora_test(replay_tuning_tests SOURCES replay_tuning_test.cpp LIBS quelmora_replay_run)

set(replay_tuning_clips ${CMAKE_CURRENT_BINARY_DIR}/tuning-clips)
add_custom_command(OUTPUT ${replay_tuning_clips}/clean.wav
  COMMAND ${replay_clip_script} tuning ${replay_tuning_clips}
  DEPENDS ${replay_clip_script} VERBATIM)
add_custom_target(replay_tuning_clips DEPENDS ${replay_tuning_clips}/clean.wav)
add_library(quelmora_replay_process STATIC replay_process.cpp)
target_include_directories(quelmora_replay_process PUBLIC ${PROJECT_SOURCE_DIR})

if(QUELMORA_LINUX)
  set(replay_has_platform 1)
else()
  set(replay_has_platform 0)
endif()
quelmora_test(replay_suggest_tests SOURCES replay_suggest_test.cpp LIBS quelmora_replay_process)
target_compile_definitions(replay_suggest_tests PRIVATE
  QUELMORA_REPLAY_BINARY="$<TARGET_FILE:quelmora-replay>"
  QUELMORA_TUNING_CLIPS="${replay_tuning_clips}"
  QUELMORA_REPLAY_HAS_PLATFORM=${replay_has_platform}
  QUELMORA_REPLAY_SANITIZED=$<BOOL:${QUELMORA_SANITIZE}>)
add_dependencies(replay_suggest_tests quelmora-replay replay_tuning_clips)

if(QUELMORA_LINUX)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  quelmora_test(replay_listen_plot_tests
    SOURCES linux/replay_listen_plot_test.cpp linux/replay_output_files_test.cpp
            linux/small_disk.cpp
    LIBS quelmora_replay_io quelmora_replay_process quelmora_virtual_mic Qt6::Gui
         PkgConfig::SNDFILE
    PROPERTIES RESOURCE_LOCK virtual_mic TIMEOUT 120)
  target_compile_definitions(replay_listen_plot_tests PRIVATE
    QUELMORA_REPLAY_BINARY="$<TARGET_FILE:quelmora-replay>"
    QUELMORA_TUNING_CLIPS="${replay_tuning_clips}")
  add_dependencies(replay_listen_plot_tests quelmora-replay replay_tuning_clips)
  # Once more on a PipeWire microphone of the binary's own (not the run's shared PulseAudio one).
  gtest_discover_tests(replay_listen_plot_tests TEST_PREFIX pipewire. DISCOVERY_TIMEOUT 60
    TEST_FILTER "ReplayListenTest.*"
    PROPERTIES TIMEOUT 120 ENVIRONMENT QUELMORA_TEST_SOUND_SERVER=pipewire
               ENVIRONMENT_MODIFICATION PULSE_SERVER=unset:)
endif()
