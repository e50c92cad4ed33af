<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Catalog of the theme "old" in the template directory b. -->
<TS version="2.1" language="de_DE">
<context>
    <name>ZD_FILENAME</name>
    <message>
        <source>Only in b</source>
        <translation>Nur in b</translation>
    </message>
</context>
</TS>
