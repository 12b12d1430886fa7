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
  # which belongs to the network namespace: each of these binaries enters a namespace of its
  # own as it starts (linux/program_test_main.cpp), so that runs side by side (other build
  # trees, the user's own session) never meet. Where no namespace can be made they still run,
  # holding the machine's one-instance name one at a time.
  execute_process(COMMAND unshare --net true RESULT_VARIABLE network_as_root
                  OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND unshare --net --map-current-user true RESULT_VARIABLE network_as_user
                  OUTPUT_QUIET ERROR_QUIET)
  if(NOT network_as_root EQUAL 0 AND NOT network_as_user EQUAL 0)
    message(STATUS "No network namespace can be made here: the tests that start Quelmora run "
                   "one at a time in the machine's own, and meet any Quelmora already running")
  endif()
  # Its main is linked before the one in GoogleTest's archive, which is then left out.
  add_library(quelmora_program_test_support STATIC
    linux/program_process.cpp linux/x11_desktop.cpp linux/other_user_socket.cpp
    linux/private_network.cpp linux/program_test_main.cpp)
  target_include_directories(quelmora_program_test_support PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(quelmora_program_test_support PUBLIC X11::X11 X11::Xtst quelmora_virtual_mic
                                                      GTest::gtest)

  quelmora_test(program_exit_tests
    SOURCES linux/program_exit_test.cpp
    LIBS quelmora_program_test_support quelmora_x11_test_support quelmora_virtual_mic
    PROPERTIES RUN_SERIAL TRUE RESOURCE_LOCK quelmora_instance_name TIMEOUT 120)
  target_compile_definitions(program_exit_tests PRIVATE QUELMORA_PROGRAM="$<TARGET_FILE:quelmora>")
  add_dependencies(program_exit_tests quelmora)

  quelmora_test(program_e2e_tests
    SOURCES linux/program_e2e_test.cpp
    LIBS quelmora_program_test_support quelmora_x11_test_support quelmora_virtual_mic
         quelmora_panel_qt
    PROPERTIES RUN_SERIAL TRUE RESOURCE_LOCK quelmora_instance_name TIMEOUT 180)
  target_compile_definitions(program_e2e_tests PRIVATE QUELMORA_PROGRAM="$<TARGET_FILE:quelmora>")
  add_dependencies(program_e2e_tests quelmora)

  quelmora_test(program_window_manager_tests
    SOURCES linux/program_window_manager_test.cpp
    LIBS quelmora_program_test_support quelmora_x11_test_support quelmora_virtual_mic
         quelmora_panel_qt
    PROPERTIES RUN_SERIAL TRUE RESOURCE_LOCK quelmora_instance_name TIMEOUT 120)
  target_compile_definitions(program_window_manager_tests PRIVATE
                             QUELMORA_PROGRAM="$<TARGET_FILE:quelmora>")
  add_dependencies(program_window_manager_tests quelmora)

  # Every tray menu item by mouse and by keyboard on an XEmbed notification area.
  quelmora_test(program_tray_menu_tests
    SOURCES linux/program_tray_menu_test.cpp
    LIBS quelmora_program_test_support quelmora_x11_test_support quelmora_virtual_mic
         quelmora_panel_qt
    PROPERTIES RUN_SERIAL TRUE RESOURCE_LOCK quelmora_instance_name TIMEOUT 120)
  target_compile_definitions(program_tray_menu_tests PRIVATE
                             QUELMORA_PROGRAM="$<TARGET_FILE:quelmora>")
  add_dependencies(program_tray_menu_tests quelmora)

  # The panel through the accessibility bus (AT-SPI) and the keyboard, as a screen-reader user
  # meets it, and every tray menu item on a StatusNotifier host of the tests' own (D-Bus,
  # dbusmenu): X server, buses and microphone of their own, in a network namespace of their own
  # where one can be made.
  if(network_as_root EQUAL 0)
    set(private_network unshare --net)
  elseif(network_as_user EQUAL 0)
    set(private_network unshare --net --map-current-user)
  else()
    set(private_network)
  endif()
  foreach(script panel_accessibility tray_status_notifier)
    add_test(NAME ${script}
             COMMAND ${private_network} /usr/bin/python3
                     ${CMAKE_CURRENT_SOURCE_DIR}/linux/a11y/${script}_test.py
                     $<TARGET_FILE:quelmora>)
    set_tests_properties(${script} PROPERTIES RUN_SERIAL TRUE
                         RESOURCE_LOCK quelmora_instance_name TIMEOUT 180)
  endforeach()

  # The program stalled and resumed, on one continuous microphone stream.
  quelmora_test(program_stall_tests
    SOURCES linux/program_stall_test.cpp
    LIBS quelmora_program_test_support quelmora_x11_test_support quelmora_virtual_mic
    PROPERTIES RUN_SERIAL TRUE RESOURCE_LOCK quelmora_instance_name TIMEOUT 180)
  target_compile_definitions(program_stall_tests PRIVATE QUELMORA_PROGRAM="$<TARGET_FILE:quelmora>")
  add_dependencies(program_stall_tests quelmora)

  # The cases that hear sound once more on PipeWire's pulse server (tools/virtual-mic.sh starts
  # PipeWire, WirePlumber and pipewire-pulse for them).
  gtest_discover_tests(program_e2e_tests TEST_PREFIX pipewire. DISCOVERY_TIMEOUT 60
    TEST_FILTER "*SpokenPa*:*Stalled*"
    PROPERTIES RUN_SERIAL TRUE RESOURCE_LOCK quelmora_instance_name TIMEOUT 180 ENVIRONMENT QUELMORA_TEST_SOUND_SERVER=pipewire)
  gtest_discover_tests(program_stall_tests TEST_PREFIX pipewire. DISCOVERY_TIMEOUT 60
    PROPERTIES RUN_SERIAL TRUE RESOURCE_LOCK quelmora_instance_name TIMEOUT 180 ENVIRONMENT QUELMORA_TEST_SOUND_SERVER=pipewire)

  # The program on a headless Weston with XWayland: a Wayland session without a GPU.
  quelmora_test(wayland_session_tests
    SOURCES linux/wayland_session_test.cpp linux/weston_server.cpp
    LIBS quelmora_program_test_support quelmora_virtual_mic quelmora_x11_action
    PROPERTIES RUN_SERIAL TRUE RESOURCE_LOCK quelmora_instance_name TIMEOUT 120)
  target_compile_definitions(wayland_session_tests PRIVATE QUELMORA_PROGRAM="$<TARGET_FILE:quelmora>")
  add_dependencies(wayland_session_tests quelmora)
endif()
