#include "lsp/lsp.h"
#include "lsp/protocol.h"
#include "lsp/server.h"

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
  size_t bytes_read = 0;
  std::vector<std::string> logged;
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
  client->bytes_read += size;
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

void keep_log(void* context, const char* line) {
  static_cast<Client*>(context)->logged.push_back(line);
}

int serve(Client* client) {
  return lsp_serve(LspChannel{read_piece, write_all, keep_log, client});
}

bool logged(const Client& client, const std::string& text) {
  for (const std::string& line : client.logged)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

const char* const INITIALIZE =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})";
const char* const SHUTDOWN = R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})";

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

// A Content-Length that is not a number ends the session at once, with a
// line on the log: what follows is never answered.
TEST(Lsp, LengthThatIsNoNumberEndsTheSession) {
  const char* const LENGTHS[] = {
      "12x", "abc", "-5", "+70", "1234567890123456789", "", "4 4"};
  for (const char* length : LENGTHS) {
    SCOPED_TRACE(length);
    Client client;
    client.pieces = {
        framed(INITIALIZE),
        std::string("Content-Length: ") + length + "\r\n\r\n" + SHUTDOWN,
        framed(SHUTDOWN)};
    EXPECT_EQ(serve(&client), 1);
    EXPECT_TRUE(logged(client, "Content-Length that is not a number"));
    EXPECT_EQ(client.written.find("\"id\":2"), std::string::npos);
  }
}

// A header block that never ends is read no further than its bound, with
// or without line ends in it, however the client hands it over.
TEST(Lsp, EndlessHeaderIsReadOnlyToItsBound) {
  const std::string headers[] = {std::string(1 << 20, 'x'), [] {
                                   std::string lines;
                                   while (lines.size() < (1 << 20))
                                     lines += "X-Padding: 0123456789\r\n";
                                   return lines;
                                 }()};
  for (const std::string& header : headers)
    for (const size_t step : {size_t{1} << 12, size_t{1} << 20}) {
      Client client;
      client.pieces = {framed(INITIALIZE), header};
      client.bytes_per_read = step;
      EXPECT_EQ(serve(&client), 1);
      EXPECT_TRUE(logged(client, "longer than 8 KiB"));
      EXPECT_LE(client.bytes_read,
                framed(INITIALIZE).size() + LONGEST_HEADER + (1 << 16));
    }
}

}  // namespace

// A change that would make a document larger than it may be is refused,
// with why; the document is then no longer read, and other documents
// are.
TEST(Lsp, DocumentGrowsNoLargerThanItsBound) {
  Server server;
  server.documents["big"].text.assign(LARGEST_DOCUMENT - 16, 'x');
  server.documents["big"].asm_lines = {0};
  server_open(&server, DocumentOpened{"small", 1, "@1\n"});
  const std::string added(32, 'y');
  DocumentChanged grow{"big", 2, true, {}};
  grow.changes.push_back(TextChange{false, Range{{0, 0}, {0, 0}}, added});
  std::string refused;
  server_change(&server, grow, &refused);
  EXPECT_NE(refused.find("larger than 256 MiB"), std::string::npos);
  EXPECT_EQ(server.documents["big"].text.size(), LARGEST_DOCUMENT - 16);
  EXPECT_EQ(server_document(&server, "big", false), nullptr);
  EXPECT_NE(server_document(&server, "small", false), nullptr);
  DocumentChanged fits{"small", 2, true, {}};
  fits.changes.push_back(TextChange{true, {}, added});
  refused.clear();
  server_change(&server, fits, &refused);
  EXPECT_EQ(refused, "");
  EXPECT_EQ(server.documents["small"].text, added);
}

// A record's range found from its line, without a search, is the range
// found from its byte offsets: on CR LF lines, past the line's end, with
// characters of two and four bytes, and with a lone CR.
TEST(Lsp, RangeOnAKnownLineIsTheSearchedOne) {
  const char* const texts[] = {"@1\nD=M\n(LOOP)\n",
                               "@1\r\nD=M\r\n@x",
                               "(\xC3\xA9)\n@\xF0\x9F\x98\x80x\n",
                               "@1\rD=m+1\n@2\n",
                               "",
                               "\n\n"};
  for (const char* text : texts)
    for (const Encoding encoding : {ENCODING_UTF16, ENCODING_UTF8}) {
      Document document;
      document.text = text;
      document_index(&document);
      const int64_t lines = static_cast<int64_t>(document.asm_lines.size());
      for (int64_t line = 0; line <= lines + 1; ++line)
        for (int64_t column = 1; column <= 12; ++column)
          for (int64_t end = column; end <= 14; ++end) {
            Position start{}, stop{}, wanted_start{}, wanted_stop{};
            document_line_range(document, line, column, end, encoding, &start,
                                &stop);
            document_range(document, document_place(document, line, column),
                           document_place(document, line, end), encoding,
                           &wanted_start, &wanted_stop);
            const std::string where = std::string("text \"") + text +
                                      "\" line " + std::to_string(line) +
                                      " columns " + std::to_string(column) +
                                      "-" + std::to_string(end);
            EXPECT_EQ(start.line, wanted_start.line) << where;
            EXPECT_EQ(start.character, wanted_start.character) << where;
            EXPECT_EQ(stop.line, wanted_stop.line) << where;
            EXPECT_EQ(stop.character, wanted_stop.character) << where;
          }
    }
}

// The table of line starts holds every line feed's next byte, in texts
// whose lines are longer than a block of 64, empty (more lines than the
// first room holds), or ended by CR LF or a lone CR.
TEST(Lsp, IndexFindsEveryLine) {
  std::string varied;
  for (int i = 0; i < 500; ++i)
    varied += std::string(static_cast<size_t>(i % 97), 'x') +
              (i % 3 == 0 ? "\r\n" : "\n");
  const std::string texts[] = {varied, std::string(1000, '\n'), varied + "D=M",
                               std::string(200, 'y'), "a\rb\n" + varied};
  for (const std::string& text : texts) {
    Document document;
    document.text = text;
    document_index(&document);
    std::vector<uint32_t> wanted{0}, wanted_lsp{0};
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') wanted.push_back(static_cast<uint32_t>(i + 1));
      if (text[i] == '\n' || (text[i] == '\r' && text[i + 1] != '\n'))
        wanted_lsp.push_back(static_cast<uint32_t>(i + 1));
    }
    EXPECT_EQ(document.asm_lines, wanted) << text.size();
    EXPECT_EQ(
        document.lsp_lines.empty() ? document.asm_lines : document.lsp_lines,
        wanted_lsp)
        << text.size();
  }
}
