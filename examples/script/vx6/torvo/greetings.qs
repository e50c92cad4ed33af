// The script library "greetings": templates open it with {% load greetings %}
// once torvo_scriptabletags is loaded and this directory is a plugin path:
//
//     torvo render --plugin-dir examples/script -D name=Ada -D word='<hello>' \
//         examples/script/greetings.html

// {{ word|shout }}, {{ word|shout:"?" }}: declared safe, so safe input stays
// safe; other input is escaped as usual.
Library.addFilter("shout", function (input, argument, autoescape) {
    return input.toUpperCase() + (argument === undefined ? "!" : argument);
}, { isSafe: true });

// {% greet user.name "Hi" %}: the arguments are template expressions.
Library.addSimpleTag("greet", function (name, greeting) {
    return (greeting || "Hello") + ", " + name;
});

// {% repeat 3 %}...{% endrepeat %}: body() renders the body, already
// escaped; text built from it is marked safe so it is not escaped twice.
Library.addBlockTag("repeat", "endrepeat", function (body, times) {
    var out = "";
    for (var i = 0; i < times; ++i)
        out += body();
    return Library.markSafe(out);
});
