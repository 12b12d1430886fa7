// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/replay/atomic_output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace quelmora {
namespace {

std::string Quoted(const std::string& path) {
  return "«" + path + "»";
}

// The part before the last slash, so the temporary file can sit in the target's own folder:
// "a/b.wav" gives "a", "b.wav" gives "." and "/b.wav" gives "/".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string SystemErrorText(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
      return "la carpeta no existe";
    case ENOTDIR:
      return "la ruta no es una carpeta";
    case EACCES:
    case EPERM:
      return "permiso denegado";
    case ENOSPC:
      return "no queda sitio en el disco";
    case EDQUOT:
      return "se ha llegado a la cuota de disco";
    case EROFS:
      return "el disco es de solo lectura";
    case EISDIR:
      return "es una carpeta";
    case EIO:
      return "error de entrada/salida";
    case EFBIG:
      return "el archivo es demasiado grande";
    case ENAMETOOLONG:
      return "el nombre es demasiado largo";
    default:
      return "error del sistema " + std::to_string(errorNumber);
  }
}

AtomicOutputFile::AtomicOutputFile(std::string path) : path_(std::move(path)) {}

AtomicOutputFile::~AtomicOutputFile() {
  Discard();
}

// Callable in any state: fd_ is -1 when nothing is open and temporary_ is empty when there is no
// file to remove, so a repeated call does nothing.
void AtomicOutputFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

bool AtomicOutputFile::Open(std::string& error) {
  Discard();
  // Hidden, beside the target, named after it.
  std::string pattern = FolderOf(path_) + "/." + NameOf(path_) + ".XXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "no se puede escribir " + Quoted(path_) + ": " + SystemErrorText(errno);
    return false;
  }
  fd_ = fd;
  // mkostemp has replaced the X's in place, so pattern now holds the real name that Commit renames
  // or Discard unlinks.
  temporary_ = pattern;
  // Readable as any new file of the user's would be.
  const mode_t mask = umask(0);
  // umask can be read only by setting it, so this second call puts the old value back.
  umask(mask);
  // mkostemp creates the file with mode 0600; with a mask of 022 this makes it 0644.
  fchmod(fd_, 0666 & ~mask);
  return true;
}

// write may take only part of the data, so the loop advances until nothing is left. After a
// failure the temporary file stays until Discard runs.
bool AtomicOutputFile::Write(const void* data, size_t size, std::string& error) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd_, at, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that returns 0 sets no errno, so it is reported as a full disk.
      error = WriteError(written < 0 ? errno : ENOSPC);
      return false;
    }
    at += written;
    size -= size_t(written);
  }
  return true;
}

// Space open to unprivileged users on the file system holding the temporary file, or -1 when no
// file is open or the query fails.
long long AtomicOutputFile::FreeBytes() const {
  struct statvfs status {};
  if (fd_ < 0 || fstatvfs(fd_, &status) != 0) return -1;
  return static_cast<long long>(status.f_bavail) * static_cast<long long>(status.f_frsize);
}

bool AtomicOutputFile::Commit(std::string& error) {
  if (fd_ < 0) {
    error = "no se puede escribir " + Quoted(path_);
    return false;
  }
  // A full disk may show only here, when the data is written out.
  if (fsync(fd_) != 0) {
    error = WriteError(errno);
    Discard();
    return false;
  }
  // fd_ is cleared before close, so the Discard on a failure below cannot close the same
  // descriptor twice.
  const int fd = std::exchange(fd_, -1);
  if (close(fd) != 0) {
    error = WriteError(errno);
    Discard();
    return false;
  }
  // Both names are in one folder, so rename replaces any existing target in a single step, and
  // readers see the old file or the complete new one.
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    error = WriteError(errno);
    Discard();
    return false;
  }
  // The temporary name no longer exists; emptying it keeps the destructor from trying to unlink
  // it.
  temporary_.clear();
  // The new name itself reaches the disk with the folder.
  const int folder = open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The target is already in place, so a failure here does not change the result.
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
}

std::string AtomicOutputFile::WriteError(int errorNumber) const {
  return "no se pudo escribir " + Quoted(path_) + ": " + SystemErrorText(errorNumber);
}

}  // namespace quelmora
