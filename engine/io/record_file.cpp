#include "io/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace vorel::io {

namespace {

constexpr long long ns_per_second = 1000000000LL;
constexpr long long fine_time_tick_ns = 50000000LL;     // 50 ms: well above a kernel clock tick
constexpr long long coarse_time_tick_ns = 2000000000LL;  // 2 s: the coarsest file times kept

// The first opening gets 1, which leaves 0 for an object that has opened nothing yet.
std::uint64_t next_opening() {
  static std::uint64_t openings = 0;
  return ++openings;
}

// Byte i takes bits 8i to 8i+7: 300 in four bytes is stored as 2C 01 00 00.
void put_le(std::uint8_t* p, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t get_le(const std::uint8_t* p, int bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    // One load where the host already is little-endian (the libraries are read a lot).
    std::uint64_t v = 0;
    // A 4-byte read fills the low half of the zeroed v, so the upper half stays 0; memcpy also
    // lets p be unaligned.
    std::memcpy(&v, p, static_cast<std::size_t>(bytes));
    return v;
  }
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return v;
}

// The file's length, asked of the system once and kept until a write changes it;
// -1 when the system cannot tell.
long long file_size(std::FILE* f, long long& cached) {
  if (cached >= 0) return cached;
  struct stat st;
  if (fstat(fileno(f), &st) != 0) return -1;
  cached = static_cast<long long>(st.st_size);
  return cached;
}

}  // namespace

const char* describe(RecordStatus s) {
  switch (s) {
    case RecordStatus::ok: return "OK";
    case RecordStatus::end_of_file: return "END OF FILE";
    case RecordStatus::truncated: return "TRUNCATED RECORD";
    case RecordStatus::bad_length: return "RECORD LENGTH MISMATCH";
    case RecordStatus::io_error: return "READ ERROR";
  }
  return "READ ERROR";
}

RecordFile::~RecordFile() { close(); }

bool RecordFile::open_replace(const std::string& path) {
  close();
  size_ = -1;
  // What "w+b" does, but a file that is empty already is not truncated again: the
  // truncation costs the file system more than the open itself.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0666);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || (st.st_size != 0 && ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return false;
  }
  // fdopen does not truncate, even with a "w" mode, so it is the ftruncate above that empties the
  // file.
  file_ = fdopen(fd, "w+b");
  if (!file_) {
    ::close(fd);
    return false;
  }
  path_ = path;
  opening_ = next_opening();
  return true;
}

bool RecordFile::open_update(const std::string& path) {
  close();
  size_ = -1;
  file_ = std::fopen(path.c_str(), "r+b");
  // Only a missing file is created. After any other failure, such as a refused permission, "w+b"
  // is not tried, since it would empty a file that exists.
  if (!file_ && errno == ENOENT) file_ = std::fopen(path.c_str(), "w+b");
  if (file_) path_ = path, opening_ = next_opening();
  return file_ != nullptr;
}

void RecordFile::close() {
  if (!file_) return;
  if (truncate_pending_) {
    // The record written last ends the file.
    std::fflush(file_);
    // Taken after the flush, this is the end of the last record. A 100-byte file rewound and given
    // one 12-byte record is cut to 4 + 12 + 4 = 20 bytes.
    const off_t pos = ftello(file_);
    if (pos >= 0 && ftruncate(fileno(file_), pos) != 0) {
      // Nothing to do about it: the records written are in place either way.
    }
    truncate_pending_ = false;
  }
  std::fclose(file_);
  file_ = nullptr;
  path_.clear();
}

// Cuts the file after the record written last, before the position moves or a read starts.
static bool settle(std::FILE* f, bool& pending) {
  if (!pending) return true;
  // Cleared before the attempt, so a cut that fails is reported once and not tried again.
  pending = false;
  if (std::fflush(f) != 0) return false;
  const off_t pos = ftello(f);
  if (pos < 0) return false;
  if (ftruncate(fileno(f), pos) != 0) return false;
  return fseeko(f, pos, SEEK_SET) == 0;
}

void RecordFile::rewind() {
  if (!file_) return;
  // This must come before the seek: the cut is made at the current position, and at position 0 it
  // would empty the file.
  settle(file_, truncate_pending_);
  std::clearerr(file_);
  fseeko(file_, 0, SEEK_SET);
}

FileStamp RecordFile::stamp() {
  FileStamp s;
  if (!file_) return s;
  struct stat st;
  if (fstat(fileno(file_), &st) != 0) return s;
  s.device = static_cast<unsigned long long>(st.st_dev);
  s.inode = static_cast<unsigned long long>(st.st_ino);
  s.size = static_cast<long long>(st.st_size);
  s.modified_ns = static_cast<long long>(st.st_mtim.tv_sec) * ns_per_second + st.st_mtim.tv_nsec;
  s.changed_ns = static_cast<long long>(st.st_ctim.tv_sec) * ns_per_second + st.st_ctim.tv_nsec;
  // File times come from a coarse clock: a change within one of its ticks of the last
  // may leave size and times as they are. Times with a fraction of a second come from
  // the kernel's clock, whose tick is a few milliseconds; whole seconds may be the
  // resolution of the file system, which can be two.
  const bool fine = s.modified_ns % ns_per_second != 0 || s.changed_ns % ns_per_second != 0;
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) == 0) {
    const long long now_ns = static_cast<long long>(now.tv_sec) * ns_per_second + now.tv_nsec;
    const long long latest = s.modified_ns > s.changed_ns ? s.modified_ns : s.changed_ns;
    s.settled = now_ns - latest > (fine ? fine_time_tick_ns : coarse_time_tick_ns);
  }
  return s;
}

bool RecordFile::read_image(std::vector<std::uint8_t>& image) {
  if (!file_) return false;
  if (!settle(file_, truncate_pending_)) return false;
  // pread reads the descriptor and bypasses the stream, so bytes still buffered must reach the
  // file first.
  if (std::fflush(file_) != 0) return false;
  size_ = -1;
  const long long length = file_size(file_, size_);
  if (length < 0) return false;
  image.resize(static_cast<std::size_t>(length));
  std::size_t got = 0;
  while (got < image.size()) {
    const ssize_t n = pread(fileno(file_), image.data() + got, image.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 means that the file became shorter after it was measured, and the image would
    // be incomplete.
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  rewind();
  return true;
}

bool RecordFile::write(std::span<const std::uint8_t> record) {
  if (!file_) return false;
  // The length word has 32 bits, so a longer record could not be framed.
  if (record.size() > 0xFFFFFFFFu) return false;
  // A stream that was read must be positioned before it is written.
  if (!truncate_pending_ && fseeko(file_, 0, SEEK_CUR) != 0) return false;
  // Set before the first byte goes out, so that the cut and a fresh size query follow even when an
  // fwrite below fails.
  truncate_pending_ = true;
  size_ = -1;
  ++writes_;
  std::uint8_t len[4];
  put_le(len, record.size(), 4);
  if (std::fwrite(len, 1, 4, file_) != 4) return false;
  if (!record.empty() && std::fwrite(record.data(), 1, record.size(), file_) != record.size()) return false;
  return std::fwrite(len, 1, 4, file_) == 4;
}

namespace {

// Reads the record at the current position into body (whose size is the record's
// length on success). expected < 0: any length up to max_length.
RecordStatus read_record(std::FILE* f, long long& size, std::vector<std::uint8_t>& body, long long expected,
                         std::size_t max_length) {
  // Kept so that each failure below can put the stream back before the record.
  const off_t start = ftello(f);
  if (start < 0) return RecordStatus::io_error;
  auto fail = [&](RecordStatus s) {
    std::clearerr(f);
    fseeko(f, start, SEEK_SET);
    return s;
  };
  const long long length = file_size(f, size);
  if (length < 0) return fail(RecordStatus::io_error);
  const long long left = length > start ? length - static_cast<long long>(start) : 0;
  if (left == 0) return fail(RecordStatus::end_of_file);
  if (left < 4) return fail(RecordStatus::truncated);

  std::uint8_t word[4];
  if (std::fread(word, 1, 4, f) != 4) return fail(RecordStatus::io_error);
  const std::uint64_t n = get_le(word, 4);
  // The length word is trusted only as far as the file bears it out.
  if (n > static_cast<std::uint64_t>(left - 4)) return fail(RecordStatus::truncated);
  // With 20 bytes left, n = 12 just fits, while n = 13 leaves 16 - 13 = 3 bytes, too few for the
  // closing word. The test above keeps this subtraction from wrapping.
  if (static_cast<std::uint64_t>(left - 4) - n < 4) return fail(RecordStatus::truncated);
  // Checked after the fit, so a length that overruns the file is reported as truncated and not as
  // bad_length. With an expected length, max_length plays no part.
  if (expected >= 0 ? n != static_cast<std::uint64_t>(expected) : n > max_length) return fail(RecordStatus::bad_length);

  // Sized only after the checks, so a damaged length word cannot ask for more memory than the file
  // has bytes.
  body.resize(n);
  if (n > 0 && std::fread(body.data(), 1, n, f) != n) return fail(RecordStatus::io_error);
  if (std::fread(word, 1, 4, f) != 4) return fail(RecordStatus::io_error);
  if (get_le(word, 4) != n) return fail(RecordStatus::bad_length);
  return RecordStatus::ok;
}

}  // namespace

RecordStatus next_record(std::span<const std::uint8_t> image, std::size_t& at, long long expected,
                         std::span<const std::uint8_t>& body) {
  const std::size_t length = image.size();
  // An offset past the end gives 0 here instead of a wrapped difference.
  const std::size_t left = length > at ? length - at : 0;
  if (left == 0) return RecordStatus::end_of_file;
  if (left < 4) return RecordStatus::truncated;
  const std::uint64_t n = get_le(image.data() + at, 4);
  if (n > left - 4) return RecordStatus::truncated;
  if ((left - 4) - n < 4) return RecordStatus::truncated;
  if (expected >= 0 && n != static_cast<std::uint64_t>(expected)) return RecordStatus::bad_length;
  if (get_le(image.data() + at + 4 + n, 4) != n) return RecordStatus::bad_length;
  // A view into image, not a copy: it holds only while the image's storage is neither resized nor
  // freed.
  body = image.subspan(at + 4, n);
  // Changed only on success, and by both length words too: a 12-byte record at offset 0 moves at
  // to 20.
  at += 8 + n;
  return RecordStatus::ok;
}

RecordStatus RecordFile::read(std::vector<std::uint8_t>& record, std::size_t max_length) {
  if (!file_) return RecordStatus::io_error;
  if (!settle(file_, truncate_pending_)) return RecordStatus::io_error;
  std::vector<std::uint8_t> body;
  RecordStatus s = read_record(file_, size_, body, -1, max_length);
  // Swapped in only on success, so after a failure record keeps what it held.
  if (s == RecordStatus::ok) record.swap(body);
  return s;
}

RecordStatus RecordFile::read_exact(std::span<std::uint8_t> record) {
  if (!file_) return RecordStatus::io_error;
  if (!settle(file_, truncate_pending_)) return RecordStatus::io_error;
  // The closing length word is checked after the body has been read, so the bytes wait in body_
  // and reach record only when both words agree. On success body_ has exactly record.size() bytes.
  RecordStatus s = read_record(file_, size_, body_, static_cast<long long>(record.size()), record.size());
  if (s == RecordStatus::ok && !body_.empty()) std::memcpy(record.data(), body_.data(), body_.size());
  return s;
}

RecordWriter& RecordWriter::put_int(std::int32_t v) {
  std::uint8_t b[4];
  // The unsigned type keeps the two's complement bits: -1 is stored as FF FF FF FF.
  put_le(b, static_cast<std::uint32_t>(v), 4);
  bytes_.insert(bytes_.end(), b, b + 4);
  return *this;
}

RecordWriter& RecordWriter::put_real(double v) {
  std::uint8_t b[8];
  put_le(b, std::bit_cast<std::uint64_t>(v), 8);
  bytes_.insert(bytes_.end(), b, b + 8);
  return *this;
}

// The field takes exactly width bytes: with width 4, "H2" gets two blanks and "METHANE" becomes
// "METH".
RecordWriter& RecordWriter::put_text(std::string_view v, std::size_t width) {
  const std::size_t n = v.size() < width ? v.size() : width;
  bytes_.insert(bytes_.end(), v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
  bytes_.insert(bytes_.end(), width - n, static_cast<std::uint8_t>(' '));
  return *this;
}

std::int32_t RecordReader::get_int() {
  if (remaining() < 4) {
    ok_ = false;
    // Moving to the end makes the reads of later numbers fail too, where a shorter field might
    // otherwise be taken from the wrong bytes. Since ok_ is not set back, one look at ok() after
    // the last field is enough.
    pos_ = record_.size();
    return 0;
  }
  const auto v = static_cast<std::uint32_t>(get_le(record_.data() + pos_, 4));
  pos_ += 4;
  return static_cast<std::int32_t>(v);
}

double RecordReader::get_real() {
  if (remaining() < 8) {
    ok_ = false;
    pos_ = record_.size();
    return 0.0;
  }
  const double v = std::bit_cast<double>(get_le(record_.data() + pos_, 8));
  pos_ += 8;
  return v;
}

void RecordReader::get_text(char* out, std::size_t width) {
  if (remaining() < width) {
    ok_ = false;
    pos_ = record_.size();
    if (out && width > 0) std::memset(out, ' ', width);
    return;
  }
  // With out null the field is skipped: nothing is copied, but the position still moves on.
  if (out && width > 0) std::memcpy(out, record_.data() + pos_, width);
  pos_ += width;
}

}  // namespace vorel::io
