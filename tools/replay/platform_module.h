// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quelmora {

// The replay's platform pieces (drawing with Qt, listening on PulseAudio) live in modules of
// their own, loaded only when an option asks for them: a plain replay then starts without
// loading the toolkit's libraries, which cost more CPU than a short recording's whole run.
// A module is looked for beside the program (the build tree) and then in the installed
// module folder. Returns the entry point, or null with the loader's reason in `error`.
void* LoadModuleEntry(const char* module, const char* entry, std::string& error);

// An entry point of a given type, or null with the reason.
template <typename Function>
struct ModuleEntry {
  Function function = nullptr;
  std::string error;
};

template <typename Function>
ModuleEntry<Function> LoadModule(const char* module, const char* entry) {
  ModuleEntry<Function> loaded;
  loaded.function = reinterpret_cast<Function>(LoadModuleEntry(module, entry, loaded.error));
  return loaded;
}

}  // namespace quelmora
