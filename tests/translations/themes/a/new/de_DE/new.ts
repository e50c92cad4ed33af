<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Catalog of the theme "new" in the template directory a. -->
<TS version="2.1" language="de_DE">
<context>
    <name>ZD_FILENAME</name>
    <message>
        <source>Hello</source>
        <translation>Hallo (neu)</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
</context>
</TS>
