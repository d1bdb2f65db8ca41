#include "lsp/lsp.h"

#include <string>

#include "common/text.h"
#include "core/core.h"
#include "lsp/protocol.h"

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

// What a handler is given: the parameters, and for a request about a
// document what the table's opening read from them, the document
// analysed and the byte offset of a position.
struct Request {
  const JsonValue& params;
  std::string uri;
  Document* document;
  size_t offset;
};

DocumentPlace place_of(const Request& request) {
  return DocumentPlace{request.document, request.offset};
}

const ClientSupport& client_of(const Session* session) {
  return session->server.client;
}

void handle_initialize(Session* session, const Request& request, Reply* reply) {
  Server& server = session->server;
  const JsonValue* capabilities = member(request.params, "capabilities");
  if (!request.params.IsObject() ||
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

void handle_shutdown(Session* session, const Request&, Reply* reply) {
  session->server.shut_down = true;
  reply->writer.Null();
}

void handle_exit(Session* session, const Request&, Reply*) {
  session->exit_asked = true;
}

void handle_did_open(Session* session, const Request& request, Reply*) {
  DocumentOpened opened;
  if (read_opened(request.params, &opened))
    server_open(&session->server, opened);
}

void handle_did_change(Session* session, const Request& request, Reply*) {
  DocumentChanged changed;
  if (!read_changed(request.params, &changed)) return;
  std::string refused;
  server_change(&session->server, changed, &refused);
  if (!refused.empty()) log_line(session, refused);
}

void handle_did_close(Session* session, const Request& request, Reply*) {
  std::string uri;
  if (read_uri(request.params, &uri) && server_close(&session->server, uri))
    publish(session, uri, nullptr);
}

void handle_definition(Session* session, const Request& request, Reply* reply) {
  write_definition(&reply->writer,
                   server_definition(&session->server, place_of(request)),
                   request.uri, client_of(session).definition_links);
}

// Every @ use, and with the declaration a label's name in its line.
void handle_references(Session* session, const Request& request, Reply* reply) {
  const JsonValue* context = member(request.params, "context");
  const JsonValue* declaration =
      context != nullptr ? member(*context, "includeDeclaration") : nullptr;
  std::vector<Range> places;
  JsonWriter* out = &reply->writer;
  if (server_references(&session->server, place_of(request),
                        declaration != nullptr && declaration->IsTrue(),
                        &places))
    write_locations(out, places, request.uri);
  else
    out->Null();
}
void handle_hover(Session* session, const Request& request, Reply* reply) {
  write_hover(&reply->writer, server_hover(&session->server, place_of(request)),
              client_of(session).markdown_hover);
}

void handle_outline(Session* session, const Request& request, Reply* reply) {
  const bool hierarchical = client_of(session).hierarchical_symbols;
  write_outline(
      &reply->writer,
      server_outline(&session->server, request.document, hierarchical),
      hierarchical, request.uri);
}

void handle_prepare_rename(Session* session, const Request& request,
                           Reply* reply) {
  write_rename_target(&reply->writer, server_prepare_rename(&session->server,
                                                            place_of(request)));
}

// A rename's position is read with its new name, and refused with it.
void handle_rename(Session* session, const Request& request, Reply* reply) {
  const char* name = string_member(request.params, "newName");
  Position position{};
  const JsonValue* given = member(request.params, "position");
  if (name == nullptr || given == nullptr ||
      !read_position(*given, &position)) {
    reply_error(reply, INVALID_PARAMS, "rename needs a position and a newName");
    return;
  }
  const DocumentPlace at{
      request.document,
      document_offset(*request.document, position, session->server.encoding)};
  std::vector<TextEdit> edits;
  std::string why;
  if (server_rename(&session->server, at, name, &edits, &why))
    write_workspace_edit(&reply->writer, request.uri, edits);
  else
    reply_error(reply, REQUEST_FAILED, why);
}

void handle_completion(Session* session, const Request& request, Reply* reply) {
  write_completion(&reply->writer,
                   server_completion(&session->server, place_of(request)));
}

void handle_tokens(Session* session, const Request& request, Reply* reply) {
  write_tokens(&reply->writer,
               server_semantic_tokens(&session->server, request.document));
}

void handle_code_actions(Session* session, const Request& request,
                         Reply* reply) {
  const JsonValue* range = member(request.params, "range");
  Range asked{};
  if (range == nullptr || !read_range(*range, &asked)) {
    reply_error(reply, INVALID_PARAMS, "codeAction needs a range");
    return;
  }
  write_fixes(&reply->writer,
              server_fixes(&session->server, request.document, asked),
              request.uri, client_of(session).code_action_literals);
}

// The command of a fix: its argument is the edit, which the server sends
// back for the client to apply, as a request of its own.
void handle_command(Session* session, const Request& request, Reply* reply) {
  const char* command = string_member(request.params, "command");
  const JsonValue* arguments = member(request.params, "arguments");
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

// When a method is taken: a request or a notification, once the server
// is initialized and until it is shut down, but for initialize and exit.
enum MethodKind {
  REQUEST,
  INITIALIZE_REQUEST,  // taken before initialize
  NOTIFICATION,
  TEXT_CHANGE,        // a notification that opens or changes a document
  EXIT_NOTIFICATION,  // taken at any time
};

// What the table reads for a request before its handler runs.
enum Opening {
  NO_DOCUMENT,
  DOCUMENT,  // the document named, analysed with its uses
  PLACE,     // that, and the position's byte offset
};

// Every method the server takes, requests and notifications. A handler
// reads the rest of its parameters into records, has the server answer,
// and writes the answer; a notification's has no reply to write.
struct Method {
  const char* name;
  MethodKind kind;
  Opening opening;
  void (*handle)(Session* session, const Request& request, Reply* reply);
};

constexpr Method METHODS[] = {
    {"initialize", INITIALIZE_REQUEST, NO_DOCUMENT, handle_initialize},
    {"shutdown", REQUEST, NO_DOCUMENT, handle_shutdown},
    {"exit", EXIT_NOTIFICATION, NO_DOCUMENT, handle_exit},
    {"textDocument/didOpen", TEXT_CHANGE, NO_DOCUMENT, handle_did_open},
    {"textDocument/didChange", TEXT_CHANGE, NO_DOCUMENT, handle_did_change},
    {"textDocument/didClose", NOTIFICATION, NO_DOCUMENT, handle_did_close},
    {"textDocument/definition", REQUEST, PLACE, handle_definition},
    {"textDocument/references", REQUEST, PLACE, handle_references},
    {"textDocument/hover", REQUEST, PLACE, handle_hover},
    {"textDocument/documentSymbol", REQUEST, DOCUMENT, handle_outline},
    {"textDocument/prepareRename", REQUEST, PLACE, handle_prepare_rename},
    {"textDocument/rename", REQUEST, DOCUMENT, handle_rename},
    {"textDocument/completion", REQUEST, PLACE, handle_completion},
    {"textDocument/semanticTokens/full", REQUEST, DOCUMENT, handle_tokens},
    {"textDocument/codeAction", REQUEST, DOCUMENT, handle_code_actions},
    {"workspace/executeCommand", REQUEST, NO_DOCUMENT, handle_command},
};

// The open document a request names, analysed; false, with the error in
// reply, when the parameters name none.
bool open_document(Session* session, Request* request, Reply* reply) {
  if (!read_uri(request->params, &request->uri)) {
    reply_error(reply, INVALID_PARAMS,
                "the parameters name no textDocument.uri");
    return false;
  }
  request->document = server_document(&session->server, request->uri, true);
  if (request->document != nullptr) return true;
  const bool open = session->server.documents.count(request->uri) != 0;
  reply_error(reply, open ? REQUEST_FAILED : INVALID_PARAMS,
              (open ? "the document grew past 256 MiB and is no longer read: "
                    : "the document is not open: ") +
                  request->uri);
  return false;
}

// The opening of a request about a document, done once for all of them:
// false, with the error in reply, when the parameters do not name an open
// document or, where one is wanted, a position.
bool open_request(Session* session, Opening opening, Request* request,
                  Reply* reply) {
  if (opening == NO_DOCUMENT) return true;
  if (!open_document(session, request, reply)) return false;
  if (opening == DOCUMENT) return true;
  const JsonValue* position = member(request->params, "position");
  Position p{};
  if (position == nullptr || !read_position(*position, &p)) {
    reply_error(reply, INVALID_PARAMS, "the parameters have no position");
    return false;
  }
  request->offset =
      document_offset(*request->document, p, session->server.encoding);
  return true;
}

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
  if (!server.initialized &&
      (method == nullptr || method->kind != INITIALIZE_REQUEST)) {
    send_error(session, id, SERVER_NOT_INITIALIZED,
               "the server is not initialized");
    return;
  }
  if (server.shut_down) {
    send_error(session, id, INVALID_REQUEST, "the server is shut down");
    return;
  }
  if (method == nullptr ||
      (method->kind != REQUEST && method->kind != INITIALIZE_REQUEST)) {
    send_error(session, id, METHOD_NOT_FOUND, "no method " + std::string(name));
    return;
  }
  Reply reply;
  Request request{params, {}, nullptr, 0};
  if (open_request(session, method->opening, &request, &reply))
    method->handle(session, request, &reply);
  JsonBuffer answer;
  write_answer(&answer, id, &reply);
  send(session, answer);
}

void take_notification(Session* session, const Method* method,
                       const JsonValue& params) {
  const Server& server = session->server;
  if (method == nullptr || method->kind == REQUEST ||
      method->kind == INITIALIZE_REQUEST)
    return;
  if (method->kind != EXIT_NOTIFICATION &&
      (!server.initialized || server.shut_down))
    return;
  method->handle(session, Request{params, {}, nullptr, 0}, nullptr);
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
