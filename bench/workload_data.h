// SPDX-License-Identifier: MIT
// The data of the comparison workloads in plain C++, without Qt, so that
// every C++ harness renders the same values: Torvo's (workloads.cpp) turns
// them into QVariants, the C++ peers' (compare_ctemplate.cpp,
// compare_mustache.cpp) into their dictionaries. scripts/bench_peers.py
// builds the same values for Jinja2 and Django.
#ifndef TORVO_BENCH_WORKLOAD_DATA_H
#define TORVO_BENCH_WORKLOAD_DATA_H

#include <string>
#include <vector>

namespace BenchData {

constexpr int BigTableRows = 1000;
constexpr int BigTableColumns = 10;
constexpr int EscapeHeavyUsers = 1000;
constexpr int CompileBlocks = 700;

/// 1000 rows of the integers 1..10.
[[nodiscard]] std::vector<std::vector<int>> bigTable();
/// The class the bigtable-forloop row of that 0-based index gets from
/// cycling through "odd" and "even".
[[nodiscard]] const char *rowClass(int index);

struct User
{
    std::string name; // needs escaping: Tom & <Jerry> "#i"
    std::string email;
    int score = 0;
};
[[nodiscard]] std::vector<User> escapeHeavyUsers();

// The variables with which the compiled compile workload is rendered once,
// outside the timing, to check that every engine compiled the same template.
struct CompileItem
{
    std::string name;
    int score = 0;
};
struct CompileBlock
{
    std::string title; // shown upper-cased
    bool flag = false;
    std::string value; // shown lower-cased
    std::vector<CompileItem> list; // names shown lower-cased
};
[[nodiscard]] std::vector<CompileBlock> compileCheckData();
/// The compile workload's template: the 700 blocks block(0), block(1)...
/// in an engine's syntax, one after the other.
[[nodiscard]] std::string compileSource(std::string (*block)(int));

/// The variables of small-render.
inline const char *const SmallRenderName = "World";
constexpr int SmallRenderCount = 42;

/// ASCII case changes, for the engines whose templates have no lower and
/// upper filters: the data is all ASCII.
[[nodiscard]] constexpr char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
[[nodiscard]] constexpr char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}
[[nodiscard]] std::string asciiLower(std::string text);
[[nodiscard]] std::string asciiUpper(std::string text);

} // namespace BenchData

#endif // TORVO_BENCH_WORKLOAD_DATA_H
