<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The small German catalog of the render fuzzer, and the first seed of
     the catalog fuzzer: plain, disambiguated, plural and argument texts. -->
<TS version="2.1" language="de_DE">
<context>
    <name>ZD_FILENAME</name>
    <message>
        <source>Hello</source>
        <translation>Hallo</translation>
    </message>
    <message>
        <source>Open</source>
        <comment>menu</comment>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%2: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s)</source>
        <translation>
            <numerusform>%n Datei</numerusform>
            <numerusform>%n Dateien</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n item(s) in %1</source>
        <comment>cart</comment>
        <translation>
            <numerusform>%n Artikel in %1</numerusform>
            <numerusform>%n Artikel in %1</numerusform>
        </translation>
    </message>
</context>
</TS>
