// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

namespace quelmora {

// A file that appears whole or not at all. It is written as a temporary file in the target's
// folder (so the rename stays on one file system) and renamed into place by Commit once its data
// is on the disk; until then, and whenever anything fails, the target is left as it was and the
// temporary file is removed when the object goes. Errors are one Spanish line naming the
// target.
class AtomicOutputFile {
 public:
  explicit AtomicOutputFile(std::string path);
  ~AtomicOutputFile();
  AtomicOutputFile(const AtomicOutputFile&) = delete;
  AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

  // Creates the temporary file: the folder exists and can be written. False with `error` set.
  bool Open(std::string& error);
  // The temporary file's descriptor for writers of their own (libsndfile, Qt), -1 until Open.
  int Descriptor() const { return fd_; }
  const std::string& Path() const { return path_; }

  // Writes all of `data` at the current offset.
  bool Write(const void* data, size_t size, std::string& error);
  // Free space in the folder, in bytes; -1 when it cannot be told.
  long long FreeBytes() const;
  // Flushes the data to the disk, closes the file, renames it over the target and flushes the
  // folder. False with `error` set (the temporary file then goes).
  bool Commit(std::string& error);

  // What went wrong writing the target, for errors found by the writer (errno's value).
  std::string WriteError(int errorNumber) const;

 private:
  void Discard();

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
};

// The error number in Spanish ("no queda sitio en el disco", ...).
std::string SystemErrorText(int errorNumber);

}  // namespace quelmora
