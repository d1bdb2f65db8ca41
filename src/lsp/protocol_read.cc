/*
 * Reads the JSON parameters that a client sends into the plain records of the server's layer. A
 * raw message body goes through the surrogate mending first, while its escapes are still text;
 * once it is parsed, the readers look up members through one lookup that yields null for whatever
 * is absent. A reader returns false when a required member is missing or of the wrong type, and
 * its record may then be half filled. Document texts are handed on as views into the parsed JSON,
 * so that must outlive the records, while uris are copied.
 */
#include "lsp/protocol.h"

#include <cstring>
#include <initializer_list>

namespace {

// Gives 0 to 15, or -1 for any other character: 'b' is 'b' - 'a' + 10 = 11.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a \uXXXX escape at at, or -1 when there is none.
int escaped_unit(const char* at, const char* end) {
  // The length is tested first, so a call with at equal to end reads nothing.
  if (end - at < 6 || at[0] != '\\' || at[1] != 'u') return -1;
  int unit = 0;
  for (int i = 2; i < 6; ++i) {
    const int digit = hex_digit(at[i]);
    if (digit < 0) return -1;
    // Each digit shifts the former ones up by four bits: D83D goes 13, 216, 3459, 55357, which is
    // 0xD83D.
    unit = unit * 16 + digit;
  }
  return unit;
}

// The -1 of escaped_unit lies outside this range and that of is_low, so its result can be tested
// without a check before.
bool is_high(int unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low(int unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

const JsonValue* path_value(const JsonValue& object,
                            std::initializer_list<const char*> path) {
  const JsonValue* value = &object;
  for (const char* name : path) {
    // A value on the way that is no object ends the walk too, since member gives null for it. An
    // empty path would give the object itself.
    value = member(*value, name);
    if (value == nullptr) return nullptr;
  }
  return value;
}

bool path_is_true(const JsonValue& object,
                  std::initializer_list<const char*> path) {
  // Absent, false and a value of another type all count as not true.
  const JsonValue* value = path_value(object, path);
  return value != nullptr && value->IsTrue();
}

// Takes null, so that the result of path_value can be passed straight in.
bool array_has_string(const JsonValue* array, const char* text) {
  if (array == nullptr || !array->IsArray()) return false;
  for (const JsonValue& item : array->GetArray())
    if (item.IsString() && std::strcmp(item.GetString(), text) == 0)
      return true;
  return false;
}

std::string_view string_of(const JsonValue& value) {
  return std::string_view(value.GetString(), value.GetStringLength());
}

// RapidJSON takes a lone low surrogate for a character, and writes the
// three bytes of its code point, which no UTF-8 holds: they become
// U+FFFD's three, one code unit as the editor counts the surrogate. The
// text lies in the body, which was parsed in place and is the server's
// to change.
std::string_view mended_text(const JsonValue& value) {
  // 0xED begins a character and never continues one, so the search cannot stop in the middle of
  // another. A second byte from 0xA0 up means a surrogate: U+DC00 is written ED B0 80 and is
  // replaced, while U+D7FF is ED 9F BF and stays. Both forms take three bytes, so the length and
  // the view stay as they were.
  const std::string_view text = string_of(value);
  char* at = const_cast<char*>(text.data());
  char* const end = at + text.size();
  while ((at = static_cast<char*>(std::memchr(
              at, '\xED', static_cast<size_t>(end - at)))) != nullptr) {
    if (end - at >= 3 && static_cast<unsigned char>(at[1]) >= 0xA0)
      std::memcpy(at, "\xEF\xBF\xBD", 3);
    at += 1;
  }
  return text;
}

// A change: its text, and its range unless it replaces the whole.
bool read_change(const JsonValue& change, TextChange* read) {
  const JsonValue* text = member(change, "text");
  if (text == nullptr || !text->IsString()) return false;
  read->text = mended_text(*text);
  const JsonValue* range = member(change, "range");
  // Only an absent range means the whole text. A range that is there but malformed, even a JSON
  // null, fails the change, so it cannot replace the document by mistake.
  read->whole = range == nullptr;
  return read->whole || read_range(*range, &read->range);
}

bool read_edit(const JsonValue& edit, TextEdit* read) {
  const JsonValue* range = member(edit, "range");
  const JsonValue* text = member(edit, "newText");
  if (range == nullptr || !read_range(*range, &read->range) ||
      text == nullptr || !text->IsString())
    return false;
  // A copy, unlike the view that read_change keeps, so the edit does not depend on the parsed
  // JSON.
  read->text = std::string(string_of(*text));
  return true;
}

}  // namespace

const JsonValue* member(const JsonValue& object, const char* name) {
  // FindMember may only be called on an object, so the type is tested here for all callers. A
  // member whose value is null is still found.
  if (!object.IsObject()) return nullptr;
  const auto found = object.FindMember(name);
  return found == object.MemberEnd() ? nullptr : &found->value;
}

const char* string_member(const JsonValue& object, const char* name) {
  const JsonValue* value = member(object, name);
  return value != nullptr && value->IsString() ? value->GetString() : nullptr;
}

// Leaves *value as it was on failure, which read_opened relies on for its default. A number
// written as 1.0 is a double and fails.
bool int_member(const JsonValue& object, const char* name, int64_t* value) {
  const JsonValue* found = member(object, name);
  if (found == nullptr || !found->IsInt64()) return false;
  *value = found->GetInt64();
  return true;
}

// Only a backslash can begin an escape: the scan goes from one to the
// next, stepping over each escape whole, so that "\\uD800" is a
// backslash and text.
void mend_lone_surrogates(char* body, size_t size) {
  // Overwrites four hex digits with four others, so the body keeps its size. It looks for escapes
  // as text, so it has to run before they are decoded.
  char* const end = body + size;
  for (char* at = body;;) {
    at = static_cast<char*>(
        std::memchr(at, '\\', static_cast<size_t>(end - at)));
    if (at == nullptr || end - at < 2) return;
    const int unit = escaped_unit(at, end);
    if (unit < 0) {
      // Steps over the backslash and the character after it, which may itself be a backslash.
      at += 2;
      continue;
    }
    if (is_high(unit) && is_low(escaped_unit(at + 6, end))) {
      at += 12;
      continue;
    }
    if (is_high(unit) || is_low(unit)) std::memcpy(at + 2, "FFFD", 4);
    at += 6;
  }
}

bool read_uri(const JsonValue& params, std::string* uri) {
  const JsonValue* item = member(params, "textDocument");
  const JsonValue* name = item != nullptr ? member(*item, "uri") : nullptr;
  if (name == nullptr || !name->IsString()) return false;
  *uri = std::string(string_of(*name));
  return true;
}

// Takes any 64-bit integer, negative ones too; the values are not checked against a document here.
bool read_position(const JsonValue& value, Position* position) {
  return int_member(value, "line", &position->line) &&
         int_member(value, "character", &position->character);
}

bool read_range(const JsonValue& value, Range* range) {
  const JsonValue* start = member(value, "start");
  const JsonValue* end = member(value, "end");
  return start != nullptr && end != nullptr &&
         read_position(*start, &range->start) &&
         read_position(*end, &range->end);
}

bool read_opened(const JsonValue& params, DocumentOpened* opened) {
  const JsonValue* item = member(params, "textDocument");
  const JsonValue* text = item != nullptr ? member(*item, "text") : nullptr;
  if (!read_uri(params, &opened->uri) || text == nullptr || !text->IsString())
    return false;
  opened->text = mended_text(*text);
  // Set first, because int_member writes nothing when the version is missing.
  opened->version = 0;
  int_member(*item, "version", &opened->version);
  return true;
}

// A change that does not fit is left out; the others are made.
bool read_changed(const JsonValue& params, DocumentChanged* changed) {
  const JsonValue* changes = member(params, "contentChanges");
  if (!read_uri(params, &changed->uri) || changes == nullptr ||
      !changes->IsArray())
    return false;
  for (const JsonValue& change : changes->GetArray()) {
    TextChange read{};
    if (read_change(change, &read)) changed->changes.push_back(read);
  }
  // The dereference holds because read_uri has already found textDocument; has_version tells a
  // missing version from a version of 0.
  changed->has_version =
      int_member(*member(params, "textDocument"), "version", &changed->version);
  return true;
}

// The richer forms, where the client announces them.
void read_client_support(const JsonValue& capabilities, ClientSupport* client,
                         Encoding* encoding) {
  const JsonValue* formats =
      path_value(capabilities, {"textDocument", "hover", "contentFormat"});
  // A client that lists no formats gets markdown; one that lists them gets it only when it is
  // among them.
  client->markdown_hover =
      formats == nullptr || array_has_string(formats, "markdown");
  client->hierarchical_symbols = path_is_true(
      capabilities,
      {"textDocument", "documentSymbol", "hierarchicalDocumentSymbolSupport"});
  // Being there is enough: this capability is an object with details, not a boolean.
  client->code_action_literals =
      path_value(capabilities, {"textDocument", "codeAction",
                                "codeActionLiteralSupport"}) != nullptr;
  client->related_information = path_is_true(
      capabilities,
      {"textDocument", "publishDiagnostics", "relatedInformation"});
  client->definition_links =
      path_is_true(capabilities, {"textDocument", "definition", "linkSupport"});
  // UTF-8 is used whenever the client offers it, at any place in its list; without the list, LSP's
  // default of UTF-16 stands.
  const JsonValue* encodings =
      path_value(capabilities, {"general", "positionEncodings"});
  *encoding =
      array_has_string(encodings, "utf-8") ? ENCODING_UTF8 : ENCODING_UTF16;
}

bool read_workspace_edit(const JsonValue& edit, std::string* uri,
                         std::vector<TextEdit>* edits) {
  const JsonValue* changes = member(edit, "changes");
  // Takes the form that write_workspace_edit produces, with one uri as the only key of changes;
  // none or several are refused.
  if (changes == nullptr || !changes->IsObject() || changes->MemberCount() != 1)
    return false;
  const auto& document = *changes->MemberBegin();
  if (!document.value.IsArray()) return false;
  *uri = std::string(string_of(document.name));
  for (const JsonValue& item : document.value.GetArray()) {
    TextEdit read;
    // One bad edit fails the whole, but those read before it are already in *edits, so a caller
    // must not use them after false.
    if (!read_edit(item, &read)) return false;
    edits->push_back(read);
  }
  return true;
}
