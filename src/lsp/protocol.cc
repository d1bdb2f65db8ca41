#include "lsp/lsp.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "common/text.h"
#include "core/core.h"
#include "lsp/protocol.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// One client's session: the framing, the server, and the numbers of the
// requests the server sends.
struct Session {
  Transport transport;
  Server server;
  int64_t requests_sent = 0;
  bool exit_asked = false;
};

void send(Session* session, const JsonBuffer& message) {
  transport_send(&session->transport,
                 std::string_view(message.GetString(), message.GetSize()));
}

void log_line(Session* session, const std::string& line) {
  session->transport.channel.log(session->transport.channel.context,
                                 line.c_str());
}

void send_error(Session* session, const RequestId& id, int code,
                std::string message) {
  Reply reply;
  reply_error(&reply, code, std::move(message));
  JsonBuffer answer;
  write_answer(&answer, id, &reply);
  send(session, answer);
}

// The open document a request names, analysed; false, with the error in
// reply, when the parameters name none.
bool read_document(Session* session, const JsonValue& params, Reply* reply,
                   bool uses, std::string* uri, Document** document) {
  if (!read_uri(params, uri)) {
    reply_error(reply, INVALID_PARAMS,
                "the parameters name no textDocument.uri");
    return false;
  }
  *document = server_document(&session->server, *uri, uses);
  if (*document != nullptr) return true;
  const bool open = session->server.documents.count(*uri) != 0;
  reply_error(reply, open ? REQUEST_FAILED : INVALID_PARAMS,
              (open ? "the document grew past 256 MiB and is no longer read: "
                    : "the document is not open: ") +
                  *uri);
  return false;
}

// The byte offset of the position a request names.
bool read_offset(Session* session, const JsonValue& params,
                 const Document& document, size_t* offset) {
  const JsonValue* position = member(params, "position");
  Position p{};
  if (position == nullptr || !read_position(*position, &p)) return false;
  *offset = document_offset(document, p, session->server.encoding);
  return true;
}

// The opening every request at a position shares: the document, and the
// place in it.
bool read_place(Session* session, const JsonValue& params, Reply* reply,
                std::string* uri, DocumentPlace* at) {
  if (!read_document(session, params, reply, true, uri, &at->document))
    return false;
  if (read_offset(session, params, *at->document, &at->offset)) return true;
  reply_error(reply, INVALID_PARAMS, "the parameters have no position");
  return false;
}

void publish(Session* session, const std::string& uri, Document* document) {
  JsonBuffer message;
  if (document == nullptr || document->too_large)
    write_diagnostics(&message, uri, nullptr, {});
  else
    write_diagnostics(&message, uri, &document->version,
                      server_diagnostics(&session->server, document));
  send(session, message);
}

// Diagnostics go out for the last version of each changed document: when
// the server is about to wait for the client, and before it answers or
// takes anything but another change.
void publish_changed(Session* session) {
  for (auto& entry : session->server.documents) {
    if (!entry.second.dirty) continue;
    entry.second.dirty = false;
    publish(session, entry.first, &entry.second);
  }
}

void handle_initialize(Session* session, const JsonValue& params,
                       Reply* reply) {
  Server& server = session->server;
  const JsonValue* capabilities = member(params, "capabilities");
  if (!params.IsObject() ||
      (capabilities != nullptr && !capabilities->IsObject())) {
    reply_error(reply, INVALID_PARAMS,
                "initialize needs an object of parameters");
    return;
  }
  if (server.initialized) {
    reply_error(reply, INVALID_REQUEST, "the server is already initialized");
    return;
  }
  if (capabilities != nullptr)
    read_client_support(*capabilities, &server.client, &server.encoding);
  server.initialized = true;
  write_initialize_result(&reply->writer, server.encoding);
}

void handle_shutdown(Session* session, const JsonValue&, Reply* reply) {
  session->server.shut_down = true;
  reply->writer.Null();
}

void handle_exit(Session* session, const JsonValue&, Reply*) {
  session->exit_asked = true;
}

void handle_did_open(Session* session, const JsonValue& params, Reply*) {
  DocumentOpened opened;
  if (read_opened(params, &opened)) server_open(&session->server, opened);
}

void handle_did_change(Session* session, const JsonValue& params, Reply*) {
  DocumentChanged changed;
  if (!read_changed(params, &changed)) return;
  std::string refused;
  server_change(&session->server, changed, &refused);
  if (!refused.empty()) log_line(session, refused);
}

void handle_did_close(Session* session, const JsonValue& params, Reply*) {
  std::string uri;
  if (read_uri(params, &uri) && server_close(&session->server, uri))
    publish(session, uri, nullptr);
}

void handle_definition(Session* session, const JsonValue& params,
                       Reply* reply) {
  std::string uri;
  DocumentPlace at;
  if (!read_place(session, params, reply, &uri, &at)) return;
  write_definition(&reply->writer, server_definition(&session->server, at), uri,
                   session->server.client.definition_links);
}

void handle_references(Session* session, const JsonValue& params,
                       Reply* reply) {
  std::string uri;
  DocumentPlace at;
  if (!read_place(session, params, reply, &uri, &at)) return;
  const JsonValue* context = member(params, "context");
  const JsonValue* declaration =
      context != nullptr ? member(*context, "includeDeclaration") : nullptr;
  std::vector<Range> places;
  if (server_references(&session->server, at,
                        declaration != nullptr && declaration->IsTrue(),
                        &places))
    write_locations(&reply->writer, places, uri);
  else
    reply->writer.Null();
}

void handle_hover(Session* session, const JsonValue& params, Reply* reply) {
  std::string uri;
  DocumentPlace at;
  if (!read_place(session, params, reply, &uri, &at)) return;
  write_hover(&reply->writer, server_hover(&session->server, at),
              session->server.client.markdown_hover);
}

void handle_document_symbols(Session* session, const JsonValue& params,
                             Reply* reply) {
  std::string uri;
  Document* document;
  if (!read_document(session, params, reply, true, &uri, &document)) return;
  const bool hierarchical = session->server.client.hierarchical_symbols;
  write_outline(&reply->writer,
                server_outline(&session->server, document, hierarchical),
                hierarchical, uri);
}

void handle_prepare_rename(Session* session, const JsonValue& params,
                           Reply* reply) {
  std::string uri;
  DocumentPlace at;
  if (!read_place(session, params, reply, &uri, &at)) return;
  write_rename_target(&reply->writer,
                      server_prepare_rename(&session->server, at));
}

void handle_rename(Session* session, const JsonValue& params, Reply* reply) {
  std::string uri;
  DocumentPlace at;
  const char* name = string_member(params, "newName");
  if (!read_document(session, params, reply, true, &uri, &at.document)) return;
  if (name == nullptr ||
      !read_offset(session, params, *at.document, &at.offset)) {
    reply_error(reply, INVALID_PARAMS, "rename needs a position and a newName");
    return;
  }
  std::vector<TextEdit> edits;
  std::string why;
  if (server_rename(&session->server, at, name, &edits, &why))
    write_workspace_edit(&reply->writer, uri, edits);
  else
    reply_error(reply, REQUEST_FAILED, why);
}

void handle_completion(Session* session, const JsonValue& params,
                       Reply* reply) {
  std::string uri;
  DocumentPlace at;
  if (!read_place(session, params, reply, &uri, &at)) return;
  write_completion(&reply->writer, server_completion(&session->server, at));
}

void handle_semantic_tokens(Session* session, const JsonValue& params,
                            Reply* reply) {
  std::string uri;
  Document* document;
  if (!read_document(session, params, reply, true, &uri, &document)) return;
  write_tokens(&reply->writer,
               server_semantic_tokens(&session->server, document));
}

void handle_code_actions(Session* session, const JsonValue& params,
                         Reply* reply) {
  std::string uri;
  Document* document;
  if (!read_document(session, params, reply, true, &uri, &document)) return;
  const JsonValue* range = member(params, "range");
  Range asked{};
  if (range == nullptr || !read_range(*range, &asked)) {
    reply_error(reply, INVALID_PARAMS, "codeAction needs a range");
    return;
  }
  write_fixes(&reply->writer, server_fixes(&session->server, document, asked),
              uri, session->server.client.code_action_literals);
}

// The command of a fix: its argument is the edit, which the server sends
// back for the client to apply, as a request of its own.
void handle_execute_command(Session* session, const JsonValue& params,
                            Reply* reply) {
  const char* command = string_member(params, "command");
  const JsonValue* arguments = member(params, "arguments");
  std::string uri;
  std::vector<TextEdit> edits;
  if (command == nullptr || std::string(command) != FIX_COMMAND ||
      arguments == nullptr || !arguments->IsArray() || arguments->Empty() ||
      !read_workspace_edit((*arguments)[0], &uri, &edits)) {
    reply_error(reply, INVALID_PARAMS, "no such command");
    return;
  }
  session->requests_sent += 1;
  JsonBuffer message;
  write_apply_edit(&message, session->requests_sent, uri, edits);
  send(session, message);
  reply->writer.Null();
}

enum MethodKind {
  REQUEST,
  NOTIFICATION,
  TEXT_CHANGE,  // a notification that opens or changes a document
};

// Every method the server takes, requests and notifications. A handler
// reads its parameters into records, has the server answer, and writes
// the answer; a notification's has no reply to write.
struct Method {
  const char* name;
  MethodKind kind;
  bool before_initialize;  // taken before initialize, and after shutdown
  void (*handle)(Session* session, const JsonValue& params, Reply* reply);
};

constexpr Method METHODS[] = {
    {"initialize", REQUEST, true, handle_initialize},
    {"shutdown", REQUEST, false, handle_shutdown},
    {"exit", NOTIFICATION, true, handle_exit},
    {"textDocument/didOpen", TEXT_CHANGE, false, handle_did_open},
    {"textDocument/didChange", TEXT_CHANGE, false, handle_did_change},
    {"textDocument/didClose", NOTIFICATION, false, handle_did_close},
    {"textDocument/definition", REQUEST, false, handle_definition},
    {"textDocument/references", REQUEST, false, handle_references},
    {"textDocument/hover", REQUEST, false, handle_hover},
    {"textDocument/documentSymbol", REQUEST, false, handle_document_symbols},
    {"textDocument/prepareRename", REQUEST, false, handle_prepare_rename},
    {"textDocument/rename", REQUEST, false, handle_rename},
    {"textDocument/completion", REQUEST, false, handle_completion},
    {"textDocument/semanticTokens/full", REQUEST, false,
     handle_semantic_tokens},
    {"textDocument/codeAction", REQUEST, false, handle_code_actions},
    {"workspace/executeCommand", REQUEST, false, handle_execute_command},
};

// Names are compared whole, with their length: a name with a byte 0 in
// it is no name of the table.
const Method* find_method(std::string_view name) {
  for (const Method& m : METHODS)
    if (name == m.name) return &m;
  return nullptr;
}

// Answers one request, in order: the client may have cancelled it since,
// and it is answered all the same.
void answer_request(Session* session, const RequestId& id,
                    std::string_view name, const Method* method,
                    const JsonValue& params) {
  const Server& server = session->server;
  if (!server.initialized && (method == nullptr || method->kind != REQUEST ||
                              !method->before_initialize)) {
    send_error(session, id, SERVER_NOT_INITIALIZED,
               "the server is not initialized");
    return;
  }
  if (server.shut_down) {
    send_error(session, id, INVALID_REQUEST, "the server is shut down");
    return;
  }
  if (method == nullptr || method->kind != REQUEST) {
    send_error(session, id, METHOD_NOT_FOUND, "no method " + std::string(name));
    return;
  }
  Reply reply;
  method->handle(session, params, &reply);
  JsonBuffer answer;
  write_answer(&answer, id, &reply);
  send(session, answer);
}

void take_notification(Session* session, const Method* method,
                       const JsonValue& params) {
  const Server& server = session->server;
  if (method == nullptr || method->kind == REQUEST) return;
  if (!method->before_initialize && (!server.initialized || server.shut_down))
    return;
  method->handle(session, params, nullptr);
}

bool valid_id(const JsonValue* id) {
  return id != nullptr && (id->IsString() || id->IsInt64());
}

RequestId id_of(const JsonValue* id) {
  RequestId read{false, false, 0, {}};
  if (!valid_id(id)) return read;
  read.given = true;
  read.text = id->IsString();
  if (read.text)
    read.characters =
        valid_utf8(std::string_view(id->GetString(), id->GetStringLength()));
  else
    read.number = id->GetInt64();
  return read;
}

// A request, a notification or a response. A response (a message with a
// result or an error and no method) is never answered, whatever its id.
void dispatch(Session* session, const JsonDocument& message) {
  const JsonValue* method = member(message, "method");
  const JsonValue* id = member(message, "id");
  const bool named = method != nullptr && method->IsString();
  const std::string_view name =
      named ? std::string_view(method->GetString(), method->GetStringLength())
            : std::string_view();
  const Method* found = named ? find_method(name) : nullptr;
  if (found == nullptr || found->kind != TEXT_CHANGE) publish_changed(session);
  if (!named) {
    const bool response = message.IsObject() && (message.HasMember("result") ||
                                                 message.HasMember("error"));
    if (!response)
      send_error(session, id_of(id), INVALID_REQUEST,
                 "not a request, a notification or a response");
    return;
  }
  static const JsonValue none;
  const JsonValue* params = member(message, "params");
  if (params == nullptr) params = &none;
  if (id != nullptr && !valid_id(id)) {
    send_error(session, id_of(nullptr), INVALID_REQUEST,
               "the id is neither a number nor a string");
    return;
  }
  if (id != nullptr)
    answer_request(session, id_of(id), name, found, *params);
  else
    take_notification(session, found, *params);
}

// The body is parsed in place, without recursion, so that no depth of
// nesting can exhaust the stack: a document's text is the larger part of
// it, and is copied once, into the document. RapidJSON refuses a lone
// surrogate, which an editor may send in a change: the body is then read
// again with each taken as U+FFFD, so that the document stays the
// editor's.
void handle_message(Session* session, char* body, size_t size) {
  JsonDocument message;
  message.ParseInsitu<rapidjson::kParseIterativeFlag>(body);
  if (message.GetParseError() ==
      rapidjson::kParseErrorStringUnicodeSurrogateInvalid) {
    body = transport_body_again(&session->transport);
    mend_lone_surrogates(body, size);
    message.ParseInsitu<rapidjson::kParseIterativeFlag>(body);
  }
  if (message.HasParseError()) {
    publish_changed(session);
    send_error(session, id_of(nullptr), PARSE_ERROR, "the message is not JSON");
    return;
  }
  dispatch(session, message);
}

}  // namespace

void reply_error(Reply* reply, int code, std::string message) {
  reply->error = code;
  reply->message = std::move(message);
}

int lsp_serve(const LspChannel& channel) {
  Session session;
  session.transport.channel = channel;
  char* body = nullptr;
  size_t size = 0;
  int status = 1;
  for (;;) {
    if (!transport_has_message(&session.transport)) publish_changed(&session);
    const TransportResult got =
        transport_next(&session.transport, &body, &size);
    if (got == FRAMING_BROKEN) break;
    if (got == MESSAGE_TAKEN) handle_message(&session, body, size);
    if (got == INPUT_ENDED || session.exit_asked) {
      status = session.server.shut_down ? 0 : 1;
      break;
    }
  }
  analysis_reset();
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

void log_standard_error(void*, const char* line) {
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
                              log_standard_error, nullptr});
}
