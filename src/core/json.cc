/*
 * Turns the diagnostics of the last analysis into one JSON document, streamed to an OutputFile or
 * gathered into a string through a memory output. The frame goes out as raw text, while the source
 * name and each record are built in one shared buffer that is emptied into the output before the
 * next is begun. A single Parser follows the list down the source, which relies on the records
 * being in line order with those without a place at the end.
 */
#include "core/core.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "common/json_allocator.h"
#include "common/text.h"

namespace {

void put_place(JsonWriter* out, int64_t line, int64_t column, int64_t end) {
  out->Key("line");
  out->Int64(line);
  out->Key("column");
  out->Int64(column);
  out->Key("end_column");
  out->Int64(end);
}

void put_related(JsonWriter* out, const Diagnostic& d, std::string_view line) {
  out->Key("related");
  out->StartArray();
  for (const RelatedPlace& r : diagnostic_related(d, line)) {
    out->StartObject();
    put_place(out, r.place.line, r.place.column, r.place.end_column);
    out->Key("message");
    json_put_text(out, r.message);
    out->EndObject();
  }
  out->EndArray();
}

void put_diagnostic(JsonWriter* out, const Diagnostic& d,
                    std::string_view line) {
  out->StartObject();
  out->Key("severity");
  out->String(diagnostic_severity(d.code) == SEVERITY_ERROR ? "error"
                                                            : "warning");
  out->Key("code");
  out->String(diagnostic_code_name(d.code));
  out->Key("message");
  json_put_text(out, diagnostic_message(d, line, false));
  if (d.line > 0) put_place(out, d.line, d.column, d.column + d.length);
  std::string replacement;
  if (diagnostic_replacement(d, &replacement)) {
    out->Key("replacement");
    json_put_text(out, replacement);
  }
  put_related(out, d, line);
  out->EndObject();
}

void put_raw(OutputFile* out, std::string_view text) {
  output_put(out, text.data(), text.size());
}

void put_buffer(OutputFile* out, JsonBuffer* buffer) {
  output_put(out, buffer->GetString(), buffer->GetSize());
  // Without this the next record would be sent with the bytes of this one before it.
  buffer->Clear();
}

}  // namespace

// The document's frame is written as it stands; each record is written by
// RapidJSON into a buffer of its own and passed on, so that a million
// records never stand in memory at once.
void diagnostics_write_json(OutputFile* out, const char* source_name) {
  JsonBuffer buffer;
  put_raw(out, "{\"source\":");
  {
    JsonWriter name(buffer);
    json_put_text(&name, source_name);
  }
  put_buffer(out, &buffer);
  put_raw(out, ",\"diagnostics\":[");
  Parser lines;
  parser_open(&lines, analysis_source());
  bool first = true;
  for (const Diagnostic& d : analysis_diagnostics()) {
    const bool placed = d.line > 0 && parser_read_to(&lines, d.line);
    JsonWriter record(buffer);
    put_diagnostic(&record, d, placed ? parser_line_text(&lines) : "");
    if (!first) output_put_char(out, ',');
    put_buffer(out, &buffer);
    first = false;
  }
  put_raw(out, analysis_truncated() ? "],\"truncated\":true}\n"
                                    : "],\"truncated\":false}\n");
}

std::string diagnostics_json(const char* source_name) {
  std::string text;
  OutputFile out;
  output_open_memory(&out, &text);
  diagnostics_write_json(&out, source_name);
  output_close(&out);
  return text;
}
