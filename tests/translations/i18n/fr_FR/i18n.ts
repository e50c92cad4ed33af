<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The catalog "i18n" of the translation tag tests for fr_FR. -->
<TS version="2.1" language="fr_FR">
<context>
    <name>ZD_FILENAME</name>
    <message>
        <source>Hello</source>
        <translation>Bonjour</translation>
    </message>
    <message numerus="yes">
        <source>%n file</source>
        <translation>
            <numerusform>%n fichier</numerusform>
            <numerusform>%n fichiers</numerusform>
        </translation>
    </message>
</context>
</TS>
