#pragma once

#include <QString>
#include <cstdint>
#include <variant>
#include <vector>

// One value of a result row or a bound parameter: Null, a whole number, a double or a text.
using JetValue = std::variant<std::monostate, std::int64_t, double, QString>;
using JetValues = std::vector<JetValue>;

inline bool JetIsNull(const JetValue& v) { return std::holds_alternative<std::monostate>(v); }
