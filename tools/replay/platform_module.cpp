// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/replay/platform_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace quelmora {
namespace {

// The folder of the running program, with its final slash.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return {};
  const std::string program(path, static_cast<size_t>(length));
  return program.substr(0, program.rfind('/') + 1);
}

}  // namespace

void* LoadModuleEntry(const char* module, const char* entry, std::string& error) {
  const std::string folder = ProgramFolder();
  const std::string file = std::string(module) + ".so";
  for (const std::string& path :
       {folder + file, folder + QUELMORA_REPLAY_MODULE_FOLDER + "/" + file}) {
    // Loaded once and never closed: the entry stays valid for the rest of the process.
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      if (void* symbol = dlsym(handle, entry)) return symbol;
      error = dlerror();
      return nullptr;
    }
    error = dlerror();
  }
  return nullptr;
}

}  // namespace quelmora
