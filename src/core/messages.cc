/*
 * Puts diagnostics into words: the message, the suggestion, the replacement text and the related
 * place of a record. The message functions all go through append_message, which picks the wording
 * by code and builds that of source errors and warnings in a Message. An error quotes its range of
 * the source line, so the caller must pass the line the record is on; a warning takes its names
 * and addresses from symbols. These and the io texts are looked up at the time of the call, so it
 * must come before the next analysis clears them.
 */
#include "core/core.h"

#include <cstring>

#include "common/numbers.h"
#include "common/text.h"
#include "core/core_internal.h"
#include "machine/machine.h"
#include "translate/translate.h"
#include "warnings/warnings.h"

namespace {

// A text as messages quote it, appended to out.
void put_quoted(std::string* out, std::string_view text, bool escaped) {
  *out += '"';
  if (escaped)
    out->append(escape_bytes(text));
  else
    out->append(text);
  *out += '"';
}

std::string quoted(std::string_view text, bool escaped) {
  std::string out;
  put_quoted(&out, text, escaped);
  return out;
}

// Messages are put together piece by piece in a buffer of their own, and
// appended whole: a run may show many of them, and a literal piece, whose
// length the compiler knows once the piece is inlined, is copied without a
// call.
class Message {
 public:
  // escaped shows every unprintable byte of a quoted text as an escape;
  // controls_escaped only the bytes a terminal could take as controls.
  Message(std::string* text, bool escaped, bool controls_escaped = false)
      : text_(text), escaped_(escaped), controls_escaped_(controls_escaped) {}
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  // The last pieces reach the string here, so it is complete only once the Message has ended.
  ~Message() { flush(); }

  Message& operator<<(std::string_view piece) {
    put(piece.data(), piece.size());
    return *this;
  }
  Message& operator<<(int64_t number) {
    // put_number writes straight into the buffer, so NUMBER_ROOM bytes must be free before it is
    // called.
    if (NUMBER_ROOM > sizeof buffer_ - used_) flush();
    used_ = static_cast<size_t>(put_number(buffer_ + used_, number) - buffer_);
    return *this;
  }
  // Quotes name in one of three ways, escaped_ taking precedence over controls_escaped_. The two
  // escaping ways append to the string directly and so flush first: otherwise the name would land
  // ahead of pieces still in the buffer. A name shown as it is goes through the buffer like other
  // pieces.
  Message& quote(std::string_view name) {
    if (escaped_) {
      flush();
      put_quoted(text_, name, true);
      return *this;
    }
    if (controls_escaped_ && has_controls(name)) {
      flush();
      *text_ += '"';
      append_controls_escaped(text_, name);
      *text_ += '"';
      return *this;
    }
    return *this << "\"" << name << "\"";
  }

 private:
  // Copies a piece into the buffer, flushing first when it does not fit. With 150 of the 192 bytes
  // used, a piece of 60 flushes and then starts the buffer anew; one of 200 can never fit and goes
  // to the string after the flush, which keeps the order.
  void put(const char* data, size_t size) {
    if (size > sizeof buffer_ - used_) {
      flush();
      if (size > sizeof buffer_) {
        text_->append(data, size);
        return;
      }
    }
    std::memcpy(buffer_ + used_, data, size);
    used_ += size;
  }
  void flush() {
    text_->append(buffer_, used_);
    used_ = 0;
  }

  std::string* text_;
  bool escaped_;
  bool controls_escaped_;
  size_t used_ = 0;
  char buffer_[192];
};

// Indexed by the distance of a code from CODE_UNKNOWN_DEST, so the three codes must stay
// consecutive and in this order.
const char* const FIELD_NAMES[] = {"dest", "comp", "jump"};

void error_message(Message& m, const Diagnostic& d, std::string_view subject) {
  switch (d.code) {
  case CODE_MISSING_ARGUMENT:
    m << "@ command missing argument";
    break;
  case CODE_INVALID_NUMBER:
    m.quote(subject) << " is not a valid number";
    break;
  case CODE_INVALID_SYMBOL:
    m.quote(subject) << " is not a valid symbol name";
    break;
  case CODE_DUPLICATE_LABEL:
    m << "label ";
    m.quote(subject) << " is multiply defined";
    break;
  case CODE_UNKNOWN_DEST:
  case CODE_UNKNOWN_COMP:
  case CODE_UNKNOWN_JUMP:
    m << "unknown " << FIELD_NAMES[d.code - CODE_UNKNOWN_DEST] << " field ";
    m.quote(subject);
    break;
  default:
    break;
  }
}

// A value past 65535 loses its high bits: the word says what is left.
void bit_15_message(Message& m, const Symbol* s, std::string_view name) {
  const bool label = s != nullptr && s->kind == SYMBOL_LABEL;
  const int value = s != nullptr ? s->value : 0;
  if (label)
    m << "the label ";
  else
    m << "the variable ";
  m.quote(name);
  if (label)
    m << " is at ROM address " << value;
  else
    m << " is at RAM " << value;
  // A value of 32768 has bit 15 set and takes the other branch, while 65541, which is 65536 + 5,
  // has it clear and is reported as @5.
  if ((value & WORD_BIT_15) == 0)
    m << ", which does not fit in 15 bits: this word is @"
      << (value & WORD_MASK);
  else
    m << ", so this word has bit 15 set and runs as a compute instruction";
}

void screen_message(Message& m, const Symbol* s, std::string_view name) {
  // With the screen at 16384 and ram_next() at 16387, the count is 3: the variables at 16384,
  // 16385 and 16386.
  const int count = ram_next() - SCREEN_ADDRESS;
  m.quote(name) << " is a variable at RAM " << (s != nullptr ? s->value : 0)
                << ", in screen memory, and " << count
                << (count == 1 ? " variable lies" : " variables lie")
                << " from there on";
}

void warning_message(Message& m, const Diagnostic& d) {
  const Symbol* s = warning_symbols(d).subject;
  const std::string_view subject =
      s != nullptr ? std::string_view(s->name) : std::string_view();
  const int value = s != nullptr ? s->value : 0;
  switch (d.code) {
  case CODE_MISSPELT_LABEL:
    m.quote(subject) << " is a variable (RAM " << value
                     << ") used as a jump target";
    break;
  case CODE_CASE_SLIP:
    m.quote(subject) << " became a variable (RAM " << value
                     << "), as names are case-sensitive";
    break;
  case CODE_ROM_OVERFLOW:
    // ROM addresses start at 0, so the first instruction past the end is the one at address
    // ROM_WORDS.
    m << "the program has " << static_cast<int64_t>(code_size())
      << " instructions and the ROM holds " << ROM_WORDS
      << ": this one, at ROM address " << ROM_WORDS
      << ", is the first that does not fit";
    break;
  case CODE_BIT_15:
    bit_15_message(m, s, subject);
    break;
  case CODE_SCREEN_VARIABLE:
    screen_message(m, s, subject);
    break;
  case CODE_UNNAMEABLE_LABEL:
    m << "no @ line can name the label ";
    m.quote(subject) << ": " << warnings_why_unnameable(subject);
    break;
  case CODE_TEXT_AFTER_LABEL:
    m << "the text after \")\" on a label line is ignored";
    break;
  case CODE_UNCLOSED_LABEL:
    m << "the label line has no \")\"";
    break;
  default:
    break;
  }
}

}  // namespace

std::string diagnostic_subject(const Diagnostic& d, std::string_view line) {
  if (diagnostic_severity(d.code) == SEVERITY_WARNING) {
    const Symbol* s = warning_symbols(d).subject;
    return s != nullptr ? std::string(s->name) : std::string();
  }
  // Columns start at 1, and substr throws when its start is past the end of the line. A start
  // exactly at the end is let through and gives an empty text, as for a lone "@", whose missing
  // argument is at column 2 of a line of one byte.
  if (d.column < 1 || static_cast<size_t>(d.column - 1) > line.size())
    return {};
  // Blanks inside the range go too, so "@ a - b" is quoted as "a-b".
  return without_blanks(line.substr(d.column - 1, d.length));
}

namespace {

void append_message(std::string* out, const Diagnostic& d,
                    std::string_view line, bool escaped,
                    bool controls_escaped) {
  // Settled before the severity is looked at, as these texts come neither from a symbol nor from a
  // source line; the escaping flags do not touch them. hint.text is an unchecked index into the
  // analysis's texts, so it holds only until the next reset.
  if (d.code == CODE_IO || d.code == CODE_USAGE) {
    out->append(analysis_io_text(d.hint.text));
  } else if (d.code == CODE_WERROR) {
    out->append("warnings are treated as errors (--werror)");
  } else if (diagnostic_severity(d.code) == SEVERITY_WARNING) {
    Message m(out, escaped, controls_escaped);
    warning_message(m, d);
  } else {
    Message m(out, escaped, controls_escaped);
    error_message(m, d, diagnostic_subject(d, line));
  }
}

}  // namespace

void append_diagnostic_message(std::string* out, const Diagnostic& d,
                               std::string_view line, bool escaped) {
  append_message(out, d, line, escaped, false);
}

void append_message_for_terminal(std::string* out, const Diagnostic& d,
                                 std::string_view line) {
  append_message(out, d, line, false, true);
}

std::string diagnostic_message(const Diagnostic& d, std::string_view line,
                               bool escaped) {
  std::string text;
  append_diagnostic_message(&text, d, line, escaped);
  return text;
}

std::string diagnostic_suggestion(const Diagnostic& d, bool escaped) {
  switch (d.code) {
  case CODE_UNKNOWN_DEST:
  case CODE_UNKNOWN_COMP:
  case CODE_UNKNOWN_JUMP:
    if (d.hint.mnemonic == nullptr) return {};
    return quoted(d.hint.mnemonic, escaped);
  case CODE_MISSPELT_LABEL:
  case CODE_CASE_SLIP: {
    const Symbol* meant = warning_symbols(d).meant;
    if (meant == nullptr) return {};
    return (meant->kind == SYMBOL_LABEL ? "the label "
                                        : "the predefined symbol ") +
           quoted(meant->name, escaped);
  }
  default:
    return {};
  }
}

// Gives the bare name, without the quotes and lead-in of diagnostic_suggestion, since it is to
// stand in the source in place of the record's range: END for ENDD. When the result is false, text
// is left as it was.
bool diagnostic_replacement(const Diagnostic& d, std::string* text) {
  switch (d.code) {
  case CODE_UNKNOWN_DEST:
  case CODE_UNKNOWN_COMP:
  case CODE_UNKNOWN_JUMP:
    if (d.hint.mnemonic == nullptr) return false;
    *text = d.hint.mnemonic;
    return true;
  case CODE_MISSPELT_LABEL:
  case CODE_CASE_SLIP:
    if (warning_symbols(d).meant == nullptr) return false;
    *text = warning_symbols(d).meant->name;
    return true;
  default:
    return false;
  }
}

std::vector<RelatedPlace> diagnostic_related(const Diagnostic& d,
                                             std::string_view line) {
  const Symbol* label = nullptr;
  const char* how = "the label %s is defined here";
  switch (d.code) {
  case CODE_MISSPELT_LABEL:
  case CODE_CASE_SLIP:
    label = warning_symbols(d).meant;
    break;
  case CODE_DUPLICATE_LABEL:
    label = symtab_find(diagnostic_subject(d, line));
    how = "the label %s is first defined here";
    break;
  default:
    break;
  }
  // Names without a label line to point to are left out: in "(R0)" the duplicated name is
  // predefined, so there is no first definition to show.
  if (label == nullptr || label->kind != SYMBOL_LABEL ||
      label->definition.line == 0)
    return {};
  RelatedPlace related{label->definition, {}};
  append_format(&related.message, how, quoted(label->name, false).c_str());
  return {related};
}
