#include "map/map.h"

#include <rapidjson/internal/itoa.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/output_file.h"
#include "common/text.h"
#include "symtab/symtab.h"
#include "translate/translate.h"

namespace {

// The writer's output: a buffer passed on in large writes. The first
// failed write is kept for the close, and nothing is written after it.
class MapStream {
 public:
  typedef char Ch;
  void Put(char c) {
    if (used_ == sizeof bytes_) Flush();
    bytes_[used_++] = c;
  }

  void Flush() {
    if (used_ > 0 && error_ == 0 && file_ != nullptr &&
        std::fwrite(bytes_, 1, used_, file_) != used_)
      error_ = errno != 0 ? errno : EIO;
    used_ = 0;
  }
  void open(FILE* file) {
    file_ = file;
    used_ = 0;
    error_ = 0;
  }
  FILE* file() const { return file_; }
  int error() const { return error_; }

 private:
  FILE* file_ = nullptr;
  char bytes_[1 << 16];
  size_t used_ = 0;
  int error_ = 0;
};

// The writer's stack of open arrays and objects: running out of memory
// ends the run as everywhere else, where RapidJSON's own allocator would
// hand it a null pointer to write through.
class StackAllocator {
 public:
  void* Malloc(size_t size) {
    if (size == 0) return nullptr;
    return checked(std::malloc(size));
  }
  void* Realloc(void* block, size_t, size_t size) {
    if (size == 0) {
      std::free(block);
      return nullptr;
    }
    return checked(std::realloc(block, size));
  }
  static void Free(void* block) { std::free(block); }

 private:
  static void* checked(void* block) {
    if (block == nullptr) out_of_memory();
    return block;
  }
};

MapStream stream;
std::string map_path;

using Writer = rapidjson::Writer<MapStream, rapidjson::UTF8<>,
                                 rapidjson::UTF8<>, StackAllocator>;

// Names are bytes; JSON text is UTF-8.
void put_text(Writer* out, const std::string& text) {
  const std::string valid = valid_utf8(text);
  out->String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
}

void put_key(Writer* out, const char* key) {
  out->Key(key);
}

// {"address":A,"line":L}, of which a map holds one per word and one per
// use: numbers and fixed keys need no escaping, so the object goes to the
// writer whole, as raw JSON, and the writer places it.
void put_place(Writer* out, int64_t address, int64_t line) {
  char text[64];
  constexpr char ADDRESS[] = "{\"address\":";
  constexpr char LINE[] = ",\"line\":";
  char* end = text;
  end = std::copy(ADDRESS, ADDRESS + sizeof ADDRESS - 1, end);
  end = rapidjson::internal::i64toa(address, end);
  end = std::copy(LINE, LINE + sizeof LINE - 1, end);
  end = rapidjson::internal::i64toa(line, end);
  *end++ = '}';
  out->RawValue(text, static_cast<size_t>(end - text), rapidjson::kObjectType);
}

// The line steps turn into one line per word, in address order.
void write_instructions(Writer* out) {
  const std::vector<LineStep>& steps = pass_record().line_steps;
  put_key(out, "instructions");
  out->StartArray();
  size_t step = 0;
  for (size_t address = 0; address < code_size(); ++address) {
    while (step + 1 < steps.size() &&
           static_cast<size_t>(steps[step + 1].address) <= address)
      step += 1;
    put_place(out, static_cast<int64_t>(address),
              static_cast<int64_t>(address) + steps[step].offset);
  }
  out->EndArray();
}

const char* kind_of(const Symbol* s) {
  if (s->flags & SYM_CODE) return "label";
  if (s->flags & SYM_PREDEFINED) return "predefined";
  return "variable";
}

void write_symbol(Writer* out, const Symbol* s) {
  out->StartObject();
  put_key(out, "name");
  put_text(out, s->name);
  put_key(out, "kind");
  out->String(kind_of(s));
  put_key(out, "value");
  out->Int(s->value);
  if ((s->flags & SYM_PREDEFINED) == 0) {
    put_key(out, "line");
    out->Int64((s->flags & SYM_CODE) ? s->defined_line : s->line);
  }
  put_key(out, "references");
  out->StartArray();
  for (const int* r = symbol_first_reference(s); r != nullptr;
       r = symbol_next_reference(s, r)) {
    put_place(out, *r, word_line(static_cast<size_t>(*r)));
  }
  out->EndArray();
  out->EndObject();
}

// In the order of first appearance in the source; a predefined symbol
// appears only once used.
std::vector<const Symbol*> symbols_in_source_order() {
  std::vector<const Symbol*> symbols;
  for (const Symbol* s = symtab_first(); s != nullptr; s = symtab_next(s))
    if (s->line != 0) symbols.push_back(s);
  std::stable_sort(
      symbols.begin(), symbols.end(),
      [](const Symbol* a, const Symbol* b) { return a->line < b->line; });
  return symbols;
}

}  // namespace

// A map left open by a run that failed is closed first: the fuzzing build
// goes on to the next run.
void map_open(const char* path) {
  if (stream.file() != nullptr) std::fclose(stream.file());
  map_path = path;
  FILE* file = std::fopen(path, "w");
  if (file == nullptr) fatal_system("Could not open map file \"%s\": ", path);
  stream.open(file);
}

void map_write(const char* source_name) {
  Writer out(stream);
  out.StartObject();
  put_key(&out, "source");
  put_text(&out, source_name);
  put_key(&out, "code_size");
  out.Uint64(code_size());
  put_key(&out, "data_size");
  out.Int(ram_next());
  write_instructions(&out);
  put_key(&out, "symbols");
  out.StartArray();
  for (const Symbol* s : symbols_in_source_order())
    write_symbol(&out, s);
  out.EndArray();
  out.EndObject();
  stream.Put('\n');
}

void map_close() {
  FILE* file = stream.file();
  if (file == nullptr) return;
  stream.Flush();
  const int error = close_output(file, stream.error());
  stream.open(nullptr);
  if (error == 0) return;
  errno = error;
  fatal_system("Could not write map file \"%s\": ", map_path.c_str());
}
