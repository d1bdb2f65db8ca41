/*
 * Turns finished results into the text a user reads and the JSON and XML that other tools read.
 * script_report fills the report of one result, script_summary and the two writers take the whole
 * list, and none of them runs a script or touches the machine. The outcome decides which fields
 * count: failure for a failed comparison, message for a stop or an error. failure_text feeds both
 * the report and the XML, so a change of its wording shows in both. The JSON helpers append to one
 * shared writer, so the order of their calls is the order of the keys.
 */
#include "script/script.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "common/json_allocator.h"
#include "common/text.h"
#include "script/script_internal.h"

// What a run of scripts says: a line for each, an explanation of a
// failure in the program's own lines, the summary, and the documents for
// graders and CI tools.

namespace {

// Indexed directly by ScriptOutcome, so the entries must keep the enum's order.
const char* const OUTCOME_NAMES[] = {"passed", "failed", "stopped", "error"};

std::string counted(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string place_text(const ProgramPlace& place) {
  std::string text = "ROM " + std::to_string(place.pc);
  if (place.line == 0) return text;
  return text + ", line " + std::to_string(place.line) + " of " + place.file +
         ": " + place.text;
}

// An unknown writer gives an empty string, which failure_text takes as a sign to leave the line
// out.
std::string writer_text(const ScriptFailure& f, const std::string& script) {
  switch (f.writer) {
  case WRITER_PROGRAM:
    return f.column + " was last written at tick " +
           std::to_string(f.writer_tick) + " by " + place_text(f.writer_place);
  case WRITER_SCRIPT:
    return f.column + " was last written by the script's set at line " +
           std::to_string(f.set_line) + " of " + script;
  case WRITER_NONE:
    return f.column + " was never written, by the program or the script";
  default:
    return {};
  }
}

// The rows as quoted text, and what differs in them.
std::string failure_text(const ScriptResult& r) {
  const ScriptFailure& f = r.failure;
  std::string text = r.name + ": failed at line " + std::to_string(f.line) +
                     " of " + f.compare_file + "\n";
  if (f.missing_expected)
    text += "  expected: nothing, as " + f.compare_file + " has " +
            counted(f.line - 1, "line", "lines") + "\n";
  else
    text += "  expected: " + f.expected + "\n";
  // The flag decides, not an empty f.written, since a script can also write an empty line.
  if (f.missing_written)
    text += "  written:  nothing, as the script ended\n";
  else
    text += "  written:  " + f.written + "\n";
  // No column is named when a whole line is missing, the line is a header, or it was written
  // before the compare-to.
  if (!f.column.empty())
    text += "  " + f.column + ": expected \"" + f.expected_cell +
            "\", written \"" + f.written_cell + "\"\n";
  const std::string writer = writer_text(f, r.name);
  if (!writer.empty()) text += "  " + writer + "\n";
  // This is where the machine stood when the comparison failed, which can be many ticks after the
  // write named above.
  text += "  at tick " + std::to_string(f.tick) + ", the machine at " +
          place_text(f.at) + "\n";
  return text;
}

using Buffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, JsonAllocator>;
using Writer = rapidjson::Writer<Buffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                 JsonAllocator>;

// Passing the size keeps a zero byte inside the text from cutting it short.
void put_text(Writer* out, std::string_view text) {
  const std::string valid = valid_utf8(text);
  out->String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
}

void put_string(Writer* out, const char* key, std::string_view text) {
  out->Key(key);
  put_text(out, text);
}

void put_place(Writer* out, const char* key, const ProgramPlace& place) {
  out->Key(key);
  out->StartObject();
  out->Key("pc");
  out->Uint(place.pc);
  put_string(out, "file", place.file);
  // The line and its text appear together or not at all; a reader must expect a place with just pc
  // and file.
  if (place.line > 0) {
    out->Key("line");
    out->Int64(place.line);
    put_string(out, "text", place.text);
  }
  out->EndObject();
}

// Indexed by the writer kind. WRITER_UNKNOWN has no entry here, so put_writer must return before
// the lookup.
const char* const WRITER_NAMES[] = {"none", "program", "script"};

void put_writer(Writer* out, const ScriptFailure& f) {
  if (f.writer == WRITER_UNKNOWN) return;
  out->Key("writer");
  out->StartObject();
  out->Key("kind");
  out->String(WRITER_NAMES[f.writer]);
  if (f.writer == WRITER_PROGRAM) {
    out->Key("tick");
    out->Uint64(f.writer_tick);
    put_place(out, "instruction", f.writer_place);
  } else if (f.writer == WRITER_SCRIPT) {
    out->Key("line");
    out->Int64(f.set_line);
  }
  out->EndObject();
}

void put_failure(Writer* out, const ScriptFailure& f) {
  out->Key("failure");
  out->StartObject();
  out->Key("line");
  out->Int64(f.line);
  put_string(out, "compare_file", f.compare_file);
  out->Key("expected");
  // null says that the compare file has no such line, while "" says that the line is there and
  // empty. The same holds for "actual" below.
  if (f.missing_expected)
    out->Null();
  else
    put_text(out, f.expected);
  out->Key("actual");
  if (f.missing_written)
    out->Null();
  else
    put_text(out, f.written);
  if (!f.column.empty()) {
    put_string(out, "column", f.column);
    put_string(out, "expected_cell", f.expected_cell);
    put_string(out, "actual_cell", f.written_cell);
  }
  out->Key("tick");
  out->Uint64(f.tick);
  out->Key("pc");
  out->Uint(f.at.pc);
  // The file is empty until a first load, so a failure before it carries the bare pc and no
  // source.
  if (!f.at.file.empty()) put_place(out, "source", f.at);
  put_writer(out, f);
  out->EndObject();
}

std::string without_line_end(std::string text) {
  while (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

void put_result(Writer* out, const ScriptResult& r) {
  out->StartObject();
  put_string(out, "name", r.name);
  out->Key("outcome");
  out->String(OUTCOME_NAMES[r.outcome]);
  out->Key("lines_compared");
  out->Int64(r.lines_compared);
  out->Key("ticks");
  out->Uint64(r.ticks);
  // The outcome must be tested, not the failure's contents: when closing the output file fails
  // after a failed comparison, the outcome becomes an error and the failure's fields stay filled.
  if (r.outcome == OUTCOME_FAILED) put_failure(out, r.failure);
  if (r.outcome == OUTCOME_STOPPED || r.outcome == OUTCOME_ERROR)
    put_string(out, "message", without_line_end(r.message));
  out->EndObject();
}

int64_t count_of(const std::vector<ScriptResult>& results,
                 ScriptOutcome outcome) {
  int64_t count = 0;
  for (const ScriptResult& r : results)
    count += r.outcome == outcome ? 1 : 0;
  return count;
}

// Text in XML: the five marked characters escaped, bytes XML 1.0 cannot
// hold at all as '?', and the rest valid UTF-8.
std::string xml_text(std::string_view text) {
  std::string out;
  // Going byte by byte is enough: in UTF-8 the bytes of a longer character are all 0x80 or above,
  // so none is mistaken for a marked one.
  for (char c : valid_utf8(text)) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&apos;";
      break;
    default: {
      // Where char is signed, bytes from 0x80 up are negative and would turn into '?' without this
      // cast.
      const unsigned char u = static_cast<unsigned char>(c);
      const bool allowed = u >= 0x20 || c == '\t' || c == '\n' || c == '\r';
      out += allowed ? c : '?';
    }
    }
  }
  return out;
}

// The name of a script without its folders and extension.
std::string class_name(const std::string& name) {
  // The folders go first, so that a dot in a folder's name is not taken for the extension:
  // "v1.2/Max.tst" gives "Max". A leading dot is kept as part of the name.
  const size_t slash = name.find_last_of("/\\");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const size_t dot = base.rfind('.');
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

void put_testcase(OutputFile* out, const ScriptResult& r) {
  output_put(out, "    <testcase name=\"" + xml_text(r.name) +
                      "\" classname=\"" + xml_text(class_name(r.name)) + "\"");
  if (r.outcome == OUTCOME_PASSED) {
    output_put(out, "/>\n");
    return;
  }
  const bool error = r.outcome == OUTCOME_ERROR;
  const std::string body =
      r.outcome == OUTCOME_FAILED ? failure_text(r) : r.message;
  // The attribute gets the first line alone, as XML parsers turn line feeds in attributes into
  // spaces. Without a line feed, find returns npos and substr takes the whole body.
  const std::string first = body.substr(0, body.find('\n'));
  // A stopped script becomes a failure element, told apart by its type, "stopped".
  output_put(out, std::string(">\n      <") + (error ? "error" : "failure") +
                      " type=\"" + OUTCOME_NAMES[r.outcome] + "\" message=\"" +
                      xml_text(first) + "\">" +
                      xml_text(without_line_end(body)) + "</" +
                      (error ? "error" : "failure") + ">\n    </testcase>\n");
}

}  // namespace

void script_report(ScriptResult* result, bool quiet) {
  switch (result->outcome) {
  case OUTCOME_PASSED:
    if (!quiet)
      result->report =
          result->name + ": passed (" +
          counted(result->lines_compared, "line compared", "lines compared") +
          ", " + counted(static_cast<int64_t>(result->ticks), "tick", "ticks") +
          ")\n";
    break;
  case OUTCOME_FAILED:
    result->report = failure_text(*result);
    break;
  case OUTCOME_STOPPED:
    result->report = result->name + ": " + result->message + "\n";
    break;
  // An error leaves the report empty, as the run already showed it on the error stream when it
  // happened.
  default:
    break;
  }
}

std::string script_summary(const std::vector<ScriptResult>& results) {
  std::string text =
      std::to_string(count_of(results, OUTCOME_PASSED)) + " passed, " +
      std::to_string(count_of(results, OUTCOME_FAILED)) + " failed";
  // Stops and errors are named only when there are some, as in "3 passed, 0 failed, 1 error".
  const int64_t stopped = count_of(results, OUTCOME_STOPPED);
  const int64_t errors = count_of(results, OUTCOME_ERROR);
  if (stopped > 0) text += ", " + std::to_string(stopped) + " stopped";
  if (errors > 0) text += ", " + counted(errors, "error", "errors");
  return text + "\n";
}

void script_write_results(OutputFile* out,
                          const std::vector<ScriptResult>& results) {
  Buffer buffer;
  Writer writer(buffer);
  writer.StartObject();
  writer.Key("scripts");
  writer.StartArray();
  for (const ScriptResult& r : results)
    put_result(&writer, r);
  writer.EndArray();
  const char* const counts[] = {"passed", "failed", "stopped", "errors"};
  // The loop needs the four outcomes to be consecutive, in the order of counts.
  for (int outcome = OUTCOME_PASSED; outcome <= OUTCOME_ERROR; ++outcome) {
    writer.Key(counts[outcome]);
    writer.Int64(count_of(results, static_cast<ScriptOutcome>(outcome)));
  }
  writer.EndObject();
  output_put(out, buffer.GetString(), buffer.GetSize());
  output_put_char(out, '\n');
}

void script_write_junit(OutputFile* out,
                        const std::vector<ScriptResult>& results) {
  // Stopped scripts count as failures to agree with the elements put_testcase writes.
  const int64_t failures =
      count_of(results, OUTCOME_FAILED) + count_of(results, OUTCOME_STOPPED);
  const std::string counts =
      " tests=\"" + std::to_string(results.size()) + "\" failures=\"" +
      std::to_string(failures) + "\" errors=\"" +
      std::to_string(count_of(results, OUTCOME_ERROR)) + "\"";
  output_put(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  output_put(out, "<testsuites name=\"tolvar --test\"" + counts + ">\n");
  output_put(out, "  <testsuite name=\"tolvar --test\"" + counts +
                      " skipped=\"0\">\n");
  for (const ScriptResult& r : results)
    put_testcase(out, r);
  output_put(out, "  </testsuite>\n</testsuites>\n");
}
