# ScanBench's own resources: its strings in English and German, the hidden main dialog, its icon and the
# progress window's animation frames (one placeholder picture until the progress window is drawn).
string 101 "Scan"
string 102 "Saving the scanned pages..."
string 103 "The scanned file could not be opened."
string 104 "Img txt rec lib err, reins drv"
string 105 "Image encoding initialisation failed!"
string 1090 "OK"
string 1094 "Error"
string 1193 "Unable to open the TWAIN source!"
string 1217 "当前扫描包含%d张空白页!"
icon 128 "scanbench.ico"
bitmap 150 "frame.bmp"
bitmap 151 "frame.bmp"
bitmap 152 "frame.bmp"
bitmap 153 "frame.bmp"
bitmap 154 "frame.bmp"
bitmap 155 "frame.bmp"
bitmap 156 "frame.bmp"
bitmap 157 "frame.bmp"
bitmap 158 "frame.bmp"
bitmap 159 "frame.bmp"
bitmap 160 "frame.bmp"
bitmap 161 "frame.bmp"
bitmap 162 "frame.bmp"
bitmap 163 "frame.bmp"
bitmap 164 "frame.bmp"
bitmap 165 "frame.bmp"
bitmap 166 "frame.bmp"
bitmap 167 "frame.bmp"
bitmap 168 "frame.bmp"
bitmap 169 "frame.bmp"
bitmap 170 "frame.bmp"

dialog 102 0 0 0 0 style=WS_POPUP|WS_CAPTION|WS_SYSMENU caption="TWAIN_APP" font="MS Shell Dlg",8
end
dialog 129 0 0 200 60 style=WS_POPUP|WS_CAPTION caption="Scan" font="MS Shell Dlg",8
control Static 1000 "" 10 10 180 40 style=WS_CHILD|WS_VISIBLE
end

language 0x0407
string 101 "Scannen"
string 102 "Die gescannten Seiten werden gespeichert..."
string 103 "Die gescannte Datei konnte nicht geöffnet werden."
string 104 "Fehler der Texterkennungsbibliothek, bitte Treiber neu installieren"
string 105 "Die Bildkodierung konnte nicht gestartet werden!"
string 1090 "OK"
string 1094 "Fehler"
string 1193 "Die TWAIN-Quelle kann nicht geöffnet werden!"
string 1217 "Der aktuelle Scan enthält %d leere Seiten!"
