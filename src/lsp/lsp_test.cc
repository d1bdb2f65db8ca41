#include "lsp/lsp.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A client in memory: its messages are read a piece at a time, and what
// the server writes is kept.
struct Client {
  std::vector<std::string> pieces;
  size_t next = 0;
  size_t at = 0;  // within the current piece
  size_t bytes_per_read = SIZE_MAX;
  size_t kept = SIZE_MAX;  // of what was written, only the end
  std::string written;
  std::vector<size_t> memory;  // in use at each read
};

size_t in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks - info.fsmblks + info.hblkhd;
}

size_t read_piece(void* context, char* into, size_t room) {
  Client* client = static_cast<Client*>(context);
  if (client->at == 0) client->memory.push_back(in_use());
  if (client->next == client->pieces.size()) return 0;
  const std::string& piece = client->pieces[client->next];
  const size_t size =
      std::min({room, client->bytes_per_read, piece.size() - client->at});
  std::memcpy(into, piece.data() + client->at, size);
  client->at += size;
  if (client->at == piece.size()) {
    client->at = 0;
    client->next += 1;
  }
  return size;
}

bool write_all(void* context, const char* data, size_t size) {
  Client* client = static_cast<Client*>(context);
  client->written.append(data, size);
  if (client->written.size() > 2 * client->kept)
    client->written.erase(0, client->written.size() - client->kept);
  return true;
}

void no_log(void*, const char*) {}

int serve(Client* client) {
  return lsp_serve(LspChannel{read_piece, write_all, no_log, client});
}

const char* const OPEN =
    R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///a.asm","version":1,"text":"(L)\n@LP\n0;JMP\nD=X\n"}}})";

std::vector<std::string> session() {
  return {
      framed(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"),
      framed(OPEN),
      framed(
          R"({"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///a.asm"},"position":{"line":1,"character":2}}})"),
      framed(R"({"jsonrpc":"2.0","id":3,"method":"shutdown"})"),
      framed(R"({"jsonrpc":"2.0","method":"exit"})"),
  };
}

// Messages split across reads, a byte at a time, or several in one read,
// are the same messages.
TEST(Lsp, FramingDoesNotDependOnTheReads) {
  Client whole;
  whole.pieces = session();
  EXPECT_EQ(serve(&whole), 0);
  EXPECT_NE(whole.written.find("publishDiagnostics"), std::string::npos);
  Client bytes;
  bytes.pieces = session();
  bytes.bytes_per_read = 1;
  EXPECT_EQ(serve(&bytes), 0);
  EXPECT_EQ(bytes.written, whole.written);
  Client together;
  std::string all;
  for (const std::string& piece : session())
    all += piece;
  together.pieces = {all};
  EXPECT_EQ(serve(&together), 0);
  EXPECT_EQ(together.written, whole.written);
}

// A server kept for hours: 10,000 edits of one document, each answered,
// leave memory where the first left it (the suite turns the C library's
// per-thread cache off, so the figure is nearly exact).
TEST(Lsp, MemoryStaysFlatOverManyEdits) {
  Client client;
  client.kept = 4096;
  client.pieces.push_back(
      framed(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"));
  client.pieces.push_back(framed(OPEN));
  for (int i = 0; i < 10000; ++i) {
    const std::string text = i % 2 == 0 ? "D=M" : "D=X";
    client.pieces.push_back(framed(
        R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///a.asm","version":)" +
        std::to_string(i + 2) +
        R"(},"contentChanges":[{"range":{"start":{"line":3,"character":0},"end":{"line":3,"character":3}},"text":")" +
        text + R"("}]}})"));
    client.pieces.push_back(framed(
        R"({"jsonrpc":"2.0","id":)" + std::to_string(i + 2) +
        R"(,"method":"textDocument/documentSymbol","params":{"textDocument":{"uri":"file:///a.asm"}}})"));
  }
  client.pieces.push_back(
      framed(R"({"jsonrpc":"2.0","id":"end","method":"shutdown"})"));
  client.memory.reserve(client.pieces.size() + 1);  // the test's own
  EXPECT_EQ(serve(&client), 0);  // shut down, then the input ends
  ASSERT_GT(client.memory.size(), 20000u);
#if !defined(__SANITIZE_ADDRESS__)
  const size_t after_first = client.memory[10];
  size_t most = 0;
  for (size_t i = 10; i < client.memory.size(); ++i)
    most = std::max(most, client.memory[i]);
  EXPECT_LE(most, after_first + 64 * 1024);
#endif
  const std::string last = "\"version\":10001,\"diagnostics\":[{";
  EXPECT_NE(client.written.find(last), std::string::npos);
}

}  // namespace
