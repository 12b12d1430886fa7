// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/output/uinput/uinput_device_open.h"

#include <fcntl.h>

#include <cerrno>

#include "detect/output/uinput/uinput_file_channel.h"

namespace quelmora {

// Opens the device node, wraps its descriptor in a channel and hands back an output only if the
// virtual device was created. An open failure is reported here, with a cause picked from errno; a
// creation failure was already reported by the output's constructor, so null is returned without a
// second line.
void ReportUinputOpenFailure(int error, const char* path, std::FILE* console) {
  const char* why = "no se puede abrir";
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      why = "no existe";
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      why = "sin permiso de escritura en";
      break;
  }
  std::fprintf(console, "Dispositivo virtual no disponible: %s %s (error %d).\n", why, path, error);
  std::fflush(console);
}

std::unique_ptr<UinputActionOutput> OpenUinputActionOutput(std::FILE* console, const char* path) {
  // O_CLOEXEC keeps the descriptor out of programs this process may execute.
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    ReportUinputOpenFailure(errno, path, console);
    return nullptr;
  }
  auto output =
      std::make_unique<UinputActionOutput>(std::make_unique<UinputFileChannel>(fd), console);
  if (!output->Available()) return nullptr;
  return output;
}

}  // namespace quelmora
