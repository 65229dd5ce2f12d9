#include "harness.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "io/console.h"
#include "run/py_vorel.h"
#include "run/setinpline.h"
#include "state/blocks.h"
#include "state/workspace.h"

namespace vorel::fuzz {

namespace {

// Copies of the blocks as the engine set them up at load time.
#define VOREL_INITIAL_BLOCK(Type, block) Type block;
struct Initial {
  VOREL_STATE_BLOCKS(VOREL_INITIAL_BLOCK)
};
#undef VOREL_INITIAL_BLOCK

Initial* initial = nullptr;
std::string dir;
std::string library;

void silent(std::string_view) {}

void remove_scratch();

const char* const run_files[] = {"case.inp", "case.out", "case.plt", "temp.dat", "thermo.lib", "trans.lib"};

// The standard library as written last: left in place while the file is still that one
// (an input's ther dataset may replace it).
struct stat written_library {};
bool library_in_place = false;

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

void remove_scratch() {
  for (const char* name : run_files) std::remove((dir + name).c_str());
  rmdir(dir.c_str());
}

}  // namespace

void initialise() {
  if (initial) return;
  initial = new Initial;
#define VOREL_SAVE_BLOCK(Type, block) initial->block = block;
  VOREL_STATE_BLOCKS(VOREL_SAVE_BLOCK)
#undef VOREL_SAVE_BLOCK
  // The run's files live in memory when the system offers a memory file system: creating
  // and removing half a dozen files per input on a disk costs more than the run itself.
  char shm[] = "/dev/shm/vorel-fuzz-XXXXXX";
  char tmp[] = "/tmp/vorel-fuzz-XXXXXX";
  const char* made = mkdtemp(shm);
  if (!made) made = mkdtemp(tmp);
  if (!made) std::abort();
  dir = std::string(made) + "/";
  std::atexit(remove_scratch);
  set_console_sink(silent);
  std::ifstream f(VOREL_FUZZ_STANDARD_LIBRARY, std::ios::binary);
  library.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  if (library.empty()) std::abort();
}

void fresh_state() {
  initialise();
#define VOREL_RESTORE_BLOCK(Type, block) block = initial->block;
  VOREL_STATE_BLOCKS(VOREL_RESTORE_BLOCK)
#undef VOREL_RESTORE_BLOCK
  reset_workspace();
  struct stat now {};
  library_in_place = library_in_place && ::stat((dir + "thermo.lib").c_str(), &now) == 0 &&
                     same_file(now, written_library);
  for (const char* name : run_files)
    if (!(library_in_place && std::string_view(name) == "thermo.lib")) std::remove((dir + name).c_str());
}

void finish_input() {
  // Whatever the run allocated is freed before the fuzzer counts mallocs against frees
  // (else it runs the input twice more looking for a leak).
  reset_workspace();
}

const std::string& scratch() { return dir; }

void place_standard_library() {
  if (library_in_place) return;
  write_file("thermo.lib", library);
  library_in_place = ::stat((dir + "thermo.lib").c_str(), &written_library) == 0;
}

void write_file(const std::string& name, std::string_view bytes) {
  if (name == "thermo.lib") library_in_place = false;
  std::FILE* f = std::fopen((dir + name).c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::vector<std::string> input_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty() && lines.size() < static_cast<std::size_t>(max_input_lines)) {
    std::size_t at = text.find('\n');
    std::string_view line = text.substr(0, at);
    lines.emplace_back(line.substr(0, input_line_length));
    text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
  }
  return lines;
}

void run_buffered(const std::vector<std::string>& lines, int read_data) {
  std::string file;
  for (const std::string& l : lines) file += l + "\n";
  write_file("case.inp", file);
  kio_comm.nlinesset = 0;
  Text<input_line_length> t;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    t = lines[i];
    setinpline(static_cast<Int>(i + 1), t);
  }
  run_file(read_data);
}

void run_file(int read_data) {
  Text<prefix_length> prefix;
  Text<file_name_length> myfile;
  prefix = dir;
  myfile = "case.inp";
  py_vorel(prefix, myfile, 1, read_data);
}

}  // namespace vorel::fuzz
