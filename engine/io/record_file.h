// Sequential binary record files ("thermo.lib", "trans.lib", "temp.dat"): every record is
// framed by its byte length as a 4-byte little-endian unsigned integer written before
// and after it. Integers inside are 4-byte little-endian, reals 8-byte little-endian
// IEEE binary64, text single-byte, all packed without gaps.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorel::io {

enum class RecordStatus {
  ok,
  end_of_file,  // no record left: the file ends cleanly at a record boundary
  truncated,    // the file ends inside a length word or inside the record
  bad_length,   // the record is not of the expected length, or its two length words disagree
  io_error,     // the file is not open or the system refused the read
};

// Short text naming a status, for messages ("TRUNCATED RECORD" and so on).
const char* describe(RecordStatus s);

// What the system says of an open file: which file it is, its length and the times of
// its last change. Two equal stamps of one file name the same contents, unless the file
// was written again within the resolution of the file times (see `settled`).
struct FileStamp {
  unsigned long long device = 0, inode = 0;
  long long size = -1;
  long long modified_ns = 0, changed_ns = 0;  // modification and status-change times
  bool settled = false;  // the last change lies well before the stamp was taken

  bool same_file(const FileStamp& o) const { return device == o.device && inode == o.inode; }
  bool same_change(const FileStamp& o) const {
    return size == o.size && modified_ns == o.modified_ns && changed_ns == o.changed_ns;
  }
};

class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  // Creates the file or empties an existing one; open for reading and writing.
  bool open_replace(const std::string& path);
  // Opens for reading and writing, creating the file when it does not exist.
  bool open_update(const std::string& path);
  void close();
  bool is_open() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }

  void rewind();
  // The stamp of the open file (size -1 when there is none or the system cannot tell).
  FileStamp stamp();
  // The whole file as it stands, records written through this object included; the
  // position is left at the start. False when it cannot be read.
  bool read_image(std::vector<std::uint8_t>& image);
  // Counts the writes through this object: a change of the count means that what was
  // read before may no longer be what the file holds (the stamp tells other changes).
  std::uint64_t writes() const { return writes_; }
  // Names this opening of the file among every opening of a record file in the process
  // (0 while none): what was checked of the file since it was opened need not be checked
  // again until it is opened anew.
  std::uint64_t opening() const { return opening_; }
  // Writes one record after the current position; it becomes the last record of the file.
  bool write(std::span<const std::uint8_t> record);
  // Reads the next record, whatever its length (at most max_length bytes).
  RecordStatus read(std::vector<std::uint8_t>& record, std::size_t max_length = 1u << 24);
  // Reads the next record, which must be exactly record.size() bytes long. On any other
  // outcome nothing is stored and the position stays before the record.
  RecordStatus read_exact(std::span<std::uint8_t> record);

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  bool truncate_pending_ = false;  // a write ended the file here
  long long size_ = -1;            // the file's length while no write changes it (-1: ask)
  std::vector<std::uint8_t> body_;  // read_exact's buffer, kept: records of one size are read by the thousand
  std::uint64_t writes_ = 0;
  std::uint64_t opening_ = 0;
};

// Takes the next record of a file image at offset at, with the checks and outcomes of
// RecordFile::read_exact (expected < 0: any length); on success body views the record and
// at moves past it, otherwise at stays.
RecordStatus next_record(std::span<const std::uint8_t> image, std::size_t& at, long long expected,
                         std::span<const std::uint8_t>& body);

// Builds one record field by field.
class RecordWriter {
 public:
  RecordWriter& put_int(std::int32_t v);
  RecordWriter& put_real(double v);
  // Text cut or blank-padded to width bytes.
  RecordWriter& put_text(std::string_view v, std::size_t width);
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  void clear() { bytes_.clear(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Takes one record apart field by field; reading past its end sets a failure instead.
class RecordReader {
 public:
  explicit RecordReader(std::span<const std::uint8_t> record) : record_(record) {}
  std::int32_t get_int();
  double get_real();
  // width bytes of text copied to out (which must hold width bytes).
  void get_text(char* out, std::size_t width);
  bool ok() const { return ok_; }
  std::size_t remaining() const { return record_.size() - pos_; }

 private:
  std::span<const std::uint8_t> record_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace vorel::io
