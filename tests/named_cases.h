// Names of parameterised cases. A case struct with a `const char* name` member is printed by that
// name (ctest lists the print beside the test) and names its test through case_name:
//   using u16test::PrintTo;   // in the namespace of the case struct, so gtest finds it
//   INSTANTIATE_TEST_SUITE_P(Cases, Suite, ::testing::ValuesIn(kCases), u16test::case_name<Case>);
#ifndef U16_TESTS_NAMED_CASES_H
#define U16_TESTS_NAMED_CASES_H

#include <gtest/gtest.h>

#include <cctype>
#include <concepts>
#include <ostream>
#include <string>

namespace u16test {

template <typename Case>
concept NamedCase = requires(const Case& c) {
    { c.name } -> std::convertible_to<const char*>;
};

template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// A case's name as a test name: every character that gtest does not accept becomes '_'.
template <NamedCase Case>
std::string case_name(const ::testing::TestParamInfo<Case>& i) {
    std::string s;
    for (const char* p = i.param.name; *p; ++p) s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return s;
}

}  // namespace u16test

#endif  // U16_TESTS_NAMED_CASES_H
