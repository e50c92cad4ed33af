// The render fuzzer's script library ({% load fuzzjs %}): a filter of each
// kind, a simple tag and a block tag, with bounded work.
Library.addFilter("shout", function (input, argument) {
    return String(input).toUpperCase() + (argument === undefined ? "!" : String(argument));
});
Library.addFilter("bold", function (input) {
    return Library.markSafe("<b>" + Library.escape(input) + "</b>");
}, { isSafe: true });
Library.addFilter("kind", function (input) {
    return Array.isArray(input) ? "list" : typeof input;
});
Library.addFilter("keys", function (input) {
    return input !== null && typeof input === "object" ? Object.keys(input).sort() : [];
});
Library.addSimpleTag("greet", function (name, greeting) {
    return (greeting === undefined ? "Hello" : greeting) + ", " + name;
});
Library.addBlockTag("repeat", "endrepeat", function (body, times) {
    var out = "";
    for (var i = 0; i < Math.min(Number(times) || 0, 5); ++i)
        out += body();
    return out;
});
