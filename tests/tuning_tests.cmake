# SPDX-License-Identifier: GPL-3.0-or-later
# "Ajuste de Quelmora": its pages with a fake window and microphone, the live recorder on a
# scripted device and the safe save; then the real window on a private X server and the
# virtual microphone, driven by keyboard and read through the accessibility bus.
if(QUELMORA_LINUX)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  add_executable(tuning_screenshot linux/tuning_screenshot.cpp)
  target_link_libraries(tuning_screenshot PRIVATE Qt6::Gui)
endif()

if(QUELMORA_LINUX)
  quelmora_test(tuning_unit_tests
    SOURCES linux/tuning_flow_test.cpp linux/tuning_recording_writer_test.cpp
            linux/tuning_live_recorder_test.cpp
    LIBS quelmora_tuning quelmora_virtual_mic PkgConfig::SNDFILE
    PROPERTIES TIMEOUT 60)
  target_compile_definitions(tuning_unit_tests PRIVATE
    QUELMORA_TUNING_CLIPS="${replay_tuning_clips}")
  add_dependencies(tuning_unit_tests replay_tuning_clips)
endif()

# The window itself, on its own X server, session bus and virtual microphone, in a network
# namespace of its own; it also leaves a screenshot of the result page in the build tree (the
# README's docs/tuning-window.png is one).
if(QUELMORA_LINUX)
  # Only the network namespace as root; a user namespace mapping the user to itself otherwise;
  # none where the machine allows neither (the window then holds the machine's own name).
  execute_process(COMMAND unshare --net true RESULT_VARIABLE tuning_network_as_root
                  OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND unshare --net --map-current-user true
                  RESULT_VARIABLE tuning_network_as_user OUTPUT_QUIET ERROR_QUIET)
  set(tuning_network)
  if(tuning_network_as_root EQUAL 0)
    set(tuning_network unshare --net)
  elseif(tuning_network_as_user EQUAL 0)
    set(tuning_network unshare --net --map-current-user)
  endif()
  add_test(NAME tuning_window
    COMMAND ${tuning_network} /usr/bin/python3
            ${CMAKE_CURRENT_SOURCE_DIR}/linux/tuning_window_test.py $<TARGET_FILE:quelmora-ajuste>
            $<TARGET_FILE:quelmora-replay> $<TARGET_FILE:tuning_screenshot>
            ${replay_tuning_clips} ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(tuning_window PROPERTIES RUN_SERIAL TRUE TIMEOUT 120)
  add_custom_target(tuning_window_test_files ALL
    DEPENDS quelmora-ajuste quelmora-replay tuning_screenshot replay_tuning_clips)
endif()
