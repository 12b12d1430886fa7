# SPDX-License-Identifier: GPL-3.0-or-later
# The Qt view and the program. Widget tests run on Qt's offscreen platform, without X.
if(QUELMORA_LINUX)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  quelmora_test(qt_panel_view_tests
    SOURCES linux/qt_panel_view_test.cpp
    LIBS quelmora_panel_qt Qt6::Test
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  quelmora_test(about_dialog_tests
    SOURCES linux/about_dialog_test.cpp
    LIBS quelmora_app Qt6::Test
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)

  quelmora_test(action_output_choice_tests
    SOURCES action_output_choice_test.cpp
    LIBS quelmora_output_choice)

  # The real program on a private X server; these start servers of their own: run alone.
  # The program lets one instance per user run, through a socket in the abstract namespace,
  # which belongs to the network namespace: each of these binaries runs in a namespace of its
  # own, so that runs side by side (other build trees, the user's own session) never meet.
  set(CMAKE_CROSSCOMPILING_EMULATOR unshare --net --map-root-user)
  add_library(quelmora_program_test_support STATIC
    linux/program_process.cpp linux/x11_desktop.cpp)
  target_include_directories(quelmora_program_test_support PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(quelmora_program_test_support PUBLIC X11::X11 X11::Xtst quelmora_virtual_mic)

  quelmora_test(program_exit_tests
    SOURCES linux/program_exit_test.cpp
    LIBS quelmora_program_test_support quelmora_x11_test_support quelmora_virtual_mic
    PROPERTIES RUN_SERIAL TRUE TIMEOUT 120)
  target_compile_definitions(program_exit_tests PRIVATE QUELMORA_PROGRAM="$<TARGET_FILE:quelmora>")
  add_dependencies(program_exit_tests quelmora)

  quelmora_test(program_e2e_tests
    SOURCES linux/program_e2e_test.cpp
    LIBS quelmora_program_test_support quelmora_x11_test_support quelmora_virtual_mic
         quelmora_panel_qt
    PROPERTIES RUN_SERIAL TRUE TIMEOUT 180)
  target_compile_definitions(program_e2e_tests PRIVATE QUELMORA_PROGRAM="$<TARGET_FILE:quelmora>")
  add_dependencies(program_e2e_tests quelmora)

  quelmora_test(program_window_manager_tests
    SOURCES linux/program_window_manager_test.cpp
    LIBS quelmora_program_test_support quelmora_x11_test_support quelmora_virtual_mic
         quelmora_panel_qt
    PROPERTIES RUN_SERIAL TRUE TIMEOUT 120)
  target_compile_definitions(program_window_manager_tests PRIVATE
                             QUELMORA_PROGRAM="$<TARGET_FILE:quelmora>")
  add_dependencies(program_window_manager_tests quelmora)

  # The program stalled and resumed, on one continuous microphone stream.
  quelmora_test(program_stall_tests
    SOURCES linux/program_stall_test.cpp
    LIBS quelmora_program_test_support quelmora_x11_test_support quelmora_virtual_mic
    PROPERTIES RUN_SERIAL TRUE TIMEOUT 180)
  target_compile_definitions(program_stall_tests PRIVATE QUELMORA_PROGRAM="$<TARGET_FILE:quelmora>")
  add_dependencies(program_stall_tests quelmora)

  # The cases that hear sound once more on PipeWire's pulse server (tools/virtual-mic.sh starts
  # PipeWire, WirePlumber and pipewire-pulse for them).
  gtest_discover_tests(program_e2e_tests TEST_PREFIX pipewire. DISCOVERY_TIMEOUT 60
    TEST_FILTER "*SpokenPa*:*Stalled*"
    PROPERTIES RUN_SERIAL TRUE TIMEOUT 180 ENVIRONMENT QUELMORA_TEST_SOUND_SERVER=pipewire)
  gtest_discover_tests(program_stall_tests TEST_PREFIX pipewire. DISCOVERY_TIMEOUT 60
    PROPERTIES RUN_SERIAL TRUE TIMEOUT 180 ENVIRONMENT QUELMORA_TEST_SOUND_SERVER=pipewire)

  # The program on a headless Weston with XWayland: a Wayland session without a GPU.
  quelmora_test(wayland_session_tests
    SOURCES linux/wayland_session_test.cpp linux/weston_server.cpp
    LIBS quelmora_program_test_support quelmora_virtual_mic quelmora_x11_action
    PROPERTIES RUN_SERIAL TRUE TIMEOUT 120)
  target_compile_definitions(wayland_session_tests PRIVATE QUELMORA_PROGRAM="$<TARGET_FILE:quelmora>")
  add_dependencies(wayland_session_tests quelmora)

  unset(CMAKE_CROSSCOMPILING_EMULATOR)
endif()
