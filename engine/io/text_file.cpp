/*
 * Reads and writes lines through one stdio stream and remembers where the line read last began, so
 * that step_back can return there. The furthest line start reached is kept separately, and a line
 * that begins beyond it is being read for the first time.
 */
#include "io/text_file.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace vorel::io {

TextFile::~TextFile() { close(); }

bool TextFile::open_read(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "rb");
  if (file_) path_ = path;
  furthest_start_ = -1;
  return file_ != nullptr;
}

bool TextFile::open_write(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "wb");
  if (file_) path_ = path;
  return file_ != nullptr;
}

void TextFile::close() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  path_.clear();
  last_line_start_ = -1;
}

bool TextFile::read_line(std::string& line) {
  if (!file_) return false;
  const long start = std::ftell(file_);
  line.clear();
  int c = 0;
  bool any = false;
  // Characters go into the line a chunk at a time: a character at a time costs more than
  // the reading itself.
  char chunk[256];
  std::size_t held = 0;
  while ((c = getc_unlocked(file_)) != EOF) {
    any = true;
    if (c == '\n') break;
    chunk[held++] = static_cast<char>(c);
    if (held == sizeof chunk) {
      line.append(chunk, held);
      held = 0;
    }
  }
  line.append(chunk, held);
  // An empty line still has its LF, which sets any; only an end or error before the first
  // character gives false.
  if (!any) {
    line.clear();
    return false;
  }
  // A last line that ends without an LF keeps its CR.
  if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
  last_line_start_ = start;
  // After a step back to a line at offset 10, 10 > 10 is false, so it counts as read before.
  first_reading_ = start > furthest_start_;
  if (first_reading_) furthest_start_ = start;
  return true;
}

void TextFile::step_back() {
  if (!file_ || last_line_start_ < 0) return;
  std::clearerr(file_);
  std::fseek(file_, last_line_start_, SEEK_SET);
  // Only one line can be stepped over: a second call before the next read does nothing.
  last_line_start_ = -1;
}

void TextFile::rewind() {
  if (!file_) return;
  std::clearerr(file_);
  std::fseek(file_, 0, SEEK_SET);
  last_line_start_ = -1;
  furthest_start_ = -1;
}

void TextFile::write_line(std::string_view line) {
  if (!file_) return;
  if (!line.empty()) std::fwrite(line.data(), 1, line.size(), file_);
  std::fputc('\n', file_);
}

void TextFile::flush() {
  if (file_) std::fflush(file_);
}

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace vorel::io
