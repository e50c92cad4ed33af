<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The second catalog the tests load for fr_FR. -->
<TS version="2.1" language="fr_FR">
<context>
    <name>ZD_FILENAME</name>
    <message>
        <source>Hello</source>
        <translation>Salut</translation>
    </message>
</context>
</TS>
