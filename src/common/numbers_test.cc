#include "common/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every number of digits, at both ends of each, and both ends of the range.
std::vector<int64_t> numbers_of_every_length() {
  std::vector<int64_t> values = {INT64_MAX, INT64_MIN, INT64_MIN + 1};
  for (int64_t power = 1;; power *= 10) {
    for (int64_t value : {power - 1, power, power + 1, 2 * power, 9 * power})
      values.insert(values.end(), {value, -value});
    if (power > INT64_MAX / 10) break;
  }
  return values;
}

// The one formatter writes what printf does: each way of writing a number
// against the printf format it stands for.
TEST(Numbers, WrittenAsPrintfWritesThem) {
  const std::vector<int64_t> values = numbers_of_every_length();
  for (int64_t value : values) {
    SCOPED_TRACE(value);
    char written[NUMBER_ROOM + 8];
    const std::string got(written, put_number(written, value));
    char expected[64];
    std::snprintf(expected, sizeof expected, "%lld",
                  static_cast<long long>(value));
    EXPECT_EQ(got, expected);
    if (value < 0) continue;
    const uint64_t digits = std::string(expected).size();
    EXPECT_EQ(static_cast<uint64_t>(decimal_digits(value)), digits);
    if (value > INT32_MAX) continue;
    for (int width = 1; width <= 12; ++width) {
      SCOPED_TRACE(width);
      char aligned[32];
      const std::string in_columns(
          aligned, put_number_aligned(aligned, static_cast<int>(value), width));
      std::snprintf(expected, sizeof expected, "%*d", width,
                    static_cast<int>(value));
      EXPECT_EQ(in_columns, expected);
    }
  }
  EXPECT_EQ(decimal_digits(0), 1);
  EXPECT_EQ(decimal_digits(UINT64_MAX), 20);
}

}  // namespace
