#include "lsp/lsp_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/pages.h"
#include "common/text.h"

namespace {

// The largest body taken; a longer one ends the server.
constexpr size_t LONGEST_BODY = size_t{256} << 20;
constexpr size_t READ_CHUNK = 1 << 16;
constexpr size_t BODY_STEP = 1 << 20;  // as much as a widened pipe holds

// Where the header block that starts at start ends (just after its blank
// line), or npos.
size_t header_end(std::string_view pending, size_t start) {
  const size_t end = pending.find("\r\n\r\n", start);
  return end == std::string_view::npos ? std::string::npos : end + 4;
}

// The byte that the last body's end was put over, and what was held
// before the body's slack was added.
void restore(Transport* transport) {
  transport->pending.resize(transport->pending.size() - transport->padding);
  transport->padding = 0;
  if (transport->saved_at == std::string::npos) return;
  if (transport->saved_at < transport->pending.size())
    transport->pending[transport->saved_at] = transport->saved;
  transport->saved_at = std::string::npos;
}

void take(Transport* transport, size_t end) {
  transport->taken = end;
}

// Before the next message is looked for: what was taken goes, when it is
// most of what is held, so that a client that sends many messages at once
// costs each of them once.
void compact(Transport* transport) {
  if (transport->taken * 2 < transport->pending.size()) return;
  transport->pending.erase(0, transport->taken);
  transport->taken = 0;
}

// The value of Content-Length in the block, the name in any case; false
// when there is none, or it is not a number.
bool content_length(std::string_view block, size_t* length) {
  bool found = false;
  while (!block.empty()) {
    const size_t end = block.find("\r\n");
    const std::string_view line = block.substr(0, end);
    block.remove_prefix(end == std::string_view::npos ? block.size() : end + 2);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos ||
        !equal_ignoring_case(line.substr(0, colon), "Content-Length"))
      continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
      value.remove_suffix(1);
    if (value.empty() || value.size() > 18) return false;
    size_t number = 0;
    for (char c : value) {
      if (c < '0' || c > '9') return false;
      number = number * 10 + static_cast<size_t>(c - '0');
    }
    *length = number;
    found = true;
  }
  return found;
}

// Reads up to room bytes straight into the room after what is held. Room
// already reserved (a body's, whose length is known) has its pages made
// at once.
bool read_more(Transport* transport, size_t room = READ_CHUNK) {
  if (transport->ended) return false;
  std::string& pending = transport->pending;
  const size_t held = pending.size();
  if (pending.capacity() >= held + room)
    populate_pages(&pending[0] + held, room);
  pending.resize(held + room);
  const size_t got =
      transport->channel.read(transport->channel.context, &pending[held], room);
  pending.resize(held + got);
  if (got > 0) return true;
  transport->ended = true;
  return false;
}

void log(Transport* transport, const char* line) {
  transport->channel.log(transport->channel.context, line);
}

}  // namespace

TransportResult transport_next(Transport* transport, char** body,
                               size_t* size) {
  restore(transport);
  compact(transport);
  for (;;) {
    const size_t start = transport->taken;
    const size_t end = header_end(transport->pending, start);
    if (end == std::string::npos) {
      if (!read_more(transport)) return INPUT_ENDED;
      continue;
    }
    size_t length = 0;
    const std::string_view block(transport->pending.data() + start,
                                 end - 4 - start);
    if (!content_length(block, &length)) {
      log(transport,
          "tolvar: a message header without a valid Content-Length was "
          "skipped");
      take(transport, end);
      continue;
    }
    if (length > LONGEST_BODY) {
      log(transport, "tolvar: a message of more than 256 MiB ends the server");
      return MESSAGE_TOO_LONG;
    }
    const size_t body_end = end + length;
    std::string& pending = transport->pending;
    pending.reserve(body_end + 1 + BODY_SLACK);
    // The rest of the body a step at a time: one that is announced but
    // never sent costs only what was sent.
    while (pending.size() < body_end)
      if (!read_more(transport, std::min(body_end - pending.size(), BODY_STEP)))
        return INPUT_ENDED;
    const size_t needed = body_end + 1 + BODY_SLACK;
    if (pending.size() < needed) {
      transport->padding = needed - pending.size();
      pending.resize(needed, '\0');
    }
    // The body ends in a byte 0, put over the first byte of what follows
    // until the next message is taken.
    char* first = &pending[end];
    transport->saved_at = body_end;
    transport->saved = first[length];
    first[length] = '\0';
    *body = first;
    *size = length;
    take(transport, body_end);
    return MESSAGE_TAKEN;
  }
}

// The bytes of the body's slack were not read: they are not looked in.
bool transport_has_message(const Transport* transport) {
  const size_t start = transport->taken;
  const std::string_view read(transport->pending.data(),
                              transport->pending.size() - transport->padding);
  const size_t end = header_end(read, start);
  if (end == std::string::npos) return false;
  size_t length = 0;
  const std::string_view block(transport->pending.data() + start,
                               end - 4 - start);
  if (!content_length(block, &length)) return true;  // skipped without waiting
  return read.size() >= end + length;
}

bool transport_send(Transport* transport, const std::string& body) {
  std::string header = "Content-Length: ";
  append_number(&header, static_cast<int64_t>(body.size()));
  header += "\r\n\r\n";
  const LspChannel& channel = transport->channel;
  return channel.write(channel.context, header.data(), header.size()) &&
         channel.write(channel.context, body.data(), body.size());
}
