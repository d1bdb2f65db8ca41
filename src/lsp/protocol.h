#ifndef LSP_PROTOCOL_H_
#define LSP_PROTOCOL_H_

// The protocol's layer of the language server: each message's JSON read
// once into the server's records, and each answer written from them, one
// encoder per message. Shared by the protocol's files and the tests.

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_allocator.h"
#include "lsp/server.h"
#include "lsp/transport.h"

using JsonBuffer =
    rapidjson::GenericStringBuffer<rapidjson::UTF8<>, JsonAllocator>;
using JsonWriter = rapidjson::Writer<JsonBuffer, rapidjson::UTF8<>,
                                     rapidjson::UTF8<>, JsonAllocator>;
using JsonPool = rapidjson::MemoryPoolAllocator<JsonAllocator>;
using JsonDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, JsonPool, JsonAllocator>;
using JsonValue = rapidjson::GenericValue<rapidjson::UTF8<>, JsonPool>;

// Error codes of JSON-RPC and LSP.
constexpr int PARSE_ERROR = -32700;
constexpr int INVALID_REQUEST = -32600;
constexpr int METHOD_NOT_FOUND = -32601;
constexpr int INVALID_PARAMS = -32602;
constexpr int SERVER_NOT_INITIALIZED = -32002;
constexpr int REQUEST_FAILED = -32803;

// The command of a quick fix, for a client that takes commands only.
constexpr const char* FIX_COMMAND = "tolvar.applyFix";

// A request's id, as its answer echoes it.
struct RequestId {
  bool given;  // else null
  bool text;   // else a number
  int64_t number;
  std::string characters;  // made valid UTF-8
};

// An answer being made: a result, written into writer, or an error.
struct Reply {
  JsonBuffer buffer;
  JsonWriter writer{buffer};
  int error = 0;
  std::string message;
};

void reply_error(Reply* reply, int code, std::string message);

// Members of the parameters; nullptr when absent or of another type.
const JsonValue* member(const JsonValue& object, const char* name);
const char* string_member(const JsonValue& object, const char* name);
bool int_member(const JsonValue& object, const char* name, int64_t* value);

// A lone UTF-16 surrogate escaped in the body's strings, which RapidJSON
// refuses, becomes U+FFFD in place; a pair is left as it is.
void mend_lone_surrogates(char* body, size_t size);

// The records of the parameters; false when they do not fit.
bool read_uri(const JsonValue& params, std::string* uri);
bool read_position(const JsonValue& value, Position* position);
bool read_range(const JsonValue& value, Range* range);
bool read_opened(const JsonValue& params, DocumentOpened* opened);
bool read_changed(const JsonValue& params, DocumentChanged* changed);
void read_client_support(const JsonValue& capabilities, ClientSupport* client,
                         Encoding* encoding);
// The workspace edit of a quick fix's command, as write_workspace_edit
// writes it: one document's edits.
bool read_workspace_edit(const JsonValue& edit, std::string* uri,
                         std::vector<TextEdit>* edits);

// A text as a JSON string, its bytes made valid UTF-8 first.
void write_text(JsonWriter* out, std::string_view text);

// The results of the requests, each written in one place.
void write_capabilities(JsonWriter* out, Encoding encoding);
void write_initialize_result(JsonWriter* out, Encoding encoding);
void write_definition(JsonWriter* out, const Definition& definition,
                      const std::string& uri, bool links);
void write_locations(JsonWriter* out, const std::vector<Range>& ranges,
                     const std::string& uri);
void write_hover(JsonWriter* out, const HoverText& hover, bool markdown);
void write_outline(JsonWriter* out, const std::vector<OutlineEntry>& entries,
                   bool hierarchical, const std::string& uri);
void write_rename_target(JsonWriter* out, const RenameTarget& target);
void write_workspace_edit(JsonWriter* out, const std::string& uri,
                          const std::vector<TextEdit>& edits);
void write_completion(JsonWriter* out,
                      const std::vector<CompletionItem>& items);
void write_tokens(JsonWriter* out, const std::vector<int64_t>& data);
void write_fixes(JsonWriter* out, const std::vector<Fix>& fixes,
                 const std::string& uri, bool literals);

// Whole messages, written into message: an answer to a request, the
// diagnostics of a document (an empty list for a closed one), and the
// server's own request that the client apply an edit.
void write_answer(JsonBuffer* message, const RequestId& id, Reply* reply);
void write_diagnostics(JsonBuffer* message, const std::string& uri,
                       const int64_t* version,
                       const std::vector<ClientDiagnostic>& shown);
void write_apply_edit(JsonBuffer* message, int64_t id, const std::string& uri,
                      const std::vector<TextEdit>& edits);

#endif  // LSP_PROTOCOL_H_
