/*
 * Turns a run request into analysis options beforehand, and into output files afterwards.
 * run_write takes the code and source from calls without arguments, not from the request, so the
 * analysis must have run first. Its outputs follow a fixed order, each followed by a notification.
 */
#include "core/core.h"

#include <string>

#include "compare/compare.h"
#include "map/map.h"
#include "output/output.h"
#include "profile/profile.h"
#include "translate/translate.h"

AnalysisOptions run_analysis_options(const RunRequest& request) {
  AnalysisOptions analysis{};
  analysis.warn = request.warn;
  analysis.max_errors = request.max_errors;
  // Either output alone turns this on; record below follows the map or the check instead, so a
  // listing alone leaves it off.
  analysis.every_use = request.listing || request.map;
  analysis.record = request.map || request.check;
  analysis.columns = request.columns;
  return analysis;
}

std::string run_reference_problem(const char* path, int64_t line) {
  // path must not be null, since a std::string is built from it.
  return "Could not read reference file \"" + std::string(path) + "\": line " +
         std::to_string(line) + " is not 16 binary digits";
}

namespace {

void write_listing(OutputFile* out, ListingRadix radix) {
  listing_write_lines(out, analysis_source(), radix);
  listing_write_symbols(out, radix);
  listing_write_sizes(out, static_cast<int>(code_size()), ram_next());
}

void done(const RunTargets& targets, RunOutput kind) {
  // The callback is optional. It is called for skipped outputs too, so a call doesn't prove that
  // anything was written.
  if (targets.written != nullptr) targets.written(kind);
}

}  // namespace

bool run_write(const RunRequest& request, const RunTargets& targets) {
  OutputFile* const* out = targets.out;
  if (out[RUN_OBJECT] != nullptr)
    object_write(out[RUN_OBJECT], code_words(), code_size());
  done(targets, RUN_OBJECT);
  if (request.map && out[RUN_MAP] != nullptr)
    map_write(out[RUN_MAP], targets.source_name);
  done(targets, RUN_MAP);
  if (request.listing && out[RUN_LISTING] != nullptr)
    write_listing(out[RUN_LISTING], request.radix);
  done(targets, RUN_LISTING);
  // Stays true when no comparison runs, so only a comparison can make the result false.
  bool matches = true;
  if (request.check && out[RUN_COMPARE] != nullptr)
    matches =
        compare_report(out[RUN_COMPARE], analysis_source(), targets.object_name,
                       targets.reference_name, request.quiet);
  done(targets, RUN_COMPARE);
  if (request.profile && out[RUN_PROFILE] != nullptr)
    profile_print(out[RUN_PROFILE], request.profile_rows);
  done(targets, RUN_PROFILE);
  return matches;
}
