// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string>

namespace quelmora::test_support {

// A console (FILE*) whose text the test reads back.
class ConsoleCapture {
 public:
  // tmpfile() gives an unnamed file that vanishes when closed.
  ConsoleCapture() : file_(std::tmpfile()) {}
  ~ConsoleCapture() { std::fclose(file_); }
  // A copy would close the same FILE twice.
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::FILE* File() const { return file_; }
  std::string Text() const {
    // A stream must be flushed or repositioned between writing and reading. Reading to the end
    // leaves later writes appending.
    std::fflush(file_);
    std::string text;
    std::rewind(file_);
    char buffer[512];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
      text.append(buffer, n);
    return text;
  }

 private:
  std::FILE* file_;
};

}  // namespace quelmora::test_support
