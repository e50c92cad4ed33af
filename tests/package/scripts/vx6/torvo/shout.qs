// A tag library in JavaScript, which only the script package can run.
Library.addFilter("shout", function (input) {
    return input.toUpperCase() + "!";
});
