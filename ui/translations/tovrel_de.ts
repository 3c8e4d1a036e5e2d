<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>CoreText</name>
    <message>
        <source>%1 does not exist</source>
        <translation>%1 existiert nicht</translation>
    </message>
    <message>
        <source>Unable to open %1</source>
        <translation>%1 kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>%1 is not a valid PAK file</source>
        <translation>%1 ist keine gültige PAK-Datei</translation>
    </message>
    <message>
        <source>No PAK file is open</source>
        <translation>Keine PAK-Datei ist geöffnet</translation>
    </message>
    <message>
        <source>%1 changed since it was opened</source>
        <translation>%1 wurde seit dem Öffnen geändert</translation>
    </message>
    <message>
        <source>No entry specified</source>
        <translation>Kein Eintrag angegeben</translation>
    </message>
    <message>
        <source>Empty entry</source>
        <translation>Leerer Eintrag</translation>
    </message>
    <message>
        <source>Unable to read entry data</source>
        <translation>Die Daten des Eintrags können nicht gelesen werden</translation>
    </message>
    <message>
        <source>the archive is not open</source>
        <translation>das Archiv ist nicht geöffnet</translation>
    </message>
    <message>
        <source>unknown compression %1</source>
        <translation>unbekannte Kompression %1</translation>
    </message>
    <message>
        <source>offset %1 outside the file</source>
        <translation>Position %1 außerhalb der Datei</translation>
    </message>
    <message>
        <source>size %1 larger than the file can hold</source>
        <translation>Größe %1 größer, als die Datei fassen kann</translation>
    </message>
    <message>
        <source>size %1 larger than the format allows</source>
        <translation>Größe %1 größer, als das Format erlaubt</translation>
    </message>
    <message>
        <source>size %1 below 0</source>
        <translation>Größe %1 unter 0</translation>
    </message>
    <message>
        <source>not enough memory</source>
        <translation>nicht genug Arbeitsspeicher</translation>
    </message>
    <message>
        <source>not enough memory for %1 bytes</source>
        <translation>nicht genug Arbeitsspeicher für %1 Bytes</translation>
    </message>
    <message>
        <source>cut short at byte %1</source>
        <translation>bei Byte %1 abgeschnitten</translation>
    </message>
    <message>
        <source>chunk length %1 out of range at byte %2</source>
        <translation>Blocklänge %1 außerhalb des gültigen Bereichs bei Byte %2</translation>
    </message>
    <message>
        <source>the chunk at byte %1 inflates to nothing</source>
        <translation>der Block bei Byte %1 entpackt zu nichts</translation>
    </message>
    <message>
        <source>inflated size %1 differs from the stored size %2</source>
        <translation>entpackte Größe %1 weicht von der gespeicherten Größe %2 ab</translation>
    </message>
    <message>
        <source>the chunk at byte %1 inflates to more than %2 bytes</source>
        <translation>der Block bei Byte %1 entpackt zu mehr als %2 Bytes</translation>
    </message>
    <message>
        <source>damaged compressed data in the chunk at byte %1</source>
        <translation>beschädigte komprimierte Daten im Block bei Byte %1</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>Not enough memory</source>
        <translation>Nicht genug Arbeitsspeicher</translation>
    </message>
    <message>
        <source>An unknown error stopped a worker</source>
        <translation>Ein unbekannter Fehler hat einen Arbeitsthread angehalten</translation>
    </message>
    <message>
        <source>Unable to create %1</source>
        <translation>%1 kann nicht erstellt werden</translation>
    </message>
    <message>
        <source>Unable to create %1 (it is the open PAK file)</source>
        <translation>%1 kann nicht erstellt werden (es ist die geöffnete PAK-Datei)</translation>
    </message>
    <message>
        <source>Unable to create %1: %2</source>
        <translation>%1 kann nicht erstellt werden: %2</translation>
    </message>
    <message>
        <source>unable to create %1</source>
        <translation>%1 kann nicht erstellt werden</translation>
    </message>
    <message>
        <source>it is the open PAK file</source>
        <translation>es ist die geöffnete PAK-Datei</translation>
    </message>
    <message>
        <source>Unable to write %1</source>
        <translation>%1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Unable to write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>unable to write %1</source>
        <translation>%1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Unable to open folder %1: %2</source>
        <translation>Ordner %1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>Unable to create folder %1: %2</source>
        <translation>Ordner %1 kann nicht erstellt werden: %2</translation>
    </message>
    <message>
        <source>No folder open</source>
        <translation>Kein Ordner geöffnet</translation>
    </message>
    <message>
        <source>No file name</source>
        <translation>Kein Dateiname</translation>
    </message>
    <message>
        <source>Unsafe name &quot;%1&quot;</source>
        <translation>Unsicherer Name „%1“</translation>
    </message>
    <message>
        <source>not a folder</source>
        <translation>kein Ordner</translation>
    </message>
    <message>
        <source>a &quot;..&quot; part would lead outside the output folder</source>
        <translation>ein „..“-Teil würde aus dem Zielordner herausführen</translation>
    </message>
    <message>
        <source>a &quot;:&quot; in a name could name a drive or stream</source>
        <translation>ein „:“ in einem Namen könnte ein Laufwerk oder einen Datenstrom bezeichnen</translation>
    </message>
    <message>
        <source>a name holds a control character</source>
        <translation>ein Name enthält ein Steuerzeichen</translation>
    </message>
    <message>
        <source>a name Windows cannot hold: %1</source>
        <translation>ein Name, den Windows nicht speichern kann: %1</translation>
    </message>
    <message>
        <source>not a file name</source>
        <translation>kein Dateiname</translation>
    </message>
    <message>
        <source>a control character</source>
        <translation>ein Steuerzeichen</translation>
    </message>
    <message>
        <source>a &quot;:&quot; (a drive or stream name on Windows)</source>
        <translation>ein „:“ (unter Windows ein Laufwerks- oder Datenstromname)</translation>
    </message>
    <message>
        <source>a character Windows does not allow</source>
        <translation>ein Zeichen, das Windows nicht erlaubt</translation>
    </message>
    <message>
        <source>a name ending in a dot or space (Windows drops it)</source>
        <translation>ein Name, der auf Punkt oder Leerzeichen endet (Windows entfernt es)</translation>
    </message>
    <message>
        <source>a device name on Windows</source>
        <translation>ein Gerätename unter Windows</translation>
    </message>
    <message>
        <source>the path names no file</source>
        <translation>der Pfad bezeichnet keine Datei</translation>
    </message>
    <message>
        <source>the name cannot be extracted as it is</source>
        <translation>der Name kann so nicht entpackt werden</translation>
    </message>
    <message>
        <source>the name cannot be written as it is</source>
        <translation>der Name kann so nicht geschrieben werden</translation>
    </message>
    <message>
        <source>the name holds a control character</source>
        <translation>der Name enthält ein Steuerzeichen</translation>
    </message>
    <message>
        <source>an earlier entry already lands on %1</source>
        <translation>ein früherer Eintrag landet bereits auf %1</translation>
    </message>
    <message>
        <source>Not enough space in %1: the entries need %2 bytes, %3 are free</source>
        <translation>Nicht genug Platz in %1: die Einträge brauchen %2 Bytes, %3 sind frei</translation>
    </message>
    <message>
        <source>No space left in %1: %2</source>
        <translation>Kein Platz mehr in %1: %2</translation>
    </message>
    <message>
        <source>Unable to decode PNG image for entry %1</source>
        <translation>PNG-Bild des Eintrags %1 kann nicht dekodiert werden</translation>
    </message>
    <message>
        <source>Unable to make a thumbnail of entry %1</source>
        <translation>Vom Eintrag %1 kann kein Vorschaubild erstellt werden</translation>
    </message>
    <message>
        <source>%1: no preview can be made of this kind of entry</source>
        <translation>%1: von dieser Art Eintrag kann keine Vorschau erstellt werden</translation>
    </message>
    <message>
        <source>%1: %2 bytes, more than a preview reads (%3)</source>
        <translation>%1: %2 Bytes, mehr als eine Vorschau liest (%3)</translation>
    </message>
    <message>
        <source>No data to decode</source>
        <translation>Keine Daten zum Dekodieren</translation>
    </message>
    <message>
        <source>Not a valid DDS file</source>
        <translation>Keine gültige DDS-Datei</translation>
    </message>
    <message>
        <source>DDS data is shorter than its header</source>
        <translation>DDS-Daten sind kürzer als ihr Kopf</translation>
    </message>
    <message>
        <source>DDS data is shorter than its DX10 header</source>
        <translation>DDS-Daten sind kürzer als ihr DX10-Kopf</translation>
    </message>
    <message>
        <source>DDS data is shorter than the image data its header announces</source>
        <translation>DDS-Daten sind kürzer als die Bilddaten, die ihr Kopf ankündigt</translation>
    </message>
    <message>
        <source>Unrecognized DDS DXGI image format</source>
        <translation>Unbekanntes DDS-DXGI-Bildformat</translation>
    </message>
    <message>
        <source>Unrecognized DDS image format</source>
        <translation>Unbekanntes DDS-Bildformat</translation>
    </message>
    <message>
        <source>Unsupported DDS pixel byte size</source>
        <translation>Nicht unterstützte Bytegröße der DDS-Pixel</translation>
    </message>
    <message>
        <source>DDS texture is too large (%1 by %2)</source>
        <translation>DDS-Textur ist zu groß (%1 mal %2)</translation>
    </message>
    <message>
        <source>DDS texture is too deep (%1 slices)</source>
        <translation>DDS-Textur ist zu tief (%1 Schichten)</translation>
    </message>
    <message>
        <source>DDS texture array is too large (%1 elements)</source>
        <translation>DDS-Texturarray ist zu groß (%1 Elemente)</translation>
    </message>
    <message>
        <source>DDS mipmap count is out of range (%1)</source>
        <translation>DDS-Mipmap-Anzahl außerhalb des gültigen Bereichs (%1)</translation>
    </message>
    <message>
        <source>Not enough memory for the DDS texture</source>
        <translation>Nicht genug Arbeitsspeicher für die DDS-Textur</translation>
    </message>
    <message>
        <source>No texture loaded</source>
        <translation>Keine Textur geladen</translation>
    </message>
    <message>
        <source>Error creating bitmap (%1 by %2)</source>
        <translation>Fehler beim Erstellen der Bitmap (%1 mal %2)</translation>
    </message>
    <message>
        <source>%1 x %2</source>
        <translation>%1 x %2</translation>
    </message>
    <message>
        <source>asset image</source>
        <translation>Asset-Bild</translation>
    </message>
    <message>
        <source>%1 mip</source>
        <translation>%1 Mip-Stufe</translation>
    </message>
    <message>
        <source>%1 mips</source>
        <translation>%1 Mip-Stufen</translation>
    </message>
    <message>
        <source>cube map</source>
        <translation>Cube-Map</translation>
    </message>
    <message>
        <source>array of %1</source>
        <translation>Array aus %1</translation>
    </message>
    <message>
        <source>%1 slices</source>
        <translation>%1 Schichten</translation>
    </message>
    <message>
        <source>%1-bit RGBA</source>
        <translation>%1-Bit-RGBA</translation>
    </message>
    <message>
        <source>%1-bit RGB</source>
        <translation>%1-Bit-RGB</translation>
    </message>
    <message>
        <source>%1-bit masked pixels</source>
        <translation>%1-Bit-Pixel mit Masken</translation>
    </message>
    <message>
        <source>DXGI format %1</source>
        <translation>DXGI-Format %1</translation>
    </message>
    <message>
        <source>DXGI format %1 (%2)</source>
        <translation>DXGI-Format %1 (%2)</translation>
    </message>
    <message>
        <source>D3D format %1</source>
        <translation>D3D-Format %1</translation>
    </message>
    <message>
        <source>FourCC &apos;%1&apos;</source>
        <translation>FourCC „%1“</translation>
    </message>
    <message>
        <source>ASTC %1</source>
        <translation>ASTC %1</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>%1 deeply nested folders are not shown: the folder tree holds at most %2 MiB of folder paths</source>
        <translation>%1 tief verschachtelte Ordner werden nicht angezeigt: der Ordnerbaum fasst höchstens %2 MiB an Ordnerpfaden</translation>
    </message>
    <message>
        <source>Settings file %1 %2: defaults used</source>
        <translation>Einstellungsdatei %1 %2: Standardwerte verwendet</translation>
    </message>
    <message>
        <source>cannot be read: %1</source>
        <translation>kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>is not a regular file</source>
        <translation>ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>is larger than %1 bytes</source>
        <translation>ist größer als %1 Bytes</translation>
    </message>
    <message>
        <source>%1 is a link or not a folder</source>
        <translation>%1 ist eine Verknüpfung oder kein Ordner</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Keine Berechtigung</translation>
    </message>
    <message>
        <source>Operation not permitted</source>
        <translation>Vorgang nicht zulässig</translation>
    </message>
    <message>
        <source>No space left on device</source>
        <translation>Kein Platz mehr auf dem Gerät</translation>
    </message>
    <message>
        <source>Disk quota exceeded</source>
        <translation>Speicherplatzkontingent überschritten</translation>
    </message>
    <message>
        <source>Read-only file system</source>
        <translation>Dateisystem ist nur lesbar</translation>
    </message>
    <message>
        <source>No such file or directory</source>
        <translation>Datei oder Verzeichnis nicht gefunden</translation>
    </message>
    <message>
        <source>File exists</source>
        <translation>Datei existiert bereits</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation>Ist ein Verzeichnis</translation>
    </message>
    <message>
        <source>Not a directory</source>
        <translation>Ist kein Verzeichnis</translation>
    </message>
    <message>
        <source>Too many levels of symbolic links</source>
        <translation>Zu viele Ebenen symbolischer Verknüpfungen</translation>
    </message>
    <message>
        <source>File name too long</source>
        <translation>Dateiname zu lang</translation>
    </message>
    <message>
        <source>File too large</source>
        <translation>Datei zu groß</translation>
    </message>
    <message>
        <source>Input/output error</source>
        <translation>Ein-/Ausgabefehler</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>Zu viele offene Dateien</translation>
    </message>
    <message>
        <source>Device or resource busy</source>
        <translation>Gerät oder Ressource belegt</translation>
    </message>
    <message>
        <source>Cannot allocate memory</source>
        <translation>Speicher kann nicht zugewiesen werden</translation>
    </message>
    <message>
        <source>chunk at byte %1 is too short</source>
        <translation>der Block bei Byte %1 ist zu kurz</translation>
    </message>
    <message>
        <source>Unable to open %1 (%2)</source>
        <translation>%1 kann nicht geöffnet werden (%2)</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>ein Ordner</translation>
    </message>
    <message>
        <source>a FIFO</source>
        <translation>eine FIFO</translation>
    </message>
    <message>
        <source>a device</source>
        <translation>ein Gerät</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>ein Socket</translation>
    </message>
    <message>
        <source>a symbolic link</source>
        <translation>eine symbolische Verknüpfung</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 ist kein Ordner</translation>
    </message>
    <message>
        <source>a name Windows cannot hold</source>
        <translation>ein Name, den Windows nicht speichern kann</translation>
    </message>
    <message>
        <source>No space left in %1</source>
        <translation>Kein Platz mehr in %1</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>larger than the archive format allows (2 GiB)</source>
        <translation>größer, als das Archivformat erlaubt (2 GiB)</translation>
    </message>
    <message>
        <source>path longer than the archive format allows</source>
        <translation>Pfad länger, als das Archivformat erlaubt</translation>
    </message>
    <message>
        <source>unable to open it as a regular file</source>
        <translation>kann nicht als gewöhnliche Datei geöffnet werden</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>SHA-256 is not available</source>
        <translation>SHA-256 ist nicht verfügbar</translation>
    </message>
    <message>
        <source>offset or size below zero</source>
        <translation>Position oder Größe unter 0</translation>
    </message>
    <message>
        <source>no such chunk</source>
        <translation>kein solcher Block</translation>
    </message>
    <message>
        <source>chunk at byte %1 yields %2 bytes, not %3</source>
        <translation>der Block bei Byte %1 ergibt %2 Bytes, nicht %3</translation>
    </message>
    <message>
        <source>Unable to decode DDS image for entry %1</source>
        <translation>DDS-Bild des Eintrags %1 kann nicht dekodiert werden</translation>
    </message>
    <message>
        <source>Unable to decode DDS image to bitmap for entry %1</source>
        <translation>DDS-Bild des Eintrags %1 kann nicht in eine Bitmap dekodiert werden</translation>
    </message>
    <message>
        <source>Unable to read entry %1</source>
        <translation>Eintrag %1 kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>the texture has no pixels</source>
        <translation>die Textur hat keine Pixel</translation>
    </message>
    <message>
        <source>%1 signed</source>
        <translation>%1 mit Vorzeichen</translation>
    </message>
</context>
<context>
    <name>Safeopen</name>
    <message>
        <source>files of type .%1 run or install code when opened</source>
        <translation>Dateien vom Typ .%1 führen beim Öffnen Code aus oder installieren ihn</translation>
    </message>
    <message>
        <source>it is a program</source>
        <translation>es ist ein Programm</translation>
    </message>
    <message>
        <source>it is a script (its first line is #!)</source>
        <translation>es ist ein Skript (seine erste Zeile ist #!)</translation>
    </message>
    <message>
        <source>it is a desktop entry</source>
        <translation>es ist ein Desktop-Eintrag</translation>
    </message>
    <message>
        <source>it is a shortcut</source>
        <translation>es ist eine Verknüpfung</translation>
    </message>
    <message>
        <source>it is a software package</source>
        <translation>es ist ein Softwarepaket</translation>
    </message>
</context>
<context>
    <name>TEntryCommands</name>
    <message>
        <source>Save File</source>
        <translation>Datei speichern</translation>
    </message>
    <message>
        <source>Save Files</source>
        <translation>Dateien speichern</translation>
    </message>
    <message>
        <source>Cannot save %1 while %2 is being read</source>
        <translation>%1 kann nicht gespeichert werden, solange %2 gelesen wird</translation>
    </message>
    <message>
        <source>Cannot extract %1 while %2 is being read</source>
        <translation>%1 kann nicht entpackt werden, solange %2 gelesen wird</translation>
    </message>
    <message>
        <source>Unable to extract file</source>
        <translation>Datei kann nicht entpackt werden</translation>
    </message>
    <message>
        <source>Saving %1...</source>
        <translation>%1 wird gespeichert …</translation>
    </message>
    <message>
        <source>Extracting %1...</source>
        <translation>%1 wird entpackt …</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Stopped reading %1 because the PAK file was closed</source>
        <translation>Lesen von %1 abgebrochen, weil die PAK-Datei geschlossen wurde</translation>
    </message>
    <message>
        <source>File checksum (%1) does not match PAK checksum (%2) for %3</source>
        <translation>Prüfsumme der Datei (%1) stimmt für %3 nicht mit der PAK-Prüfsumme (%2) überein</translation>
    </message>
    <message>
        <source>Extracted %1 to %2</source>
        <translation>%1 nach %2 entpackt</translation>
    </message>
    <message>
        <source>Extracted %1 to %2 but did not open it: %3</source>
        <translation>%1 nach %2 entpackt, aber nicht geöffnet: %3</translation>
    </message>
    <message>
        <source>%1 was not opened: %2. Opening it would run it.

Save it to a file instead?</source>
        <translation>%1 wurde nicht geöffnet: %2. Das Öffnen würde die Datei ausführen.

Stattdessen als Datei speichern?</translation>
    </message>
    <message>
        <source>Not opened</source>
        <translation>Nicht geöffnet</translation>
    </message>
    <message>
        <source>Save File...</source>
        <translation>Datei speichern …</translation>
    </message>
    <message>
        <source>Extracted %1 to %2 and opened file</source>
        <translation>%1 nach %2 entpackt und geöffnet</translation>
    </message>
    <message>
        <source>Extracted %1 to %2 but the desktop could not open it</source>
        <translation>%1 nach %2 entpackt, aber der Desktop konnte die Datei nicht öffnen</translation>
    </message>
    <message>
        <source>Validate Files</source>
        <translation>Dateien prüfen</translation>
    </message>
    <message>
        <source>Cannot validate file because no file is selected</source>
        <translation>Datei kann nicht geprüft werden, weil keine Datei ausgewählt ist</translation>
    </message>
    <message>
        <source>Cannot validate %1 while %2 is being read</source>
        <translation>%1 kann nicht geprüft werden, solange %2 gelesen wird</translation>
    </message>
    <message>
        <source>Validating %1...</source>
        <translation>%1 wird geprüft …</translation>
    </message>
    <message>
        <source>Validate Failed</source>
        <translation>Prüfung fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1: file checksum (%2) matches PAK checksum (%3)</source>
        <translation>%1: Prüfsumme der Datei (%2) stimmt mit der PAK-Prüfsumme (%3) überein</translation>
    </message>
    <message>
        <source>Validate Successful</source>
        <translation>Prüfung erfolgreich</translation>
    </message>
    <message>
        <source>%1: file checksum (%2) does not match PAK checksum (%3)</source>
        <translation>%1: Prüfsumme der Datei (%2) stimmt nicht mit der PAK-Prüfsumme (%3) überein</translation>
    </message>
    <message>
        <source>Cannot copy file to clipboard path because no file is selected</source>
        <translation>Dateipfad kann nicht in die Zwischenablage kopiert werden, weil keine Datei ausgewählt ist</translation>
    </message>
    <message>
        <source>Copied &apos;%1&apos; to clipboard</source>
        <translation>„%1“ in die Zwischenablage kopiert</translation>
    </message>
    <message>
        <source>Opened the cache folder %1</source>
        <translation>Cache-Ordner %1 geöffnet</translation>
    </message>
    <message>
        <source>The desktop could not open the cache folder %1</source>
        <translation>Der Desktop konnte den Cache-Ordner %1 nicht öffnen</translation>
    </message>
    <message>
        <source>Showing %1 in its folder</source>
        <translation>%1 wird in seinem Ordner gezeigt</translation>
    </message>
    <message>
        <source>%1: cannot be selected in the list</source>
        <translation>%1: kann in der Liste nicht ausgewählt werden</translation>
    </message>
    <message>
        <source>Extract To</source>
        <translation>Entpacken nach</translation>
    </message>
    <message>
        <source>Extract Folder %1 To</source>
        <translation>Ordner %1 entpacken nach</translation>
    </message>
    <message>
        <source>Extract All To</source>
        <translation>Alle entpacken nach</translation>
    </message>
    <message>
        <source>Validate Folder %1</source>
        <translation>Ordner %1 prüfen</translation>
    </message>
    <message>
        <source>Validate All</source>
        <translation>Alle prüfen</translation>
    </message>
    <message>
        <source>Cannot drag %1 files (%2): at most %3 files and %4 can be dragged; use Extract To... for more</source>
        <translation>%1 Dateien (%2) können nicht gezogen werden: höchstens %3 Dateien und %4 lassen sich ziehen; für mehr „Entpacken nach …“ verwenden</translation>
    </message>
    <message>
        <source>Drag out</source>
        <translation>Herausziehen</translation>
    </message>
    <message>
        <source>%1: the name cannot be handed over by dragging</source>
        <translation>%1: Der Name kann nicht durch Ziehen übergeben werden</translation>
    </message>
    <message>
        <source>Extracted %1 files for dragging</source>
        <translation>%1 Dateien zum Ziehen entpackt</translation>
    </message>
    <message>
        <source>Extracted %1 files for dragging into %2; the drag had ended before they were written</source>
        <translation>%1 Dateien zum Ziehen nach %2 entpackt; das Ziehen war zu Ende, bevor sie geschrieben waren</translation>
    </message>
    <message>
        <source>Delete every file in the cache folder %1?

Files you opened from the archives are deleted, with any changes made to them.</source>
        <translation>Alle Dateien im Cache-Ordner %1 löschen?

Aus den Archiven geöffnete Dateien werden gelöscht, mit allen Änderungen daran.</translation>
    </message>
    <message>
        <source>Clear Cache</source>
        <translation>Cache leeren</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Cleared the cache folder %1</source>
        <translation>Cache-Ordner %1 geleert</translation>
    </message>
    <message>
        <source>Not removed from the cache: %1</source>
        <translation>Nicht aus dem Cache entfernt: %1</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message>
        <source>%1 could not be removed from the cache folder (open in another program?):

%2</source>
        <translation>%1 konnten nicht aus dem Cache-Ordner entfernt werden (in einem anderen Programm geöffnet?):

%2</translation>
    </message>
    <message>
        <source>%1: cancelled</source>
        <translation>%1: abgebrochen</translation>
    </message>
    <message>
        <source>Looking for files already in %1</source>
        <translation>Suche nach vorhandenen Dateien in %1</translation>
    </message>
</context>
<context>
    <name>TExistingBox</name>
    <message>
        <source>Files Already There</source>
        <translation>Dateien schon vorhanden</translation>
    </message>
    <message>
        <source>%1 is already there.</source>
        <translation>%1 ist schon vorhanden.</translation>
    </message>
    <message>
        <source>&amp;Replace</source>
        <translation>&amp;Ersetzen</translation>
    </message>
    <message>
        <source>&amp;Skip</source>
        <translation>Ü&amp;berspringen</translation>
    </message>
    <message>
        <source>&amp;Keep Both</source>
        <translation>&amp;Beide behalten</translation>
    </message>
    <message>
        <source>&amp;Apply to all %1 files</source>
        <translation>Für &amp;alle %1 Dateien</translation>
    </message>
</context>
<context>
    <name>TExtractDialog</name>
    <message>
        <source>&amp;Browse...</source>
        <translation>&amp;Durchsuchen …</translation>
    </message>
    <message>
        <source>With the archive&apos;s folders</source>
        <translation>Mit den Ordnern des Archivs</translation>
    </message>
    <message>
        <source>Relative to %1</source>
        <translation>Relativ zu %1</translation>
    </message>
    <message>
        <source>Without folders</source>
        <translation>Ohne Ordner</translation>
    </message>
    <message>
        <source>Into a new folder &amp;named %1</source>
        <translation>In einen neuen Ordner &amp;namens %1</translation>
    </message>
    <message>
        <source>&amp;Extract</source>
        <translation>&amp;Entpacken</translation>
    </message>
    <message>
        <source>&amp;Destination:</source>
        <translation>&amp;Ziel:</translation>
    </message>
    <message>
        <source>&amp;Folders:</source>
        <translation>&amp;Ordner:</translation>
    </message>
</context>
<context>
    <name>TFileListPanel</name>
    <message>
        <source>Loaded system icons</source>
        <translation>Systemsymbole geladen</translation>
    </message>
</context>
<context>
    <name>TForm_About</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Web site</source>
        <translation>Website</translation>
    </message>
    <message>
        <source>Terms of use</source>
        <translation>Nutzungsbedingungen</translation>
    </message>
    <message>
        <source>Print Licence</source>
        <translation>Lizenz drucken</translation>
    </message>
    <message>
        <source>Parts of this program come from the Qt toolkit; its source code can be obtained from %1</source>
        <translation>Teile dieses Programms stammen aus dem Qt-Toolkit; sein Quellcode ist erhältlich unter %1</translation>
    </message>
    <message>
        <source>Powered by Qt</source>
        <translation>Entwickelt mit Qt</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Unable to print the licence because no printer is available</source>
        <translation>Die Lizenz kann nicht gedruckt werden, weil kein Drucker verfügbar ist</translation>
    </message>
    <message>
        <source>Version %1 (build: %2)</source>
        <translation>Version %1 (Build: %2)</translation>
    </message>
</context>
<context>
    <name>TForm_Main</name>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>Cannot open dropped file %1 (%2 files are not supported)</source>
        <translation>Abgelegte Datei %1 kann nicht geöffnet werden (%2-Dateien werden nicht unterstützt)</translation>
    </message>
    <message>
        <source>Opening dropped file %1...</source>
        <translation>Abgelegte Datei %1 wird geöffnet …</translation>
    </message>
    <message>
        <source>Open PAK</source>
        <translation>PAK öffnen</translation>
    </message>
    <message>
        <source>PAK files|*.pak|All files|*.*</source>
        <translation>PAK-Dateien|*.pak|Alle Dateien|*.*</translation>
    </message>
    <message>
        <source>Open PAK Failed</source>
        <translation>PAK konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Loaded %1</source>
        <translation>%1 geladen</translation>
    </message>
    <message>
        <source>%1 is compressed</source>
        <translation>%1 ist komprimiert</translation>
    </message>
    <message>
        <source>%1 is uncompressed</source>
        <translation>%1 ist unkomprimiert</translation>
    </message>
    <message>
        <source>%1 contains 1 entry</source>
        <translation>%1 enthält 1 Eintrag</translation>
    </message>
    <message>
        <source>%1 contains %2 entries</source>
        <translation>%1 enthält %2 Einträge</translation>
    </message>
    <message>
        <source>%1 - %2 v%3 (build: %4)</source>
        <translation>%1 - %2 v%3 (Build: %4)</translation>
    </message>
    <message>
        <source>%1 / %2 files, %3</source>
        <translation>%1 / %2 Dateien, %3</translation>
    </message>
    <message>
        <source>&amp;Open PAK</source>
        <translation>PAK ö&amp;ffnen</translation>
    </message>
    <message>
        <source>&amp;Reload PAK</source>
        <translation>PAK &amp;neu laden</translation>
    </message>
    <message>
        <source>C&amp;lose PAK</source>
        <translation>PAK s&amp;chließen</translation>
    </message>
    <message>
        <source>Close PAK file</source>
        <translation>PAK-Datei schließen</translation>
    </message>
    <message>
        <source>&amp;Save File</source>
        <translation>Datei &amp;speichern</translation>
    </message>
    <message>
        <source>&amp;Validate File</source>
        <translation>Datei &amp;prüfen</translation>
    </message>
    <message>
        <source>&amp;Extract All...</source>
        <translation>Alle &amp;entpacken …</translation>
    </message>
    <message>
        <source>Validate &amp;All...</source>
        <translation>&amp;Alle prüfen …</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Open &amp;Cache Folder</source>
        <translation>&amp;Cache-Ordner öffnen</translation>
    </message>
    <message>
        <source>Open cache folder in File Explorer</source>
        <translation>Cache-Ordner im Dateimanager öffnen</translation>
    </message>
    <message>
        <source>Expand &amp;Tree</source>
        <translation>Baum &amp;aufklappen</translation>
    </message>
    <message>
        <source>Fully expand tree</source>
        <translation>Baum vollständig aufklappen</translation>
    </message>
    <message>
        <source>&amp;Gallery View</source>
        <translation>&amp;Galerieansicht</translation>
    </message>
    <message>
        <source>&amp;Find...</source>
        <translation>&amp;Suchen …</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <source>E&amp;xtract To...</source>
        <translation>En&amp;tpacken nach …</translation>
    </message>
    <message>
        <source>&amp;Copy Prefix+Path to Clipboard</source>
        <translation>Präfix+Pfad in die Zwischenablage &amp;kopieren</translation>
    </message>
    <message>
        <source>Show in Fol&amp;der</source>
        <translation>Im Ordner &amp;zeigen</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>&amp;Alles auswählen</translation>
    </message>
    <message>
        <source>Extract Fol&amp;der To...</source>
        <translation>&amp;Ordner entpacken nach …</translation>
    </message>
    <message>
        <source>Valida&amp;te Folder</source>
        <translation>Ordner p&amp;rüfen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>C&amp;lear Log</source>
        <translation>Protokoll &amp;leeren</translation>
    </message>
    <message>
        <source>Current folder</source>
        <translation>Aktueller Ordner</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Selected file</source>
        <translation>Ausgewählte Datei</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>Pfad kopieren</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Filter by name: text or *.dds, ui_??.png (%1)</source>
        <translation>Nach Namen filtern: Text oder *.dds, ui_??.png (%1)</translation>
    </message>
    <message>
        <source>&amp;Whole archive</source>
        <translation>&amp;Ganzes Archiv</translation>
    </message>
    <message>
        <source>Whole archive</source>
        <translation>Ganzes Archiv</translation>
    </message>
    <message>
        <source>Search every folder and list the hits with their folder</source>
        <translation>Alle Ordner durchsuchen und die Treffer mit ihrem Ordner auflisten</translation>
    </message>
    <message>
        <source>Filename</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Checksum</source>
        <translation>Prüfsumme</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation>Galerie</translation>
    </message>
    <message>
        <source>File list</source>
        <translation>Dateiliste</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Tool bar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>Folder status</source>
        <translation>Ordnerstatus</translation>
    </message>
    <message>
        <source>Selection status</source>
        <translation>Auswahlstatus</translation>
    </message>
    <message>
        <source>Archive status</source>
        <translation>Archivstatus</translation>
    </message>
    <message>
        <source>Running job</source>
        <translation>Laufender Auftrag</translation>
    </message>
    <message>
        <source>Job progress</source>
        <translation>Auftragsfortschritt</translation>
    </message>
    <message>
        <source>Cancel job</source>
        <translation>Auftrag abbrechen</translation>
    </message>
    <message>
        <source>More menus</source>
        <translation>Weitere Menüs</translation>
    </message>
    <message>
        <source>More tools</source>
        <translation>Weitere Werkzeuge</translation>
    </message>
    <message>
        <source>Select all rows</source>
        <translation>Alle Zeilen auswählen</translation>
    </message>
    <message>
        <source>Cannot select the entry: the archive it was validated in has been closed or replaced since</source>
        <translation>Der Eintrag kann nicht ausgewählt werden: Das Archiv, in dem er geprüft wurde, ist inzwischen geschlossen oder ersetzt worden</translation>
    </message>
    <message>
        <source>%1: cannot be selected in the list</source>
        <translation>%1: kann in der Liste nicht ausgewählt werden</translation>
    </message>
    <message>
        <source>Validation &amp;Results</source>
        <translation>Prüf&amp;ergebnisse</translation>
    </message>
    <message>
        <source>Cannot open %1 while %2 is being opened</source>
        <translation>%1 kann nicht geöffnet werden, solange %2 geöffnet wird</translation>
    </message>
    <message>
        <source>Archive being opened</source>
        <translation>Archiv, das geöffnet wird</translation>
    </message>
    <message>
        <source>Opening progress</source>
        <translation>Fortschritt beim Öffnen</translation>
    </message>
    <message>
        <source>&amp;Preview Pane</source>
        <translation>&amp;Vorschaubereich</translation>
    </message>
    <message>
        <source>Save as P&amp;NG...</source>
        <translation>Als P&amp;NG speichern …</translation>
    </message>
    <message>
        <source>Save the picture shown in the preview pane as PNG</source>
        <translation>Das im Vorschaubereich gezeigte Bild als PNG speichern</translation>
    </message>
    <message>
        <source>Copy &amp;Image</source>
        <translation>&amp;Bild kopieren</translation>
    </message>
    <message>
        <source>Copy the picture shown in the preview pane</source>
        <translation>Das im Vorschaubereich gezeigte Bild kopieren</translation>
    </message>
    <message>
        <source>Go To &amp;Offset...</source>
        <translation>Gehe zu &amp;Offset …</translation>
    </message>
    <message>
        <source>Entry being read</source>
        <translation>Eintrag, der gelesen wird</translation>
    </message>
    <message>
        <source>Reading progress</source>
        <translation>Fortschritt beim Lesen</translation>
    </message>
    <message>
        <source>Files are still being extracted. Quit and stop the extraction?</source>
        <translation>Es werden noch Dateien entpackt. Beenden und das Entpacken abbrechen?</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Closed %1</source>
        <translation>%1 geschlossen</translation>
    </message>
    <message>
        <source>Context Menu</source>
        <translation>Kontextmenü</translation>
    </message>
    <message>
        <source>C&amp;lear Cache...</source>
        <translation>Cache &amp;leeren...</translation>
    </message>
    <message>
        <source>Packed</source>
        <translation>Gepackt</translation>
    </message>
    <message>
        <source>Ratio</source>
        <translation>Verhältnis</translation>
    </message>
</context>
<context>
    <name>TForm_ValidationResults</name>
    <message>
        <source>&amp;Failures only</source>
        <translation>Nur &amp;Fehler</translation>
    </message>
    <message>
        <source>Validation Results</source>
        <translation>Prüfergebnisse</translation>
    </message>
    <message>
        <source>Validation Results - %1</source>
        <translation>Prüfergebnisse – %1</translation>
    </message>
    <message>
        <source>%1: %2 of %3 entries checked, %4 failed</source>
        <translation>%1: %2 von %3 Einträgen geprüft, %4 fehlerhaft</translation>
    </message>
    <message>
        <source>, cancelled</source>
        <translation>, abgebrochen</translation>
    </message>
    <message>
        <source>, stopped: %1</source>
        <translation>, angehalten: %1</translation>
    </message>
    <message>
        <source>1 row shown of %1</source>
        <translation>1 Zeile von %1 angezeigt</translation>
    </message>
    <message>
        <source>%1 rows shown of %2</source>
        <translation>%1 Zeilen von %2 angezeigt</translation>
    </message>
    <message>
        <source>Checked entries</source>
        <translation>Geprüfte Einträge</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Zusammenfassung</translation>
    </message>
    <message>
        <source>Rows shown</source>
        <translation>Angezeigte Zeilen</translation>
    </message>
</context>
<context>
    <name>TJobTracker</name>
    <message>
        <source>Opening %1...</source>
        <translation>%1 wird geöffnet …</translation>
    </message>
    <message>
        <source>%1 (%2 more queued)</source>
        <translation>%1 (%2 weitere in der Warteschlange)</translation>
    </message>
    <message>
        <source>%1...</source>
        <translation>%1 …</translation>
    </message>
    <message>
        <source>%1 / %2 files, %3</source>
        <translation>%1 / %2 Dateien, %3</translation>
    </message>
    <message>
        <source>checksum %1 does not match stored %2</source>
        <translation>Prüfsumme %1 stimmt nicht mit der gespeicherten %2 überein</translation>
    </message>
    <message>
        <source>%1: %2 of %3 files, %4 in %5 s</source>
        <translation>%1: %2 von %3 Dateien, %4 in %5 s</translation>
    </message>
    <message>
        <source> into %1</source>
        <translation> nach %1</translation>
    </message>
    <message>
        <source>, %1 failed</source>
        <translation>, %1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>, cancelled</source>
        <translation>, abgebrochen</translation>
    </message>
    <message>
        <source>, stopped: %1</source>
        <translation>, angehalten: %1</translation>
    </message>
    <message>
        <source>, %1 left as they were</source>
        <translation>, %1 unverändert gelassen</translation>
    </message>
</context>
<context>
    <name>TNumberTexts</name>
    <message>
        <source>1 byte</source>
        <translation>1 Byte</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>TB</source>
        <translation>TB</translation>
    </message>
    <message>
        <source>PB</source>
        <translation>PB</translation>
    </message>
    <message>
        <source>EB</source>
        <translation>EB</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
</context>
<context>
    <name>TPreviewPane</name>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Preview kind</source>
        <translation>Art der Vorschau</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>Preview information</source>
        <translation>Vorschauinformationen</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Einpassen</translation>
    </message>
    <message>
        <source>Fit the picture to the pane</source>
        <translation>Das Bild in den Bereich einpassen</translation>
    </message>
    <message>
        <source>1:1</source>
        <translation>1:1</translation>
    </message>
    <message>
        <source>Show the picture at its own size</source>
        <translation>Das Bild in seiner eigenen Größe zeigen</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Hintergrund</translation>
    </message>
    <message>
        <source>Checkerboard</source>
        <translation>Schachbrett</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Schwarz</translation>
    </message>
    <message>
        <source>White</source>
        <translation>Weiß</translation>
    </message>
    <message>
        <source>Alpha</source>
        <translation>Alpha</translation>
    </message>
    <message>
        <source>Show the picture&apos;s transparency</source>
        <translation>Die Transparenz des Bildes zeigen</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>Kanäle</translation>
    </message>
    <message>
        <source>RGBA</source>
        <translation>RGBA</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>Rot</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Grün</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Blau</translation>
    </message>
    <message>
        <source>Mip</source>
        <translation>Mip</translation>
    </message>
    <message>
        <source>Mip level</source>
        <translation>Mip-Stufe</translation>
    </message>
    <message>
        <source>Face</source>
        <translation>Seite</translation>
    </message>
    <message>
        <source>Cube face or array slice</source>
        <translation>Würfelseite oder Array-Ebene</translation>
    </message>
    <message>
        <source>Slice</source>
        <translation>Ebene</translation>
    </message>
    <message>
        <source>Volume slice</source>
        <translation>Volumenebene</translation>
    </message>
    <message>
        <source>Select a file to preview it.</source>
        <translation>Eine Datei auswählen, um sie in der Vorschau zu sehen.</translation>
    </message>
    <message>
        <source>Reading %1...</source>
        <translation>%1 wird gelesen …</translation>
    </message>
    <message>
        <source>Unable to decode %1 image for entry %2 (%3)</source>
        <translation>%1-Bild für Eintrag %2 kann nicht dekodiert werden (%3)</translation>
    </message>
    <message>
        <source>Showing the first %1 of %2 bytes.</source>
        <translation>Gezeigt werden die ersten %1 von %2 Bytes.</translation>
    </message>
    <message>
        <source>Not valid UTF-8: shown as Latin-1.</source>
        <translation>Kein gültiges UTF-8: als Latin-1 gezeigt.</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>Save as PNG</source>
        <translation>Als PNG speichern</translation>
    </message>
    <message>
        <source>PNG pictures|*.png|All files|*.*</source>
        <translation>PNG-Bilder|*.png|Alle Dateien|*.*</translation>
    </message>
    <message>
        <source>Unable to write %1 (%2)</source>
        <translation>%1 kann nicht geschrieben werden (%2)</translation>
    </message>
    <message>
        <source>Unable to write %1</source>
        <translation>%1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Save as PNG Failed</source>
        <translation>Speichern als PNG fehlgeschlagen</translation>
    </message>
    <message>
        <source>Saved the preview of %1 (%2) as %3</source>
        <translation>Vorschau von %1 (%2) als %3 gespeichert</translation>
    </message>
    <message>
        <source>Copied the preview of %1 (%2) to the clipboard</source>
        <translation>Vorschau von %1 (%2) in die Zwischenablage kopiert</translation>
    </message>
    <message>
        <source>Go To Offset</source>
        <translation>Gehe zu Offset</translation>
    </message>
    <message>
        <source>Offset in the entry (decimal, or hexadecimal as 0x1F00):</source>
        <translation>Offset im Eintrag (dezimal oder hexadezimal wie 0x1F00):</translation>
    </message>
    <message>
        <source>%1 is not an offset</source>
        <translation>%1 ist kein Offset</translation>
    </message>
    <message>
        <source>Offset %1 is past the end of the entry (%2 bytes)</source>
        <translation>Offset %1 liegt hinter dem Ende des Eintrags (%2 Bytes)</translation>
    </message>
    <message>
        <source>Preview message</source>
        <translation>Vorschaumeldung</translation>
    </message>
    <message>
        <source>mip %1</source>
        <translation>Mip %1</translation>
    </message>
    <message>
        <source>face %1</source>
        <translation>Seite %1</translation>
    </message>
    <message>
        <source>array slice %1</source>
        <translation>Array-Ebene %1</translation>
    </message>
    <message>
        <source>slice %1</source>
        <translation>Ebene %1</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Nicht gefunden</translation>
    </message>
    <message>
        <source>Went on from the start</source>
        <translation>Vom Anfang an weitergesucht</translation>
    </message>
    <message>
        <source>Went on from the end</source>
        <translation>Vom Ende an weitergesucht</translation>
    </message>
    <message>
        <source>Find in the preview</source>
        <translation>In der Vorschau suchen</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Text to find; in the bytes also hexadecimal bytes as 4D 5A 90. Enter finds the next, Shift+Enter the previous.</source>
        <translation>Zu suchender Text; in den Bytes auch hexadezimale Bytes wie 4D 5A 90. Eingabe sucht den nächsten Treffer, Umschalt+Eingabe den vorigen.</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Voriger</translation>
    </message>
    <message>
        <source>Find the previous match (Shift+Enter)</source>
        <translation>Vorigen Treffer suchen (Umschalt+Eingabe)</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Nächster</translation>
    </message>
    <message>
        <source>Find the next match (Enter)</source>
        <translation>Nächsten Treffer suchen (Eingabe)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Close the find bar (Escape)</source>
        <translation>Suchleiste schließen (Esc)</translation>
    </message>
</context>
<context>
    <name>TRecentArchivesMenu</name>
    <message>
        <source>%1 no longer exists; removed from the recent archives</source>
        <translation>%1 existiert nicht mehr; aus den zuletzt geöffneten Archiven entfernt</translation>
    </message>
    <message>
        <source>&amp;Clear List</source>
        <translation>Liste &amp;leeren</translation>
    </message>
    <message>
        <source>Cleared the list of recent archives</source>
        <translation>Liste der zuletzt geöffneten Archive geleert</translation>
    </message>
</context>
<context>
    <name>TStatusTotals</name>
    <message>
        <source>1 file</source>
        <translation>1 Datei</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 Dateien</translation>
    </message>
    <message>
        <source>Found: %1, %2</source>
        <translation>Gefunden: %1, %2</translation>
    </message>
    <message>
        <source>Folder: %1, %2</source>
        <translation>Ordner: %1, %2</translation>
    </message>
    <message>
        <source>Selected: %1, %2</source>
        <translation>Ausgewählt: %1, %2</translation>
    </message>
    <message>
        <source>Archive: %1, %2</source>
        <translation>Archiv: %1, %2</translation>
    </message>
    <message>
        <source>No archive open</source>
        <translation>Kein Archiv geöffnet</translation>
    </message>
</context>
<context>
    <name>TValidationResultsModel</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Checksum mismatch: computed %1, stored %2</source>
        <translation>Prüfsumme weicht ab: berechnet %1, gespeichert %2</translation>
    </message>
    <message>
        <source>Unreadable: %1</source>
        <translation>Nicht lesbar: %1</translation>
    </message>
    <message>
        <source>Not checked</source>
        <translation>Nicht geprüft</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Pfad</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Views and extracts the files of PAK archives.</source>
        <translation>Zeigt die Dateien von PAK-Archiven an und entpackt sie.</translation>
    </message>
    <message>
        <source>archive</source>
        <translation>Archiv</translation>
    </message>
    <message>
        <source>The PAK archive to open.</source>
        <translation>Das zu öffnende PAK-Archiv.</translation>
    </message>
    <message>
        <source>Only one archive can be opened; see --help.</source>
        <translation>Es kann nur ein Archiv geöffnet werden; siehe --help.</translation>
    </message>
</context>
</TS>
