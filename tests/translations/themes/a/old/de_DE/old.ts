<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Catalog of the theme "old" in the template directory a. -->
<TS version="2.1" language="de_DE">
<context>
    <name>ZD_FILENAME</name>
    <message>
        <source>Hello</source>
        <translation>Hallo (alt)</translation>
    </message>
    <message>
        <source>Old</source>
        <translation>Alt</translation>
    </message>
</context>
</TS>
