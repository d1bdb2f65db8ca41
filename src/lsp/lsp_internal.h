#ifndef LSP_LSP_INTERNAL_H_
#define LSP_LSP_INTERNAL_H_

// Shared by the files of the language server and by nothing else: the
// framing of messages, the documents with their positions, and the JSON
// that is read and written.

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_allocator.h"
#include "lsp/lsp.h"
#include "reader/reader.h"
#include "symtab/symtab.h"

using JsonBuffer =
    rapidjson::GenericStringBuffer<rapidjson::UTF8<>, JsonAllocator>;
using JsonWriter = rapidjson::Writer<JsonBuffer, rapidjson::UTF8<>,
                                     rapidjson::UTF8<>, JsonAllocator>;
using JsonPool = rapidjson::MemoryPoolAllocator<JsonAllocator>;
using JsonDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, JsonPool, JsonAllocator>;
using JsonValue = rapidjson::GenericValue<rapidjson::UTF8<>, JsonPool>;

// The framing: a header block with a Content-Length, then that many bytes.
struct Transport {
  LspChannel channel;
  std::string pending;  // read, and from taken on not yet taken
  size_t taken = 0;
  bool ended = false;
  size_t saved_at = std::string::npos;  // where the last body's 0 stands
  char saved = 0;                       // and what it stands over
  size_t padding = 0;  // bytes 0 put after what was read, for the body
};

// Bytes after a body's ending 0 that may be read, sixteen at a time.
constexpr size_t BODY_SLACK = 16;

enum TransportResult {
  MESSAGE_TAKEN = 0,
  INPUT_ENDED = 1,
  MESSAGE_TOO_LONG = 2,
};

// Takes the next message's body, in place, ended by a byte 0 and then
// BODY_SLACK more bytes that may be read; it stays valid and may be
// changed until the next call. A header block without a
// valid length is skipped with a line on the log.
TransportResult transport_next(Transport* transport, char** body, size_t* size);

// Whether a whole message is already read, so that taking it would not
// wait for the client.
bool transport_has_message(const Transport* transport);

// Writes body with its header; false when the channel refused it.
bool transport_send(Transport* transport, const std::string& body);

// How columns are counted: LSP's default, UTF-16 code units, or bytes.
enum Encoding { ENCODING_UTF16 = 0, ENCODING_UTF8 = 1 };

struct Position {
  int64_t line;
  int64_t character;
};

// An open document: its text and where its lines begin, by LSP's rules
// (a line ends at LF, CR LF or a lone CR) and by the assembler's (at LF).
struct Document {
  std::string text;
  int64_t version = 0;
  // Byte offsets where each line begins: a document is at most a
  // message's 256 MiB.
  std::vector<uint32_t> asm_lines;
  std::vector<uint32_t> lsp_lines;  // empty when they are the same
  bool dirty = false;  // diagnostics not published for this version
};

// Finds where the lines begin, after the text changed.
void document_index(Document* document);

// A byte offset as an LSP position, and back; a position past the end of
// its line is its line's end.
Position document_position(const Document& document, size_t offset,
                           Encoding encoding);
size_t document_offset(const Document& document, Position position,
                       Encoding encoding);

// Both ends of a range of byte offsets as positions; an end on the start's
// line is counted on from the start.
void document_range(const Document& document, size_t from, size_t to,
                    Encoding encoding, Position* start, Position* end);

// The same for a range given as an assembler line and its byte columns.
void document_line_range(const Document& document, int64_t line, int64_t column,
                         int64_t end_column, Encoding encoding, Position* start,
                         Position* end);

// The byte offset of an assembler line's column (both 1-based).
size_t document_place(const Document& document, int64_t line, int64_t column);

// The assembler's line (1-based) that holds the byte offset.
int64_t document_asm_line(const Document& document, size_t offset);

// The bytes of an assembler line, from its start to its line feed.
std::string_view document_asm_text(const Document& document, int64_t line);

// Replaces the bytes from start to end with text.
void document_replace(Document* document, size_t start, size_t end,
                      std::string_view text);

// A text as a JSON string, its bytes made valid UTF-8 first: written, or
// appended as RapidJSON would write it.
void write_text(JsonWriter* out, std::string_view text);
void append_json_string(std::string* out, std::string_view text);

// A JSON position and range, written.
void write_position(JsonWriter* out, Position position);
void write_range(JsonWriter* out, Position start, Position end);

// What the client said it can take, where LSP lets it choose.
struct ClientSupport {
  bool markdown_hover;
  bool hierarchical_symbols;
  bool code_action_literals;
  bool related_information;
  bool definition_links;
};

// One server's state, from initialize to exit.
struct Server {
  Transport transport;
  bool initialized = false;
  bool shut_down = false;
  Encoding encoding = ENCODING_UTF16;
  ClientSupport client = {};
  std::map<std::string, Document> documents;
  // The document the core holds the analysis of, by its text's address,
  // and whether it holds every use with its place too: any change to a
  // document forgets it.
  const Document* analysed = nullptr;
  bool analysed_uses = false;
};

// An answer being made: a result, written into writer, or an error.
struct Reply {
  JsonBuffer buffer;
  JsonWriter writer{buffer};
  int error = 0;
  std::string message;
};

// Error codes of JSON-RPC and LSP.
constexpr int INVALID_PARAMS = -32602;
constexpr int REQUEST_FAILED = -32803;

void reply_error(Reply* reply, int code, std::string message);

// Members of the parameters; nullptr when absent or of another type.
const JsonValue* member(const JsonValue& object, const char* name);
const char* string_member(const JsonValue& object, const char* name);
bool int_member(const JsonValue& object, const char* name, int64_t* value);

// Has the core analyse the document, unless it holds its analysis: its
// diagnostics and symbols, and with uses every use with its place, which
// only some questions need.
void analyse_document(Server* server, Document* document, bool uses);

// The open document named by params' textDocument.uri, analysed; nullptr
// (with an error in reply) when the parameters do not name one.
Document* analysed_document(Server* server, const JsonValue& params,
                            Reply* reply, std::string* uri);

// The position of params, as a byte offset into document.
bool position_param(Server* server, const Document& document,
                    const JsonValue& params, size_t* offset);

// The analysed document and the offset of the position a request names;
// nullptr (with an error in reply) when the parameters lack either.
Document* analysed_document_at(Server* server, const JsonValue& params,
                               Reply* reply, std::string* uri, size_t* offset);

// A place in the source (an assembler line and byte columns) as an LSP
// range.
void write_place(JsonWriter* out, const Server& server,
                 const Document& document, int64_t line, int64_t column,
                 int64_t end_column);

// Sends the document's diagnostics to the client; an empty list for a
// closed one (document nullptr).
void publish_diagnostics(Server* server, const std::string& uri,
                         Document* document);

// Sends a notification or a request of the server's own.
void send_message(Server* server, const std::string& body);

// What the cursor is on: the argument of an @ line, the name of a label,
// or a compute instruction, with its place; kind LINE_NONE for anything
// else.
struct Target {
  LineKind kind = LINE_NONE;
  std::string text;  // the argument or the name, cleaned
  int64_t line = 0;
  int64_t column = 0;
  int64_t end_column = 0;
  const Symbol* symbol = nullptr;  // the name's, when it is one
  int word = -1;                   // a compute instruction's
};
Target target_at(const Document& document, size_t offset);

// Every use of the symbol, in source order.
std::vector<SourcePlace> uses_of(const Symbol* symbol);

// The requests about what is written, each writing its result.
void answer_definition(Server* server, const JsonValue& params, Reply* reply);
void answer_references(Server* server, const JsonValue& params, Reply* reply);
void answer_hover(Server* server, const JsonValue& params, Reply* reply);
void answer_document_symbols(Server* server, const JsonValue& params,
                             Reply* reply);
void answer_prepare_rename(Server* server, const JsonValue& params,
                           Reply* reply);
void answer_rename(Server* server, const JsonValue& params, Reply* reply);
void answer_completion(Server* server, const JsonValue& params, Reply* reply);
void answer_semantic_tokens(Server* server, const JsonValue& params,
                            Reply* reply);
void answer_code_actions(Server* server, const JsonValue& params, Reply* reply);
void answer_execute_command(Server* server, const JsonValue& params,
                            Reply* reply);

// The command of a quick fix, for a client that takes commands only.
constexpr const char* FIX_COMMAND = "tolvar.applyFix";

// The token types of the semantic tokens, in the order the legend gives.
extern const char* const TOKEN_TYPES[];
extern const size_t TOKEN_TYPE_COUNT;

#endif  // LSP_LSP_INTERNAL_H_
