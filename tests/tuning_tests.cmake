# SPDX-License-Identifier: GPL-3.0-or-later
# "Ajuste de Quelmora": its pages with a fake window and microphone, the live recorder on a
# scripted device and the safe save; then the real window on a private X server and the
# virtual microphone, driven by keyboard and read through the accessibility bus.
if(QUELMORA_LINUX)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  add_executable(tuning_screenshot tuning_screenshot.cpp)
  target_link_libraries(tuning_screenshot PRIVATE Qt6::Gui)
endif()
