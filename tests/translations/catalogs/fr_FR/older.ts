<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The first catalog the tests load for fr_FR. French counts 0 and 1 as
     singular, unlike German. -->
<TS version="2.1" language="fr_FR">
<context>
    <name>ZD_FILENAME</name>
    <message>
        <source>Hello</source>
        <translation>Bonjour</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s)</source>
        <translation>
            <numerusform>%n fichier</numerusform>
            <numerusform>%n fichiers</numerusform>
        </translation>
    </message>
</context>
</TS>
