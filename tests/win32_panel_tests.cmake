# SPDX-License-Identifier: GPL-3.0-or-later
# The Win32 view of the panel under wine, on a private X server with a tray: the whole test
# program runs in one wine start.
if(TARGET quelmora_panel_win32)
  add_executable(win32_panel_view_test win32/win32_panel_view_test.cpp
                                       $<TARGET_OBJECTS:quelmora_panel_win32_resources>)
  target_link_libraries(win32_panel_view_test PRIVATE quelmora_panel_win32 GTest::gtest
                                                      GTest::gtest_main oleacc ole32 oleaut32
                                                      uuid)
  target_include_directories(win32_panel_view_test PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME win32_panel_view
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32/wine_gui_run.sh
                   ${CMAKE_BINARY_DIR}/wine-prefix $<TARGET_FILE:win32_panel_view_test>)
  set_tests_properties(win32_panel_view PROPERTIES RUN_SERIAL TRUE TIMEOUT 120)
endif()

# The installed program end to end: it needs the installer, the receiver window and the clips.
if(TARGET quelmora_panel_win32 AND TARGET installer)
  add_executable(panel_probe win32/panel_probe.cpp)
  foreach(mode installed no-audio)
    add_test(NAME wine_program_${mode}
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32/program_e2e_test.sh ${mode}
                     ${CMAKE_BINARY_DIR}/wine-prefix ${CMAKE_CURRENT_BINARY_DIR}
                     ${CMAKE_BINARY_DIR}/Quelmora-Setup-${PROJECT_VERSION}.exe
                     ${CMAKE_BINARY_DIR}/clips)
    set_tests_properties(wine_program_${mode} PROPERTIES RUN_SERIAL TRUE TIMEOUT 180)
  endforeach()
  set_tests_properties(wine_program_installed PROPERTIES FIXTURES_REQUIRED speech_clips)
endif()
