// lsp_transcript frame FILE: the messages of a transcript, framed as a
// client sends them. Messages are separated by lines of "---"; lines that
// begin with '#' are the transcript's own (its checks) and are left out.
// A message whose first line is "!raw" is sent as written after it, with
// "\r" and "\n" standing for CR and LF, and no header added. In either,
// a line "!repeat N TEXT" stands for TEXT written N times, for a message
// too long to write out.
//
// lsp_transcript unframe: the messages a server wrote on standard input,
// one body a line, for FileCheck; a header block without a length, or a
// body cut short, is a line of its own that says so.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() &&
        (text[i + 1] == 'r' || text[i + 1] == 'n')) {
      out += text[i + 1] == 'r' ? '\r' : '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// "!repeat N TEXT" as the line it stands for; any other line as it is.
std::string expanded(const std::string& line) {
  if (line.compare(0, 8, "!repeat ") != 0) return line;
  size_t end = 0;
  const unsigned long count = std::stoul(line.substr(8), &end);
  const std::string text = line.substr(8 + end + 1);
  std::string out;
  out.reserve(count * text.size());
  for (unsigned long i = 0; i < count; ++i)
    out += text;
  return out;
}

void send(std::vector<std::string> lines) {
  if (lines.empty()) return;
  for (std::string& line : lines)
    line = expanded(line);
  if (lines[0] == "!raw") {
    for (size_t i = 1; i < lines.size(); ++i)
      std::cout << unescaped(lines[i]);
    return;
  }
  std::string body;
  for (const std::string& line : lines)
    body += line + "\n";
  while (!body.empty() && (body.back() == '\n' || body.back() == ' '))
    body.pop_back();
  std::cout << "Content-Length: " << body.size() << "\r\n\r\n" << body;
}

int frame(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << path << "\n";
    return 2;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '#') continue;
    if (line == "---") {
      send(lines);
      lines.clear();
      continue;
    }
    lines.push_back(line);
  }
  send(lines);
  return 0;
}

int unframe() {
  std::string all((std::istreambuf_iterator<char>(std::cin)),
                  std::istreambuf_iterator<char>());
  size_t at = 0;
  while (at < all.size()) {
    const size_t end = all.find("\r\n\r\n", at);
    if (end == std::string::npos) {
      std::cout << "(bytes after the last message)\n";
      return 1;
    }
    const std::string header = all.substr(at, end - at);
    const size_t name = header.find("Content-Length: ");
    if (name == std::string::npos) {
      std::cout << "(a header without a length)\n";
      return 1;
    }
    const size_t length = std::stoul(header.substr(name + 16));
    if (end + 4 + length > all.size()) {
      std::cout << "(a body cut short)\n";
      return 1;
    }
    std::cout << all.substr(end + 4, length) << "\n";
    at = end + 4 + length;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "frame") == 0) return frame(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "unframe") == 0) return unframe();
  std::cerr << "usage: lsp_transcript frame FILE | unframe\n";
  return 2;
}
