// SPDX-License-Identifier: MIT
#include "workload_data.h"

#include <algorithm>

namespace BenchData {

// Every row is a copy of the same row, so all rows read 1, 2, ... 10.
std::vector<std::vector<int>> bigTable()
{
    std::vector<int> row;
    for (int c = 1; c <= BigTableColumns; ++c)
        row.push_back(c);
    return std::vector<std::vector<int>>(BigTableRows, row);
}

const char *rowClass(int index)
{
    // Index 0 gives "odd" and 1 gives "even", as a cycle of 'odd' 'even' gives at
    // forloop.counter0.
    return index % 2 ? "even" : "odd";
}

std::vector<User> escapeHeavyUsers()
{
    std::vector<User> users;
    users.reserve(EscapeHeavyUsers);
    for (int i = 0; i < EscapeHeavyUsers; ++i) {
        const std::string n = std::to_string(i);
        users.push_back({"Tom & <Jerry> \"#" + n + '"', "user " + n + "@example.com", i});
    }
    return users;
}

// Block i: a title and value that need escaping and a case change, a flag
// that is off for every third block, and a list of 0, 1 or 2 items.
std::vector<CompileBlock> compileCheckData()
{
    std::vector<CompileBlock> blocks;
    blocks.reserve(CompileBlocks);
    for (int i = 0; i < CompileBlocks; ++i) {
        const std::string n = std::to_string(i);
        CompileBlock block;
        block.title = "Title <" + n + "> & Co";
        block.flag = i % 3 != 0;
        block.value = "Value \"" + n + "\" ON";
        // For i = 5, i % 3 is 2: the flag is on and the list is Ann <5> with 50, then BOB & Eve
        // with 51.
        if (i % 3 >= 1)
            block.list.push_back({"Ann <" + n + ">", i * 10});
        if (i % 3 == 2)
            block.list.push_back({"BOB & Eve", i * 10 + 1});
        blocks.push_back(std::move(block));
    }
    return blocks;
}

std::string compileSource(std::string (*block)(int))
{
    std::string text;
    for (int i = 0; i < CompileBlocks; ++i)
        text += block(i);
    return text;
}

std::string asciiLower(std::string text)
{
    // The lambda picks the char overload, which the overloaded name alone would leave ambiguous
    // for std::transform.
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return asciiLower(c); });
    return text;
}

std::string asciiUpper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return asciiUpper(c); });
    return text;
}

} // namespace BenchData
