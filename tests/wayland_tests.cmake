# SPDX-License-Identifier: GPL-3.0-or-later
# The compositor's virtual pointer and keyboard, proven on a headless sway with a native window
# of the tests' own under the pointer.
if(QUELMORA_LINUX)
  enable_language(C)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(QUELMORA_TEST_WAYLAND REQUIRED IMPORTED_TARGET wayland-client)
  pkg_get_variable(QUELMORA_WAYLAND_PROTOCOLS wayland-protocols pkgdatadir)
  if(NOT QUELMORA_WAYLAND_PROTOCOLS)
    set(QUELMORA_WAYLAND_PROTOCOLS /usr/share/wayland-protocols)
  endif()
  find_program(QUELMORA_TEST_WAYLAND_SCANNER NAMES wayland-scanner REQUIRED)
  set(xdg_shell_xml ${QUELMORA_WAYLAND_PROTOCOLS}/stable/xdg-shell/xdg-shell.xml)
  set(xdg_shell_dir ${CMAKE_CURRENT_BINARY_DIR}/xdg-shell)
  file(MAKE_DIRECTORY ${xdg_shell_dir})
  add_custom_command(
    OUTPUT ${xdg_shell_dir}/xdg-shell-client.h ${xdg_shell_dir}/xdg-shell.c
    COMMAND ${QUELMORA_TEST_WAYLAND_SCANNER} client-header ${xdg_shell_xml}
            ${xdg_shell_dir}/xdg-shell-client.h
    COMMAND ${QUELMORA_TEST_WAYLAND_SCANNER} private-code ${xdg_shell_xml}
            ${xdg_shell_dir}/xdg-shell.c
    DEPENDS ${xdg_shell_xml}
    VERBATIM)
  add_executable(wayland_test_client linux/wayland_test_client.cpp
                                     ${xdg_shell_dir}/xdg-shell-client.h ${xdg_shell_dir}/xdg-shell.c)
  target_include_directories(wayland_test_client PRIVATE ${xdg_shell_dir})
  target_link_libraries(wayland_test_client PRIVATE PkgConfig::QUELMORA_TEST_WAYLAND)

  # The desktop's notification service, the tests' own, on a private session bus.
  find_package(Qt6 REQUIRED COMPONENTS DBus)
  add_executable(notification_service linux/notification_service.cpp)
  set_target_properties(notification_service PROPERTIES AUTOMOC ON)
  target_link_libraries(notification_service PRIVATE Qt6::DBus)
endif()

if(QUELMORA_LINUX)
  # These run sway, which refuses root: in a network namespace of their own, as every program
  # test (linux/program_test_main.cpp), with the session run as an ordinary user
  # (tests/linux/test_user.h).
  quelmora_test(sway_session_tests
    SOURCES linux/sway_session_test.cpp linux/sway_server.cpp linux/test_user.cpp
    LIBS quelmora_program_test_support quelmora_virtual_mic quelmora_wayland_action
         quelmora_panel_qt
    PROPERTIES RUN_SERIAL TRUE TIMEOUT 120)
  target_compile_definitions(sway_session_tests PRIVATE
                             QUELMORA_PROGRAM="$<TARGET_FILE:quelmora>"
                             QUELMORA_WAYLAND_TEST_CLIENT="$<TARGET_FILE:wayland_test_client>")
  add_dependencies(sway_session_tests quelmora wayland_test_client)
endif()

if(QUELMORA_LINUX)
  # The program on Weston, which offers neither protocol: the desktop notice goes to a service
  # of the tests' own, and an X window of the tests' own shows that no click lands in it.
  target_compile_definitions(wayland_session_tests PRIVATE
                             QUELMORA_NOTIFICATION_SERVICE="$<TARGET_FILE:notification_service>")
  target_link_libraries(wayland_session_tests PRIVATE quelmora_x11_test_support)
  add_dependencies(wayland_session_tests notification_service)
endif()
if(QUELMORA_LINUX)
  target_link_libraries(wayland_session_tests PRIVATE quelmora_panel_qt)
endif()
