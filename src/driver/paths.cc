#include "driver/driver.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A file the run writes or reads, for the guard below.
struct RunFile {
  const char* role;    // as messages name it: "source", "output", ...
  const char* opened;  // as the message of its opening names it: "input", ...
  const std::string* path;
  std::string canonical;
};

// Standard output or standard error, which the caller may have sent to a
// file of the run.
struct Stream {
  const char* name;  // as messages name it
  int fd;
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

// Only a stream that is a file on disk can be one of the run's files; a
// console or a pipe has no file to compare. The identifier is asked for
// alone: under Wine a standard handle refuses GetFileInformationByHandle
// but gives its FileIdInfo.
bool file_id(HANDLE handle, FILE_ID_INFO* id) {
  return handle != INVALID_HANDLE_VALUE &&
         GetFileInformationByHandleEx(handle, FileIdInfo, id, sizeof *id) != 0;
}

// Wine gives a handle that it had from its host no volume serial number
// (0): the file's identifier alone then decides.
bool stream_is(int fd, const char* path) {
  const HANDLE stream = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (stream == INVALID_HANDLE_VALUE || GetFileType(stream) != FILE_TYPE_DISK)
    return false;
  const HANDLE file = CreateFileA(
      path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  FILE_ID_INFO stream_id;
  FILE_ID_INFO file_id_info;
  const bool known =
      file_id(stream, &stream_id) && file_id(file, &file_id_info);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!known) return false;
  const bool same_volume =
      stream_id.VolumeSerialNumber == file_id_info.VolumeSerialNumber ||
      stream_id.VolumeSerialNumber == 0;
  return same_volume && std::memcmp(&stream_id.FileId, &file_id_info.FileId,
                                    sizeof stream_id.FileId) == 0;
}

#else

// A terminal or /dev/null loses nothing to a second writer, and is never
// refused; a file or a pipe would be overwritten or mixed.
bool stream_is(int fd, const char* path) {
  struct stat stream;
  struct stat file;
  if (fstat(fd, &stream) != 0 || S_ISCHR(stream.st_mode)) return false;
  if (stat(path, &file) != 0) return false;
  return stream.st_dev == file.st_dev && stream.st_ino == file.st_ino;
}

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

// A stream that is a file of the run would write over it, or be written
// over by it, from its own place in the file.
void refuse_stream(const RunFile& file, const Stream& stream) {
  if (file.path->empty() || !stream_is(stream.fd, file.path->c_str())) return;
  run_fail("Could not open %s file \"%s\": it is %s", file.opened,
           file.path->c_str(), stream.name);
}

RunFile run_file(const char* role, const char* opened,
                 const std::string* path) {
  return RunFile{role, opened, path,
                 path->empty() ? "" : canonical_name(*path)};
}

// A message on a standard error that is the source or the reference would
// change the file the run reads: the status alone says the run failed.
void refuse_error_stream_on_input(const RunFile& source,
                                  const RunFile& reference) {
  for (const RunFile* input : {&source, &reference})
    if (!input->path->empty() && stream_is(2, input->path->c_str()))
      run_fail_unsaid();
}

}  // namespace

// The object file is compared with the source by file only: a missing
// source of that name is reported when it is opened, before anything is
// written. The reference may be the object file: it is read first.
void refuse_files_that_clash(const std::string& source, const RunPaths& paths) {
  const RunFile source_file = run_file("source", "input", &source);
  const RunFile output = run_file("output", "output", &paths.object);
  const RunFile listing = run_file("listing", "listing", &paths.listing);
  const RunFile map = run_file("map", "map", &paths.map);
  const RunFile reference =
      run_file("reference", "reference", &paths.reference);
  refuse_same(output, source_file, false);
  refuse_same(listing, source_file, true);
  refuse_same(listing, output, true);
  for (const RunFile* other : {&source_file, &output, &listing, &reference})
    refuse_same(map, *other, true);
  for (const RunFile* other : {&source_file, &listing})
    refuse_same(reference, *other, true);
  refuse_error_stream_on_input(source_file, reference);
  for (const Stream& stream :
       {Stream{"standard output", 1}, Stream{"standard error", 2}})
    for (const RunFile* file :
         {&source_file, &output, &listing, &map, &reference})
      refuse_stream(*file, stream);
}

// The documents are written after every script has run, so neither may be
// a script, nor the other.
void refuse_test_files_that_clash(const RunOptions& options) {
  const std::string results = options.results ? options.results : "";
  const std::string junit = options.junit ? options.junit : "";
  const RunFile results_file = run_file("results", "results", &results);
  const RunFile junit_file = run_file("JUnit", "JUnit", &junit);
  refuse_same(junit_file, results_file, true);
  const std::vector<std::string> names(options.scripts,
                                       options.scripts + options.script_count);
  std::vector<RunFile> scripts;
  for (const std::string& name : names) {
    scripts.push_back(run_file("script", "script", &name));
    refuse_same(results_file, scripts.back(), true);
    refuse_same(junit_file, scripts.back(), true);
  }
  // A script is read as a source is: standard error that is one takes no
  // message, standard output that is one is refused.
  for (const std::string& name : names)
    if (stream_is(2, name.c_str())) run_fail_unsaid();
  for (const Stream& stream :
       {Stream{"standard output", 1}, Stream{"standard error", 2}}) {
    for (const RunFile* file : {&results_file, &junit_file})
      refuse_stream(*file, stream);
    for (const RunFile& script : scripts)
      refuse_stream(script, stream);
  }
}

const char* stream_clash(const std::string& path) {
  if (stream_is(1, path.c_str())) return "it is standard output";
  if (stream_is(2, path.c_str())) return "it is standard error";
  return nullptr;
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
