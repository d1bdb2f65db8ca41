// libFuzzer target: one input is everything a client sends a language
// server, framing and all. The server must take any bytes without a crash,
// a hang or a sanitizer report, and end with status 0 or 1; what it writes
// must be whole messages.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lsp/lsp.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at;
  std::string written;
};

// The input in reads of a few sizes, as a pipe would deliver it.
size_t read_input(void* context, char* into, size_t room) {
  Input* input = static_cast<Input*>(context);
  const size_t left = input->size - input->at;
  const size_t size = std::min({room, left, size_t{1} + input->at % 97});
  std::memcpy(into, input->data + input->at, size);
  input->at += size;
  return size;
}

bool keep_output(void* context, const char* data, size_t size) {
  static_cast<Input*>(context)->written.append(data, size);
  return true;
}

void no_log(void*, const char*) {}

// Each message the server wrote has a header with the length of its body.
void check_framing(const std::string& out) {
  size_t at = 0;
  while (at < out.size()) {
    const size_t end = out.find("\r\n\r\n", at);
    if (end == std::string::npos ||
        out.compare(at, 16, "Content-Length: ") != 0)
      std::abort();
    const size_t length = std::strtoul(out.c_str() + at + 16, nullptr, 10);
    if (end + 4 + length > out.size()) std::abort();
    at = end + 4 + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input{data, size, 0, {}};
  const int status =
      lsp_serve(LspChannel{read_input, keep_output, no_log, &input});
  if (status != 0 && status != 1) std::abort();
  check_framing(input.written);
  return 0;
}
