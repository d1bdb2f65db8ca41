#include "lsp/transport.h"

#include <algorithm>
#include <cstring>

#include "common/pages.h"
#include "common/text.h"

namespace {

constexpr size_t READ_CHUNK = 1 << 16;
constexpr size_t BODY_STEP = 1 << 20;  // as much as a widened pipe holds

void log(Transport* transport, const char* line) {
  transport->channel.log(transport->channel.context, line);
}

// The next header block begins at end.
void take(Transport* transport, size_t end) {
  transport->taken = end;
  transport->searched = end;
  transport->line_start = end;
  transport->header_end = std::string::npos;
}

// Before the next message is looked for: what was taken goes, when it is
// most of what is held, so that a client that sends many messages at once
// costs each of them once.
void compact(Transport* transport) {
  const size_t taken = transport->taken;
  if (taken * 2 < transport->pending.size()) return;
  transport->pending.erase(0, taken);
  transport->taken = 0;
  transport->searched -= taken;
  transport->line_start -= taken;
  if (transport->header_end != std::string::npos)
    transport->header_end -= taken;
}

// Goes on looking for the empty line that ends the header block, from
// where the last look stopped: a header line ends at LF, with or without
// a CR before it.
bool find_header_end(Transport* transport) {
  if (transport->header_end != std::string::npos) return true;
  const std::string& pending = transport->pending;
  while (transport->searched < pending.size()) {
    const void* feed = std::memchr(pending.data() + transport->searched, '\n',
                                   pending.size() - transport->searched);
    if (feed == nullptr) {
      transport->searched = pending.size();
      return false;
    }
    const size_t at =
        static_cast<size_t>(static_cast<const char*>(feed) - pending.data());
    size_t length = at - transport->line_start;
    if (length > 0 && pending[at - 1] == '\r') length -= 1;
    transport->searched = at + 1;
    if (length == 0) {
      transport->header_end = at + 1;
      return true;
    }
    transport->line_start = at + 1;
  }
  return false;
}

enum LengthFound { LENGTH_NONE, LENGTH_GIVEN, LENGTH_NOT_A_NUMBER };

std::string_view without_blanks_around(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
    value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
    value.remove_suffix(1);
  return value;
}

// A length of decimal digits only, short enough not to overflow.
bool read_length(std::string_view value, size_t* length) {
  if (value.empty() || value.size() > 18) return false;
  size_t number = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<size_t>(c - '0');
  }
  *length = number;
  return true;
}

// The value of Content-Length in the block, the name in any case; the
// last one given counts.
LengthFound content_length(std::string_view block, size_t* length) {
  LengthFound found = LENGTH_NONE;
  while (!block.empty()) {
    const size_t end = block.find('\n');
    std::string_view line = block.substr(0, end);
    block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos ||
        !equal_ignoring_case(line.substr(0, colon), "Content-Length"))
      continue;
    if (!read_length(without_blanks_around(line.substr(colon + 1)), length))
      return LENGTH_NOT_A_NUMBER;
    found = LENGTH_GIVEN;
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

// The header block found, its length read; false when it breaks the
// framing, which is then told on the log.
bool read_header(Transport* transport, LengthFound* found, size_t* length) {
  const size_t start = transport->taken;
  const size_t end = transport->header_end;
  if (end - start > LONGEST_HEADER) {
    log(transport,
        "tolvar: a message header longer than 8 KiB ends the server");
    return false;
  }
  *found = content_length(
      std::string_view(transport->pending).substr(start, end - start), length);
  if (*found == LENGTH_NOT_A_NUMBER) {
    log(transport,
        "tolvar: a Content-Length that is not a number ends the server");
    return false;
  }
  if (*found == LENGTH_GIVEN && *length > LONGEST_BODY) {
    log(transport, "tolvar: a message of more than 256 MiB ends the server");
    return false;
  }
  return true;
}

// The body of the header block found, read whole: one that is announced
// but never sent costs only what was sent, a step at a time.
bool read_body(Transport* transport, size_t length) {
  const size_t start = transport->header_end;
  const size_t end = start + length;
  std::string& pending = transport->pending;
  pending.reserve(end);
  while (pending.size() < end)
    if (!read_more(transport, std::min(end - pending.size(), BODY_STEP)))
      return false;
  reserve_populated(&transport->body, length);
  transport->body.assign(pending, start, length);
  take(transport, end);
  return true;
}

// A header block without a Content-Length goes: a line end between
// messages is no header block to tell of.
void skip_header(Transport* transport) {
  if (transport->header_end - transport->taken > 2)
    log(transport,
        "tolvar: a message header without a valid Content-Length was "
        "skipped");
  take(transport, transport->header_end);
}

}  // namespace

TransportResult transport_next(Transport* transport, char** body,
                               size_t* size) {
  compact(transport);
  for (;;) {
    if (!find_header_end(transport)) {
      if (transport->pending.size() - transport->taken > LONGEST_HEADER) {
        log(transport,
            "tolvar: a message header longer than 8 KiB ends the server");
        return FRAMING_BROKEN;
      }
      if (!read_more(transport)) return INPUT_ENDED;
      continue;
    }
    LengthFound found;
    size_t length = 0;
    if (!read_header(transport, &found, &length)) return FRAMING_BROKEN;
    if (found == LENGTH_NONE) {
      skip_header(transport);
      continue;
    }
    if (!read_body(transport, length)) return INPUT_ENDED;
    *body = &transport->body[0];
    *size = length;
    return MESSAGE_TAKEN;
  }
}

// What was taken stays held until the next message is looked for.
char* transport_body_again(Transport* transport) {
  const size_t length = transport->body.size();
  transport->body.assign(transport->pending, transport->taken - length, length);
  return &transport->body[0];
}

// A header block without a length, a line end after a body say, is
// skipped here as the next take would skip it: what follows it decides.
bool transport_has_message(Transport* transport) {
  for (;;) {
    if (!find_header_end(transport)) return false;
    size_t length = 0;
    const size_t start = transport->taken;
    const size_t end = transport->header_end;
    const LengthFound found = content_length(
        std::string_view(transport->pending).substr(start, end - start),
        &length);
    if (found == LENGTH_NOT_A_NUMBER || end - start > LONGEST_HEADER)
      return true;  // taken without waiting, to end the server
    if (found == LENGTH_GIVEN) return transport->pending.size() >= end + length;
    skip_header(transport);
  }
}

bool transport_send(Transport* transport, std::string_view body) {
  std::string header = "Content-Length: ";
  append_number(&header, static_cast<int64_t>(body.size()));
  header += "\r\n\r\n";
  const LspChannel& channel = transport->channel;
  return channel.write(channel.context, header.data(), header.size()) &&
         channel.write(channel.context, body.data(), body.size());
}
