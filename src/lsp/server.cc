#include "lsp/lsp.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/pages.h"
#include "common/words.h"
#include "core/core.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include "lsp/lsp_internal.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

// A message's body as RapidJSON reads it in place, but for the run of a
// string, which is read here a word at a time with its common escapes
// taken in stride: a document's text is most of every message that
// changes one, with an escape on every line, where RapidJSON's own reading
// starts again byte by byte. The transport leaves BODY_SLACK bytes after
// the body's 0, so a step may be read past the end of the string.
struct BodyStream : rapidjson::InsituStringStream {
  explicit BodyStream(char* body) : rapidjson::InsituStringStream(body) {}
};

namespace {

// What an escape's second byte stands for, or 0 for one left to
// RapidJSON (\u and the invalid).
char unescaped(char c) {
  switch (c) {
  case 'n':
    return '\n';
  case 't':
    return '\t';
  case 'r':
    return '\r';
  case '"':
  case '\\':
  case '/':
    return c;
  case 'b':
    return '\b';
  case 'f':
    return '\f';
  default:
    return 0;
  }
}

// How many of the RUN_STEP bytes at from are before the first that ends a
// string's run (a quote, a backslash, a byte below 0x20): RUN_STEP when
// none does. Sixteen at a time where the processor has SSE2.
#ifdef __SSE2__
constexpr size_t RUN_STEP = 16;

size_t plain_bytes(const char* from) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i below = _mm_set1_epi8(0x1F);
  const __m128i ends =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
                   _mm_cmpeq_epi8(_mm_max_epu8(bytes, below), below));
  const unsigned flags = static_cast<unsigned>(_mm_movemask_epi8(ends));
  return flags == 0 ? RUN_STEP : static_cast<size_t>(__builtin_ctz(flags));
}
#else
constexpr size_t RUN_STEP = 8;

size_t plain_bytes(const char* from) {
  const uint64_t word = load_word(from);
  const uint64_t ends = ((word - ONES * 0x20) & ~word & HIGHS) |
                        bytes_equal(word, '"') | bytes_equal(word, '\\');
  return ends == 0 ? RUN_STEP : first_flagged(ends);
}
#endif
static_assert(RUN_STEP <= BODY_SLACK, "a step may be read past the body");

// Copies the string's bytes from *src down to *dst until its closing
// quote, a byte below 0x20 or an escape it does not take. The copy never
// passes the reading: a step is read whole before it is written, and once
// the copy is a step behind, the step read is written whole too.
void copy_string_run(char** src, char** dst) {
  char* from = *src;
  char* to = *dst;
  for (;;) {
    const size_t plain = plain_bytes(from);
    if (from - to >= static_cast<ptrdiff_t>(RUN_STEP))
      std::memcpy(to, from, RUN_STEP);
    else if (from != to)
      std::memmove(to, from, plain);
    from += plain;
    to += plain;
    if (plain == RUN_STEP) continue;
    const char meant = *from == '\\' ? unescaped(from[1]) : 0;
    if (meant == 0) break;
    *to++ = meant;
    from += 2;
  }
  *src = from;
  *dst = to;
}

}  // namespace

namespace rapidjson {
template <>
template <>
inline void GenericReader<UTF8<>, UTF8<>, JsonAllocator>::
    ScanCopyUnescapedString<BodyStream, BodyStream>(BodyStream& is,
                                                    BodyStream& os) {
  copy_string_run(&is.src_, &os.dst_);
}
}  // namespace rapidjson

namespace {

constexpr int PARSE_ERROR = -32700;
constexpr int INVALID_REQUEST = -32600;
constexpr int METHOD_NOT_FOUND = -32601;
constexpr int SERVER_NOT_INITIALIZED = -32002;

Server* server = nullptr;

// A request's handler writes its result, or sets an error.
struct Method {
  const char* name;
  void (*answer)(Server* server, const JsonValue& params, Reply* reply);
};

void answer_initialize(Server* server, const JsonValue& params, Reply* reply);
void answer_shutdown(Server* server, const JsonValue& params, Reply* reply);

constexpr Method METHODS[] = {
    {"initialize", answer_initialize},
    {"shutdown", answer_shutdown},
    {"textDocument/definition", answer_definition},
    {"textDocument/references", answer_references},
    {"textDocument/hover", answer_hover},
    {"textDocument/documentSymbol", answer_document_symbols},
    {"textDocument/prepareRename", answer_prepare_rename},
    {"textDocument/rename", answer_rename},
    {"textDocument/completion", answer_completion},
    {"textDocument/semanticTokens/full", answer_semantic_tokens},
    {"textDocument/codeAction", answer_code_actions},
    {"workspace/executeCommand", answer_execute_command},
};

std::string json_of(const JsonValue& value) {
  JsonBuffer buffer;
  JsonWriter writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

void send(const std::string& body) {
  transport_send(&server->transport, body);
}

void send_error(const std::string& id, int code, const std::string& message) {
  JsonBuffer buffer;
  JsonWriter out(buffer);
  out.StartObject();
  out.Key("code");
  out.Int(code);
  out.Key("message");
  out.String(message.c_str(), static_cast<rapidjson::SizeType>(message.size()));
  out.EndObject();
  send("{\"jsonrpc\":\"2.0\",\"id\":" + id +
       ",\"error\":" + std::string(buffer.GetString(), buffer.GetSize()) + "}");
}

void send_reply(const std::string& id, Reply* reply) {
  if (reply->error != 0) {
    send_error(id, reply->error, reply->message);
    return;
  }
  const std::string result =
      reply->buffer.GetSize() > 0
          ? std::string(reply->buffer.GetString(), reply->buffer.GetSize())
          : "null";
  send("{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"result\":" + result + "}");
}

bool has_path(const JsonValue& object, const char* const* path) {
  const JsonValue* value = &object;
  for (; *path != nullptr; ++path) {
    value = member(*value, *path);
    if (value == nullptr) return false;
  }
  return value->IsTrue();
}

bool array_has_string(const JsonValue* array, const char* text) {
  if (array == nullptr || !array->IsArray()) return false;
  for (const JsonValue& item : array->GetArray())
    if (item.IsString() && std::strcmp(item.GetString(), text) == 0)
      return true;
  return false;
}

const JsonValue* path_value(const JsonValue& object,
                            std::initializer_list<const char*> path) {
  const JsonValue* value = &object;
  for (const char* name : path) {
    value = member(*value, name);
    if (value == nullptr) return nullptr;
  }
  return value;
}

// The richer forms, where the client announces them.
void read_client_support(const JsonValue& capabilities) {
  ClientSupport& c = server->client;
  const JsonValue* formats =
      path_value(capabilities, {"textDocument", "hover", "contentFormat"});
  c.markdown_hover =
      formats == nullptr || array_has_string(formats, "markdown");
  static const char* const HIERARCHICAL[] = {
      "textDocument", "documentSymbol", "hierarchicalDocumentSymbolSupport",
      nullptr};
  c.hierarchical_symbols = has_path(capabilities, HIERARCHICAL);
  c.code_action_literals =
      path_value(capabilities, {"textDocument", "codeAction",
                                "codeActionLiteralSupport"}) != nullptr;
  static const char* const RELATED[] = {"textDocument", "publishDiagnostics",
                                        "relatedInformation", nullptr};
  c.related_information = has_path(capabilities, RELATED);
  static const char* const LINKS[] = {"textDocument", "definition",
                                      "linkSupport", nullptr};
  c.definition_links = has_path(capabilities, LINKS);
  const JsonValue* encodings =
      path_value(capabilities, {"general", "positionEncodings"});
  server->encoding =
      array_has_string(encodings, "utf-8") ? ENCODING_UTF8 : ENCODING_UTF16;
}

void write_capabilities(JsonWriter* out) {
  out->StartObject();
  out->Key("positionEncoding");
  out->String(server->encoding == ENCODING_UTF8 ? "utf-8" : "utf-16");
  out->Key("textDocumentSync");
  out->StartObject();
  out->Key("openClose");
  out->Bool(true);
  out->Key("change");
  out->Int(2);
  out->Key("save");
  out->Bool(true);
  out->EndObject();
  for (const char* provider : {"definitionProvider", "referencesProvider",
                               "hoverProvider", "documentSymbolProvider"}) {
    out->Key(provider);
    out->Bool(true);
  }
  out->Key("renameProvider");
  out->StartObject();
  out->Key("prepareProvider");
  out->Bool(true);
  out->EndObject();
  out->Key("completionProvider");
  out->StartObject();
  out->Key("triggerCharacters");
  out->StartArray();
  for (const char* c : {"@", "=", ";"})
    out->String(c);
  out->EndArray();
  out->EndObject();
  out->Key("semanticTokensProvider");
  out->StartObject();
  out->Key("legend");
  out->StartObject();
  out->Key("tokenTypes");
  out->StartArray();
  for (size_t i = 0; i < TOKEN_TYPE_COUNT; ++i)
    out->String(TOKEN_TYPES[i]);
  out->EndArray();
  out->Key("tokenModifiers");
  out->StartArray();
  out->EndArray();
  out->EndObject();
  out->Key("full");
  out->Bool(true);
  out->EndObject();
  out->Key("codeActionProvider");
  out->StartObject();
  out->Key("codeActionKinds");
  out->StartArray();
  out->String("quickfix");
  out->EndArray();
  out->EndObject();
  out->Key("executeCommandProvider");
  out->StartObject();
  out->Key("commands");
  out->StartArray();
  out->String(FIX_COMMAND);
  out->EndArray();
  out->EndObject();
  out->EndObject();
}

void answer_initialize(Server* s, const JsonValue& params, Reply* reply) {
  const JsonValue* capabilities = member(params, "capabilities");
  if (!params.IsObject() ||
      (capabilities != nullptr && !capabilities->IsObject())) {
    reply_error(reply, INVALID_PARAMS,
                "initialize needs an object of parameters");
    return;
  }
  if (capabilities != nullptr) read_client_support(*capabilities);
  s->initialized = true;
  JsonWriter& out = reply->writer;
  out.StartObject();
  out.Key("capabilities");
  write_capabilities(&out);
  out.Key("serverInfo");
  out.StartObject();
  out.Key("name");
  out.String("tolvar");
  out.Key("version");
  out.String(TOLVAR_VERSION);
  out.EndObject();
  out.EndObject();
}

void answer_shutdown(Server* s, const JsonValue&, Reply* reply) {
  s->shut_down = true;
  reply->writer.Null();
}

// An open document's text, and a change to it.
void did_open(const JsonValue& params) {
  const JsonValue* item = member(params, "textDocument");
  const char* uri = item ? string_member(*item, "uri") : nullptr;
  const char* text = item ? string_member(*item, "text") : nullptr;
  if (uri == nullptr || text == nullptr) return;
  Document& document = server->documents[uri];
  if (&document == server->analysed) server->analysed = nullptr;
  const size_t size = (*item)["text"].GetStringLength();
  document.text.clear();
  reserve_populated(&document.text, size);
  document.text.assign(text, size);
  int_member(*item, "version", &document.version);
  document_index(&document);
  document.dirty = true;
}

void apply_change(Document* document, const JsonValue& change) {
  const char* text = string_member(change, "text");
  if (text == nullptr) return;
  const std::string_view replacement(text, change["text"].GetStringLength());
  const JsonValue* range = member(change, "range");
  if (range == nullptr) {
    document_replace(document, 0, document->text.size(), replacement);
    return;
  }
  const JsonValue* start = member(*range, "start");
  const JsonValue* end = member(*range, "end");
  Position from{}, to{};
  if (start == nullptr || end == nullptr ||
      !int_member(*start, "line", &from.line) ||
      !int_member(*start, "character", &from.character) ||
      !int_member(*end, "line", &to.line) ||
      !int_member(*end, "character", &to.character))
    return;
  document_replace(document, document_offset(*document, from, server->encoding),
                   document_offset(*document, to, server->encoding),
                   replacement);
}

void did_change(const JsonValue& params) {
  const JsonValue* item = member(params, "textDocument");
  const char* uri = item ? string_member(*item, "uri") : nullptr;
  const JsonValue* changes = member(params, "contentChanges");
  if (uri == nullptr || changes == nullptr || !changes->IsArray()) return;
  const auto found = server->documents.find(uri);
  if (found == server->documents.end()) return;
  Document& document = found->second;
  if (&document == server->analysed) server->analysed = nullptr;
  for (const JsonValue& change : changes->GetArray())
    if (change.IsObject()) apply_change(&document, change);
  int_member(*item, "version", &document.version);
  document.dirty = true;
}

void did_close(const JsonValue& params) {
  const JsonValue* item = member(params, "textDocument");
  const char* uri = item ? string_member(*item, "uri") : nullptr;
  if (uri == nullptr) return;
  const auto found = server->documents.find(uri);
  if (found == server->documents.end()) return;
  if (&found->second == server->analysed) server->analysed = nullptr;
  server->documents.erase(found);
  publish_diagnostics(server, uri, nullptr);
}

void notice(const std::string& method, const JsonValue& params) {
  if (method == "textDocument/didOpen")
    did_open(params);
  else if (method == "textDocument/didChange")
    did_change(params);
  else if (method == "textDocument/didClose")
    did_close(params);
}

// Answers one request, in order: the client may have cancelled it since,
// and it is answered all the same.
void request(const std::string& id, const std::string& method,
             const JsonValue& params) {
  if (!server->initialized && method != "initialize") {
    send_error(id, SERVER_NOT_INITIALIZED, "the server is not initialized");
    return;
  }
  if (server->shut_down) {
    send_error(id, INVALID_REQUEST, "the server is shut down");
    return;
  }
  for (const Method& m : METHODS) {
    if (method != m.name) continue;
    Reply reply;
    m.answer(server, params, &reply);
    send_reply(id, &reply);
    return;
  }
  send_error(id, METHOD_NOT_FOUND, "no method " + method);
}

enum Handled { GO_ON = 0, EXIT = 1 };

bool valid_id(const JsonValue* id) {
  return id != nullptr && (id->IsString() || id->IsInt64());
}

// A request, a notification or a response (which is never answered).
Handled dispatch(const JsonDocument& message) {
  const JsonValue* method =
      message.IsObject() ? member(message, "method") : nullptr;
  const JsonValue* id = message.IsObject() ? member(message, "id") : nullptr;
  if (method == nullptr || !method->IsString()) {
    const bool response = valid_id(id) && (message.HasMember("result") ||
                                           message.HasMember("error"));
    if (!response)
      send_error(valid_id(id) ? json_of(*id) : "null", INVALID_REQUEST,
                 "not a request, a notification or a response");
    return GO_ON;
  }
  const std::string name = method->GetString();
  static const JsonValue none;
  const JsonValue* params = member(message, "params");
  if (params == nullptr) params = &none;
  if (id != nullptr && !valid_id(id)) {
    send_error("null", INVALID_REQUEST,
               "the id is neither a number nor a string");
    return GO_ON;
  }
  if (id != nullptr) {
    request(json_of(*id), name, *params);
    return GO_ON;
  }
  if (name == "exit") return EXIT;
  if (server->initialized && !server->shut_down) notice(name, *params);
  return GO_ON;
}

// Diagnostics go out for the last version of each changed document: when
// the server is about to wait for the client, and before it answers or
// takes anything but another change.
void publish_changed() {
  for (auto& entry : server->documents) {
    if (!entry.second.dirty) continue;
    entry.second.dirty = false;
    publish_diagnostics(server, entry.first, &entry.second);
  }
}

bool is_change(const JsonDocument& message) {
  const JsonValue* method = member(message, "method");
  if (method == nullptr || !method->IsString()) return false;
  const std::string name = method->GetString();
  return name == "textDocument/didChange" || name == "textDocument/didOpen";
}

// The body is parsed in place: a document's text is the larger part of it,
// and is copied once, into the document.
void handle(char* body, Handled* handled) {
  JsonDocument message;
  BodyStream stream(body);
  message.ParseStream<rapidjson::kParseInsituFlag>(stream);
  if (message.HasParseError()) {
    send_error("null", PARSE_ERROR, "the message is not JSON");
    return;
  }
  if (!is_change(message)) publish_changed();
  *handled = dispatch(message);
}

}  // namespace

void send_message(Server* s, const std::string& body) {
  transport_send(&s->transport, body);
}

void reply_error(Reply* reply, int code, std::string message) {
  reply->error = code;
  reply->message = std::move(message);
}

const JsonValue* member(const JsonValue& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  const auto found = object.FindMember(name);
  return found == object.MemberEnd() ? nullptr : &found->value;
}

const char* string_member(const JsonValue& object, const char* name) {
  const JsonValue* value = member(object, name);
  return value != nullptr && value->IsString() ? value->GetString() : nullptr;
}

bool int_member(const JsonValue& object, const char* name, int64_t* value) {
  const JsonValue* found = member(object, name);
  if (found == nullptr || !found->IsInt64()) return false;
  *value = found->GetInt64();
  return true;
}

int lsp_serve(const LspChannel& channel) {
  Server state;
  state.transport.channel = channel;
  server = &state;
  Handled handled = GO_ON;
  char* body = nullptr;
  size_t size = 0;
  int status = 1;
  for (;;) {
    if (!transport_has_message(&state.transport)) publish_changed();
    const TransportResult got = transport_next(&state.transport, &body, &size);
    if (got == MESSAGE_TOO_LONG) break;
    if (got == INPUT_ENDED) {
      status = state.shut_down ? 0 : 1;
      break;
    }
    handle(body, &handled);
    if (handled == EXIT) {
      status = state.shut_down ? 0 : 1;
      break;
    }
  }
  analysis_reset();
  server = nullptr;
  return status;
}

namespace {

size_t read_standard_input(void*, char* into, size_t room) {
#ifdef _WIN32
  const int got = _read(0, into, static_cast<unsigned>(room));
#else
  ssize_t got;
  do {
    got = read(0, into, room);
  } while (got < 0 && errno == EINTR);
#endif
  return got > 0 ? static_cast<size_t>(got) : 0;
}

bool write_standard_output(void*, const char* data, size_t size) {
  return std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0;
}

#ifndef _WIN32
// A document opened whole crosses a 64 KiB pipe in many turns of the two
// processes; a wider pipe takes it in few. Not a pipe, or no room for it:
// the pipe stays as it is.
void widen_pipe(int descriptor) {
#ifdef F_SETPIPE_SZ
  constexpr int WIDE_PIPE = 1 << 20;
  (void)fcntl(descriptor, F_SETPIPE_SZ, WIDE_PIPE);
#else
  (void)descriptor;
#endif
}
#endif

void log_line(void*, const char* line) {
  std::fprintf(stderr, "%s\n", line);
}

}  // namespace

// The framing counts bytes: on Windows the streams must not turn LF into
// CR LF, nor take CR LF for LF.
int lsp_serve_standard() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#else
  widen_pipe(0);
  widen_pipe(1);
#endif
  return lsp_serve(LspChannel{read_standard_input, write_standard_output,
                              log_line, nullptr});
}
