<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The application translation of the tests, loaded as app_de_DE when
     de_DE is first pushed. -->
<TS version="2.1" language="de_DE">
<context>
    <name>ZD_FILENAME</name>
    <message>
        <source>Hello</source>
        <translation>Hallo aus der Anwendung</translation>
    </message>
    <message>
        <source>Application</source>
        <translation>Anwendung</translation>
    </message>
</context>
</TS>
