#pragma once
// Errors are values: every operation that can fail returns a Result carrying either its value
// or an Error that says what went wrong and where. Shaped like std::expected.
#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace tamix {

enum class ErrorCode {
    NotEnoughMemory,  // an allocation failed: "Not enough Memory"
    BadFormat,        // a file whose contents do not follow its format
    MissingValue,     // a missing value in a delimited text read with the refusing policy
    Io,               // a file that cannot be opened, created or written
    Usage,            // a bad command-line or dialog value
    Cancelled,        // the user stopped a long computation
    TooFewObjects,    // an analysis that needs at least two objects
    Invalid,          // any other refused request
};

struct Error {
    ErrorCode code = ErrorCode::Invalid;
    std::string detail;  // the whole message shown to the user
    int line = 0;        // line number of a file, 0 when not about a line

    const std::string& message() const { return detail; }
};

inline const char* kNotEnoughMemory = "Not enough Memory";
inline Error notEnoughMemory() { return Error{ErrorCode::NotEnoughMemory, kNotEnoughMemory, 0}; }
inline Error cancelled() { return Error{ErrorCode::Cancelled, "Cancelled", 0}; }

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_v(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_v(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const { return m_v.index() == 0; }
    explicit operator bool() const { return has_value(); }
    T& value() & {
        assert(has_value());
        return std::get<0>(m_v);
    }
    const T& value() const& {
        assert(has_value());
        return std::get<0>(m_v);
    }
    T&& value() && {
        assert(has_value());
        return std::get<0>(std::move(m_v));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const {
        assert(!has_value());
        return std::get<1>(m_v);
    }

private:
    std::variant<T, Error> m_v;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_ok(false) {}
    bool has_value() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const Error& error() const {
        assert(!m_ok);
        return m_error;
    }

private:
    Error m_error;
    bool m_ok = true;
};

}  // namespace tamix
