# SPDX-License-Identifier: GPL-3.0-or-later
quelmora_test(detect_core_tests
  SOURCES detection_settings_test.cpp utterance_tracker_test.cpp meter_model_test.cpp
  LIBS quelmora_detect_core)

if(QUELMORA_LINUX)
  find_package(X11 REQUIRED)
  add_library(quelmora_x11_test_support STATIC linux/xvfb_server.cpp linux/x11_test_window.cpp)
  target_include_directories(quelmora_x11_test_support PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(quelmora_x11_test_support PUBLIC X11::X11)

  quelmora_test(x11_action_output_tests
    SOURCES linux/x11_action_output_test.cpp linux/x_server_probe_test.cpp
    LIBS quelmora_x11_action quelmora_x11_test_support)

  # The virtual-device output through a pipe: no test machine has /dev/uinput.
  quelmora_test(uinput_action_output_tests
    SOURCES linux/uinput_action_output_test.cpp
    LIBS quelmora_uinput_action)
  add_test(NAME uinput_udev_rule_installed
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
            -DRULE=${PROJECT_SOURCE_DIR}/detect/output/uinput/70-quelmora-uinput.rules
            -P ${CMAKE_CURRENT_SOURCE_DIR}/linux/udev_rule_install_test.cmake)
  set_tests_properties(uinput_udev_rule_installed PROPERTIES TIMEOUT 60)
endif()
