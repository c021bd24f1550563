# The German UI resource library of the driver (our own wording).
language 0x0407
string 129 "Seite %d"
string 142 "Wasserzeichen"
string 146 "(keines)"
string 202 "Standardeinstellungen"
string 207 "Dieses Dokument kann mit den gewaehlten Einstellungen nicht gedruckt werden: %!"
string 307 "Automatisch"
string 308 "Manuelle Zufuhr"
string 309 "Fach 1"
string 1079 "Qualitaet"
string 1088 "Info"
string 1089 "Allgemein"
string 1092 "Layout"
string 1115 "OK"
string 1117 "Papier"
string 6414 "Geraet"
string 6811 "Jede Seite dieses Dokuments traegt einen kleinen Code, der zeigt, welcher Computer sie wann gedruckt hat."
string 6819 "Herkunftsmarke"
string 108 "Letter"
string 116 "A4"
string 110 "Legal"
string 118 "B5 (JIS)"
string 123 "Umschlag Monarch"
string 120 "Umschlag DL"
string 121 "Umschlag C5"
string 122 "Umschlag Nr. 10"
string 119 "A5"
string 314 "Postkarte"
string 340 "A6"
string 319 "Umschlag B5"
string 111 "Executive"
string 109 "Folio"
string 320 "216 x 343 mm"
string 411 "Statement"
string 316 "185 x 260 mm"
string 318 "130 x 185 mm"
string 315 "195 x 270 mm"
string 317 "135 x 195 mm"
string 321 "Umschlag C6"
string 322 "120 x 230 mm"
string 323 "125 x 176 mm"
string 254 "105 x 235 mm"
string 256 "120 x 235 mm"
string 257 "120 x 235 mm"
string 258 "114 x 162 mm"
string 6413 "148 x 200 mm"
# Page templates: placeholders until the pages themselves are built; the sheets look for their ids.
dialog 111 0 0 252 218 style=WS_CHILD caption="General"
control Static 1000 "Allgemeine Einstellungen" 7 7 238 10
end
dialog 693 0 0 252 218 style=WS_CHILD caption="Paper"
control Static 1000 "Paper settings" 7 7 238 10
end
dialog 626 0 0 252 218 style=WS_CHILD caption="Layout"
control Static 1000 "Layout settings" 7 7 238 10
end
dialog 1069 0 0 252 218 style=WS_CHILD caption="Quality"
control Static 1000 "Quality settings" 7 7 238 10
end
dialog 645 0 0 252 218 style=WS_CHILD caption="Watermark"
control Static 1000 "Watermark settings" 7 7 238 10
end
dialog 651 0 0 252 218 style=WS_CHILD caption="Device"
control Static 1000 "Device settings" 7 7 238 10
end
dialog 1077 0 0 252 218 style=WS_CHILD caption="About"
control Static 1000 "About" 7 7 238 10
end

dialog 6876 0 0 220 80 caption="Herkunftsmarke"
control Static 1574 "" 10 10 200 36
control Button 1573 "OK" 85 56 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
end
