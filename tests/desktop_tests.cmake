# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts in place for the desktop: the icon files, then the whole tree in
# a scratch prefix, validated as desktops and software centres read it.
if(QUELMORA_LINUX)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  quelmora_test(icon_export_tests
    SOURCES linux/icon_export_test.cpp
    LIBS quelmora_resources Qt6::Gui)
  target_compile_definitions(icon_export_tests
    PRIVATE QUELMORA_ICON_EXPORT="$<TARGET_FILE:quelmora-icon-export>")
  add_dependencies(icon_export_tests quelmora-icon-export)

  add_test(NAME install_tree
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/linux/install_tree_test.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(install_tree PROPERTIES TIMEOUT 120)

  # Installs the Debian package into this machine, runs the installed program end to end,
  # and removes it: one machine-wide lock keeps two of these from meeting.
  add_test(NAME package_install
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/linux/package_install_test.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(package_install PROPERTIES RUN_SERIAL TRUE TIMEOUT 1200 SKIP_RETURN_CODE 77)
endif()
