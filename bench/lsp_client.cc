// lsp_client TOLVAR SOURCE CHANGES: a client of `TOLVAR --lsp` that opens
// SOURCE, waits for its diagnostics, then changes one line CHANGES times,
// each time waiting for the diagnostics of the new version. Prints the
// milliseconds from the open to its diagnostics, and the median and the
// largest from a change to its diagnostics.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int to_server = -1;
int from_server = -1;
std::string pending;

void write_all(const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t put = write(to_server, bytes.data() + at, bytes.size() - at);
    if (put <= 0) std::exit(3);
    at += static_cast<size_t>(put);
  }
}

// The header and the body are written apart: a body of megabytes is not
// copied on the clock.
void send(const std::string& body) {
  write_all("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n");
  write_all(body);
}

// Read straight into what is held, and a body taken out of it without a
// copy of its megabytes.
std::string next_message() {
  for (;;) {
    const size_t end = pending.find("\r\n\r\n");
    if (end != std::string::npos) {
      const size_t length = std::strtoul(pending.c_str() + 16, nullptr, 10);
      if (pending.size() >= end + 4 + length) {
        std::string body = std::move(pending);
        pending = body.substr(end + 4 + length);
        body.resize(end + 4 + length);
        body.erase(0, end + 4);
        return body;
      }
    }
    constexpr size_t CHUNK = 1 << 20;
    const size_t held = pending.size();
    pending.resize(held + CHUNK);
    const ssize_t got = read(from_server, &pending[held], CHUNK);
    if (got <= 0) std::exit(4);
    pending.resize(held + static_cast<size_t>(got));
  }
}

void wait_for_version(long version) {
  const std::string wanted = "\"version\":" + std::to_string(version) + ",";
  for (;;) {
    const std::string body = next_message();
    if (body.find("publishDiagnostics") != std::string::npos &&
        body.find(wanted) != std::string::npos)
      return;
  }
}

std::string escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void start(const char* tolvar) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) std::exit(2);
  if (fork() == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execl(tolvar, tolvar, "--lsp", static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  close(in[0]);
  close(out[1]);
  to_server = in[1];
  from_server = out[0];
}

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: lsp_client TOLVAR SOURCE CHANGES\n", stderr);
    return 2;
  }
  std::ifstream file(argv[2], std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const long changes = std::atol(argv[3]);
  start(argv[1]);
  send(
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})");
  next_message();
  const std::string open =
      R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///bench.asm","version":1,"text":")" +
      escaped(text.str()) + "\"}}}";
  auto clock = std::chrono::steady_clock::now();
  send(open);
  wait_for_version(1);
  const double opened = since(clock);
  std::vector<double> times;
  for (long i = 0; i < changes; ++i) {
    const char* line = i % 2 == 0 ? "D=X" : "D=M";
    clock = std::chrono::steady_clock::now();
    send(
        R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///bench.asm","version":)" +
        std::to_string(i + 2) +
        R"(},"contentChanges":[{"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":0}},"text":")" +
        line +
        R"(\n"},{"range":{"start":{"line":0,"character":0},"end":{"line":1,"character":0}},"text":""}]}})");
    wait_for_version(i + 2);
    times.push_back(since(clock));
  }
  send(R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})");
  send(R"({"jsonrpc":"2.0","method":"exit"})");
  int status = 0;
  wait(&status);
  std::sort(times.begin(), times.end());
  std::printf("open %.1f ms", opened);
  if (!times.empty())
    std::printf(", change median %.1f ms, largest %.1f ms",
                times[times.size() / 2], times.back());
  std::printf("\n");
  return 0;
}
