#ifndef LSP_LSP_H_
#define LSP_LSP_H_

// A language server for Hack assembly: the Language Server Protocol over
// a byte channel, the documents an editor has open, and the answers to
// its questions, all drawn from the core's analysis of each document.

#include <cstddef>

// The bytes a server reads and writes: standard input and output, or, for
// the tests and the fuzzer, memory.
struct LspChannel {
  // Up to room bytes of input into into; 0 at its end.
  size_t (*read)(void* context, char* into, size_t room);
  // All of data, or false.
  bool (*write)(void* context, const char* data, size_t size);
  // One line for a human, on standard error.
  void (*log)(void* context, const char* line);
  void* context;
};

// Serves one client until it exits or its input ends; returns the exit
// status: 0 after shutdown and exit, 1 otherwise.
int lsp_serve(const LspChannel& channel);

// Serves the client on standard input and output.
int lsp_serve_standard();

#endif  // LSP_LSP_H_
