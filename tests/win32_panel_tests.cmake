# The Win32 view of the panel under wine, on a private X server with a tray: the whole test
# program runs in one wine start.
if(TARGET quelmora_panel_win32)
  add_executable(win32_panel_view_test win32/win32_panel_view_test.cpp
                                       $<TARGET_OBJECTS:quelmora_panel_win32_resources>)
  target_link_libraries(win32_panel_view_test PRIVATE quelmora_panel_win32 GTest::gtest
                                                      GTest::gtest_main)
  target_include_directories(win32_panel_view_test PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME win32_panel_view
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32/wine_gui_run.sh
                   ${CMAKE_BINARY_DIR}/wine-prefix $<TARGET_FILE:win32_panel_view_test>)
  set_tests_properties(win32_panel_view PROPERTIES RUN_SERIAL TRUE TIMEOUT 120)
endif()
