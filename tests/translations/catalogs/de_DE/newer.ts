<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The second catalog the tests load for de_DE: it shares "Hello" with
     the first one and lacks "Goodbye". -->
<TS version="2.1" language="de_DE">
<context>
    <name>ZD_FILENAME</name>
    <message>
        <source>Hello</source>
        <translation>Guten Tag</translation>
    </message>
</context>
</TS>
