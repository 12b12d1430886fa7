# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows capture device and action output under wine. Each test starts its own X server
# and virtual microphone; wine windows need one wine desktop at a time: they run alone.
if(QUELMORA_WINDOWS)
  add_executable(quelmora_test_receiver win32/test_receiver.cpp)
  add_executable(fire_actions win32/fire_actions.cpp)
  target_link_libraries(fire_actions PRIVATE quelmora_win32_action)
  add_executable(wavein_listen win32/wavein_listen.cpp)
  target_link_libraries(wavein_listen PRIVATE quelmora_loop quelmora_wavein quelmora_win32_action)

  foreach(mode round-trip capture live no-server)
    add_test(NAME wine_${mode}
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32/wine_test.sh ${mode}
                     ${CMAKE_BINARY_DIR}/wine-prefix ${CMAKE_CURRENT_BINARY_DIR}
                     ${CMAKE_BINARY_DIR}/clips)
    set_tests_properties(wine_${mode} PROPERTIES RUN_SERIAL TRUE TIMEOUT 120)
  endforeach()
  set_tests_properties(wine_capture wine_live PROPERTIES FIXTURES_REQUIRED speech_clips)

  # The replay tool of this build against the Linux build's beside it (build-win -> build), on
  # the speech clips with the options the replay tests use.
  get_filename_component(build_parent ${CMAKE_BINARY_DIR} DIRECTORY)
  set(QUELMORA_LINUX_REPLAY "${build_parent}/build/tools/quelmora-replay"
      CACHE FILEPATH "quelmora-replay of the Linux build, compared with this one")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME replay_matches_linux_build
           COMMAND ${Python3_EXECUTABLE}
                   ${CMAKE_CURRENT_SOURCE_DIR}/win32/compare_replay_platforms.py
                   ${QUELMORA_LINUX_REPLAY} $<TARGET_FILE:quelmora-replay> ${CMAKE_BINARY_DIR})
  set_tests_properties(replay_matches_linux_build PROPERTIES
    FIXTURES_REQUIRED speech_clips SKIP_RETURN_CODE 77 TIMEOUT 600
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
endif()
