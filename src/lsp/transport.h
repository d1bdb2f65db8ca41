#ifndef LSP_TRANSPORT_H_
#define LSP_TRANSPORT_H_

// The transport's layer of the language server: the framing of messages
// on the channel, a header block with a Content-Length, then that many
// bytes of body. It knows nothing of what the bodies say.

#include <cstddef>
#include <string>
#include <string_view>

#include "lsp/lsp.h"

struct Transport {
  LspChannel channel;
  std::string pending;  // read, and from taken on not yet taken
  size_t taken = 0;
  // The search for the end of the header block that begins at taken goes
  // on from searched; line_start is where its line being read begins.
  size_t searched = 0;
  size_t line_start = 0;
  size_t header_end = std::string::npos;  // once found
  bool ended = false;
  std::string body;  // the last message's, ended by a byte 0
};

// The longest header block taken: a longer one ends the server.
constexpr size_t LONGEST_HEADER = 8 << 10;

// The longest body taken: a longer one ends the server.
constexpr size_t LONGEST_BODY = size_t{256} << 20;

enum TransportResult {
  MESSAGE_TAKEN = 0,
  INPUT_ENDED = 1,
  FRAMING_BROKEN = 2,  // a message that cannot be framed: told on the log
};

// Takes the next message's body, ended by a byte 0; it stays valid, and
// may be changed, until the next call. A header block without a
// Content-Length is skipped with a line on the log; one with a length
// that is no number, too long a header block or too long a body break the
// framing.
TransportResult transport_next(Transport* transport, char** body, size_t* size);

// The last body taken, as it was read, over the one a reader may have
// changed since; ended by a byte 0 as before.
char* transport_body_again(Transport* transport);

// Whether a whole message is already read, so that taking it would not
// wait for the client.
bool transport_has_message(Transport* transport);

// Writes body with its header; false when the channel refused it.
bool transport_send(Transport* transport, std::string_view body);

#endif  // LSP_TRANSPORT_H_
