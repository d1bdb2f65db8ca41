#ifndef LSP_SERVER_H_
#define LSP_SERVER_H_

// The server's layer of the language server: the documents an editor has
// open, and the answers to its questions as records, drawn from the
// core's analysis of each document. It holds no JSON: the protocol's
// layer reads the questions into these records and writes the answers.
// The texts of the records are bytes as the source has them; the
// protocol makes them valid UTF-8 as it writes them.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "reader/reader.h"
#include "symtab/symtab.h"

// How columns are counted: LSP's default, UTF-16 code units, or bytes.
enum Encoding { ENCODING_UTF16 = 0, ENCODING_UTF8 = 1 };

struct Position {
  int64_t line;
  int64_t character;
};

struct Range {
  Position start;
  Position end;
};

// The largest document kept: a change that would make one larger is
// refused, and the document is no longer used.
constexpr size_t LARGEST_DOCUMENT = size_t{256} << 20;

// An open document: its text and where its lines begin, by LSP's rules
// (a line ends at LF, CR LF or a lone CR) and by the assembler's (at LF).
struct Document {
  std::string text;
  int64_t version = 0;
  // Byte offsets where each line begins: a document is at most
  // LARGEST_DOCUMENT.
  std::vector<uint32_t> asm_lines;
  std::vector<uint32_t> lsp_lines;  // empty when they are the same
  bool dirty = false;      // diagnostics not published for this version
  bool too_large = false;  // a change was refused: the text is not the
                           // editor's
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

// The changes of a document, as the client sends them.
struct DocumentOpened {
  std::string uri;
  int64_t version;
  std::string_view text;
};

struct TextChange {
  bool whole;  // the text replaces the document's, with no range
  Range range;
  std::string_view text;
};

struct DocumentChanged {
  std::string uri;
  int64_t version;
  bool has_version;
  std::vector<TextChange> changes;
};

// Opens, changes and closes documents; a change to a document not open
// is ignored. A change that would make a document larger than
// LARGEST_DOCUMENT is refused, with why in *refused.
void server_open(Server* server, const DocumentOpened& opened);
void server_change(Server* server, const DocumentChanged& changed,
                   std::string* refused);
// Whether a document of the uri was open.
bool server_close(Server* server, const std::string& uri);

// The open document of the uri, analysed (with every use and its place
// when uses is true); nullptr when none is open.
Document* server_document(Server* server, const std::string& uri, bool uses);

// Has the core analyse the document, unless it holds its analysis.
void server_analyse(Server* server, Document* document, bool uses);

// A place in the source (an assembler line and byte columns) as an LSP
// range.
Range server_range(const Server& server, const Document& document,
                   const SourcePlace& place);

// A record as the client shows it.
struct RelatedMessage {
  Range range;
  std::string message;
};

struct ClientDiagnostic {
  Range range;
  bool error;  // else a warning
  const char* code;
  std::string message;
  bool has_related;  // the client takes related places, even none
  std::vector<RelatedMessage> related;
};

// Every record of the analysed document with a place.
std::vector<ClientDiagnostic> server_diagnostics(Server* server,
                                                 Document* document);

// The requests about a place in a document: the document analysed with
// its uses, and the byte offset of the position.
struct DocumentPlace {
  Document* document;
  size_t offset;
};

struct Definition {
  bool found;
  Range origin;  // the name asked about
  Range target;
};
Definition server_definition(Server* server, DocumentPlace at);

// Every @ use, and with the declaration a label's name in its line; false
// when the place is on no symbol.
bool server_references(Server* server, DocumentPlace at, bool declaration,
                       std::vector<Range>* places);

// The hover's text, empty for none; markdown when the client takes it.
struct HoverText {
  std::string text;
  Range range;
};
HoverText server_hover(Server* server, DocumentPlace at);

struct RenameTarget {
  bool found;
  Range range;
  std::string name;
};
RenameTarget server_prepare_rename(Server* server, DocumentPlace at);

struct TextEdit {
  Range range;
  std::string text;
};

// Every place the name stands, given the new one; false with why when
// the rename is refused.
bool server_rename(Server* server, DocumentPlace at, const std::string& name,
                   std::vector<TextEdit>* edits, std::string* why);

// LSP's kinds of completion items that these are.
constexpr int COMPLETION_FUNCTION = 3;
constexpr int COMPLETION_VARIABLE = 6;
constexpr int COMPLETION_KEYWORD = 14;
constexpr int COMPLETION_CONSTANT = 21;

struct CompletionItem {
  std::string label;
  int kind;
  std::string detail;
  TextEdit edit;  // over the field being typed
};
std::vector<CompletionItem> server_completion(Server* server, DocumentPlace at);

// A label or a variable in the outline, with the labels under it.
struct OutlineEntry {
  std::string name;
  std::string detail;
  bool label;
  Range range;            // a label's runs to the next label of its level
  Range selection;        // the name
  std::string container;  // the function of a label with a '$'
  std::vector<OutlineEntry> children;
};

// Hierarchical, a label with a '$' under its function's, or flat; the
// variables after the labels.
std::vector<OutlineEntry> server_outline(Server* server, Document* document,
                                         bool hierarchical);

// The token types of the semantic tokens, in the order the legend gives.
extern const char* const TOKEN_TYPES[];
extern const size_t TOKEN_TYPE_COUNT;

// Each token relative to the one before it, five numbers a token.
std::vector<int64_t> server_semantic_tokens(Server* server, Document* document);

// A quick fix for a record with a known mend.
struct Fix {
  std::string title;
  ClientDiagnostic diagnostic;
  TextEdit edit;
};
std::vector<Fix> server_fixes(Server* server, Document* document, Range range);

// Shared by the server's files: what the cursor is on, the argument of an
// @ line, the name of a label, or a compute instruction, with its place;
// kind LINE_NONE for anything else.
struct Target {
  LineKind kind = LINE_NONE;
  std::string text;  // the argument or the name, cleaned
  int64_t line = 0;
  SourcePlace place = {};
  const Symbol* symbol = nullptr;  // the name's, when it is one
  int word = -1;                   // a compute instruction's
};
Target target_at(const Document& document, size_t offset);

// Every use of the symbol, in source order.
std::vector<SourcePlace> uses_of(const Symbol* symbol);

#endif  // LSP_SERVER_H_
