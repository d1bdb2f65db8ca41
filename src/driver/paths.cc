#include "driver/driver.h"

#include <climits>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A file the run writes or reads, for the guard below.
struct RunFile {
  const char* role;  // as messages name it: "source", "output", ...
  const std::string* path;
  std::string canonical;
};

#ifdef _WIN32

// Windows reports no inode through stat; the volume and file index are its
// equivalent.
bool file_identity(const char* path, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE handle = CreateFileA(
      path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const BOOL ok = GetFileInformationByHandle(handle, info);
  CloseHandle(handle);
  return ok != 0;
}

// Names on Windows ignore case; the full path settles the spelling of the
// folders.
std::string full_name(const std::string& path) {
  char full[MAX_PATH * 4];
  const DWORD length =
      GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  std::string name = length > 0 && length < sizeof full ? full : path;
  for (char& c : name)
    c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

#else

constexpr int MOST_LINKS = 40;  // as the system itself follows

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string last_component(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The link's target, read as the system reads it: relative to the link's
// own folder.
bool follow_link(std::string* path) {
  char target[PATH_MAX];
  const ssize_t length = readlink(path->c_str(), target, sizeof target - 1);
  if (length <= 0) return false;
  const std::string next(target, static_cast<size_t>(length));
  *path = next[0] == '/' ? next : folder_of(*path) + "/" + next;
  return true;
}

std::string real_folder(const std::string& folder) {
  char* real = realpath(folder.c_str(), nullptr);
  if (real != nullptr) {
    const std::string name = real;
    std::free(real);
    return name;
  }
  if (!folder.empty() && folder[0] == '/') return folder;
  char here[PATH_MAX];
  if (getcwd(here, sizeof here) == nullptr) return folder;
  return std::string(here) + "/" + folder;
}

#endif

// Refuses when writing file would destroy other. A name is compared as
// well as the file, since a file that does not exist yet would otherwise be
// created as one and then read or written as the other.
void refuse_same(const RunFile& file, const RunFile& other, bool by_name) {
  if (file.path->empty() || other.path->empty()) return;
  const bool same_name = by_name && file.canonical == other.canonical;
  if (same_name || same_file(file.path->c_str(), other.path->c_str()))
    run_fail("Could not open %s file \"%s\": it is the %s file", file.role,
             file.path->c_str(), other.role);
}

RunFile run_file(const char* role, const std::string* path) {
  return RunFile{role, path, path->empty() ? "" : canonical_name(*path)};
}

}  // namespace

// The object file is compared with the source by file only: a missing
// source of that name is reported when it is opened, before anything is
// written. The reference may be the object file: it is read first.
void refuse_files_that_clash(const std::string& source, const RunPaths& paths) {
  const RunFile source_file = run_file("source", &source);
  const RunFile output = run_file("output", &paths.object);
  const RunFile listing = run_file("listing", &paths.listing);
  const RunFile map = run_file("map", &paths.map);
  const RunFile reference = run_file("reference", &paths.reference);
  refuse_same(output, source_file, false);
  refuse_same(listing, source_file, true);
  refuse_same(listing, output, true);
  for (const RunFile* other : {&source_file, &output, &listing, &reference})
    refuse_same(map, *other, true);
  for (const RunFile* other : {&source_file, &listing})
    refuse_same(reference, *other, true);
}

// The documents are written after every script has run, so neither may be
// a script, nor the other.
void refuse_test_files_that_clash(const RunOptions& options) {
  const std::string results = options.results ? options.results : "";
  const std::string junit = options.junit ? options.junit : "";
  const RunFile results_file = run_file("results", &results);
  const RunFile junit_file = run_file("JUnit", &junit);
  refuse_same(junit_file, results_file, true);
  for (int i = 0; i < options.script_count; ++i) {
    const std::string name = options.scripts[i];
    const RunFile script = run_file("script", &name);
    refuse_same(results_file, script, true);
    refuse_same(junit_file, script, true);
  }
}

#ifdef _WIN32

std::string canonical_name(const std::string& path) {
  return full_name(path);
}

bool same_file(const char* a, const char* b) {
  BY_HANDLE_FILE_INFORMATION first;
  BY_HANDLE_FILE_INFORMATION second;
  if (!file_identity(a, &first) || !file_identity(b, &second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

#else

std::string canonical_name(const std::string& path) {
  std::string followed = path;
  for (int hops = 0; hops < MOST_LINKS && follow_link(&followed); ++hops) {
  }
  const std::string last = last_component(followed);
  const std::string folder = real_folder(folder_of(followed));
  if (last.empty() || last == "." || last == "..") return real_folder(followed);
  return (folder == "/" ? "" : folder) + "/" + last;
}

bool same_file(const char* a, const char* b) {
  struct stat first;
  struct stat second;
  if (stat(a, &first) != 0 || stat(b, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

#endif
