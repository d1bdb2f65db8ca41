/*
 * Turns one script diagnostic into the text shown to a user. script_error_text chooses the form:
 * JSON returns at once with the whole document from json_document, while the other forms build a
 * single message line, to which the GNU form adds an echo of the source line. Nothing is kept
 * between calls.
 */
#include "script/script.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <iterator>

#include "common/json_allocator.h"
#include "common/text.h"
#include "core/core.h"

namespace {

// Indexed by the numeric value of a ScriptCode, so the order must follow the enum. The assertion
// below checks only the count: two names swapped would still compile.
constexpr const char* CODE_NAMES[] = {
    "unexpected-character", "unclosed-comment",    "unclosed-text",
    "expected-command",     "unknown-command",     "tick-or-tock",
    "missing-separator",    "expected-file-name",  "bad-program-name",
    "unknown-variable",     "bad-address",         "cannot-set",
    "bad-number",           "bad-format",          "bad-count",
    "expected-operator",    "expected-block",      "unclosed-block",
    "unmatched-close",      "expected-text",       "cannot-read",
    "cannot-write",         "bad-object",          "program-too-large",
    "program-error",        "output-without-list", "same-file",
};
static_assert(std::size(CODE_NAMES) == SCRIPT_CODE_COUNT,
              "a name for every code");

using Buffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, JsonAllocator>;
using Writer = rapidjson::Writer<Buffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                 JsonAllocator>;

// The length is passed explicitly, so a zero byte inside the text doesn't end it early.
void put_text(Writer* out, std::string_view text) {
  const std::string valid = valid_utf8(text);
  out->String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
}

// The document the assembler writes for its source, with the script's
// record in it.
std::string json_document(const ScriptDiagnostic& d, std::string_view name) {
  Buffer buffer;
  Writer out(buffer);
  out.StartObject();
  out.Key("source");
  put_text(&out, name);
  out.Key("diagnostics");
  out.StartArray();
  out.StartObject();
  out.Key("severity");
  out.String("error");
  out.Key("code");
  out.String(script_code_name(d.code));
  out.Key("message");
  put_text(&out, d.message);
  // A line of 0 means the diagnostic has no place, and all three keys are left out. The end column
  // is exclusive: column 5 with length 3 gives 8.
  if (d.line > 0) {
    out.Key("line");
    out.Int64(d.line);
    out.Key("column");
    out.Int64(d.column);
    out.Key("end_column");
    out.Int64(d.column + d.length);
  }
  if (!d.suggestion.empty()) {
    out.Key("replacement");
    put_text(&out, d.suggestion);
  }
  // Written even though it is empty, so the key is present in every document.
  out.Key("related");
  out.StartArray();
  out.EndArray();
  out.EndObject();
  out.EndArray();
  out.Key("truncated");
  out.Bool(false);
  out.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace

// The code is used as an index unchecked, so it must be below SCRIPT_CODE_COUNT.
const char* script_code_name(ScriptCode code) {
  return CODE_NAMES[code];
}

std::string script_error_text(const ScriptDiagnostic& d, std::string_view name,
                              std::string_view line_text, ScriptForm form) {
  if (form == SCRIPT_JSON) return json_document(d, name);
  std::string text(name);
  if (d.line > 0)
    append_format(&text, ":%lld:%lld", static_cast<long long>(d.line),
                  static_cast<long long>(d.column));
  text += ": error: ";
  text += d.message;
  if (!d.suggestion.empty())
    text += "; did you mean \"" + escape_bytes(d.suggestion) + "\"?";
  text += '\n';
  // line_text is read only here, so it doesn't matter for other forms or when there is no line.
  if (form == SCRIPT_GNU && d.line > 0)
    append_source_echo(&text, d.line, line_text, d.column);
  return text;
}
