/*
 * Writes the server's records as JSON through a streaming writer, in the form LSP gives each
 * answer. The small helpers write either one complete value or one key with its value, so they
 * nest, and a value's caller must have written its key or opened its array. Text from documents
 * goes through a common step that makes it valid UTF-8. Results are written as bare values, and
 * the answer function wraps a finished one in its JSON-RPC envelope; notifications and the
 * server's own request are written with their envelope at once.
 */
#include "lsp/protocol.h"

#include "common/text.h"

namespace {

// LSP's kinds of symbols that these are.
constexpr int SYMBOL_KIND_FUNCTION = 12;
constexpr int SYMBOL_KIND_VARIABLE = 13;

// {"start":{"line":L,"character":C},"end":{"line":L,"character":C}}
void write_range(JsonWriter* out, const Range& range) {
  out->StartObject();
  for (const Position* p : {&range.start, &range.end}) {
    // Compares addresses and not values, so an empty range, with start equal to end, still gets
    // both keys.
    out->Key(p == &range.start ? "start" : "end");
    out->StartObject();
    out->Key("line");
    out->Int64(p->line);
    out->Key("character");
    out->Int64(p->character);
    out->EndObject();
  }
  out->EndObject();
}

// A member of the object being written: its key, then its value.
void key_text(JsonWriter* out, const char* key, std::string_view text) {
  out->Key(key);
  write_text(out, text);
}

void key_number(JsonWriter* out, const char* key, int64_t number) {
  out->Key(key);
  out->Int64(number);
}

void key_range(JsonWriter* out, const char* key, const Range& range) {
  out->Key(key);
  write_range(out, range);
}

void write_location(JsonWriter* out, const std::string& uri,
                    const Range& range) {
  out->StartObject();
  key_text(out, "uri", uri);
  key_range(out, "range", range);
  out->EndObject();
}

// A plain true announces the request without options.
void write_true_providers(JsonWriter* out) {
  for (const char* provider : {"definitionProvider", "referencesProvider",
                               "hoverProvider", "documentSymbolProvider"}) {
    out->Key(provider);
    out->Bool(true);
  }
}

// An empty list still writes its key with an empty array.
void write_strings(JsonWriter* out, const char* key,
                   std::initializer_list<const char*> strings) {
  out->Key(key);
  out->StartArray();
  for (const char* s : strings)
    out->String(s);
  out->EndArray();
}

// Documents are opened and closed, changed by ranges, and saved.
void write_sync(JsonWriter* out) {
  out->Key("textDocumentSync");
  out->StartObject();
  out->Key("openClose");
  out->Bool(true);
  // In LSP 2 stands for incremental changes, which carry a range; read_change also takes one
  // without a range, as the whole text.
  key_number(out, "change", 2);
  out->Key("save");
  out->Bool(true);
  out->EndObject();
}

void write_semantic_legend(JsonWriter* out) {
  out->Key("semanticTokensProvider");
  out->StartObject();
  out->Key("legend");
  out->StartObject();
  out->Key("tokenTypes");
  out->StartArray();
  // The order matters: a semantic token names its type by its index in this array, so the legend
  // must come from the same table as the token numbers.
  for (size_t i = 0; i < TOKEN_TYPE_COUNT; ++i)
    out->String(TOKEN_TYPES[i]);
  out->EndArray();
  write_strings(out, "tokenModifiers", {});
  out->EndObject();
  // Offers tokens for a whole document at once, with neither ranges nor deltas.
  out->Key("full");
  out->Bool(true);
  out->EndObject();
}

// Calls itself for the children, so the JSON nests as deep as the outline does.
void write_outline_entry(JsonWriter* out, const OutlineEntry& entry) {
  out->StartObject();
  key_text(out, "name", entry.name);
  key_text(out, "detail", entry.detail);
  key_number(out, "kind",
             entry.label ? SYMBOL_KIND_FUNCTION : SYMBOL_KIND_VARIABLE);
  key_range(out, "range", entry.range);
  key_range(out, "selectionRange", entry.selection);
  // A leaf gets no children key at all, instead of an empty array.
  if (!entry.children.empty()) {
    out->Key("children");
    out->StartArray();
    for (const OutlineEntry& child : entry.children)
      write_outline_entry(out, child);
    out->EndArray();
  }
  out->EndObject();
}

// The flat form has no place for children, detail or the selection; what an entry belongs to is
// told by the name of its container alone. Children would be passed over, so the entries must come
// from an outline built flat.
void write_symbol_information(JsonWriter* out, const OutlineEntry& entry,
                              const std::string& uri) {
  out->StartObject();
  key_text(out, "name", entry.name);
  key_number(out, "kind",
             entry.label ? SYMBOL_KIND_FUNCTION : SYMBOL_KIND_VARIABLE);
  out->Key("location");
  write_location(out, uri, entry.range);
  if (!entry.container.empty()) key_text(out, "containerName", entry.container);
  out->EndObject();
}

void write_edit(JsonWriter* out, const TextEdit& edit) {
  out->StartObject();
  key_range(out, "range", edit.range);
  key_text(out, "newText", edit.text);
  out->EndObject();
}

// A record as the client shows it: its range, severity, code and message.
void write_diagnostic(JsonWriter* out, const ClientDiagnostic& d,
                      const std::string& uri) {
  out->StartObject();
  key_range(out, "range", d.range);
  // LSP's severities: 1 is an error, 2 a warning.
  key_number(out, "severity", d.error ? 1 : 2);
  out->Key("code");
  out->String(d.code);
  out->Key("source");
  out->String("tolvar");
  key_text(out, "message", d.message);
  // Hangs on the flag and not on the list: a client that takes related places gets an empty array
  // when there are none, another client gets no key.
  if (d.has_related) {
    out->Key("relatedInformation");
    out->StartArray();
    for (const RelatedMessage& r : d.related) {
      out->StartObject();
      out->Key("location");
      // Related places carry no uri of their own and are given that of the diagnostic, so they
      // must lie in the same document.
      write_location(out, uri, r.range);
      key_text(out, "message", r.message);
      out->EndObject();
    }
    out->EndArray();
  }
  out->EndObject();
}

// A fix as the client takes it: an action with its edit, or a command
// that has the server send the edit.
void write_fix(JsonWriter* out, const Fix& fix, const std::string& uri,
               bool literals) {
  // The writer of workspace edits takes a list, so the one edit is wrapped in one.
  const std::vector<TextEdit> edits = {fix.edit};
  out->StartObject();
  key_text(out, "title", fix.title);
  // The command form holds the whole edit as its only argument. A client sends the arguments back
  // when the command is run, and read_workspace_edit can read this shape, so the server need not
  // remember the fix.
  if (!literals) {
    out->Key("command");
    out->String(FIX_COMMAND);
    out->Key("arguments");
    out->StartArray();
    write_workspace_edit(out, uri, edits);
    out->EndArray();
    out->EndObject();
    return;
  }
  out->Key("kind");
  out->String("quickfix");
  out->Key("isPreferred");
  out->Bool(true);
  // Repeats the diagnostic that the fix is for, so that the client can tie the two together.
  out->Key("diagnostics");
  out->StartArray();
  write_diagnostic(out, fix.diagnostic, uri);
  out->EndArray();
  out->Key("edit");
  write_workspace_edit(out, uri, edits);
  out->EndObject();
}

// The id goes back in the type it came in, since a client matches answers by it: 7 and "7" are
// different ids. JSON-RPC uses null where no id is known.
void write_id(JsonWriter* out, const RequestId& id) {
  out->Key("id");
  if (!id.given)
    out->Null();
  else if (id.text)
    write_text(out, id.characters);
  else
    out->Int64(id.number);
}

}  // namespace

// ASCII, the most of what is written, is valid as it stands.
void write_text(JsonWriter* out, std::string_view text) {
  // Runs over all the bytes with no early exit, which keeps the loop free of branches on the data.
  // One byte of 0x80 or more clears the flag for good.
  bool ascii = true;
  for (char c : text)
    ascii &= static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    // The size is passed along, so a zero byte within the text does not end it.
    out->String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    return;
  }
  const std::string valid = valid_utf8(text);
  out->String(valid.c_str(), static_cast<rapidjson::SizeType>(valid.size()));
}

// The encoding must be the one that the server counts columns in, or each position after a
// non-ASCII character could be off.
void write_capabilities(JsonWriter* out, Encoding encoding) {
  out->StartObject();
  out->Key("positionEncoding");
  out->String(encoding == ENCODING_UTF8 ? "utf-8" : "utf-16");
  write_sync(out);
  write_true_providers(out);
  out->Key("renameProvider");
  out->StartObject();
  // Has the client ask for the range and the name before a rename; write_rename_target gives the
  // answer.
  out->Key("prepareProvider");
  out->Bool(true);
  out->EndObject();
  out->Key("completionProvider");
  out->StartObject();
  write_strings(out, "triggerCharacters", {"@", "=", ";"});
  out->EndObject();
  write_semantic_legend(out);
  out->Key("codeActionProvider");
  out->StartObject();
  write_strings(out, "codeActionKinds", {"quickfix"});
  out->EndObject();
  out->Key("executeCommandProvider");
  out->StartObject();
  // The same constant that write_fix puts in its commands, so that a client knows the command it
  // is given as one of this server's.
  write_strings(out, "commands", {FIX_COMMAND});
  out->EndObject();
  out->EndObject();
}

void write_initialize_result(JsonWriter* out, Encoding encoding) {
  out->StartObject();
  out->Key("capabilities");
  write_capabilities(out, encoding);
  out->Key("serverInfo");
  out->StartObject();
  out->Key("name");
  out->String("tolvar");
  out->Key("version");
  out->String(TOLVAR_VERSION);
  out->EndObject();
  out->EndObject();
}

// Has three forms: null when nothing was found, a single location, or links for a client that
// takes them.
void write_definition(JsonWriter* out, const Definition& definition,
                      const std::string& uri, bool links) {
  if (!definition.found) {
    out->Null();
    return;
  }
  if (!links) {
    write_location(out, uri, definition.target);
    return;
  }
  // LSP takes links only in an array, even a single one.
  out->StartArray();
  out->StartObject();
  key_range(out, "originSelectionRange", definition.origin);
  key_text(out, "targetUri", uri);
  // Both keys get the same range. LSP wants the selection to lie within the target range, which
  // equal ranges fulfil.
  for (const char* key : {"targetRange", "targetSelectionRange"}) {
    out->Key(key);
    write_range(out, definition.target);
  }
  out->EndObject();
  out->EndArray();
}

// No ranges give an empty array, not null.
void write_locations(JsonWriter* out, const std::vector<Range>& ranges,
                     const std::string& uri) {
  out->StartArray();
  for (const Range& range : ranges)
    write_location(out, uri, range);
  out->EndArray();
}

// The flag only labels the text and converts nothing, so the text must already have been made in
// the form it names.
void write_hover(JsonWriter* out, const HoverText& hover, bool markdown) {
  if (hover.text.empty()) {
    out->Null();
    return;
  }
  out->StartObject();
  out->Key("contents");
  out->StartObject();
  out->Key("kind");
  out->String(markdown ? "markdown" : "plaintext");
  key_text(out, "value", hover.text);
  out->EndObject();
  key_range(out, "range", hover.range);
  out->EndObject();
}

// The flag must be the one the entries were built with, since it picks between the nested and the
// flat form.
void write_outline(JsonWriter* out, const std::vector<OutlineEntry>& entries,
                   bool hierarchical, const std::string& uri) {
  out->StartArray();
  for (const OutlineEntry& entry : entries)
    if (hierarchical)
      write_outline_entry(out, entry);
    else
      write_symbol_information(out, entry, uri);
  out->EndArray();
}

void write_rename_target(JsonWriter* out, const RenameTarget& target) {
  // Null tells the client that nothing can be renamed at this place.
  if (!target.found) {
    out->Null();
    return;
  }
  out->StartObject();
  key_range(out, "range", target.range);
  key_text(out, "placeholder", target.name);
  out->EndObject();
}

void write_workspace_edit(JsonWriter* out, const std::string& uri,
                          const std::vector<TextEdit>& edits) {
  out->StartObject();
  out->Key("changes");
  out->StartObject();
  // The uri is a key here and not a value, so write_text cannot write it and it is made valid by
  // hand.
  const std::string key = valid_utf8(uri);
  out->Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
  out->StartArray();
  for (const TextEdit& edit : edits)
    write_edit(out, edit);
  out->EndArray();
  out->EndObject();
  out->EndObject();
}

// Each item replaces the field being typed with its text.
void write_completion(JsonWriter* out,
                      const std::vector<CompletionItem>& items) {
  out->StartObject();
  out->Key("isIncomplete");
  // Tells the client that the list is complete, so it may narrow it by itself while the user types
  // on.
  out->Bool(false);
  out->Key("items");
  out->StartArray();
  for (const CompletionItem& item : items) {
    out->StartObject();
    key_text(out, "label", item.label);
    key_number(out, "kind", item.kind);
    if (!item.detail.empty()) {
      key_text(out, "detail", item.detail);
    }
    out->Key("textEdit");
    write_edit(out, item.edit);
    out->EndObject();
  }
  out->EndArray();
  out->EndObject();
}

// The numbers go out flat and in the order given; the grouping into fives is up to whoever filled
// the list.
void write_tokens(JsonWriter* out, const std::vector<int64_t>& data) {
  out->StartObject();
  out->Key("data");
  out->StartArray();
  for (int64_t number : data)
    out->Int64(number);
  out->EndArray();
  out->EndObject();
}

void write_fixes(JsonWriter* out, const std::vector<Fix>& fixes,
                 const std::string& uri, bool literals) {
  out->StartArray();
  for (const Fix& fix : fixes)
    write_fix(out, fix, uri, literals);
  out->EndArray();
}

void write_answer(JsonBuffer* message, const RequestId& id, Reply* reply) {
  JsonWriter out(*message);
  out.StartObject();
  out.Key("jsonrpc");
  out.String("2.0");
  write_id(&out, id);
  // JSON-RPC allows either an error or a result, so a nonzero error leaves out whatever the buffer
  // holds.
  if (reply->error != 0) {
    out.Key("error");
    out.StartObject();
    key_number(&out, "code", reply->error);
    key_text(&out, "message", reply->message);
    out.EndObject();
    out.EndObject();
    return;
  }
  // The buffer is copied as it stands, so it must hold one complete JSON value. An empty one
  // becomes null, because an answer without an error must still have a result.
  out.Key("result");
  if (reply->buffer.GetSize() > 0)
    out.RawValue(reply->buffer.GetString(), reply->buffer.GetSize(),
                 rapidjson::kObjectType);
  else
    out.Null();
  out.EndObject();
}

// A document of a million lines may have thousands of diagnostics: room
// for them is made once.
void write_diagnostics(JsonBuffer* message, const std::string& uri,
                       const int64_t* version,
                       const std::vector<ClientDiagnostic>& shown) {
  // A first guess and not a limit: 1000 diagnostics reserve 320,256 bytes, and longer messages
  // make the buffer grow.
  message->Reserve(shown.size() * 320 + 256);
  JsonWriter out(*message);
  out.StartObject();
  out.Key("jsonrpc");
  out.String("2.0");
  out.Key("method");
  out.String("textDocument/publishDiagnostics");
  out.Key("params");
  out.StartObject();
  key_text(&out, "uri", uri);
  // A pointer, so that having no version differs from version 0.
  if (version != nullptr) {
    out.Key("version");
    out.Int64(*version);
  }
  // The array is written even when empty: that is how the client learns to remove the diagnostics
  // it shows for the uri.
  out.Key("diagnostics");
  out.StartArray();
  for (const ClientDiagnostic& d : shown)
    write_diagnostic(&out, d, uri);
  out.EndArray();
  out.EndObject();
  out.EndObject();
}

// This is a request and not a notification: the client answers with the same id, so the caller
// should pick one that no other pending request has.
void write_apply_edit(JsonBuffer* message, int64_t id, const std::string& uri,
                      const std::vector<TextEdit>& edits) {
  JsonWriter out(*message);
  out.StartObject();
  out.Key("jsonrpc");
  out.String("2.0");
  out.Key("id");
  out.Int64(id);
  out.Key("method");
  out.String("workspace/applyEdit");
  out.Key("params");
  out.StartObject();
  out.Key("edit");
  write_workspace_edit(&out, uri, edits);
  out.EndObject();
  out.EndObject();
}
