<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The catalog "i18n" of the translation tag tests for de_DE: messages as
     translate and blocktranslate look them up, variables as %1, %2, ...
     and the count as %n. -->
<TS version="2.1" language="de_DE">
<context>
    <name>ZD_FILENAME</name>
    <message>
        <source>Hello</source>
        <translation>Hallo</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Offen</translation>
    </message>
    <message>
        <source>Open</source>
        <comment>menu</comment>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>&lt;b&gt;bold&lt;/b&gt;</source>
        <translation>&lt;b&gt;fett&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Hello %1</source>
        <translation>Hallo %1</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%2: %1</translation>
    </message>
    <message>
        <source>Line one line two</source>
        <translation>Zeile eins Zeile zwei</translation>
    </message>
    <message numerus="yes">
        <source>%n file</source>
        <translation>
            <numerusform>%n Datei</numerusform>
            <numerusform>%n Dateien</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file</source>
        <comment>menu</comment>
        <translation>
            <numerusform>%n Datei öffnen</numerusform>
            <numerusform>%n Dateien öffnen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>one item of %1</source>
        <translation>
            <numerusform>ein Eintrag von %1</numerusform>
            <numerusform>%n Einträge von %1</numerusform>
        </translation>
    </message>
</context>
</TS>
