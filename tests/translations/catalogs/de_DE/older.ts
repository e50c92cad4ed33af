<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The first catalog the tests load for de_DE. German has two plural
     forms: one for 1, the other for every other count. -->
<TS version="2.1" language="de_DE">
<context>
    <name>ZD_FILENAME</name>
    <message>
        <source>Hello</source>
        <translation>Hallo</translation>
    </message>
    <message>
        <source>Goodbye</source>
        <translation>Auf Wiedersehen</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%2: %1</translation>
    </message>
    <message>
        <source>Greetings</source>
        <translation>Grüße</translation>
    </message>
    <message>
        <source>Größe</source>
        <translation>Größe (Maß)</translation>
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
    <message numerus="yes">
        <source>%n file(s)</source>
        <translation>
            <numerusform>%n Datei</numerusform>
            <numerusform>%n Dateien</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s)</source>
        <comment>menu</comment>
        <translation>
            <numerusform>%n Datei öffnen</numerusform>
            <numerusform>%n Dateien öffnen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) in %1</source>
        <translation>
            <numerusform>%n Datei in %1</numerusform>
            <numerusform>%n Dateien in %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Page %1</source>
        <translation>
            <numerusform>Seite %1</numerusform>
            <numerusform>Seiten bis %1</numerusform>
        </translation>
    </message>
</context>
</TS>
