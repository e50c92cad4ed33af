// SPDX-License-Identifier: MIT
// Mustache's side of the peer comparison (Debian's libkainjow-mustache-dev,
// header-only): the workloads of workloads.cpp in Mustache's syntax, with
// the same data (workload_data.h), timed by the method of compare_runner.h.
//
// How they are expressed:
// - {{name}} escapes HTML, as Torvo's auto-escaping does.
// - Mustache has no filters: what Torvo's templates upper- or lower-case is
//   changed in the data, while it is built.
// - Its data holds strings only: numbers are converted with std::to_string
//   while the data is built.
// - It has no loop counter and no cycle: bigtable-forloop's data carries the
//   row number and its class.
// - A render step builds the data afresh from plain C++ values and renders
//   it through the render callback into a string reserved at the size of
//   the last output (where Torvo builds a fresh Context around its values
//   and reserves its output the same way); with --prebuilt, the data is
//   built once and a step only renders. kainjow's data API copies a list item as it
//   is added (push_back takes a const reference); objects take their
//   members by move.
// - A compile step constructs a mustache object from the text: it has no
//   template cache.
//
//     compare_mustache [--header] [--out-dir DIR] [--prebuilt] [workload...]
#include "compare_runner.h"
#include "workload_data.h"

#include <kainjow/mustache.hpp>

namespace {

using BenchCompare::PeerWorkload;
using kainjow::mustache::data;
using kainjow::mustache::mustache;

std::string compileBlock(int i)
{
    const std::string n = std::to_string(i);
    return "<div class=\"item\" id=\"item-" + n + "\">\n"
            + "<h2>{{title_" + n + "}}</h2>\n"
            + "{{#flag_" + n + "}}<p class=\"on\">Item " + n + " is on: {{value_" + n
            + "}}</p>{{/flag_" + n + "}}"
            + "{{^flag_" + n + "}}<p class=\"off\">Item " + n + " is off</p>{{/flag_" + n
            + "}}\n"
            + "<ul>\n"
            + "{{#list_" + n + "}}<li>{{name}} scored {{score}} points</li>\n"
            + "{{/list_" + n + "}}</ul>\n"
            + "</div>\n";
}

// Renders through the callback into one string reserved at sizeHint,
// without a string stream.
std::string render(mustache &t, const data &values, size_t sizeHint = 0)
{
    std::string out;
    out.reserve(sizeHint);
    t.render(values, [&out](const std::string &text) { out += text; });
    return out;
}

data cellsOf(const std::vector<int> &cells)
{
    data list(data::type::list);
    for (const int c : cells)
        list.push_back(data(std::to_string(c)));
    return list;
}

// A render workload: the template compiled once, rendered with data built
// afresh each time.
class RenderWorkload : public PeerWorkload
{
public:
    std::string prepare() override
    {
        m_template = std::make_unique<mustache>(source());
        if (!m_template->is_valid())
            return m_template->error_message();
        if (!freshData())
            m_prebuilt = std::make_unique<data>(values());
        return {};
    }

    void run() override { m_sink += renderOnce().size(); }
    std::string output() override { return renderOnce(); }

protected:
    [[nodiscard]] virtual std::string source() const = 0;
    [[nodiscard]] virtual data values() const = 0;

private:
    // Into a string reserved at the size of the last output, as Torvo's
    // template reserves its output.
    std::string renderOnce()
    {
        std::string out = m_prebuilt ? render(*m_template, *m_prebuilt, m_lastSize)
                                     : render(*m_template, values(), m_lastSize);
        m_lastSize = out.size();
        return out;
    }

    std::unique_ptr<mustache> m_template;
    std::unique_ptr<data> m_prebuilt;
    size_t m_lastSize = 0;
    // Keeps the compiler from dropping renders whose result goes unused.
    volatile size_t m_sink = 0;
};

class BigTable : public RenderWorkload
{
public:
    std::string name() const override { return "bigtable"; }
    std::string note() const override
    {
        return "the numbers become strings (std::to_string) as the data is built: Mustache's "
               "data holds strings only";
    }

protected:
    std::string source() const override
    {
        return "<table>\n{{#table}}<tr>{{#.}}<td>{{.}}</td>{{/.}}</tr>\n{{/table}}</table>\n";
    }

    data values() const override
    {
        data table(data::type::list);
        for (const std::vector<int> &cells : m_table)
            table.push_back(cellsOf(cells));
        data root;
        root["table"] = std::move(table);
        return root;
    }

    const std::vector<std::vector<int>> m_table = BenchData::bigTable();
};

class BigTableForloop : public RenderWorkload
{
public:
    std::string name() const override { return "bigtable-forloop"; }
    std::string note() const override
    {
        return "no loop counter or cycle in Mustache: the row number and the odd/even class "
               "are in each row's data";
    }

protected:
    std::string source() const override
    {
        return "<table>\n{{#table}}<tr class=\"{{class}}\"><td>{{counter}}</td>"
               "{{#cells}}<td>{{.}}</td>{{/cells}}</tr>\n{{/table}}</table>\n";
    }

    data values() const override
    {
        data table(data::type::list);
        int index = 0;
        for (const std::vector<int> &cells : m_table) {
            data row;
            row["class"] = data(BenchData::rowClass(index));
            row["counter"] = data(std::to_string(++index));
            row["cells"] = cellsOf(cells);
            table.push_back(row);
        }
        data root;
        root["table"] = std::move(table);
        return root;
    }

    const std::vector<std::vector<int>> m_table = BenchData::bigTable();
};

class EscapeHeavy : public RenderWorkload
{
public:
    std::string name() const override { return "escape-heavy"; }
    std::string note() const override
    {
        return "no filters in Mustache: the e-mail addresses are lower-cased as the data is "
               "built";
    }

protected:
    std::string source() const override
    {
        return "<ul>\n{{#users}}<li class=\"user\">{{name}} - {{email}} ({{score}})</li>\n"
               "{{/users}}</ul>\n";
    }

    data values() const override
    {
        data users(data::type::list);
        for (const BenchData::User &user : m_users) {
            data d;
            d["name"] = data(user.name);
            d["email"] = data(BenchData::asciiLower(user.email));
            d["score"] = data(std::to_string(user.score));
            users.push_back(d);
        }
        data root;
        root["users"] = std::move(users);
        return root;
    }

    const std::vector<BenchData::User> m_users = BenchData::escapeHeavyUsers();
};

class SmallRender : public RenderWorkload
{
public:
    std::string name() const override { return "small-render"; }

protected:
    std::string source() const override
    {
        return "Hello {{name}}! You have {{count}} new messages.";
    }

    data values() const override
    {
        data root;
        root["name"] = data(BenchData::SmallRenderName);
        root["count"] = data(std::to_string(BenchData::SmallRenderCount));
        return root;
    }
};

class Compile : public PeerWorkload
{
public:
    std::string name() const override { return "compile"; }
    bool rendersData() const override { return false; }
    std::string note() const override
    {
        return "no filters in Mustache: the check data carries the titles upper-cased and the "
               "values and names lower-cased; if/else is a section and an inverted section";
    }

    std::string prepare() override
    {
        m_source = BenchData::compileSource(compileBlock);
        const mustache t(m_source);
        return t.is_valid() ? std::string() : t.error_message();
    }

    void run() override
    {
        const mustache t(m_source);
        m_sink += t.is_valid() ? 1 : 0;
    }

    std::string output() override
    {
        mustache t(m_source);
        data root;
        const std::vector<BenchData::CompileBlock> blocks = BenchData::compileCheckData();
        for (size_t i = 0; i < blocks.size(); ++i) {
            const BenchData::CompileBlock &block = blocks[i];
            const std::string n = std::to_string(i);
            data list(data::type::list);
            for (const BenchData::CompileItem &item : block.list) {
                data d;
                d["name"] = data(BenchData::asciiLower(item.name));
                d["score"] = data(std::to_string(item.score));
                list.push_back(d);
            }
            root["title_" + n] = data(BenchData::asciiUpper(block.title));
            root["flag_" + n] = data(block.flag);
            root["value_" + n] = data(BenchData::asciiLower(block.value));
            root["list_" + n] = std::move(list);
        }
        return render(t, root);
    }

private:
    std::string m_source;
    volatile size_t m_sink = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    std::vector<std::unique_ptr<PeerWorkload>> workloads;
    workloads.push_back(std::make_unique<BigTable>());
    workloads.push_back(std::make_unique<BigTableForloop>());
    workloads.push_back(std::make_unique<EscapeHeavy>());
    workloads.push_back(std::make_unique<Compile>());
    workloads.push_back(std::make_unique<SmallRender>());
    return BenchCompare::runPeer(argc, argv, "mustache", std::move(workloads));
}
