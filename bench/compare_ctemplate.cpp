// SPDX-License-Identifier: MIT
// ctemplate's side of the peer comparison (Debian's libctemplate-dev): the
// workloads of workloads.cpp in ctemplate's syntax, with the same data
// (workload_data.h), timed by the method of compare_runner.h.
//
// How they are expressed:
// - Torvo escapes every variable it prints; here every variable carries
//   ctemplate's HTML-escaping modifier :h.
// - lower and upper are two modifiers of this harness, x-lower and x-upper,
//   registered with ctemplate::AddModifier and applied before :h, as Torvo
//   applies the filter before escaping.
// - ctemplate has no else: the compile workload's if/else is two sections,
//   FLAG_i and NOT_FLAG_i, of which the dictionary shows one. It has no loop
//   counter and no cycle either: bigtable-forloop's dictionary carries the
//   row number and its class.
// - A render step builds the dictionary afresh from plain C++ values, since
//   a dictionary is how values reach a ctemplate template (where Torvo builds
//   a fresh Context around its values); with --prebuilt, the dictionary is
//   built once and a step only expands. Values that outlive the dictionary
//   are set without a copy (SetValueWithoutCopy), names are hashed once
//   (StaticTemplateString). The output string is reserved at the size of
//   the last output, as Torvo's template reserves its output.
// - A compile step is Template::StringToTemplate, which parses the text
//   every time and does not involve the template cache, then deletes the
//   template; so no step is a cache hit.
//
//     compare_ctemplate [--header] [--out-dir DIR] [--prebuilt] [workload...]
#include "compare_runner.h"
#include "workload_data.h"

#include <ctemplate/template.h>
#include <ctemplate/template_dictionary.h>
#include <ctemplate/template_emitter.h>
#include <ctemplate/template_modifiers.h>

namespace {

using BenchCompare::PeerWorkload;
using ctemplate::TemplateDictionary;

const ctemplate::StaticTemplateString kRow = STS_INIT(kRow, "ROW");
const ctemplate::StaticTemplateString kCell = STS_INIT(kCell, "CELL");
const ctemplate::StaticTemplateString kC = STS_INIT(kC, "C");
const ctemplate::StaticTemplateString kClass = STS_INIT(kClass, "CLASS");
const ctemplate::StaticTemplateString kCounter = STS_INIT(kCounter, "COUNTER");
const ctemplate::StaticTemplateString kUser = STS_INIT(kUser, "USER");
const ctemplate::StaticTemplateString kName = STS_INIT(kName, "NAME");
const ctemplate::StaticTemplateString kEmail = STS_INIT(kEmail, "EMAIL");
const ctemplate::StaticTemplateString kScore = STS_INIT(kScore, "SCORE");
const ctemplate::StaticTemplateString kCount = STS_INIT(kCount, "COUNT");

// A modifier that changes the case of ASCII letters, emitted in chunks.
template <char (*change)(char)>
class CaseModifier : public ctemplate::TemplateModifier
{
public:
    void Modify(const char *in, size_t inlen, const ctemplate::PerExpandData *,
                ctemplate::ExpandEmitter *out, const std::string &) const override
    {
        char buffer[256];
        while (inlen > 0) {
            const size_t n = std::min(inlen, sizeof buffer);
            for (size_t i = 0; i < n; ++i)
                buffer[i] = change(in[i]);
            out->Emit(buffer, n);
            in += n;
            inlen -= n;
        }
    }
};

char toLower(char c)
{
    return BenchData::asciiLower(c);
}
char toUpper(char c)
{
    return BenchData::asciiUpper(c);
}

const CaseModifier<toLower> lowerModifier;
const CaseModifier<toUpper> upperModifier;

std::string compileBlock(int i)
{
    const std::string n = std::to_string(i);
    return "<div class=\"item\" id=\"item-" + n + "\">\n"
            + "<h2>{{TITLE_" + n + ":x-upper:h}}</h2>\n"
            + "{{#FLAG_" + n + "}}<p class=\"on\">Item " + n + " is on: {{VALUE_" + n
            + ":x-lower:h}}</p>{{/FLAG_" + n + "}}"
            + "{{#NOT_FLAG_" + n + "}}<p class=\"off\">Item " + n + " is off</p>{{/NOT_FLAG_" + n
            + "}}\n"
            + "<ul>\n"
            + "{{#LIST_" + n + "}}<li>{{NAME:x-lower:h}} scored {{SCORE:h}} points</li>\n"
            + "{{/LIST_" + n + "}}</ul>\n"
            + "</div>\n";
}

std::unique_ptr<ctemplate::Template> compile(const std::string &source)
{
    return std::unique_ptr<ctemplate::Template>(
            ctemplate::Template::StringToTemplate(source, ctemplate::DO_NOT_STRIP));
}

// A render workload: the template compiled once, expanded with a dictionary
// filled afresh each time.
class RenderWorkload : public PeerWorkload
{
public:
    std::string prepare() override
    {
        m_template = compile(source());
        if (!m_template)
            return "the template does not compile";
        if (!freshData()) {
            m_prebuilt = std::make_unique<TemplateDictionary>("render");
            fill(m_prebuilt.get());
        }
        return {};
    }

    void run() override { m_sink += expand().size(); }
    std::string output() override { return expand(); }

protected:
    [[nodiscard]] virtual std::string source() const = 0;
    virtual void fill(TemplateDictionary *dictionary) const = 0;

private:
    std::string expand()
    {
        if (m_prebuilt)
            return expand(*m_prebuilt);
        TemplateDictionary dictionary("render");
        fill(&dictionary);
        return expand(dictionary);
    }

    // Into a string reserved at the size of the last output, as Torvo's
    // template reserves its output.
    std::string expand(const TemplateDictionary &dictionary)
    {
        std::string out;
        out.reserve(m_lastSize);
        m_template->Expand(&out, &dictionary);
        m_lastSize = out.size();
        return out;
    }

    std::unique_ptr<ctemplate::Template> m_template;
    std::unique_ptr<TemplateDictionary> m_prebuilt;
    size_t m_lastSize = 0;
    // Keeps the compiler from dropping renders whose result goes unused.
    volatile size_t m_sink = 0;
};

class BigTable : public RenderWorkload
{
public:
    std::string name() const override { return "bigtable"; }

protected:
    std::string source() const override
    {
        return "<table>\n{{#ROW}}<tr>{{#CELL}}<td>{{C:h}}</td>{{/CELL}}</tr>\n{{/ROW}}</table>\n";
    }

    void fill(TemplateDictionary *dictionary) const override
    {
        for (const std::vector<int> &cells : m_table) {
            TemplateDictionary *row = dictionary->AddSectionDictionary(kRow);
            for (const int c : cells)
                row->AddSectionDictionary(kCell)->SetIntValue(kC, c);
        }
    }

    const std::vector<std::vector<int>> m_table = BenchData::bigTable();
};

class BigTableForloop : public RenderWorkload
{
public:
    std::string name() const override { return "bigtable-forloop"; }
    std::string note() const override
    {
        return "no loop counter or cycle in ctemplate's templates: the row number and the "
               "odd/even class are set in each row's dictionary";
    }

protected:
    std::string source() const override
    {
        return "<table>\n{{#ROW}}<tr class=\"{{CLASS:h}}\"><td>{{COUNTER:h}}</td>"
               "{{#CELL}}<td>{{C:h}}</td>{{/CELL}}</tr>\n{{/ROW}}</table>\n";
    }

    void fill(TemplateDictionary *dictionary) const override
    {
        int index = 0;
        for (const std::vector<int> &cells : m_table) {
            TemplateDictionary *row = dictionary->AddSectionDictionary(kRow);
            row->SetValueWithoutCopy(kClass, BenchData::rowClass(index));
            row->SetIntValue(kCounter, ++index);
            for (const int c : cells)
                row->AddSectionDictionary(kCell)->SetIntValue(kC, c);
        }
    }

    const std::vector<std::vector<int>> m_table = BenchData::bigTable();
};

class EscapeHeavy : public RenderWorkload
{
public:
    std::string name() const override { return "escape-heavy"; }
    std::string note() const override
    {
        return "lower is this harness's modifier x-lower, applied before :h";
    }

protected:
    std::string source() const override
    {
        return "<ul>\n{{#USER}}<li class=\"user\">{{NAME:h}} - {{EMAIL:x-lower:h}} "
               "({{SCORE:h}})</li>\n{{/USER}}</ul>\n";
    }

    void fill(TemplateDictionary *dictionary) const override
    {
        for (const BenchData::User &user : m_users) {
            TemplateDictionary *d = dictionary->AddSectionDictionary(kUser);
            d->SetValueWithoutCopy(kName, user.name);
            d->SetValueWithoutCopy(kEmail, user.email);
            d->SetIntValue(kScore, user.score);
        }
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
        return "Hello {{NAME:h}}! You have {{COUNT:h}} new messages.";
    }

    void fill(TemplateDictionary *dictionary) const override
    {
        dictionary->SetValueWithoutCopy(kName, BenchData::SmallRenderName);
        dictionary->SetIntValue(kCount, BenchData::SmallRenderCount);
    }
};

class Compile : public PeerWorkload
{
public:
    std::string name() const override { return "compile"; }
    bool rendersData() const override { return false; }
    std::string note() const override
    {
        return "no else in ctemplate's templates: each if/else is two sections, FLAG_i and "
               "NOT_FLAG_i, and the dictionary shows one; upper and lower are this harness's "
               "modifiers x-upper and x-lower; each step is Template::StringToTemplate, which "
               "parses every time and bypasses the template cache, and deletes the template";
    }

    std::string prepare() override
    {
        m_source = BenchData::compileSource(compileBlock);
        return compile(m_source) ? std::string() : std::string("the template does not compile");
    }

    void run() override { m_sink += compile(m_source) ? 1 : 0; }

    std::string output() override
    {
        const std::unique_ptr<ctemplate::Template> t = compile(m_source);
        TemplateDictionary dictionary("compile");
        const std::vector<BenchData::CompileBlock> blocks = BenchData::compileCheckData();
        for (size_t i = 0; i < blocks.size(); ++i) {
            const BenchData::CompileBlock &block = blocks[i];
            const std::string n = std::to_string(i);
            dictionary.SetValue("TITLE_" + n, block.title);
            dictionary.SetValue("VALUE_" + n, block.value);
            dictionary.ShowSection((block.flag ? "FLAG_" : "NOT_FLAG_") + n);
            for (const BenchData::CompileItem &item : block.list) {
                TemplateDictionary *d = dictionary.AddSectionDictionary("LIST_" + n);
                d->SetValue(kName, item.name);
                d->SetIntValue(kScore, item.score);
            }
        }
        std::string out;
        t->Expand(&out, &dictionary);
        return out;
    }

private:
    std::string m_source;
    volatile size_t m_sink = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    ctemplate::AddModifier("x-lower", &lowerModifier);
    ctemplate::AddModifier("x-upper", &upperModifier);
    std::vector<std::unique_ptr<PeerWorkload>> workloads;
    workloads.push_back(std::make_unique<BigTable>());
    workloads.push_back(std::make_unique<BigTableForloop>());
    workloads.push_back(std::make_unique<EscapeHeavy>());
    workloads.push_back(std::make_unique<Compile>());
    workloads.push_back(std::make_unique<SmallRender>());
    return BenchCompare::runPeer(argc, argv, "ctemplate", std::move(workloads));
}
