// Sequential text files: lines read and written in order, rewind, and stepping back over
// the line just read (the input reader pushes a line back).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vorel::io {

class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();

  bool open_read(const std::string& path);
  // Creates the file or replaces an existing one.
  bool open_write(const std::string& path);
  void close();
  bool is_open() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }

  // Reads the next line without its line end (a CR before the LF is dropped too).
  // False at the end of the file or on a read error.
  bool read_line(std::string& line);
  // Steps back over the line read last, so that the next read_line returns it again.
  void step_back();
  // False when the line read last was read before (after a step back): what is said of a
  // line is said once.
  bool first_reading() const { return first_reading_; }
  void rewind();
  void write_line(std::string_view line);
  void flush();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  long last_line_start_ = -1;
  long furthest_start_ = -1;  // the start of the furthest line read since the file was opened
  bool first_reading_ = true;
};

// True when path names an existing file that is not a directory.
bool file_exists(const std::string& path);

}  // namespace vorel::io
