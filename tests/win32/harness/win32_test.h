#pragma once

// A small test harness for the Win32 programs run under Wine: register tests with ZP_TEST, check
// with ZP_CHECK / ZP_CHECK_EQ / ZP_REQUIRE. The shared main turns a crash into a failing exit code.

#include <sstream>
#include <string>

namespace zp::wintest {

using TestFn = void (*)();

struct Registrar {
    Registrar(const char *name, TestFn fn);
};

// Thrown by ZP_REQUIRE to end the current test after its failure was recorded.
struct RequireFailed {};

void fail(const char *file, int line, const std::string &what);

template <typename T> std::string show(const T &value)
{
    if constexpr (requires(std::ostream & os) { os << value; }) {
        std::ostringstream os;
        os << value;
        return os.str();
    } else {
        return "<value>";
    }
}

template <typename A, typename B>
bool checkEqual(const A &a, const B &b, const char *exprA, const char *exprB, const char *file,
                int line)
{
    if (a == b)
        return true;
    fail(file, line, std::string(exprA) + " == " + exprB + " (" + show(a) + " vs " + show(b) + ")");
    return false;
}

} // namespace zp::wintest

#define ZP_TEST(name)                                                                              \
    static void name();                                                                            \
    static const ::zp::wintest::Registrar name##Registrar(#name, &name);                           \
    static void name()

#define ZP_CHECK(cond)                                                                             \
    do {                                                                                           \
        if (!(cond))                                                                               \
            ::zp::wintest::fail(__FILE__, __LINE__, #cond);                                        \
    } while (0)

#define ZP_CHECK_EQ(a, b) ::zp::wintest::checkEqual((a), (b), #a, #b, __FILE__, __LINE__)

#define ZP_REQUIRE(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            ::zp::wintest::fail(__FILE__, __LINE__, #cond);                                        \
            throw ::zp::wintest::RequireFailed{};                                                  \
        }                                                                                          \
    } while (0)
