# SPDX-License-Identifier: GPL-3.0-or-later
# The uinput output on a real kernel: a Debian 12 virtual machine (QEMU, software emulation)
# whose kernel has /dev/uinput, with systemd-logind, libinput and sway. Two small programs run
# inside it, linked statically so they need nothing of the machine's libraries.
if(QUELMORA_LINUX)
  add_executable(uinput_vm_device linux/vm/uinput_vm_device.cpp)
  target_link_libraries(uinput_vm_device PRIVATE quelmora_uinput_action)
  add_executable(input_event_dump linux/vm/input_event_dump.cpp)
  foreach(guest_program uinput_vm_device input_event_dump)
    target_include_directories(${guest_program} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_options(${guest_program} PRIVATE -static)
  endforeach()

  # The first run on a machine builds the virtual machine's image (debootstrap, a few minutes)
  # into a cache outside the build folder; later runs only boot it.
  add_test(NAME uinput_vm
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/linux/vm/run-uinput-vm-test.sh
            $<TARGET_FILE:uinput_vm_device> $<TARGET_FILE:input_event_dump>
            ${PROJECT_SOURCE_DIR}/detect/output/uinput/70-quelmora-uinput.rules
            ${CMAKE_CURRENT_BINARY_DIR}/uinput-vm)
  set_tests_properties(uinput_vm PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77 PROCESSORS 2)
endif()
