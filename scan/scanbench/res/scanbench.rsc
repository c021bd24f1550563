# ScanBench's own resources: its strings in English and German, the hidden main dialog, its icon and the
# progress window's animation frames (drawn by make_frames.py) and the empty frame.
string 101 "Scan"
string 102 "Img txt recog"
string 103 "Img processing…"
string 104 "Img txt rec lib err, reins drv"
string 105 "Image encoding initialisation failed!"
string 1090 "OK"
string 1094 "Error"
string 1193 "Unable to open the TWAIN source!"
string 1217 "当前扫描包含%d张空白页!"
icon 128 "scanbench.ico"
bitmap 150 "frame00.bmp"
bitmap 151 "frame01.bmp"
bitmap 152 "frame02.bmp"
bitmap 153 "frame03.bmp"
bitmap 154 "frame04.bmp"
bitmap 155 "frame05.bmp"
bitmap 156 "frame06.bmp"
bitmap 157 "frame07.bmp"
bitmap 158 "frame08.bmp"
bitmap 160 "frame09.bmp"
bitmap 161 "frame10.bmp"
bitmap 162 "frame11.bmp"
bitmap 164 "frame12.bmp"
bitmap 165 "frame13.bmp"
bitmap 166 "frame14.bmp"
bitmap 167 "frame15.bmp"
bitmap 168 "frame16.bmp"
bitmap 169 "frame17.bmp"
bitmap 170 "frame18.bmp"
bitmap 171 "frame19.bmp"
bitmap 172 "frame_empty.bmp"

dialog 102 0 0 0 0 style=WS_POPUP|WS_CAPTION|WS_SYSMENU caption="TWAIN_APP" font="MS Shell Dlg",8
end
dialog 129 0 0 200 80 style=WS_POPUP|WS_CAPTION caption="Scan" font="MS Shell Dlg",8
control Static 1000 "" 10 10 180 16 style=WS_CHILD|WS_VISIBLE
control Static 1001 "" 10 28 180 10 style=WS_CHILD|WS_VISIBLE
control Static 1002 "" 84 40 32 32 style=WS_CHILD|WS_VISIBLE
control Button 1 "OK" 10 60 50 14 style=WS_CHILD
control Button 2 "Cancel" 140 60 50 14 style=WS_CHILD
end

language 0x0407
string 101 "Scannen"
string 102 "Img txt recog"
string 103 "Img processing…"
string 104 "Fehler der Texterkennungsbibliothek, bitte Treiber neu installieren"
string 105 "Die Bildkodierung konnte nicht gestartet werden!"
string 1090 "OK"
string 1094 "Fehler"
string 1193 "Die TWAIN-Quelle kann nicht geöffnet werden!"
string 1217 "Der aktuelle Scan enthält %d leere Seiten!"
