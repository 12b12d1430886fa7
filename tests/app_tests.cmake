# The Qt view and the program. Widget tests run on Qt's offscreen platform, without X.
if(QUELMORA_PLATFORM)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  quelmora_test(qt_panel_view_tests
    SOURCES qt_panel_view_test.cpp
    LIBS quelmora_panel_qt Qt6::Test
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  quelmora_test(about_dialog_tests
    SOURCES about_dialog_test.cpp
    LIBS quelmora_app Qt6::Test
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
