# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DBUILD_DIR=... -DRULE=... -P udev_rule_install_test.cmake
# Installs the build into a scratch prefix and checks that the udev rule lands where udev reads
# it under that prefix.
set(prefix "${BUILD_DIR}/udev-rule-install-test")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
get_filename_component(name "${RULE}" NAME)
set(installed "${prefix}/lib/udev/rules.d/${name}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${RULE}" "${installed}"
                RESULT_VARIABLE differ)
file(REMOVE_RECURSE "${prefix}")
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${installed} is missing or differs from ${RULE}")
endif()
