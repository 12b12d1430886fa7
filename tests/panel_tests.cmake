# SPDX-License-Identifier: GPL-3.0-or-later
# The panel's behaviour and its templates: no toolkit, so they also run in the sanitizer build.
if(TARGET quelmora_panel)
  quelmora_test(panel_tests
    SOURCES control_panel_dialog_test.cpp dialog_units_test.cpp dialog_templates_test.cpp
    LIBS quelmora_panel)
endif()
