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

# The general page and the favourites.
string 1201 "Speichern"
string 1202 "Löschen"
string 1006 "Kopien:"
string 1010 "Sortieren"
string 290 "Standard"
string 291 "Fein"
string 292 "Entwurf"
string 1463 "Tonersparen"
string 1465 "Leiser Modus"
string 1324 "Beidseitiger Druck"
string 1327 "Umgekehrte Reihenfolge"
string 300 "Einseitig"
string 301 "Lange Kante"
string 302 "Kurze Kante"
string 1011 "Standardwerte"
string 1093 "Manuell beidseitig"
string 1334 "Feinmodus"
string 268 "Eigene Einstellungen"
string 304 "Lokales Papier"
string 408 "; "
string 2000 "Warnung"
string 2001 "Geben Sie die Anzahl der Kopien ein (1 bis 999)."
string 2060 "Favoriten"
string 2061 "Es können höchstens 16 Favoriten gespeichert werden."
string 2062 "Der Favorit kann nicht gelesen oder gespeichert werden."
string 2063 "Ein Favorit dieses Namens existiert. Ersetzen?"
string 2064 "Wählen Sie einen Favoriten aus der Liste."
string 2067 "Ein Bild-Wasserzeichen ist mit diesen Einstellungen nicht möglich."
string 2068 "Posterdruck ist mit diesen Einstellungen nicht möglich."
string 2070 "Fehler"
string 5001 " kann nicht "
string 1083 "beidseitig bedruckt werden"
string 5002 "."
string 5004 "Papier"
string 5031 "Der Medientyp kann nicht beidseitig bedruckt werden."
string 5032 "Beidseitiger Druck ist mit Posterdruck nicht möglich."
string 5034 "Das Papierformat kann nicht beidseitig bedruckt werden."
string 5039 "Umgekehrte Reihenfolge ist bei beidseitigem Druck nicht möglich."
string 5040 "Beidseitiger Druck ist bei umgekehrter Reihenfolge nicht möglich."
string 5041 "Dieses Papierformat kann nicht beidseitig bedruckt werden."
string 5046 "Umgekehrte Reihenfolge ist bei Broschürendruck nicht möglich."
string 5049 "Beidseitiger Druck ist bei Posterdruck nicht möglich."
string 5054 "Broschürendruck legt den beidseitigen Druck fest."
string 5088 "Die Standardwerte können bei Broschürendruck nicht hergestellt werden."
string 6423 "Broschürendruck sortiert die Kopien."
string 127 "Normalpapier"
string 6888 "Dünnes Papier"
string 388 "Dickes Papier"
string 6889 "Schweres Papier"
string 6891 "Extra schweres Papier"
string 139 "Folie"
string 324 "Etiketten"
string 334 "Umschlag"
string 6890 "Glanzpapier"
string 325 "Postkarte"
string 253 "Recyclingpapier"
icon 1077 "info.ico"

# The general page: favourites, copies and collation, two-sided printing, reverse order, print mode.
dialog 111 0 0 252 218 style=WS_CHILD caption="Allgemein"
control Static 1400 "Favoriten" 7 6 120 9
control ComboBox 1009 "" 7 16 130 90 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWN|CBS_AUTOHSCROLL
control Button 1181 "Save" 142 15 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1182 "Delete" 196 15 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1018 "Copies" 7 40 50 9
control Edit 1019 "" 60 38 36 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control msctls_updown32 1020 "" 96 38 10 12 style=WS_CHILD|WS_VISIBLE|UDS_ALIGNRIGHT|UDS_AUTOBUDDY|UDS_ARROWKEYS
control Button 1008 "Collate" 7 56 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_CHECKBOX
control Static 1449 "" 110 55 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Static 1176 "" 170 36 70 40 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1395 "Two-sided" 7 84 120 9
control Static 1447 "" 130 83 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Button 1240 "Off" 14 96 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_RADIOBUTTON
control Button 1125 "Long edge" 14 108 100 10 style=WS_CHILD|WS_VISIBLE|BS_RADIOBUTTON
control Button 1241 "Short edge" 14 120 100 10 style=WS_CHILD|WS_VISIBLE|BS_RADIOBUTTON
control Static 1396 "" 120 96 1 1 style=WS_CHILD
control Static 1397 "" 120 108 1 1 style=WS_CHILD
control Static 1398 "" 120 120 1 1 style=WS_CHILD
control Static 1453 "" 170 84 70 50 style=WS_CHILD|WS_VISIBLE|SS_BITMAP|SS_CENTERIMAGE
control Static 1414 "" 14 132 100 9 style=WS_CHILD
control Button 1394 "Reverse order" 7 140 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_CHECKBOX
control Static 1448 "" 110 139 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Button 1242 "Standard" 7 158 70 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_RADIOBUTTON
control Button 1243 "Fine" 80 158 70 10 style=WS_CHILD|WS_VISIBLE|BS_RADIOBUTTON
control Button 1244 "Draft" 153 158 70 10 style=WS_CHILD|BS_RADIOBUTTON
control Button 1422 "Fine mode" 7 172 100 10 style=WS_CHILD|BS_CHECKBOX
control Button 1463 "" 110 172 60 10 style=WS_CHILD|BS_CHECKBOX
control Button 1464 "" 175 172 60 10 style=WS_CHILD|BS_CHECKBOX
control Static 1022 "" 7 186 24 24 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1032 "" 34 186 24 24 style=WS_CHILD|SS_OWNERDRAW
control Static 1033 "" 61 186 24 24 style=WS_CHILD|SS_OWNERDRAW
control Static 1066 "" 88 186 24 24 style=WS_CHILD|SS_OWNERDRAW
control Static 1174 "" 115 186 24 24 style=WS_CHILD|SS_OWNERDRAW
control Static 1387 "" 142 186 24 24 style=WS_CHILD|SS_OWNERDRAW
control Button 1064 "Defaults" 190 198 56 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end

# The paper page and the custom paper dialog.
string 1329 "Papierformat:"
string 1001 "Medientyp:"
string 1008 "Papierquelle:"
string 1330 "Einzugsrichtung"
string 1328 "Papier"
string 1003 "Einzug"
string 305 "Schmale Kante zuerst"
string 306 "Lange Kante zuerst"
string 406 "Benutzerdefiniert..."
string 6548 "Druckmodus:"
string 6545 "Standard"
string 6546 "Fein"
string 6547 "Entwurf"
string 5030 "Nur Normal- und Dünnpapier können beidseitig bedruckt werden."
string 6424 "Broschürendruck nimmt nur Normal- und Dünnpapier."
string 5033 "Dieser Medientyp wird über den manuellen Einzug zugeführt."
string 5050 "Dieses Papierformat wird über den manuellen Einzug zugeführt."
string 2069 "Nur A5 kann mit der langen Kante zuerst eingezogen werden."
string 5081 "Dieses Papierformat kann nicht aus dieser Quelle eingezogen werden."
string 5082 "Dieser Medientyp kann nicht aus dieser Quelle eingezogen werden."
string 6416 "Manueller Einzug"
string 6415 "Fach 5"
string 191 "mm"
string 192 "Zoll"
string 294 "Benutzerdefiniertes Papier"
string 1116 "Abbrechen"
string 1041 "Hilfe"
string 1304 "Name:"
string 1305 "Größe"
string 1194 "Einheit"
string 1307 "Millimeter"
string 1306 "Zoll"
string 1189 "Breite (96,0 - 216,0):"
string 1191 "Länge (148,0 - 356,0):"
string 1190 "Breite (3,78 - 8,50):"
string 1192 "Länge (5,83 - 14,00):"
string 1080 "Speichern"
string 1081 "Löschen"
string 5008 "Es können höchstens 16 benutzerdefinierte Papiere gespeichert werden."
string 5010 "Ein Papier dieses Namens existiert. Ersetzen?"

dialog 693 0 0 252 218 style=WS_CHILD caption="Papier"
control Static 1401 "" 7 6 150 9
control ComboBox 1404 "" 7 16 160 120 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1407 "" 172 15 72 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1400 "" 7 36 150 9
control ComboBox 1009 "" 7 46 160 120 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1446 "" 170 47 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Static 1028 "" 7 66 150 9
control ComboBox 1393 "" 7 76 160 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1450 "" 170 77 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Static 1402 "" 7 98 130 9
control Button 1240 "" 14 110 110 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_AUTORADIOBUTTON
control Button 1125 "" 14 122 110 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Static 1449 "" 126 109 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Static 1030 "" 150 98 95 9
control Static 1318 "" 150 110 60 18 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1315 "" 150 132 60 18 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1403 "" 7 140 130 9
control Static 1387 "" 7 152 60 18 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1520 "" 7 178 60 9 style=WS_CHILD
control ComboBox 1010 "" 70 177 80 60 style=WS_CHILD|WS_TABSTOP|CBS_DROPDOWNLIST
control Button 1064 "" 190 198 56 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
dialog 657 0 0 230 150 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Benutzerdefiniertes Papier"
control Static 1267 "" 7 7 60 9
control ComboBox 1009 "" 7 17 130 90 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWN|CBS_AUTOHSCROLL
control Button 1421 "" 142 16 40 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1417 "" 184 16 40 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1109 "" 7 38 120 9
control Static 1268 "" 14 52 100 9
control Edit 1358 "" 116 50 40 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control msctls_updown32 1270 "" 156 50 10 12 style=WS_CHILD|WS_VISIBLE|UDS_ALIGNRIGHT
control Static 1274 "" 170 52 20 9
control Static 1271 "" 14 68 100 9
control Edit 1442 "" 116 66 40 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control msctls_updown32 1273 "" 156 66 10 12 style=WS_CHILD|WS_VISIBLE|UDS_ALIGNRIGHT
control Static 1275 "" 170 68 20 9
control Static 1165 "" 7 86 120 9
control Static 1420 "" 1 1 1 1 style=WS_CHILD
control Button 1110 "" 14 98 80 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_AUTORADIOBUTTON
control Button 1111 "" 100 98 80 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Button 1064 "" 7 128 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP
control Button 1 "" 62 128 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 117 128 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1112 "" 172 128 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end

# The layout page and the booklet settings dialog.
string 1204 "Seiten pro Blatt:"
string 1015 "Seitenfolge:"
string 310 "Hochformat"
string 311 "Querformat"
string 1074 "Broschüre..."
string 1332 "Seitenrahmen:"
string 1331 "Layout"
string 1333 "Poster:"
string 1057 "%"
string 1123 "Skalierung:"
string 1317 "Um 180 Grad drehen"
string 1073 "Schnittmarken"
string 6887 "Ohne Rand"
string 1075 "Normal"
string 1076 "Poster"
string 1077 "Broschüre"
string 195 "1 Seite"
string 143 "2 Seiten"
string 144 "4 Seiten"
string 167 "8 Seiten"
string 168 "16 Seiten"
string 154 "Von links nach rechts"
string 155 "Von rechts nach links"
string 410 "Von oben nach unten"
string 412 "Von unten nach oben"
string 150 "Quer, dann abwärts"
string 151 "Abwärts, dann quer"
string 152 "Quer von rechts, dann abwärts"
string 153 "Abwärts, dann quer nach links"
string 312 "Keiner"
string 313 "Dünne Linie"
string 147 "2 x 2 Blätter"
string 174 "3 x 3 Blätter"
string 177 "4 x 4 Blätter"
string 6844 "Die Spurmarke wird gedruckt: das Layout bleibt."
string 5043 "Skalierung braucht eine Seite pro Blatt."
string 6847 "Die Spurmarke wird gedruckt."
string 5089 "Broschüren werden nicht skaliert."
string 5085 "Broschüren werden über die kurze Kante gedruckt."
string 6849 "Die Spurmarke wird gedruckt."
string 5055 "Diese Papierart kann nicht beidseitig bedruckt werden."
string 5038 "Dieses Papierformat kann nicht beidseitig bedruckt werden."
string 5086 "Das Wasserzeichen druckt Seitennummern."
string 5087 "Die Seiten werden in umgekehrter Reihenfolge gedruckt."
string 5047 "Poster werden einseitig und ohne Wasserzeichen gedruckt."
string 5048 "Broschüren werden über die kurze Kante gedruckt, und das Wasserzeichen druckt Seitennummern."
string 6848 "Die Spurmarke wird gedruckt."
string 1078 "Broschüre"
string 1166 "Umschlag drucken"
string 1167 "Vorderseite außen"
string 1169 "Vorderseite innen"
string 1170 "Rückseite außen"
string 1173 "Rückseite innen"
string 1162 "Bindung:"
string 1165 "Umschlag"
string 1163 "Linke Kante"
string 1164 "Rechte Kante"

dialog 626 0 0 252 218 style=WS_CHILD caption="Layout"
control Static 1408 "" 7 6 120 9
control Button 1477 "" 14 18 60 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_AUTORADIOBUTTON
control Button 1478 "" 14 30 60 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Static 1482 "" 76 29 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Button 1479 "" 14 42 60 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Static 1481 "" 76 41 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Button 1389 "" 90 40 44 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1043 "" 7 58 110 9
control ComboBox 1044 "" 7 68 110 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1047 "" 7 84 110 9
control ComboBox 1046 "" 7 94 110 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1409 "" 7 110 110 9
control ComboBox 1393 "" 7 120 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1410 "" 7 136 110 9
control ComboBox 1048 "" 7 146 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1416 "" 7 162 110 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Static 1443 "" 7 178 50 9
control Edit 1025 "" 60 176 30 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control Static 1411 "" 92 178 10 9
control Static 1452 "" 104 176 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Static 6846 "" 76 17 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Button 1415 "" 7 194 90 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1417 "" 100 194 80 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Static 1067 "" 140 6 104 109 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Button 1125 "" 140 120 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_AUTORADIOBUTTON
control Button 1240 "" 140 132 100 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Static 1388 "" 140 148 60 18 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1015 "" 1 1 1 1 style=WS_CHILD
control Button 1064 "" 190 198 56 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
dialog 1071 0 0 230 172 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Booklet settings"
control Static 1478 "" 7 7 120 9
control ComboBox 1479 "" 7 17 120 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1394 "" 7 36 150 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1395 "" 14 50 95 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1396 "" 14 62 95 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1397 "" 112 50 95 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1398 "" 112 62 95 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Static 1480 "" 7 78 120 9
control Static 1028 "" 7 90 120 9
control ComboBox 1393 "" 7 100 120 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1450 "" 130 101 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Static 1403 "" 7 118 120 9
control ComboBox 1009 "" 7 128 120 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1446 "" 130 129 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Button 1064 "" 7 150 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP
control Button 1 "" 62 150 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 117 150 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1112 "" 172 150 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end

# The quality page and its colour balance and detail dialogs.
string 1316 "Verborgene Option"
string 6536 "Dichtemodus:"
string 165 "Hell"
string 166 "Dunkel"
string 6029 "Normal"
string 6509 "Farbbalance"
string 6537 "Dichtestufe"
string 6508 "Balance..."
string 6700 "Farbe für Rot wählen"
string 6701 "Testseite..."
string 6702 "Testseite"
string 6703 "Farbe auf dem Bildschirm"
string 6704 "Pipette an eine Stelle des Bildschirms ziehen:"
string 6705 "Rot:"
string 6706 "Grün:"
string 6707 "Blau:"
string 6708 "Gedruckte Testseite"
string 6709 "1. Testseite drucken."
string 6710 "2. Das Feld suchen, das der Farbe am nächsten kommt."
string 6711 "3. Seine Nummer eingeben:"
string 6712 "(0-120)"
string 6713 "(0-255)"
string 6714 "Farbe wählen, die für Rot gedruckt wird."
string 6765 "Testseite drucken"
string 6526 "Kontrast"
string 6527 "Sättigung"
string 6525 "Helligkeit"
string 413 "Heller"
string 417 "Dunkler"
string 6028 "Aus"
string 6031 "Benutzerdefiniert"
string 6883 "Ein"
string 6032 "Druckereinstellung"
string 6030 "Hoch"
string 6795 "Die Rückverfolgungsmarke wird gedruckt, daher ist Schwarzweißdruck festgelegt."
string 6794 "Schwarzer Text wird gedruckt, daher kann keine Farbe gewählt werden."
string 6793 "Das Dokument wird schwarzweiß gedruckt, daher kann keine Farbe gewählt werden."
string 6879 "Die Rückverfolgungsmarke wird gedruckt, daher ist die Dichte festgelegt."
string 6025 "Farbbalance"
string 6026 "Details"
string 6524 "Standardwerte"
string 6528 "Balance:"
string 6541 "Cyan"
string 6542 "Magenta"
string 6543 "Gelb"
string 6544 "Schwarz"
string 6520 "Weniger"
string 6521 "Mehr"
string 6522 "Weniger"
string 6523 "Mehr"
string 6418 "Standard"
string 6033 "Stufe 1"
string 6034 "Stufe 2"
string 6035 "Stufe 3"
string 6036 "Stufe 4"
string 6417 "Stufe 5"
string 6419 "Weich"
string 6420 "Fein"
string 6421 "Scharf"
dialog 1069 0 0 252 218 style=WS_CHILD caption="Qualität"
control Static 1437 "" 7 7 80 9
control ComboBox 1395 "" 7 17 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 6789 "" 120 16 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Static 1458 "" 7 34 80 9
control ComboBox 1393 "" 7 44 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 6877 "" 120 43 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Static 1469 "" 7 62 110 9
control "msctls_trackbar32" 1358 "" 30 72 70 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1439 "" 7 74 22 9
control Static 1468 "" 102 74 22 9
control Static 1440 "" 45 88 40 9
control Static 1441 "" 7 88 30 9
control Static 1445 "" 92 88 30 9
control Button 1463 "" 140 7 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1464 "" 140 20 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Static 6790 "" 228 33 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Button 1465 "" 140 34 86 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1389 "" 140 48 70 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1470 "" 140 68 100 9
control Button 1388 "" 140 78 70 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1387 "" 140 96 70 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1414 "" 140 114 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control ComboBox 1009 "" 7 104 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control ComboBox 1010 "" 7 104 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1473 "" 7 120 50 9
control "msctls_trackbar32" 1356 "" 60 118 60 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Edit 1444 "" 122 118 14 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|ES_READONLY
control Static 1471 "" 7 136 50 9
control "msctls_trackbar32" 1355 "" 60 134 60 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Edit 1442 "" 122 134 14 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|ES_READONLY
control Static 1472 "" 7 152 50 9
control "msctls_trackbar32" 1357 "" 60 150 60 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Edit 1443 "" 122 150 14 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|ES_READONLY
control Static 1474 "" 1 1 1 1 style=WS_CHILD
control Static 1015 "" 1 1 1 1 style=WS_CHILD
control Button 1064 "" 190 198 56 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
dialog 1070 0 0 200 150 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Farbbalance"
control Static 1507 "" 7 7 50 9
control ComboBox 1505 "" 60 5 80 40 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1475 "" 7 20 180 9
control Static 1492 "" 7 34 40 9
control Static 1508 "" 50 34 26 9
control "msctls_trackbar32" 1496 "" 78 32 80 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1498 "" 160 34 30 9
control Static 1493 "" 7 52 40 9
control Static 1509 "" 50 52 26 9
control "msctls_trackbar32" 1359 "" 78 50 80 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1500 "" 160 52 30 9
control Static 1494 "" 7 70 40 9
control Static 1510 "" 50 70 26 9
control "msctls_trackbar32" 1360 "" 78 68 80 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1504 "" 160 70 30 9
control Static 1495 "" 7 88 40 9
control Static 1511 "" 50 88 26 9
control "msctls_trackbar32" 1497 "" 78 86 80 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1502 "" 160 88 30 9
control Static 1499 "" 1 1 1 1 style=WS_CHILD
control Static 1501 "" 1 1 1 1 style=WS_CHILD
control Static 1506 "" 1 1 1 1 style=WS_CHILD
control Static 1503 "" 1 1 1 1 style=WS_CHILD
control Button 10 "" 7 128 40 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1 "" 52 128 45 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 100 128 45 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 9 "" 148 128 45 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
dialog 1073 0 0 200 150 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Details"
control ComboBox 1009 "" 7 7 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1490 "" 7 28 50 9
control ComboBox 1010 "" 60 26 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1219 "" 7 44 50 9
control ComboBox 1011 "" 60 42 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1491 "" 7 60 50 9
control ComboBox 1012 "" 60 58 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1510 "" 7 76 50 9
control ComboBox 1013 "" 60 74 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1509 "" 7 92 50 9
control ComboBox 1014 "" 60 90 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1508 "" 7 108 50 9
control ComboBox 1015 "" 60 106 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1 "" 52 128 45 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 100 128 45 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
dialog 1137 0 0 250 176 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Testseite"
control Static 1532 "" 7 6 236 9
control Static 1560 "" 7 20 130 18
control Static 1569 "" 140 16 56 18 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1567 "" 204 16 38 24 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1533 "" 7 48 40 9
control Edit 1534 "" 50 46 30 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control msctls_updown32 1535 "" 80 46 10 12 style=WS_CHILD|WS_VISIBLE|UDS_ALIGNRIGHT|UDS_ARROWKEYS
control Static 1536 "" 7 64 40 9
control Edit 1537 "" 50 62 30 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control msctls_updown32 1538 "" 80 62 10 12 style=WS_CHILD|WS_VISIBLE|UDS_ALIGNRIGHT|UDS_ARROWKEYS
control Static 1539 "" 7 80 40 9
control Edit 1540 "" 50 78 30 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control msctls_updown32 1541 "" 80 78 10 12 style=WS_CHILD|WS_VISIBLE|UDS_ALIGNRIGHT|UDS_ARROWKEYS
control Static 1554 "" 96 64 60 9
control Static 1542 "" 7 98 236 9
control Static 1545 "" 7 110 150 9
control Button 1571 "" 170 108 72 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1548 "" 7 124 236 9
control Static 1561 "" 7 138 100 9
control Edit 1572 "" 110 136 30 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL|ES_NUMBER
control Static 1551 "" 146 138 50 9
control Static 1557 "" 1 1 1 1 style=WS_CHILD
control Button 10 "" 7 156 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1 "" 86 156 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 140 156 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 9 "" 194 156 48 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
# The watermark page.
string 1118 "Wasserzeichen"
string 1139 "Wasserzeichen"
string 1140 "Neuer Text..."
string 1143 "Neues Bild..."
string 1300 "Bearbeiten..."
string 1335 "Anzeigen..."
string 1044 "Löschen"
string 1142 "Nur erste Seite"
string 1101 "Schrift:"
string 1012 "Druckerschriften"
string 1013 "Vom Computer gesendete Schriften"
string 1014 "Als Bild"
string 1457 "Skalierung:"
string 1156 "Art:"
string 1157 "%"
string 156 "80"
string 157 "90"
string 158 "95"
string 159 "100"
string 160 "105"
string 161 "110"
string 162 "120"
string 163 "140"
string 164 "160"
string 148 "Kontur"
string 149 "Gefüllt"
string 2057 "Es können keine weiteren Wasserzeichen gespeichert werden. Löschen Sie zuerst eines."
string 2040 "Dieser Name kann nicht verwendet werden. Wählen Sie einen anderen Namen."
string 265 "<Neu>"
dialog 645 0 0 252 218 style=WS_CHILD caption="Wasserzeichen"
control Button 1192 "" 7 5 238 190 style=WS_CHILD|WS_VISIBLE|BS_GROUPBOX
control Static 1193 "" 14 16 78 109 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1350 "" 14 16 104 80 style=WS_CHILD|SS_OWNERDRAW
control ListBox 1145 "" 124 16 114 90 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|WS_VSCROLL|LBS_NOTIFY
control Static 1519 "" 226 108 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Button 1185 "" 124 110 56 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1186 "" 182 110 56 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1182 "" 124 128 56 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1066 "" 182 128 56 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1195 "" 124 148 110 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Static 1453 "" 1 1 1 1 style=WS_CHILD
control Button 1454 "" 1 1 1 1 style=WS_CHILD|BS_AUTORADIOBUTTON
control Button 1455 "" 1 1 1 1 style=WS_CHILD|BS_AUTORADIOBUTTON
control Button 1394 "" 1 1 1 1 style=WS_CHILD|BS_AUTOCHECKBOX
control Static 1456 "" 14 160 40 9 style=WS_CHILD
control Static 1220 "" 14 174 40 9 style=WS_CHILD
control Static 1221 "" 100 160 10 9 style=WS_CHILD
control ComboBox 1010 "" 56 158 40 60 style=WS_CHILD|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWN
control ComboBox 1009 "" 56 172 60 40 style=WS_CHILD|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1417 "" 1 1 1 1 style=WS_CHILD|SS_OWNERDRAW
control Button 1064 "" 190 198 56 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end

# The text watermark editor and its stamp items dialog.
string 1119 "Neues Text-Wasserzeichen"
string 1120 "Text-Wasserzeichen bearbeiten"
string 1125 "Text-Wasserzeichen anzeigen"
string 1238 "Datum, Uhrzeit und mehr"
string 1239 "Angaben..."
string 1314 "Zentriert"
string 1315 "Benutzerdefiniert"
string 1153 "Name:"
string 1154 "Text:"
string 1226 "Schrift:"
string 1168 "Größe:"
string 1229 "Winkel:"
string 1311 "Tönung:"
string 1312 "Position:"
string 1313 "%"
string 1124 "Vorschau"
string 243 "24"
string 244 "36"
string 245 "44"
string 246 "54"
string 247 "72"
string 248 "88"
string 249 "114"
string 250 "140"
string 251 "200"
string 252 "288"
string 414 "Hell"
string 415 "Mittel"
string 416 "Dunkel"
string 1230 "Angaben"
string 1231 "Mit dem Text drucken:"
string 1232 "Uhrzeit"
string 1233 "Datum"
string 1234 "Seitenzahl"
string 1235 "Druckername"
string 1236 "Computername"
string 1237 "Benutzername"
dialog 646 0 0 300 200 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Text-Wasserzeichen"
control Static 1153 "" 7 8 40 9
control Edit 1173 "" 50 6 120 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control Static 1166 "" 7 24 40 9
control Edit 1218 "" 50 22 120 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control Button 1482 "" 50 38 90 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1387 "" 142 36 40 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1219 "" 7 56 40 9
control ComboBox 1009 "" 50 54 120 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1230 "" 7 72 40 9
control ComboBox 1010 "" 50 70 40 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1243 "B" 95 70 16 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1244 "I" 113 70 16 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Static 1214 "" 7 88 40 9
control Edit 1228 "" 50 86 30 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control "msctls_updown32" 1229 "" 80 86 10 12 style=WS_CHILD|WS_VISIBLE
control Static 1430 "" 7 104 40 9
control ComboBox 1393 "" 50 102 60 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1431 "" 7 120 40 9
control Button 1240 "" 50 120 50 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTORADIOBUTTON|WS_GROUP
control Button 1125 "" 50 132 50 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Static 1220 "" 7 148 12 9
control Edit 1237 "" 20 146 24 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control "msctls_updown32" 1238 "" 44 146 10 12 style=WS_CHILD|WS_VISIBLE
control Static 1432 "" 56 148 10 9
control Static 1221 "" 70 148 12 9
control Edit 1239 "" 84 146 24 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control "msctls_updown32" 1245 "" 108 146 10 12 style=WS_CHILD|WS_VISIBLE
control Static 1433 "" 120 148 10 9
control Static 1451 "" 180 6 100 9
control Static 1193 "" 180 18 78 109 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1350 "" 180 18 104 80 style=WS_CHILD|SS_OWNERDRAW
control Static 1417 "" 1 1 1 1 style=WS_CHILD|SS_OWNERDRAW
control Static 1418 "" 1 1 1 1 style=WS_CHILD|SS_OWNERDRAW
control Static 1434 "" 1 1 1 1 style=WS_CHILD|SS_OWNERDRAW
control Button 1 "" 130 180 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 185 180 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1112 "" 240 180 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
dialog 1072 0 0 160 130 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Angaben"
control Static 1489 "" 7 6 140 9
control Button 1483 "" 14 18 120 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1484 "" 14 32 120 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1488 "" 14 46 120 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1485 "" 14 60 120 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1486 "" 14 74 120 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1487 "" 14 88 120 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1 "" 7 108 45 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 56 108 45 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1112 "" 105 108 45 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end

# The bitmap watermark editor.
string 1161 "Durchsuchen..."
string 1158 "Transparent"
string 1160 "Datei:"
string 1177 "Neues Bild-Wasserzeichen"
string 1175 "Bild-Wasserzeichen bearbeiten"
string 5083 "Die Bilddatei ist größer als 30 MB."
string 5084 "Die Datei ist keine lesbare Bilddatei."
string 2045 "Die Bilddatei kann nicht verwendet werden. Wählen Sie eine Datei auf einem Laufwerk dieses Computers."
dialog 647 0 0 300 160 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Bild-Wasserzeichen"
control Static 1165 "" 7 8 40 9
control Edit 1173 "" 50 6 120 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control Static 1206 "" 7 24 40 9
control Edit 1207 "" 50 22 120 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control Button 1208 "" 120 38 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1209 "" 50 56 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Static 1193 "" 180 8 78 109 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1350 "" 180 8 104 80 style=WS_CHILD|SS_OWNERDRAW
control Static 1435 "" 1 1 1 1 style=WS_CHILD|SS_OWNERDRAW
control Static 1436 "" 1 1 1 1 style=WS_CHILD|SS_OWNERDRAW
control Button 1 "" 130 140 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 185 140 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1112 "" 240 140 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end

# The device sheet: the device page, its dialogs and the About page.
string 1172 "Treiber:"
string 1174 "Version:"
string 1087 "Unsere Webseite"
string 1084 "Ruhezustand nach:"
string 1090 "Leiser Druck"
string 1099 "Status"
string 1091 "Automatisch ausschalten"
string 1095 "Ausschalten nach:"
string 1100 "Ausschalten wenn:"
string 6838 "Geraeteoptionen"
string 6504 "Toner sparen"
string 6500 "Druckdichte:"
string 6501 "Faecher..."
string 6503 "Druckerwartung"
string 6502 "Einstellungen..."
string 6852 "Hoehenlage"
string 6717 "Information"
string 288 "1 Minute"
string 287 "5 Minuten"
string 286 "15 Minuten"
string 285 "30 Minuten"
string 266 "60 Minuten"
string 267 "8 Stunden"
string 114 "2 Stunden"
string 115 "4 Stunden"
string 128 "8 Stunden"
string 131 "Nie"
string 140 "Kein Anschluss verbunden"
string 173 "Immer"
string 5079 "Der Drucker ist belegt oder offline. Bitte spaeter erneut versuchen."
string 6886 "Die Druckereinstellungen konnten nicht vollstaendig gelesen werden."
string 6885 "Die Druckereinstellungen werden gelesen..."
string 6426 "Der Drucker ist belegt oder offline; nichts wurde gesendet."
string 6539 "Drucker"
string 6540 "Der Befehl wurde an den Drucker gesendet."
string 6422 "Diesen Wartungsschritt jetzt am Drucker ausfuehren?"
string 6037 "Geraeteeinstellungen"
string 6505 "Papierart:"
string 6529 "Feuchtigkeit:"
string 6507 "Vertikale Position (mm):"
string 6510 "Horizontale Position (mm):"
string 6511 "Oberkante"
string 6512 "Unterkante"
string 6513 "Fixierung:"
string 6514 "Wartung:"
string 6515 "Papierart anwenden"
string 6516 "Reinigung:"
string 6517 "Aktion:"
string 6518 "Ausfuehren"
string 6519 "Zaehler zuruecksetzen"
string 6402 "Normal"
string 6404 "Dick"
string 6405 "Normal"
string 6406 "Hoch"
string 6530 "Niedrig"
string 6531 "Mittel"
string 6532 "Hoch"
string 6407 "Trommel reinigen"
string 6408 "Fixiereinheit reinigen"
string 6409 "Toner auffrischen"
string 6401 "Faecher"
string 6884 "Oficio"
string 255 "Umschlag C4"
string 6853 "Stufe 7 (Standard)"
string 6854 "Stufe 8"
string 6855 "Stufe 9"
string 6856 "Stufe 10"
string 6857 "Stufe 11"
string 6858 "Stufe 12"
string 6859 "Stufe 13 (am hoechsten)"
string 6860 "Stufe 6"
string 6861 "Stufe 5"
string 6862 "Stufe 4"
string 6863 "Stufe 3"
string 6864 "Stufe 2"
string 6865 "Stufe 1 (am niedrigsten)"
string 1122 "Copyright"
dialog 651 0 0 252 218 style=WS_CHILD caption="Geraet"
control Static 1249 "" 7 7 50 9
control Static 1248 "" 60 7 185 9
control Static 1252 "" 7 19 50 9
control Static 1448 "" 60 19 185 9
control Static 1447 "" 7 36 80 9
control ComboBox 1393 "" 90 34 100 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1462 "" 7 52 120 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1415 "" 130 52 110 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Static 1511 "" 7 68 80 9
control ComboBox 1503 "" 90 66 100 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1449 "" 7 84 238 46 style=WS_CHILD|WS_VISIBLE|BS_GROUPBOX
control Static 1250 "" 14 96 80 9
control ComboBox 1394 "" 96 94 100 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1251 "" 14 112 80 9
control ComboBox 1395 "" 96 110 140 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1504 "" 7 138 120 9
control Button 1387 "" 7 150 70 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1417 "" 82 150 70 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 6866 "" 157 150 70 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1444 "" 7 172 80 9
control Button 1255 "" 7 184 110 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1455 "" 130 186 60 9 style=WS_CHILD|WS_VISIBLE
control Button 1459 "" 190 184 55 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1536 "" 7 204 120 9 style=WS_CHILD|WS_VISIBLE
end
dialog 1077 0 0 252 218 style=WS_CHILD caption="Info"
control Static 1444 "" 7 7 238 9
control Static 1249 "" 7 22 50 9
control Static 1248 "" 60 22 185 9
control Static 1252 "" 7 34 50 9
control Static 1448 "" 60 34 185 9
control Button 1255 "" 7 52 110 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1312 "" 7 72 120 9 style=WS_CHILD|WS_VISIBLE
control Button 1417 "" 7 84 60 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1066 "" 7 102 120 9 style=WS_CHILD|WS_VISIBLE
control Button 1112 "" 70 84 60 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1 "" 190 196 55 14 style=WS_CHILD|WS_VISIBLE
end
dialog 1078 0 0 260 200 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Geraeteeinstellungen"
control Static 1511 "" 7 7 80 9
control ComboBox 1013 "" 90 5 90 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1492 "" 7 23 80 9
control ComboBox 1014 "" 90 21 90 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1513 "" 7 39 80 9
control ComboBox 1016 "" 90 37 90 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1523 "" 7 57 100 9
control Static 1147 "" 14 69 60 9
control Edit 1491 "" 90 67 36 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control msctls_updown32 1495 "" 126 67 10 12 style=WS_CHILD|WS_VISIBLE|UDS_ALIGNRIGHT|UDS_ARROWKEYS
control Static 1512 "" 7 85 100 9
control Static 1155 "" 14 97 60 9
control Edit 1493 "" 90 95 36 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control msctls_updown32 1494 "" 126 95 10 12 style=WS_CHILD|WS_VISIBLE|UDS_ALIGNRIGHT|UDS_ARROWKEYS
control Static 1514 "" 7 115 80 9
control Static 1497 "" 7 131 80 9
control ComboBox 1022 "" 90 129 90 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1112 "" 185 128 60 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1522 "" 7 150 80 9
control Button 1387 "" 90 148 90 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1418 "" 185 148 60 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1417 "" 7 165 40 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1388 "" 50 165 40 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1 "" 88 180 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 143 180 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 9 "" 198 180 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
dialog 1075 0 0 260 150 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Faecher"
control Button 1524 "" 7 7 120 110 style=WS_CHILD|WS_VISIBLE|BS_GROUPBOX
control Static 1400 "" 14 20 100 9
control ComboBox 1010 "" 14 31 106 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1028 "" 14 50 100 9
control ComboBox 1009 "" 14 61 106 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1525 "" 133 7 120 110 style=WS_CHILD|WS_VISIBLE|BS_GROUPBOX
control Static 1522 "" 140 20 100 9
control ComboBox 1012 "" 140 31 106 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1523 "" 140 50 100 9
control ComboBox 1011 "" 140 61 106 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1 "" 88 128 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 143 128 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 9 "" 198 128 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
dialog 6867 0 0 200 80 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Hoehenlage"
control Static 6868 "" 7 9 60 9
control ComboBox 6869 "" 70 7 120 100 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1 "" 85 58 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 140 58 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
dialog 1139 0 0 200 50 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Geraet"
control Static 1573 "" 7 18 186 9
end
